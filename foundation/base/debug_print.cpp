/*
 * Formats bit strings, number arrays, byte sizes and paths as text for debugging. The stream
 * overloads do the formatting, and the FILE* overloads at the end pass them to io::printToFile.
 * Bits are written from the least significant up, so a string reads from left to right in index
 * order. Comparisons print one operand's values and use the other only to choose colours, so the
 * array forms run twice with the operands swapped to show both sides.
 */
#include "foundation/base/debug_print.h"

#include <cstring>
#include <ostream>

#include "foundation/base/bit_string.h"
#include "foundation/base/file_stream_buffer.h"

namespace base {
namespace {

// The colour of a bit that is not highlighted: default for the low half of a byte, blue for the high.
const char* halfByteColour(int bit) {
    return (bit & 7) < 4 ? colour::reset : colour::blue;
}

void printWordBits(std::ostream& out, uint32_t word) {
    for (int bit = 0; bit < 32; ++bit) {
        // The colour can change only at every fourth bit, so it is written just there; 6 prints as
        // 0110 followed by zeros.
        if ((bit & 3) == 0) out << halfByteColour(bit);
        out << ((word >> bit) & 1u);
    }
    out << colour::reset;
}

void printDifferencesLine(std::ostream& out, const uint32_t* a, const uint32_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) out << ' ';
        printBitDifferences(out, a[i], b[i]);
    }
    out << '\n';
}

// An array of 1, 2, 3 prints as (3)[ 1 2 3 ].
template <class Value>
void printArray(std::ostream& out, const Value* array, size_t n) {
    out << '(' << n << ")[";
    for (size_t i = 0; i < n; ++i)
        out << ' ' << array[i];
    out << " ]";
}

void printIntDifferencesLine(std::ostream& out, const int32_t* a, const int32_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            out << ' ' << a[i];
        } else {
            out << colour::boldRed << a[i] << colour::reset;
        }
    }
}

}  // namespace

void printBits(std::ostream& out, const uint32_t* bits, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) out << ' ';
        printWordBits(out, bits[i]);
    }
}

void printBitDifferences(std::ostream& out, uint32_t a, uint32_t b) {
    for (int bit = 0; bit < 32; ++bit) {
        // The XOR is 1 where the operands differ, but the digit printed is a's. For 5 against 4,
        // only bit 0 is red, and it shows 1. A difference can occur at any bit, so each one gets
        // its own colour code.
        out << (((a ^ b) >> bit) & 1u ? colour::red : halfByteColour(bit)) << ((a >> bit) & 1u);
    }
    out << colour::reset;
}

void printBitDifferences(std::ostream& out, const uint32_t* a, const uint32_t* b, size_t n) {
    // The first line shows a and the second b in the same layout, so differing bits stand above
    // each other.
    printDifferencesLine(out, a, b, n);
    printDifferencesLine(out, b, a, n);
}

// n is the side of the matrix in bits, not a word count. Rows follow each other without padding to
// a word boundary: for n = 3, row 1 starts at bit 3.
void printBitMatrix(std::ostream& out, const uint32_t* bits, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            out << (testBit(bits, i * n + j) ? "1 " : "0 ");
        }
        out << std::endl;
    }
}

void printInts(std::ostream& out, const int32_t* array, size_t n) {
    printArray(out, array, n);
}

void printDoubles(std::ostream& out, const double* array, size_t n) {
    printArray(out, array, n);
}

void printIntDifferences(std::ostream& out, const int32_t* a, const int32_t* b, size_t n) {
    out << '[';
    printIntDifferencesLine(out, a, b, n);
    out << " ]\n[";
    printIntDifferencesLine(out, b, a, n);
    out << " ]\n";
}

// The number in parentheses counts words, not set bits: a single word 0b1010 prints as (1){ 1 3 }.
void printBitIndices(std::ostream& out, const uint32_t* bits, size_t n) {
    out << '(' << n << "){";
    for (size_t k = 0; k < n * 32; ++k) {
        if (testBit(bits, k)) out << ' ' << k;
    }
    out << " }";
}

