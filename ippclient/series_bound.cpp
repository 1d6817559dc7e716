/*
 * Keeps one shared deadline that each SeriesBound replaces and its destructor puts back, so nested
 * bounds must end innermost first.
 */
#include <ippclient/series_bound.h>

namespace ippclient {
namespace {

using Clock = std::chrono::steady_clock;

std::optional<Clock::time_point> deadline;

} // namespace

SeriesBound::SeriesBound(unsigned seconds) : m_outer(deadline)
{
    // The outer deadline is not consulted: 60 seconds inside a series with 10 left gives 60.
    deadline = Clock::now() + std::chrono::seconds(seconds);
}

SeriesBound::~SeriesBound()
{
    deadline = m_outer;
}

std::optional<double> seriesSecondsLeft()
{
    if (!deadline)
        return std::nullopt;
    // Negative once passed: 2 seconds late gives -2.0.
    return std::chrono::duration<double>(*deadline - Clock::now()).count();
}

} // namespace ippclient
