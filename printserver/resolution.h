// How both programs and the simulated server name the units of a
// resolution value.
#ifndef PRINTSERVER_RESOLUTION_H
#define PRINTSERVER_RESOLUTION_H

#include <cups/ipp.h>

#include <cstring>
#include <type_traits>

namespace printserver {

// "dpi" or "dpcm", as ipptool names them; any other units byte, which a
// peer may send, is no value of ipp_res_t and is read here as the number it
// is, never as the enumeration.
inline const char *resolutionUnits(ipp_attribute_t *attribute, int index, int *xres, int *yres)
{
    ipp_res_t stored;
    *xres = ippGetResolution(attribute, index, yres, &stored);
    std::underlying_type_t<ipp_res_t> units;
    std::memcpy(&units, &stored, sizeof units);
    return units == IPP_RES_PER_INCH ? "dpi" : "dpcm";
}

} // namespace printserver

#endif
