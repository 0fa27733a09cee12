/*
 * Maps, clears and unmaps the bit array, and computes the hashes from which an index into it is
 * taken. The seed made from a state's locations and variables goes into the hash of each of its
 * DBMs.
 */
#include "explorer/bit_table.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

#include "foundation/base/exceptions.h"
#include "foundation/base/murmur_hash.h"
#include "runtime/symbolic_state.h"

void BitTable::setBits(int32_t requested) {
    if (requested > mostBits) throw Bug("A bit-state hash table takes at most 32 index bits");
    if (requested == bits) return;
    // The old mapping must go before bits changes, since munmap() gets its length from bits.
    release();
    bits = std::max(requested, fewestBits);
}

void BitTable::allocate() {
    release();
    void* memory = mmap(nullptr, byteCount(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    words = static_cast<uint64_t*>(memory);
}

void BitTable::clear() {
    // A table that was never allocated stays that way.
    if (isAllocated()) allocate();
}

void BitTable::release() noexcept {
    if (words != nullptr) munmap(words, byteCount());
    words = nullptr;
}

uint32_t bitStateSeed(uint32_t locationHash, const SymbolicState& state) noexcept {
    const IntValueVector& variables = state.getVariableVector();
    return base::murmurHash2(variables.getValues(),
                             static_cast<size_t>(variables.getSize()) * sizeof(int32_t), locationHash);
}

uint32_t bitStateHash(const dbm::matrix_t& dbm, uint32_t seed) noexcept {
    if (dbm.isEmpty()) {
        // An empty DBM is hashed by its dimension alone, not its bounds: dimension 3 gives the
        // word 7.
        const uint32_t tagged = (dbm.getDimension() << 1) | 1u;
        return base::murmurHash2(&tagged, sizeof tagged, seed);
    }
    const uint32_t dim = dbm.getDimension();
    return base::murmurHash2(dbm.getMatrix(), size_t{dim} * dim * sizeof(dbm::RawBound), seed);
}
