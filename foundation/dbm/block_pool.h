// A pool of equal-sized elements carved from blocks, for the bodies and list nodes of federations.
//
// Every federation copy that is changed takes a body and a node per DBM; the pool serves them from a
// free list in constant time and refills it a whole block at a time. Blocks are never given back:
// the pools live as long as the process.
#ifndef KALVEX_FOUNDATION_DBM_BLOCK_POOL_H
#define KALVEX_FOUNDATION_DBM_BLOCK_POOL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dbm {

class BlockPool {
  public:
    // elementSize must be a multiple of the pointer size.
    BlockPool(uint32_t perBlock, size_t elementSize) noexcept
        : perBlock(perBlock), elementSize(elementSize) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Storage for one element.
    void* take() {
        if (free == nullptr) refill();
        void* element = free;
        free = linkOf(element);
        ++taken;
        return element;
    }
    // Gives back the storage of a dead element.
    void give(void* element) noexcept {
        setLink(element, free);
        free = element;
    }

    // Elements handed out so far.
    uint64_t getTaken() const noexcept { return taken; }

  private:
    // A free element holds the next free one in its first bytes.
    static void* linkOf(const void* element) noexcept {
        void* link;
        memcpy(&link, element, sizeof link);
        return link;
    }
    static void setLink(void* element, void* link) noexcept { memcpy(element, &link, sizeof link); }

    // A new block of perBlock elements behind the link to the previous block, threaded onto the free
    // list in address order.
    void refill();

    uint32_t perBlock;
    size_t elementSize;
    // The newest block; each block starts with a link to the one allocated before it.
    void* blocks = nullptr;
    void* free = nullptr;
    uint64_t taken = 0;
};

}  // namespace dbm

#endif
