// The table of passed states of the bit-state lists: one bit per hash value's top `bits` bits.
//
// A state's bit is chosen by a chain of hashes: the location numbers, then the integer values seeded
// with that, then the DBM's bounds seeded with the second; two states whose hashes share the top bits
// are one passed state to these lists (an under-approximation). The table is mapped straight from the
// system, and cleared by mapping it afresh: pages that no state hashes to are never touched.
#ifndef KALVEX_EXPLORER_BIT_TABLE_H
#define KALVEX_EXPLORER_BIT_TABLE_H

#include <cstddef>
#include <cstdint>

#include "foundation/dbm/matrix_handle.h"

class BitTable {
  public:
    static constexpr int32_t defaultBits = 27;
    static constexpr int32_t fewestBits = 5;
    static constexpr int32_t mostBits = 32;

    BitTable() = default;
    BitTable(const BitTable&) = delete;
    BitTable& operator=(const BitTable&) = delete;
    ~BitTable() { release(); }

    int32_t getBits() const noexcept { return bits; }
    // A value other than the present one drops the table; it is raised to the fewest bits, and one
    // above the most is a Bug (its shift would be undefined).
    void setBits(int32_t requested);
    bool isAllocated() const noexcept { return words != nullptr; }
    // All bits clear; throws std::bad_alloc when the memory is not there.
    void allocate();
    void clear();

    uint32_t indexOf(uint32_t hash) const noexcept { return hash >> (mostBits - bits); }
    bool test(uint32_t index) const noexcept { return (words[index >> 6] >> (index & 63)) & 1; }
    void set(uint32_t index) noexcept { words[index >> 6] |= uint64_t{1} << (index & 63); }

  private:
    void release() noexcept;
    size_t byteCount() const noexcept { return (((size_t{1} << bits) + 63) / 64) * sizeof(uint64_t); }

    int32_t bits = defaultBits;
    uint64_t* words = nullptr;
};

// The hash of the location numbers and integer values that a DBM's bit hash is seeded with.
class SymbolicState;
uint32_t bitStateSeed(uint32_t locationHash, const SymbolicState& state) noexcept;
// The DBM's bit hash (the tagged word of an empty DBM).
uint32_t bitStateHash(const dbm::matrix_t& dbm, uint32_t seed) noexcept;

#endif