void printSize(std::ostream& out, uint64_t bytes) {
    if (bytes <= 999) {
        out << bytes << 'B';
        return;
    }
    static constexpr const char* units[] = {"kB", "MB", "GB", "TB"};
    // Divide once, then again while the value just divided reached 1024000, up to terabytes.
    uint64_t quotient = bytes;
    // Also selects the unit: it ends between 1 and 4, which keeps units[divisions - 1] inside the
    // table.
    unsigned divisions = 0;
    uint64_t dividend;
    do {
        dividend = quotient;
        quotient >>= 10;
        // 1024000 is 1000 times 1024, so a quotient of 1000 or more is divided again while a
        // larger unit remains. 1000000 stops at 976 kB, whereas 2097152 goes through 2048 to 2 MB.
        ++divisions;
    } while (dividend >= 1024000 && divisions < 4);
    uint64_t remainder = bytes - (quotient << (10 * divisions));
    // The remainder is first scaled to the next smaller unit. For 1536 bytes the quotient is 1 and
    // the remainder 512, so (512 + 50) / 100 gives 5 and the output is 1.5kB.
    uint64_t tenths = ((remainder >> (10 * (divisions - 1))) + 50) / 100;
    out << quotient << '.' << tenths << units[divisions - 1];
}

// Returns a pointer into path, not a copy, so the result lives only as long as path does. It keeps
// the file name and its directory, and one directory more if that directory's name begins with
// word: with "src", x/app/src/m.cpp becomes app/src/m.cpp. A path with too few slashes comes back
// whole.
const char* shortPath(const char* path, const char* word) {
    const char* last = strrchr(path, '/');
    if (last == nullptr) return path;
    // Searches strictly before the given position, so passing a slash finds the one preceding it.
    auto slashBefore = [path](const char* position) -> const char* {
        while (position > path) {
            if (*--position == '/') return position;
        }
        return nullptr;
    };
    const char* secondLast = slashBefore(last);
    if (secondLast == nullptr) return path;
    if (strncmp(secondLast + 1, word, strlen(word)) != 0) return secondLast + 1;
    const char* thirdLast = slashBefore(secondLast);
    return thirdLast == nullptr ? path : thirdLast + 1;
}

// Inside the lambda, out is a std::ostream, so the call picks the stream overload and does not
// recurse. The wrappers below work the same way.
void printBits(FILE* file, const uint32_t* bits, size_t n) {
    io::printToFile(file, [&](std::ostream& out) { printBits(out, bits, n); });
}
void printBitDifferences(FILE* file, uint32_t a, uint32_t b) {
    io::printToFile(file, [&](std::ostream& out) { printBitDifferences(out, a, b); });
}
void printBitDifferences(FILE* file, const uint32_t* a, const uint32_t* b, size_t n) {
    io::printToFile(file, [&](std::ostream& out) { printBitDifferences(out, a, b, n); });
}
void printBitMatrix(FILE* file, const uint32_t* bits, size_t n) {
    io::printToFile(file, [&](std::ostream& out) { printBitMatrix(out, bits, n); });
}
void printInts(FILE* file, const int32_t* array, size_t n) {
    io::printToFile(file, [&](std::ostream& out) { printInts(out, array, n); });
}
void printDoubles(FILE* file, const double* array, size_t n) {
    io::printToFile(file, [&](std::ostream& out) { printDoubles(out, array, n); });
}
void printIntDifferences(FILE* file, const int32_t* a, const int32_t* b, size_t n) {
    io::printToFile(file, [&](std::ostream& out) { printIntDifferences(out, a, b, n); });
}
void printBitIndices(FILE* file, const uint32_t* bits, size_t n) {
    io::printToFile(file, [&](std::ostream& out) { printBitIndices(out, bits, n); });
}
void printSize(FILE* file, uint64_t bytes) {
    io::printToFile(file, [&](std::ostream& out) { printSize(out, bytes); });
}

}  // namespace base
