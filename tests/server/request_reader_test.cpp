#include <gtest/gtest.h>

#include <iterator>
#include <new>
#include <sstream>
#include <string>

#include "server/request_reader.h"

namespace {

struct FramingCase {
    const char* input;
    const char* text;  // what the reader keeps
    bool complete;
    const char* rest;  // what is left for the command loop
};

std::string restOf(std::istringstream& in) {
    in.clear();
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void expectFraming(bool (*reader)(std::istream&, std::string&), const FramingCase& framing) {
    SCOPED_TRACE(testing::PrintToString(std::string(framing.input)));
    std::istringstream in(framing.input);
    std::string text;
    EXPECT_EQ(reader(in, text), framing.complete);
    EXPECT_EQ(text, framing.text);
    EXPECT_EQ(restOf(in), framing.rest);
}

TEST(RequestReaderTest, ABlockEndsAtTheFirstDotLineInsideIt) {
    const FramingCase cases[] = {
        {"E<> done\n.\nquit\n", "E<> done\n", true, "quit\n"},
        {"\n.\nquit\n", "\n", true, "quit\n"},
        {".\nE<> done\n.\nquit\n", ".\nE<> done\n", true, "quit\n"},
        {"a\r\nb\r\n.\r\nquit\r\n", "a\nb\n", true, "quit\r\n"},
        {"a\n..\nb\n.\n", "a\n..\nb\n", true, ""},
        {"a\n. \nb\n.", "a\n. \nb\n.", false, ""},
        {"", "", false, ""},
    };
    for (const FramingCase& framing : cases)
        expectFraming(readBlock, framing);
}

TEST(RequestReaderTest, AnEndMarkIsADotFollowedByANewline) {
    const FramingCase cases[] = {
        {"0 1 0 2 0 0\n1 0 0 0\n.\nquit\n", "0 1 0 2 0 0\n1 0 0 0\n.\n", true, "quit\n"},
        {"1 5.000000 0 .\nquit\n", "1 5.000000 0 .\n", true, "quit\n"},
        {"a..\nb.\nquit\n", "a..\nb.\n", true, "quit\n"},
        {"...\nquit\n", "...\n", true, "quit\n"},
        {"3 4\n.", "3 4\n.", false, ""},
    };
    for (const FramingCase& framing : cases)
        expectFraming(readToEndMark, framing);
}

TEST(RequestReaderTest, ASymbolicStateRunsThroughItsConstraintsAndVariables) {
    const FramingCase cases[] = {
        {"0\n.\n1\n0 10\n.\n.\n\n.\nquit\n", "0\n.\n1\n0 10\n.\n.\n\n.\n", true, "quit\n"},
        {"0 1\n.\n.\n3 4\n.\nquit\n", "0 1\n.\n.\n3 4\n.\n", true, "quit\n"},
        {"0\n.\n1 junk\n0\n7\n.\n2\n1 6\n.\n.\n5\n.\n", "0\n.\n1 junk\n0\n7\n.\n2\n1 6\n.\n.\n5\n.\n", true,
         ""},
        {"0\n.\n1\n0 10\n.\n", "0\n.\n1\n0 10\n.\n", false, ""},
    };
    for (const FramingCase& framing : cases)
        expectFraming(readSymbolicStateRequest, framing);
}

TEST(RequestReaderTest, LinesAreCutToTheirLimitAndTheirRestIsConsumed) {
    std::istringstream in(std::string(150, 'a') + "\n\nlast");
    EXPECT_EQ(readLine(in, maxCommandLineLength), std::string(99, 'a'));
    EXPECT_EQ(readLine(in, maxCommandLineLength), "");
    EXPECT_EQ(readLine(in, maxCommandLineLength), "last");
    EXPECT_EQ(readLine(in, maxCommandLineLength), std::nullopt);
}

// Hands out the text one character at a time and runs out of memory once, at a given character.
class FailingOnceBuffer : public std::streambuf {
  public:
    FailingOnceBuffer(std::string text, size_t failAt) : text(std::move(text)), failAt(failAt) {}

  protected:
    int_type underflow() override {
        if (position == failAt && !failed) {
            failed = true;
            throw std::bad_alloc();
        }
        if (position == text.size()) return traits_type::eof();
        current = text[position];
        setg(&current, &current, &current + 1);
        ++position;
        return traits_type::to_int_type(current);
    }

  private:
    std::string text;
    size_t failAt;
    size_t position = 0;
    bool failed = false;
    char current = 0;
};

TEST(RequestReader, ABlockThatCannotBeKeptIsReadToItsEndBeforeTheFailurePasses) {
    const std::string request = "<nta>\nquit\n.\nversion\n";
    for (size_t failAt : {0u, 3u, 6u, 11u, 12u}) {
        SCOPED_TRACE(failAt);
        FailingOnceBuffer buffer(request, failAt);
        std::istream in(&buffer);
        std::string block;
        EXPECT_THROW(readBlock(in, block), std::bad_alloc);
        std::string rest(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(rest, "version\n");
    }
}

}  // namespace
