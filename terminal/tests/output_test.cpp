// Only a reader that has gone ends the process, by SIGPIPE, as the writer of
// a pipeline ends.
#include <terminal/output.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

TEST(EndOnClosedPipe, OnlyAGoneReaderEndsTheProcess)
{
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EXIT(terminal::endOnClosedPipe(EPIPE), testing::KilledBySignal(SIGPIPE), "");
    terminal::endOnClosedPipe(ENOSPC);
    terminal::endOnClosedPipe(EIO);
    std::signal(SIGPIPE, SIG_DFL);
}

} // namespace
