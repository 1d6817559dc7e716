// How both programs and the simulated server read a resolution value and
// name its units.
#ifndef PRINTSERVER_RESOLUTION_H
#define PRINTSERVER_RESOLUTION_H

#include <cups/ipp.h>

#include <cstring>
#include <type_traits>

namespace printserver {

struct Resolution
{
    int xres = 0;
    int yres = 0;
    // The units byte as sent: a peer may send one that is no value of
    // ipp_res_t, so it is read as the number it is, never as the
    // enumeration.
    int units = 0;
    // "dpi" or "dpcm", as ipptool names them; null for any other units.
    const char *unitsName = nullptr;
};

inline Resolution resolutionValue(ipp_attribute_t *attribute, int index)
{
    Resolution value;
    ipp_res_t stored;
    value.xres = ippGetResolution(attribute, index, &value.yres, &stored);
    std::underlying_type_t<ipp_res_t> units;
    std::memcpy(&units, &stored, sizeof units);
    value.units = static_cast<int>(units);
    if (units == IPP_RES_PER_INCH)
        value.unitsName = "dpi";
    else if (units == IPP_RES_PER_CM)
        value.unitsName = "dpcm";
    return value;
}

} // namespace printserver

#endif
