/*
 * Lets a decimal environment variable lower a limit: with a bound of 500, "20" gives 20, while
 * "20x", "0" and "501" leave 500.
 */
#include <ippclient/lowered_bound.h>

#include <cerrno>
#include <cstdlib>

namespace ippclient {

unsigned long loweredBound(const char *variable, unsigned long bound)
{
    const char *text = std::getenv(variable);
    if (!text || !*text)
        return bound;
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > bound)
        return bound;
    return value;
}

} // namespace ippclient
