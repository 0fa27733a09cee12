// Scratch storage for the zone kernels: bit matrices, clock sets, class tables, maps.
//
// A ScratchBuffer lives on the stack with a fixed inline capacity that covers the dimensions met in
// practice. Larger requests are served by a per-thread arena that is used last-in first-out and keeps
// its blocks, so that after the first large request no kernel call touches the heap again.
#ifndef KALVEX_FOUNDATION_DBM_SCRATCH_BUFFER_H
#define KALVEX_FOUNDATION_DBM_SCRATCH_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace dbm {

class ScratchArena {
  public:
    // Where an acquisition started, to give it back.
    struct Mark {
        uint32_t block = 0;
        size_t used = 0;
    };

    // The arena of the calling thread.
    static ScratchArena& local();

    // At least `bytes` bytes aligned for any scalar; blocks grow geometrically.
    void* acquire(size_t bytes, Mark& mark);
    // Gives back the acquisition that produced the mark and every later one.
    void release(const Mark& mark) noexcept;

  private:
    struct Block {
        std::unique_ptr<std::byte[]> memory;
        size_t size;
        size_t used;
    };

    std::vector<Block> blocks_;
    uint32_t current_ = 0;
};

// `count` elements of an uninitialised scratch array: inline up to InlineCount, else on the arena.
template <typename T, size_t InlineCount>
class ScratchBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    explicit ScratchBuffer(size_t count) {
        if (count <= InlineCount) {
            data_ = inline_;
        } else {
            data_ = static_cast<T*>(ScratchArena::local().acquire(count * sizeof(T), mark_));
            onArena_ = true;
        }
    }
    ~ScratchBuffer() {
        if (onArena_) ScratchArena::local().release(mark_);
    }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    T* data() noexcept { return data_; }
    T& operator[](size_t index) noexcept { return data_[index]; }

  private:
    T* data_;
    bool onArena_ = false;
    ScratchArena::Mark mark_;
    T inline_[InlineCount];
};

}  // namespace dbm

#endif
