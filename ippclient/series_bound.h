// One bound in time for requests that belong together, such as the pages of
// a listing: while a SeriesBound lives, every request ends, as timed out,
// once the bound given has passed since the series began, whatever bound
// each request still had of its own. Single-threaded, as the requests are;
// of two series alive at once, the inner one holds until it ends.
#ifndef IPPCLIENT_SERIES_BOUND_H
#define IPPCLIENT_SERIES_BOUND_H

#include <chrono>
#include <optional>

namespace ippclient {

class SeriesBound
{
public:
    explicit SeriesBound(unsigned seconds);
    ~SeriesBound();
    SeriesBound(const SeriesBound &) = delete;
    SeriesBound &operator=(const SeriesBound &) = delete;

private:
    std::optional<std::chrono::steady_clock::time_point> m_outer;
};

// The seconds left of the series in course (0 or less once it has passed),
// or none outside a series.
std::optional<double> seriesSecondsLeft();

} // namespace ippclient

#endif
