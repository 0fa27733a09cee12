// A word allocator for the millions of small records a search keeps until it ends.
//
// Blocks are carved from 16 MiB pools with a bump pointer and carry no header: the caller states
// the size when it frees a block. Freed blocks wait on one free list per size and are handed out
// again for requests of exactly that size. Memory goes back to the system only on reset or
// destruction.
//
// Sizes are rounded up to an even number of words: every block is then 8-byte aligned and has room
// for the pointer that links it into its free list.
#ifndef KALVEX_FOUNDATION_BASE_DATA_ALLOCATOR_H
#define KALVEX_FOUNDATION_BASE_DATA_ALLOCATOR_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iosfwd>
#include <vector>

#include "foundation/base/object.h"

namespace base {

class DataAllocator : public Object {
  public:
    static constexpr uint32_t poolWords = 0x400000;
    static constexpr uint32_t initialFreeListCount = 145;

    DataAllocator();
    ~DataAllocator() override;
    DataAllocator(const DataAllocator&) = delete;
    DataAllocator& operator=(const DataAllocator&) = delete;

    // n words with undefined contents; null for n = 0. Throws std::bad_alloc for n > poolWords.
    uint32_t* allocate(uint32_t n) {
        if (n == 0) return nullptr;
        size_t size = roundedSize(n);
        if (size < freeLists.size() && freeLists[size] != nullptr) return popFreeBlock(size);
        if (size <= static_cast<size_t>(poolEnd - poolCurrent)) {
            uint32_t* block = poolCurrent;
            poolCurrent += size;
            return block;
        }
        return allocateFromNewPool(size);
    }

    // Gives back a block of n words obtained from allocate(n); n = 0 does nothing.
    void deallocate(uint32_t* block, uint32_t n) {
        if (n == 0) return;
        size_t size = roundedSize(n);
        if (block + size == poolCurrent) {
            poolCurrent = block;
        } else {
            pushFreeBlock(block, size);
        }
    }

    // Keeps only the newest pool, emptied, and forgets every free block.
    void reset();

    // Debugging check: the block lies in the used part of some pool and is not waiting on the free
    // list of its size.
    bool isAllocated(const uint32_t* block, uint32_t n) const;

    void printStatistics(std::ostream& out) const;
    void printStatistics(FILE* file) const;

    uint32_t getPoolCount() const noexcept;
    size_t getFreeListCount() const noexcept { return freeLists.size(); }

  private:
    struct Pool;

    // Wider than the request, so that rounding the largest one up cannot wrap to 0.
    static size_t roundedSize(uint32_t n) noexcept { return size_t{n} + (n & 1u); }

    // The link to the next free block lives in the first two words of a free block.
    static uint32_t* nextFreeBlock(const uint32_t* block) {
        uint32_t* next;
        memcpy(&next, static_cast<const void*>(block), sizeof next);
        return next;
    }
    uint32_t* popFreeBlock(size_t size) {
        uint32_t* block = freeLists[size];
        freeLists[size] = nextFreeBlock(block);
        return block;
    }
    void pushFreeBlock(uint32_t* block, size_t size) {
        if (size >= freeLists.size()) freeLists.resize(size + 8, nullptr);
        memcpy(block, &freeLists[size], sizeof(uint32_t*));
        freeLists[size] = block;
    }

    uint32_t* allocateFromNewPool(size_t size);
    uint64_t countFreeBlocks(size_t size) const;
    uint64_t freeWords() const;

    std::vector<uint32_t*> freeLists;
    Pool* pools;
    uint32_t* poolCurrent;
    uint32_t* poolEnd;
};

// The allocator as a callback pair, for components that take an allocation context and functions.
uint32_t* allocateCallback(uint32_t n, void* allocator);
void deallocateCallback(uint32_t* block, uint32_t n, void* allocator);

}  // namespace base

#endif
