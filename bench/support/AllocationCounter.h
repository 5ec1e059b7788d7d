// Counts every heap allocation of the process so a benchmark can report those of its loop.
// Replaces the global allocation operators: include it from exactly one source file of a
// benchmark program (each bench/*.cpp is a program of its own).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> allocations{0};
/// Allocations made so far by the whole process.
inline long AllocationCount() {
    return allocations.load(std::memory_order_relaxed);
}
}  // namespace bench

// GCC sees malloc paired with free through the replaced operators and warns without cause.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
