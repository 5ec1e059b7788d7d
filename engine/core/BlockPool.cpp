#include "engine/core/BlockPool.h"

#include <array>

#if defined(__SANITIZE_ADDRESS__)
#define BLOCK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCK_POOL_ASAN 1
#endif
#endif

#if defined(BLOCK_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace engine::block_pool {

namespace {

// A block on a free list stays poisoned, so a use after free is still reported though the
// memory is not given back to the heap.
void Poison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#if defined(BLOCK_POOL_ASAN)
    ASAN_POISON_MEMORY_REGION(block, size);
#endif
}
void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#if defined(BLOCK_POOL_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

constexpr std::size_t GRANULE = 16;
constexpr std::size_t CLASS_COUNT = MAX_POOLED_SIZE / GRANULE;

struct FreeBlock {
    FreeBlock* next;
};

constexpr std::size_t ClassOf(std::size_t size) {
    return size == 0 ? 0 : (size - 1) / GRANULE;
}
constexpr std::size_t ClassSize(std::size_t sizeClass) {
    return (sizeClass + 1) * GRANULE;
}

// Trivially destructible and constant-initialised, so it stays usable from the first static
// constructor to the last static destructor.
struct Lists {
    std::array<FreeBlock*, CLASS_COUNT> heads{};
    std::size_t heapBlocks = 0;
    bool closed = false;  // the program is exiting: blocks go straight back to the heap
};
constinit Lists g_lists;

// Gives the kept blocks back at exit; blocks freed after that go straight to the heap.
struct DrainAtExit {
    ~DrainAtExit() {
        g_lists.closed = true;
        for (std::size_t c = 0; c < CLASS_COUNT; ++c) {
            while (FreeBlock* block = g_lists.heads[c]) {
                Unpoison(block, ClassSize(c));
                g_lists.heads[c] = block->next;
                ::operator delete(block);
            }
        }
    }
} g_drainAtExit;

}  // namespace

void* Allocate(std::size_t size) {
    if (size > MAX_POOLED_SIZE) return ::operator new(size);
    std::size_t sizeClass = ClassOf(size);
    FreeBlock* block = g_lists.heads[sizeClass];
    if (!block || g_lists.closed) {
        void* fresh = ::operator new(ClassSize(sizeClass));
        ++g_lists.heapBlocks;
        return fresh;
    }
    Unpoison(block, ClassSize(sizeClass));
    g_lists.heads[sizeClass] = block->next;
    return block;
}

void Free(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size > MAX_POOLED_SIZE) {
        ::operator delete(block);
        return;
    }
    std::size_t sizeClass = ClassOf(size);
    if (g_lists.closed) {
        ::operator delete(block);
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = g_lists.heads[sizeClass];
    g_lists.heads[sizeClass] = freed;
    Poison(freed, ClassSize(sizeClass));
}

std::size_t HeapBlockCount() noexcept {
    return g_lists.heapBlocks;
}

}  // namespace engine::block_pool
