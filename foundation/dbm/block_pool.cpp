/*
 * Grows the pool by one block; refill() overwrites the free list's head, so it may run only when
 * that list is empty, as take() ensures.
 */
#include "foundation/dbm/block_pool.h"

#include <new>

namespace dbm {

void BlockPool::refill() {
    auto* block =
        static_cast<unsigned char*>(::operator new (sizeof(void*) + size_t{perBlock} * elementSize));
    setLink(block, blocks);
    blocks = block;
    unsigned char* first = block + sizeof(void*);
    for (uint32_t k = 0; k < perBlock; ++k) {
        unsigned char* element = first + size_t{k} * elementSize;
        setLink(element, k + 1 < perBlock ? element + elementSize : nullptr);
    }
    free = first;
}

}  // namespace dbm
