/*
 * Checks how requests are cut out of the command stream: what text a reader keeps, whether it met
 * the end of the request, and what stays behind for the command loop. Framing cases run one reader
 * over a buffered stream and again over a character-wise buffer. Failure cases make the input
 * throw at each position in turn and demand that the rest of the request is still consumed, since
 * leftover request text would be taken for commands.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "server/request_reader.h"
#include "support/failing_input.h"

namespace {

struct FramingCase {
    const char* input;
    const char* text;  // what the reader keeps
    bool complete;
    const char* rest;  // what is left for the command loop
};

std::string restOf(std::istringstream& in) {
    in.clear();
    // Reads the stream buffer directly, so blanks and newlines in the rest are kept.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each case is read twice: from a buffered stream, and one character at a time, so that every
// character is also the first or last one the reader finds at hand.
void expectFraming(bool (*reader)(std::istream&, std::string&), const FramingCase& framing) {
    SCOPED_TRACE(testing::PrintToString(std::string(framing.input)));
    std::istringstream in(framing.input);
    std::string text;
    EXPECT_EQ(reader(in, text), framing.complete);
    EXPECT_EQ(text, framing.text);
    EXPECT_EQ(restOf(in), framing.rest);

    FailingOnceBuffer buffer(framing.input, FailingOnceBuffer::never, nullptr);
    std::istream slow(&buffer);
    std::string slowText;
    EXPECT_EQ(reader(slow, slowText), framing.complete);
    EXPECT_EQ(slowText, framing.text);
    EXPECT_EQ(buffer.rest(), framing.rest);
}

TEST(RequestReaderTest, ABlockEndsAtTheFirstDotLineInsideIt) {
    // A dot on the very first line is content; after an earlier line, even an empty one, it ends
    // the block and is not kept. Two dots, a dot with a blank, or a final dot without its newline
    // do not end it; in the last case the text is kept whole but reported as incomplete.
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
    // The mark need not stand on its own line and is kept in the text. The character after a dot
    // is used up as its follower, so dots pair off: in "a.." the second dot starts no mark and
    // reading goes on, while in "..." the third one does. Carriage returns are dropped before this
    // test.
    const FramingCase cases[] = {
        {"0 1 0 2 0 0\n1 0 0 0\n.\nquit\n", "0 1 0 2 0 0\n1 0 0 0\n.\n", true, "quit\n"},
        {"1 5.000000 0 .\nquit\n", "1 5.000000 0 .\n", true, "quit\n"},
        {"a..\nb.\nquit\n", "a..\nb.\n", true, "quit\n"},
        {"...\nquit\n", "...\n", true, "quit\n"},
        {"3 4\n.", "3 4\n.", false, ""},
        {"0 1 0\r\n2 5\r\n.\r\nquit\r\n", "0 1 0\n2 5\n.\n", true, "quit\r\n"},
        {"a.\r.\nb.\r\r\nquit\n", "a..\nb.\n", true, "quit\n"},
        {"3 4\r\n.\r", "3 4\n.", false, ""},
    };
    for (const FramingCase& framing : cases)
        expectFraming(readToEndMark, framing);
}

TEST(RequestReaderTest, ASymbolicStateRunsThroughItsConstraintsAndVariables) {
    // The first part runs to its dot; then come groups, each closed by a dot, until a dot stands
    // where a group would begin; then a last part up to its dot. The second case has no groups.
    // The fourth stops after a group's own dot and is therefore incomplete.
    const FramingCase cases[] = {
        {"0\n.\n1\n0 10\n.\n.\n\n.\nquit\n", "0\n.\n1\n0 10\n.\n.\n\n.\n", true, "quit\n"},
        {"0 1\n.\n.\n3 4\n.\nquit\n", "0 1\n.\n.\n3 4\n.\n", true, "quit\n"},
        {"0\n.\n1 junk\n0\n7\n.\n2\n1 6\n.\n.\n5\n.\n", "0\n.\n1 junk\n0\n7\n.\n2\n1 6\n.\n.\n5\n.\n", true,
         ""},
        {"0\n.\n1\n0 10\n.\n", "0\n.\n1\n0 10\n.\n", false, ""},
        {"0 0 \r\n.\r\n0 1 0\r\n.\r\n.\r\n\r\n.\r\nquit\r\n", "0 0 \n.\n0 1 0\n.\n.\n\n.\n", true,
         "quit\r\n"},
    };
    for (const FramingCase& framing : cases)
        expectFraming(readSymbolicStateRequest, framing);
}

TEST(RequestReaderTest, LinesAreCutToTheirLimitAndTheirRestIsConsumed) {
    std::string text(150, 'a');
    text += "\n\nlast";
    std::istringstream in(text);
    // 99 of the 150 characters are kept and the other 51 are skipped, so the next call sees the
    // empty line. An empty line gives "", while the end of input gives nullopt.
    EXPECT_EQ(readLine(in, maxCommandLineLength), std::string(99, 'a'));
    EXPECT_EQ(readLine(in, maxCommandLineLength), "");
    EXPECT_EQ(readLine(in, maxCommandLineLength), "last");
    EXPECT_EQ(readLine(in, maxCommandLineLength), std::nullopt);
}

TEST(RequestReaderTest, OnlyALineInsideARequestDropsItsCarriageReturns) {
    std::istringstream commands("version\r\n.\r\n");
    EXPECT_EQ(readLine(commands, maxCommandLineLength), "version\r");
    EXPECT_EQ(readLine(commands, maxCommandLineLength), ".\r");

    // The limit counts what is kept, so a carriage return does not make a line too long.
    const std::string longest(maxOptionLineLength, 'a');
    std::istringstream options("trace 1\r\n.\r\n\r.\n" + longest + "\r\n");
    EXPECT_EQ(readRequestLine(options, maxOptionLineLength), "trace 1");
    EXPECT_EQ(readRequestLine(options, maxOptionLineLength), ".");
    // The carriage return in front of the dot is dropped too, not just one at the end of the line.
    EXPECT_EQ(readRequestLine(options, maxOptionLineLength), ".");
    EXPECT_EQ(readRequestLine(options, maxOptionLineLength), longest);
    EXPECT_EQ(readRequestLine(options, maxOptionLineLength), std::nullopt);
}

bool readOneLine(std::istream& in, std::string& text) {
    std::optional<std::string> line = readLine(in, maxOptionLineLength);
    if (line) text = *line;
    return line.has_value();
}

bool readOneRequestLine(std::istream& in, std::string& text) {
    std::optional<std::string> line = readRequestLine(in, maxOptionLineLength);
    if (line) text = *line;
    return line.has_value();
}

struct FailureCase {
    bool (*reader)(std::istream&, std::string&);
    const char* request;  // a "quit" inside it must not be left for the command loop
};

TEST(RequestReaderTest, AFailureWhileReadingStillConsumesTheWholeRequestBeforeItPasses) {
    const FailureCase cases[] = {
        {readBlock, "<nta>\nquit\n.\n"},
        {readBlock, ".\r\nquit\r\n.\r\n"},
        {readToEndMark, "0 1\nquit\n..\n.\n"},
        {readSymbolicStateRequest, "0\n.\n1\nquit\n.\n.\nquit\n.\n"},
        {readOneLine, "quit and more\n"},
        {readToEndMark, "0 1\r\nquit\r\n.\r\n"},
        {readSymbolicStateRequest, "0\r\n.\r\n1\r\nquit\r\n.\r\n.\r\nquit\r\n.\r\n"},
        {readOneRequestLine, "quit and more\r\n"},
    };
    const std::exception_ptr failures[] = {std::make_exception_ptr(std::bad_alloc()),
                                           std::make_exception_ptr(std::runtime_error("read fault"))};
    for (const FailureCase& failureCase : cases) {
        const std::string request = failureCase.request;
        for (const std::exception_ptr& failure : failures) {
            // Each index is tried, the final newline included, so the failure also strikes when
            // the end mark is half read.
            for (size_t failAt = 0; failAt < request.size(); ++failAt) {
                SCOPED_TRACE(testing::PrintToString(request) + " failing at " + std::to_string(failAt));
                FailingOnceBuffer buffer(request + "version\n", failAt, failure);
                std::istream in(&buffer);
                std::string text;
                try {
                    failureCase.reader(in, text);
                    ADD_FAILURE() << "the failure was lost";
                } catch (const std::exception& caught) {
                    // The exception pointers are compared, so the very exception thrown by the
                    // input has to arrive, not a new one of the same type.
                    EXPECT_EQ(std::current_exception() == failure, true) << caught.what();
                }
                EXPECT_EQ(buffer.rest(), "version\n");
            }
        }
    }
}

}  // namespace
