/*
 * Exercises the stream buffers that tie standard C++ streams to raw descriptors, using pipes and a
 * directory as the other end. readAll drains a descriptor to the end of its input. A failing read
 * counts as that end, a non-blocking pipe without data is waited for, and a failed write ends the
 * process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>
#include <thread>

#include "server/standard_streams.h"

namespace {

std::string readAll(int descriptor) {
    DescriptorInputBuffer buffer(descriptor);
    std::istream in(&buffer);
    std::string text;
    for (int character = in.get(); character != std::char_traits<char>::eof(); character = in.get())
        text.push_back(static_cast<char>(character));
    return text;
}

TEST(StandardStreams, UnreadableInputIsTheEndOfInput) {
    int directory = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    EXPECT_EQ(readAll(directory), "");
    close(directory);
    // The descriptor is closed now.
    EXPECT_EQ(readAll(directory), "");
}

TEST(StandardStreams, ANonBlockingInputIsWaitedFor) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    std::thread writer([&] {
        ASSERT_EQ(write(ends[1], "version\n", 8), 8);
        close(ends[1]);
    });
    EXPECT_EQ(readAll(ends[0]), "version\n");
    writer.join();
    close(ends[0]);
}

TEST(StandardStreams, AFailedWriteEndsTheProcessWithStatusZero) {
    // The block runs in a child process, whose status tells the paths apart: 2 if there is no
    // pipe, 1 if the write returns, 0 if the buffer ended the process. With SIGPIPE ignored, the
    // write fails instead of killing the child.
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_IGN);
            int ends[2];
            if (pipe(ends) != 0) std::_Exit(2);
            close(ends[0]);
            DescriptorOutputBuffer buffer(ends[1]);
            std::ostream out(&buffer);
            out << "ok\n.\n";
            out.flush();
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StandardStreams, RepliesReachTheDescriptorWhenFlushed) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
        DescriptorOutputBuffer buffer(ends[1]);
        std::ostream out(&buffer);
        out << "ok\n" << std::string(100000, 'x').size() << "\n.\n";
        out.flush();
    }
    // The reader sees the end of input only once the write end is closed.
    close(ends[1]);
    EXPECT_EQ(readAll(ends[0]), "ok\n100000\n.\n");
    close(ends[0]);
}

}  // namespace
