/*
 * Hands out scratch memory by advancing a fill offset in the calling thread's current block, and
 * takes it back by restoring the offset and block saved in a Mark, so releases must run in reverse
 * order of acquisition.
 */
#include "foundation/dbm/scratch_buffer.h"

#include <algorithm>

namespace dbm {

namespace {
constexpr size_t firstBlockBytes = 64 * 1024;
constexpr size_t alignment = 16;
}  // namespace

ScratchArena& ScratchArena::local() {
    thread_local ScratchArena arena;
    return arena;
}

void* ScratchArena::acquire(size_t bytes, Mark& mark) {
    // Rounding up keeps every later offset a multiple of 16: 20 bytes take 32.
    bytes = (bytes + alignment - 1) & ~(alignment - 1);
    bool fits = current_ < blocks_.size() && blocks_[current_].size - blocks_[current_].used >= bytes;
    if (!fits) {
        // Blocks after the current one are empty (last-in first-out), so a too small one can go.
        uint32_t next = blocks_.empty() ? 0 : current_ + 1;
        if (next < blocks_.size() && blocks_[next].size < bytes) blocks_.resize(next);
        if (next == blocks_.size()) {
            // After a lone 64 KiB block, a 100 KiB request gets 128 KiB, a 200 KiB one exactly
            // 200.
            size_t size = std::max(bytes, blocks_.empty() ? firstBlockBytes : 2 * blocks_.back().size);
            blocks_.push_back(Block{std::make_unique<std::byte[]>(size), size, 0});
        }
        current_ = next;
    }
    Block& block = blocks_[current_];
    mark = Mark{current_, block.used};
    void* memory = block.memory.get() + block.used;
    block.used += bytes;
    return memory;
}

void ScratchArena::release(const Mark& mark) noexcept {
    // Restoring the saved offset also returns the rounding bytes.
    blocks_[mark.block].used = mark.used;
    current_ = mark.block;
}

}  // namespace dbm
