/*
 * Decides by exact comparison whether a label calls for marking; the pointer overload settles null
 * before building a view.
 */
#include <printserver/printserver.h>

namespace printserver {

bool labelNeedsMarking(std::string_view label)
{
    return !label.empty() && label != kUnlabelledShort && label != kUnlabelledLong;
}

bool labelNeedsMarking(const char *label)
{
    return label != nullptr && labelNeedsMarking(std::string_view(label));
}

} // namespace printserver
