// The memory the compiler's expansions may take. Quantifiers and sums unrolled value by value, edges
// copied per select value, process sets, scalar sets, array cells and Gantt charts per parameter value
// are sized before they are made: each is claimed with its element count and an estimate of the bytes
// one element takes, and one that needs more than the machine has left is refused before anything of
// it is allocated, so a model or query of legal syntax cannot exhaust the machine by its size alone.
//
// What the machine has left is read from the memory status file: free memory, buffers, cache and free
// swap; where the process has an address-space or data limit, no more than it may still map under
// that limit (read from the process's status file) counts. It is read again once the claims since the last
// reading add up to a step, so that memory taken by earlier expansions counts against later ones; between
// readings each claim is taken off the figure. Small claims never read the file, and an unreadable file
// refuses nothing.
#ifndef KALVEX_COMPILER_EXPANSION_BUDGET_H
#define KALVEX_COMPILER_EXPANSION_BUDGET_H

#include <cstdint>
#include <string>

#include "foundation/base/memory_info.h"

// The bytes one element of each kind of expansion takes, from measurements of what the compiler makes
// of it (Release build) and near the low end of them, so that an estimate errs towards letting an
// expansion through.
namespace elementBytes {
// A node of a quantifier's or sum's body, unrolled into byte code.
constexpr uint64_t unrolledCodeNode = 32;
// The same unrolled into a formula of clock constraints, conjunctions and disjunctions.
constexpr uint64_t unrolledFormulaNode = 160;
// A compiled copy of an edge for one combination of select values.
constexpr uint64_t edgeCopy = 1024;
// A process of a process set, without its locations and edges.
constexpr uint64_t process = 2048;
// A location or an edge of one process.
constexpr uint64_t processPart = 512;
// A cell of an array: its variable and its name.
constexpr uint64_t arrayCell = 256;
// An element of a scalar set's record.
constexpr uint64_t scalarsetElement = 96;
// A Gantt chart, or a chart's entry, for one combination of parameter or select values.
constexpr uint64_t ganttCopy = 512;
}  // namespace elementBytes

// a * b and a + b, saturated at the largest 64-bit value: expansion counts multiply without bound.
uint64_t saturatedProduct(uint64_t a, uint64_t b) noexcept;
uint64_t saturatedSum(uint64_t a, uint64_t b) noexcept;
// The number of integers from lower to upper, 0 when upper is below lower.
uint64_t valueCount(int64_t lower, int64_t upper) noexcept;

class ExpansionBudget {
  public:
    // Claims since the last reading that make the file be read again; a claim this large reads it
    // itself.
    static constexpr uint64_t readingStep = uint64_t{64} << 20;

    static constexpr const char* processStatusDefaultPath = "/proc/self/status";

    explicit ExpansionBudget(std::string memoryStatusPath = base::MemoryInfo::defaultPath,
                             std::string processStatusPath = processStatusDefaultPath);

    // Whether `bytes` fit in what is left; a claim that fits is taken off it.
    bool claim(uint64_t bytes);
    // Bytes left at the last reading, less the claims since; the largest value when unknown.
    uint64_t left() const noexcept { return remaining; }

  private:
    void read();

    std::string memoryStatusPath;
    std::string processStatusPath;
    uint64_t sinceReading = 0;
    uint64_t remaining = UINT64_MAX;
};

#endif
