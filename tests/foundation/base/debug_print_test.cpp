/*
 * Compares the exact text of the debug printing helpers, colour escapes included, and checks path
 * shortening and the recognition of a dumb terminal. Most cases pass a lambda to a helper that
 * runs it on a string stream and returns what was written. One test repeats two of the printers on
 * a C stream backed by memory.
 */
#include "foundation/base/debug_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "foundation/base/terminal.h"

namespace {

template <class Print>
std::string printed(Print print) {
    std::ostringstream out;
    print(out);
    return out.str();
}

TEST(PrintSize, ScalesByPowersOf1024WithOneFigureAfterThePoint) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0B"},
        {999, "999B"},
        {1000, "0.10kB"},
        {1536, "1.5kB"},
        {1023999, "999.10kB"},
        {2000000, "1.9MB"},
        {16777216, "16.0MB"},
        {3u * 1024 * 1024 * 1024, "3.0GB"},
        {uint64_t{5} << 40, "5.0TB"},
    };
    // The unit changes at 1000 although the divisor is 1024: 999 stays in bytes while 1000 is
    // already shown in kB. 1536 / 1024 gives 1.5.
    for (const auto& c : cases) {
        EXPECT_EQ(printed([&](std::ostream& out) { base::printSize(out, c.bytes); }), c.text) << c.bytes;
    }
}

TEST(DebugPrint, ArraysAndIndices) {
    int32_t values[3] = {4, -1, 7};
    EXPECT_EQ(printed([&](std::ostream& out) { base::printInts(out, values, 3); }), "(3)[ 4 -1 7 ]");
    double reals[2] = {0.5, 2};
    EXPECT_EQ(printed([&](std::ostream& out) { base::printDoubles(out, reals, 2); }), "(2)[ 0.5 2 ]");
    uint32_t bits[2] = {0b101u, 1u};
    // Indices run on across words, so bit 0 of the second word is 32. The leading 2 counts words,
    // not set bits.
    EXPECT_EQ(printed([&](std::ostream& out) { base::printBitIndices(out, bits, 2); }), "(2){ 0 2 32 }");

    int32_t other[3] = {4, 2, 7};
    EXPECT_EQ(printed([&](std::ostream& out) { base::printIntDifferences(out, values, other, 3); }),
              "[ 4\033[1;31m -1\033[0;0m 7 ]\n[ 4\033[1;31m 2\033[0;0m 7 ]\n");
}

TEST(DebugPrint, BitsShowTheHighHalfOfEachByteInBlue) {
    uint32_t word = 0x81u;
    // Bits are written lowest first: 0x81 has bits 0 and 7 set, giving 1000 for the low half and
    // 0001 for the high half.
    std::string expected = "\033[0;0m1000\033[0;34m0001";
    for (int byte = 1; byte < 4; ++byte)
        expected += "\033[0;0m0000\033[0;34m0000";
    expected += "\033[0;0m";
    EXPECT_EQ(printed([&](std::ostream& out) { base::printBits(out, &word, 1); }), expected);

    uint32_t matrix[1] = {0b1001u};
    // Bit row * 2 + column holds an entry, so bits 0 and 3 are the diagonal.
    EXPECT_EQ(printed([&](std::ostream& out) { base::printBitMatrix(out, matrix, 2); }), "1 0 \n0 1 \n");
}

TEST(DebugPrint, CStreamVariantWritesTheSameText) {
    char* buffer = nullptr;
    size_t length = 0;
    FILE* memory = open_memstream(&buffer, &length);
    ASSERT_NE(memory, nullptr);
    int32_t values[2] = {1, 2};
    base::printInts(memory, values, 2);
    base::printSize(memory, 1536);
    // The buffer and length are valid only after a flush or close, so the stream is closed before
    // they are read. The buffer then belongs to the caller.
    fclose(memory);
    EXPECT_EQ(std::string(buffer, length), "(2)[ 1 2 ]1.5kB");
    free(buffer);
}

TEST(DebugPrint, ShortPathKeepsTwoOrThreeComponents) {
    // Two components are kept, or three when the directory just before the file name equals the
    // second argument. Shorter paths come back whole.
    EXPECT_STREQ(base::shortPath("/home/a/src/file.cpp", "tests"), "src/file.cpp");
    EXPECT_STREQ(base::shortPath("/home/a/tests/file.cpp", "tests"), "a/tests/file.cpp");
    EXPECT_STREQ(base::shortPath("tests/file.cpp", "tests"), "tests/file.cpp");
    EXPECT_STREQ(base::shortPath("file.cpp", "tests"), "file.cpp");
}

TEST(Terminal, OnlyExactlyDumbIsDumb) {
    EXPECT_TRUE(base::isDumbTerminal("dumb"));
    EXPECT_FALSE(base::isDumbTerminal(nullptr));
    EXPECT_FALSE(base::isDumbTerminal("xterm"));
    EXPECT_FALSE(base::isDumbTerminal("dumber"));
}

}  // namespace
