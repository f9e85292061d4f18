/*
 * Replaces every global operator new and delete, and on glibc builds without a sanitizer also
 * malloc, calloc and realloc, so that each allocation adds one to a per-thread counter that
 * allocationsOnThisThread returns. A test reads the counter before and after running code on its
 * own thread and compares the two values. The replacements call the C library's own entry points,
 * so a counted call never re-enters another counted call. Freeing is never counted.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// The framework's containers (a MidiBuffer, an AudioBuffer, a HeapBlock) grow
// through malloc and realloc, not operator new: they are counted too, except
// under the sanitizers, which own malloc themselves.
#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define GRUM_COUNT_MALLOC 1
// Declared by hand so the replacements below can reach the real allocator without calling
// themselves.
extern "C" void* __libc_malloc (std::size_t);              // NOLINT(bugprone-reserved-identifier): the C library's own entry point
extern "C" void* __libc_calloc (std::size_t, std::size_t); // NOLINT(bugprone-reserved-identifier): the C library's own entry point
extern "C" void* __libc_realloc (void*, std::size_t);      // NOLINT(bugprone-reserved-identifier): the C library's own entry point
#endif

namespace
{
// Per thread, so allocations on other threads, such as an audio thread, never change the count a
// test reads here, and no atomics are needed.
thread_local std::size_t allocations = 0;

// Goes around the replaced malloc, so that one operator new counts once rather than twice.
void* rawMalloc (std::size_t size) noexcept
{
#if GRUM_COUNT_MALLOC
    return __libc_malloc (size);
#else
    return std::malloc (size);
#endif
}

void* allocate (std::size_t size)
{
    ++allocations;
    // A zero-size request is raised to one byte, so new still returns a distinct non-null pointer.
    if (void* p = rawMalloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocations;
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs the size to be a multiple of the alignment; for example, size 20 with
    // alignment 16 gives (20+15)/16*16 = 32, and size 0 gives 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

std::size_t grum::test::allocationsOnThisThread() noexcept { return allocations; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// Counts like the throwing form, but returns null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return rawMalloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return rawMalloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Memory from rawMalloc and from aligned_alloc both goes back through free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#if GRUM_COUNT_MALLOC
// Catches the containers that grow through the C allocator rather than through new.
extern "C" void* malloc (std::size_t size)
{
    ++allocations;
    return __libc_malloc (size);
}
extern "C" void* calloc (std::size_t count, std::size_t size)
{
    ++allocations;
    return __libc_calloc (count, size);
}
// Each call counts as one, whether it grows the block, shrinks it or receives a null pointer.
extern "C" void* realloc (void* p, std::size_t size)
{
    ++allocations;
    return __libc_realloc (p, size);
}
#endif
