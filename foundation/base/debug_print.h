// Debugging printers for bit strings, word arrays and byte sizes. Bit strings show each byte's low
// half in the default colour and its high half in blue; differences are shown in red. Every printer
// also has a variant that writes to a C stream.
#ifndef KALVEX_FOUNDATION_BASE_DEBUG_PRINT_H
#define KALVEX_FOUNDATION_BASE_DEBUG_PRINT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>

namespace base {

namespace colour {
inline constexpr const char* blue = "\033[0;34m";
inline constexpr const char* red = "\033[0;31m";
inline constexpr const char* boldRed = "\033[1;31m ";
inline constexpr const char* reset = "\033[0;0m";
}  // namespace colour

// The n words separated by a space, each as 32 characters "0"/"1", least significant bit first.
void printBits(std::ostream& out, const uint32_t* bits, size_t n);
void printBits(FILE* file, const uint32_t* bits, size_t n);

// The bits of a with those that differ from b in red.
void printBitDifferences(std::ostream& out, uint32_t a, uint32_t b);
void printBitDifferences(FILE* file, uint32_t a, uint32_t b);
// a's words against b's on one line, b's against a's on the next.
void printBitDifferences(std::ostream& out, const uint32_t* a, const uint32_t* b, size_t n);
void printBitDifferences(FILE* file, const uint32_t* a, const uint32_t* b, size_t n);

// n lines of n bits (bit i n + j on line i).
void printBitMatrix(std::ostream& out, const uint32_t* bits, size_t n);
void printBitMatrix(FILE* file, const uint32_t* bits, size_t n);

// "(n)[ v0 v1 ... ]"
void printInts(std::ostream& out, const int32_t* array, size_t n);
void printInts(FILE* file, const int32_t* array, size_t n);
void printDoubles(std::ostream& out, const double* array, size_t n);
void printDoubles(FILE* file, const double* array, size_t n);

// Both arrays on two lines, entries that differ in bold red.
void printIntDifferences(std::ostream& out, const int32_t* a, const int32_t* b, size_t n);
void printIntDifferences(FILE* file, const int32_t* a, const int32_t* b, size_t n);

// "(n){ k0 k1 ... }" with the index of every set bit of the n-word string.
void printBitIndices(std::ostream& out, const uint32_t* bits, size_t n);
void printBitIndices(FILE* file, const uint32_t* bits, size_t n);

// A byte count for people: "999B", "1.5kB", "0.10kB", up to "TB".
void printSize(std::ostream& out, uint64_t bytes);
void printSize(FILE* file, uint64_t bytes);

// The last two components of the path, or the last three when the second-to-last one begins with
// the word; a path without a slash is returned whole.
const char* shortPath(const char* path, const char* word);

}  // namespace base

#endif
