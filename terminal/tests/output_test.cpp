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

TEST(EndOnClosedPipe, AHoldOnlyMarksThePipeClosed)
{
    std::signal(SIGPIPE, SIG_IGN);
    {
        const terminal::ClosedPipeHold hold;
        terminal::endOnClosedPipe(EIO);
        EXPECT_FALSE(hold.pipeClosed());
        terminal::endOnClosedPipe(EPIPE);
        EXPECT_TRUE(hold.pipeClosed());
    }
    // Once the hold has ended, the next gone reader ends the process again.
    EXPECT_EXIT(terminal::endOnClosedPipe(EPIPE), testing::KilledBySignal(SIGPIPE), "");
    const terminal::ClosedPipeHold next;
    EXPECT_FALSE(next.pipeClosed());
    std::signal(SIGPIPE, SIG_DFL);
}

} // namespace
