// Large blocks in huge pages, for a program that links this file: a program
// that turns a big picture into tens of megabytes of text spends half its
// time on page faults of memory it touches once. Blocks of 8 MiB or more are
// asked to be backed by huge pages (where the system grants them on request),
// which cuts the faults by a factor of 512. Everything else is the standard
// allocation: the memory comes from malloc and goes back with free, as the
// library's own operator delete expects.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// Sanitizers keep their own allocator and checks; they get no replacement.
#if defined(__SANITIZE_ADDRESS__)
#define LUMI_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMI_OWN_ALLOCATOR 1
#endif
#endif

#ifndef LUMI_OWN_ALLOCATOR
namespace {

constexpr std::size_t kLargeBlock = std::size_t{8} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (size >= kLargeBlock) {
        // Only whole huge pages inside the block can be advised.
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
#endif
