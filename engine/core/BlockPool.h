// Recycled storage for the small objects the runtime makes and ends many times a second:
// timed-routine frames, tweens and their lists. A freed block goes on the free list of its
// size class and is handed out again for the next request of that class, so a steady stream
// of short-lived routines and tweens stops reaching the heap once it has warmed up. Blocks
// larger than the biggest class go to the heap as usual. Not thread-safe: the runtime makes
// and ends these objects on the main thread only. The blocks kept on the lists are freed
// when the program exits.
#pragma once

#include <cstddef>
#include <new>

namespace engine::block_pool {

/// The largest request served from the free lists; bigger ones go straight to the heap.
inline constexpr std::size_t MAX_POOLED_SIZE = 1024;

/// Storage for `size` bytes, aligned as operator new aligns (__STDCPP_DEFAULT_NEW_ALIGNMENT__).
void* Allocate(std::size_t size);
/// Gives back a block from Allocate; `size` must be the size it was asked for.
void Free(void* block, std::size_t size) noexcept;
/// Blocks of the pooled sizes taken from the heap so far; it stops growing once the pool has
/// warmed up to what a steady stream of requests needs (for tests and benchmarks).
std::size_t HeapBlockCount() noexcept;

/// A standard allocator drawing from the pool, for the containers of pooled objects.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine::block_pool
