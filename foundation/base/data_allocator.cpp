/*
 * Does the work that the inline allocation paths leave over: starting pools, emptying and freeing
 * them, and walking them for checks and statistics. Pools form a singly linked list, newest first,
 * and at least one exists from construction to destruction. Only the newest has an unused tail,
 * from poolCurrent to poolEnd; the tail of an older one went to a free list when its successor was
 * started, and both the membership check and the totals count on that.
 */
#include "foundation/base/data_allocator.h"

#include <algorithm>
#include <functional>
#include <iomanip>
#include <new>
#include <ostream>
#include <utility>

#include "foundation/base/debug_print.h"
#include "foundation/base/file_stream_buffer.h"

namespace base {

struct DataAllocator::Pool {
    Pool* previous;
    uint32_t data[poolWords];
};

// The initialisers read pools, so it must stay declared before poolCurrent and poolEnd. new Pool
// leaves its memory uninitialised, which is why the body sets the link.
DataAllocator::DataAllocator()
    : freeLists(initialFreeListCount, nullptr),
      pools(new Pool),
      poolCurrent(pools->data),
      poolEnd(pools->data + poolWords) {
    pools->previous = nullptr;
}

DataAllocator::~DataAllocator() {
    while (pools != nullptr)
        delete std::exchange(pools, pools->previous);
}

// The rest of the newest pool is kept as a free block of its size before a new pool is started.
uint32_t* DataAllocator::allocateFromNewPool(size_t size) {
    // poolWords is even, so a request for poolWords - 1 rounds up to poolWords and still fits.
    if (size > poolWords) throw std::bad_alloc();
    auto rest = static_cast<uint32_t>(poolEnd - poolCurrent);
    // Block sizes are even, so a rest has at least the two words its link needs. With 40 words
    // left and 100 requested, the 40 go to freeLists[40] and the new pool is used from word 100
    // on.
    if (rest > 0) pushFreeBlock(poolCurrent, rest);
    Pool* pool = new Pool;
    pool->previous = pools;
    pools = pool;
    uint32_t* block = pool->data;
    poolCurrent = block + size;
    poolEnd = pool->data + poolWords;
    return block;
}

void DataAllocator::reset() {
    // Unlinks the second pool until the newest stands alone.
    while (pools->previous != nullptr)
        delete std::exchange(pools->previous, pools->previous->previous);
    poolCurrent = pools->data;
    poolEnd = pools->data + poolWords;
    // Free blocks lie in deleted pools or in the one about to be reused, so no list may keep them.
    std::fill(freeLists.begin(), freeLists.end(), nullptr);
}

bool DataAllocator::isAllocated(const uint32_t* block, uint32_t n) const {
    // std::less orders pointers into different pools, for which the built-in < gives no guaranteed
    // result.
    std::less<const uint32_t*> below;
    bool inPool = false;
    for (const Pool* pool = pools; pool != nullptr && !inPool; pool = pool->previous) {
        const uint32_t* usedEnd = pool == pools ? poolCurrent : pool->data + poolWords;
        inPool = !below(block, pool->data) && below(block, usedEnd);
    }
    if (!inPool) return false;
    size_t size = roundedSize(n);
    // No list exists for this size, so the block cannot be waiting on one.
    if (size >= freeLists.size()) return true;
    for (const uint32_t* free = freeLists[size]; free != nullptr; free = nextFreeBlock(free)) {
        if (free == block) return false;
    }
    return true;
}

uint32_t DataAllocator::getPoolCount() const noexcept {
    uint32_t count = 0;
    for (const Pool* pool = pools; pool != nullptr; pool = pool->previous)
        ++count;
    return count;
}

uint64_t DataAllocator::countFreeBlocks(size_t size) const {
    uint64_t blocks = 0;
    for (const uint32_t* free = freeLists[size]; free != nullptr; free = nextFreeBlock(free))
        ++blocks;
    return blocks;
}

uint64_t DataAllocator::freeWords() const {
    uint64_t words = 0;
    // The list index is the block size in words.
    for (size_t size = 0; size < freeLists.size(); ++size)
        words += countFreeBlocks(size) * size;
    return words;
}

namespace {

void printByteLine(std::ostream& out, const char* label, uint64_t bytes) {
    out << std::left << std::setw(25) << label << std::right << ": " << bytes << 'B';
    if (bytes > 1024) {
        out << "\t= ";
        printSize(out, bytes);
    }
    out << '\n';
}

}  // namespace

void DataAllocator::printStatistics(std::ostream& out) const {
    constexpr uint64_t wordBytes = sizeof(uint32_t);
    uint32_t poolCount = getPoolCount();
    uint64_t totalBytes = uint64_t{poolCount} * poolWords * wordBytes;
    uint64_t availableBytes = static_cast<uint64_t>(poolEnd - poolCurrent) * wordBytes;
    uint64_t freeBytes = freeWords() * wordBytes;

    out << "DataAllocator stats: " << poolCount << " pools allocated\n";
    printByteLine(out, "Total memory", totalBytes);
    // What is neither in the tail nor on a free list is in use, rounding included: after a single
    // allocate(3) this is 16 bytes.
    printByteLine(out, "Memory allocated", totalBytes - availableBytes - freeBytes);
    printByteLine(out, "Available in current pool", availableBytes);
    printByteLine(out, "Deallocated available", freeBytes);
    out << "Details of deallocated memory:";
    for (size_t size = 0; size < freeLists.size(); ++size) {
        uint64_t blocks = countFreeBlocks(size);
        if (blocks == 0) continue;
        out << " [" << size << "]=";
        printSize(out, blocks * size * wordBytes);
    }
    out << '\n';
}

void DataAllocator::printStatistics(FILE* file) const {
    io::printToFile(file, [this](std::ostream& out) { printStatistics(out); });
}

uint32_t* allocateCallback(uint32_t n, void* allocator) {
    // The context must have been made from a DataAllocator pointer, as the cast from void* adjusts
    // nothing.
    return static_cast<DataAllocator*>(allocator)->allocate(n);
}

void deallocateCallback(uint32_t* block, uint32_t n, void* allocator) {
    static_cast<DataAllocator*>(allocator)->deallocate(block, n);
}

}  // namespace base
