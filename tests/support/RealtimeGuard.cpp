/*
 * Counts allocations, deallocations and blocking synchronisation calls made on a thread while a
 * RealtimeGuard is alive there. It does this by replacing the C allocation functions, glibc's
 * lock, condition-variable and semaphore waits, and every global operator new and delete. Each
 * hook bumps one counter in every guard on the thread's chain, starting at innermostGuard and
 * following outer, so each nested guard sees all the events in its scope. The hook then forwards
 * to glibc's own allocator entry or to the next definition of the call. Guards link themselves in
 * on construction and unlink on destruction, so they must end in reverse order on the thread that
 * made them.
 */
#include "support/RealtimeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
 #include <dlfcn.h>
 #include <malloc.h>
 #include <pthread.h>
 #include <semaphore.h>
#endif

namespace testsupport
{
namespace
{
// The innermost guard alive on this thread. Initial-exec TLS is read without any call
// into the dynamic linker or the allocator, so the hooks below may run at any time,
// during static initialisation and on threads the guard knows nothing about.
thread_local RealtimeGuard* innermostGuard __attribute__ ((tls_model ("initial-exec"))) = nullptr;
} // namespace

struct RealtimeHooks
{
    // The member pointer selects which counter to bump. With no guard alive, the loop does
    // nothing.
    static void count (size_t RealtimeViolations::*field) noexcept
    {
        for (RealtimeGuard* guard = innermostGuard; guard != nullptr; guard = guard->outer)
            ++(guard->counts.*field);
    }
};

// Prints, for example, "allocations: 2, deallocations: 2, blocking calls: 0".
std::ostream& operator<< (std::ostream& out, const RealtimeViolations& violations)
{
    return out << "allocations: " << violations.allocations
               << ", deallocations: " << violations.deallocations
               << ", blocking calls: " << violations.blockingCalls;
}

} // namespace testsupport

namespace
{
// Free functions outside testsupport, so that the extern "C" hooks can call them.
void countAllocation() noexcept { testsupport::RealtimeHooks::count (&testsupport::RealtimeViolations::allocations); }
void countDeallocation() noexcept { testsupport::RealtimeHooks::count (&testsupport::RealtimeViolations::deallocations); }
void countBlockingCall() noexcept { testsupport::RealtimeHooks::count (&testsupport::RealtimeViolations::blockingCalls); }
} // namespace

#if defined(__GLIBC__)

// ---------------------------------------------------------------------------------
// C library allocation, forwarded to glibc's own entry points (never through dlsym,
// which may itself allocate). Under AddressSanitizer they go to its allocator instead,
// which would otherwise be bypassed in the whole test program and miss heap errors.
// ---------------------------------------------------------------------------------
#if defined(__SANITIZE_ADDRESS__)
 #define ALLOCATOR_ENTRY(name) __interceptor_##name
#else
 // Calling glibc's internal entry points goes straight to its allocator and skips these
 // replacements, so a forwarded call is never counted twice or recursed into.
 #define ALLOCATOR_ENTRY(name) __libc_##name
#endif

extern "C"
{
void* ALLOCATOR_ENTRY (malloc) (size_t size);
void* ALLOCATOR_ENTRY (calloc) (size_t count, size_t size);
void* ALLOCATOR_ENTRY (realloc) (void* pointer, size_t size);
void* ALLOCATOR_ENTRY (memalign) (size_t alignment, size_t size);
void* ALLOCATOR_ENTRY (valloc) (size_t size);
void* ALLOCATOR_ENTRY (pvalloc) (size_t size);
void ALLOCATOR_ENTRY (free) (void* pointer);

// Because these definitions are part of the program, every caller's malloc lands here, library
// code included.
void* malloc (size_t size) noexcept
{
    countAllocation();
    return ALLOCATOR_ENTRY (malloc) (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    countAllocation();
    return ALLOCATOR_ENTRY (calloc) (count, size);
}

// Counted as one allocation whatever the pointer and size, including calls that only shrink a
// block.
void* realloc (void* pointer, size_t size) noexcept
{
    countAllocation();
    return ALLOCATOR_ENTRY (realloc) (pointer, size);
}

// Forwarded to memalign, which accepts the same arguments.
void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    countAllocation();
    return ALLOCATOR_ENTRY (memalign) (alignment, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    countAllocation();
    return ALLOCATOR_ENTRY (memalign) (alignment, size);
}

void* valloc (size_t size) noexcept
{
    countAllocation();
    return ALLOCATOR_ENTRY (valloc) (size);
}

void* pvalloc (size_t size) noexcept
{
    countAllocation();
    return ALLOCATOR_ENTRY (pvalloc) (size);
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    // Counted before the arguments are checked, so a rejected call still counts.
    countAllocation();
    // The alignment must be a power of two that is a multiple of sizeof(void*): on a 64-bit build
    // 16 passes, while 12 and 4 fail. On failure *result is left unchanged and the error is
    // returned, not stored in errno.
    if (alignment == 0 || alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* pointer = ALLOCATOR_ENTRY (memalign) (alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void free (void* pointer) noexcept
{
    // free(nullptr) is not counted, the same rule deallocate follows below.
    if (pointer != nullptr)
        countDeallocation();
    ALLOCATOR_ENTRY (free) (pointer);
}
} // extern "C"

// ---------------------------------------------------------------------------------
// Blocking synchronisation, forwarded to the next definition (the C library's).
// The condition variable calls exist in two versions; ask for the current one, as a
// plain dlsym may return the old one.
// ---------------------------------------------------------------------------------
// clang-format off
#define KT650_BLOCKING_CALLS(X) \
    X (pthread_mutex_lock,      nullptr,       noexcept, (pthread_mutex_t* m), (m)) \
    X (pthread_mutex_timedlock, nullptr,       noexcept, (pthread_mutex_t* __restrict m, const timespec* __restrict t), (m, t)) \
    X (pthread_mutex_clocklock, nullptr,       noexcept, (pthread_mutex_t* __restrict m, clockid_t c, const timespec* __restrict t), (m, c, t)) \
    X (pthread_rwlock_rdlock,   nullptr,       noexcept, (pthread_rwlock_t* l), (l)) \
    X (pthread_rwlock_wrlock,   nullptr,       noexcept, (pthread_rwlock_t* l), (l)) \
    X (pthread_cond_wait,       "GLIBC_2.3.2", ,         (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m), (c, m)) \
    X (pthread_cond_timedwait,  "GLIBC_2.3.2", ,         (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m, const timespec* __restrict t), (c, m, t)) \
    X (pthread_cond_clockwait,  nullptr,       ,         (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m, clockid_t k, const timespec* __restrict t), (c, m, k, t)) \
    X (sem_wait,                nullptr,       ,         (sem_t* s), (s)) \
    X (sem_timedwait,           nullptr,       ,         (sem_t* __restrict s, const timespec* __restrict t), (s, t)) \
    X (sem_clockwait,           nullptr,       ,         (sem_t* __restrict s, clockid_t c, const timespec* __restrict t), (s, c, t))
// clang-format on

namespace
{
// The constexpr constructor lets each global be constant-initialised, so name and version are
// already set for a hook reached during static initialisation. address caches the resolved
// pointer.
struct NextSymbol
{
    constexpr NextSymbol (const char* symbolName, const char* symbolVersion) : name (symbolName), version (symbolVersion) {}

    const char* name;
    const char* version;
    std::atomic<void*> address { nullptr };
};

void* resolve (NextSymbol& symbol) noexcept
{
    // If two threads both find null, both resolve and store the same address. A failed lookup
    // leaves null, so the next call tries again.
    void* address = symbol.address.load (std::memory_order_acquire);
    if (address == nullptr)
    {
        // Tries the versioned lookup first and falls back to the plain name when there is no
        // version or that version is not found.
        if (symbol.version != nullptr)
            address = dlvsym (RTLD_NEXT, symbol.name, symbol.version);
        if (address == nullptr)
            address = dlsym (RTLD_NEXT, symbol.name);
        symbol.address.store (address, std::memory_order_release);
    }
    return address;
}

// One cache named next_<call> for each list entry.
#define KT650_NEXT_SYMBOL(name, version, ...) NextSymbol next_##name { #name, version };
KT650_BLOCKING_CALLS (KT650_NEXT_SYMBOL)
#undef KT650_NEXT_SYMBOL

#define KT650_NEXT_SYMBOL_ADDRESS(name, ...) &next_##name,
NextSymbol* const allNextSymbols[] = { KT650_BLOCKING_CALLS (KT650_NEXT_SYMBOL_ADDRESS) };
#undef KT650_NEXT_SYMBOL_ADDRESS

// dlsym may allocate; resolving everything before a guard starts counting keeps that
// out of the counts.
void resolveBlockingCalls() noexcept
{
    // Entries that are already resolved return their cached address without calling dlsym.
    for (NextSymbol* symbol : allNextSymbols)
        resolve (*symbol);
}
} // namespace

// Defines a C function with the same signature as the library one. decltype(&name) casts the
// cached address to that exact type, and exceptionSpec supplies the noexcept column so each
// definition matches its header declaration.
#define KT650_BLOCKING_HOOK(name, version, exceptionSpec, parameters, arguments)       \
    extern "C" int name parameters exceptionSpec                                        \
    {                                                                                   \
        countBlockingCall();                                                            \
        return reinterpret_cast<decltype (&name)> (resolve (next_##name)) arguments;    \
    }
// One hook for each of the 11 entries; the try-lock forms are not listed and are not hooked.
KT650_BLOCKING_CALLS (KT650_BLOCKING_HOOK)
#undef KT650_BLOCKING_HOOK

#else

namespace
{
// Nothing is hooked on other C libraries, so there is nothing to resolve.
void resolveBlockingCalls() noexcept {}
} // namespace

#endif // __GLIBC__

// ---------------------------------------------------------------------------------
// Global operator new and delete, every form. Counted here once and taken from the
// C library's allocator directly, so that the C hooks above do not count them again.
// ---------------------------------------------------------------------------------
namespace
{
void* rawAllocate (std::size_t size, std::size_t alignment) noexcept
{
#if defined(__GLIBC__)
    // memalign is used only for over-aligned requests, since malloc already meets the default
    // alignment.
    return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? ALLOCATOR_ENTRY (memalign) (alignment, size) : ALLOCATOR_ENTRY (malloc) (size);
#else
    // Rounds the size up to a multiple of the alignment, as aligned_alloc requires: size 40 at
    // alignment 32 becomes 64.
    return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
                                                        : std::malloc (size);
#endif
}

void rawFree (void* pointer) noexcept
{
#if defined(__GLIBC__)
    ALLOCATOR_ENTRY (free) (pointer);
#else
    std::free (pointer);
#endif
}

void* allocateOrThrow (std::size_t size, std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__)
{
    // Counted once per request, even if the new-handler loop retries. A zero size becomes 1, so
    // each call still gets a distinct non-null block.
    countAllocation();
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (void* pointer = rawAllocate (size, alignment))
            return pointer;
        // Follows the standard operator new loop: call the handler and retry until memory comes
        // back, or throw when no handler is installed.
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull (std::size_t size, std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__) noexcept
{
    try
    {
        return allocateOrThrow (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void deallocate (void* pointer) noexcept
{
    // Deleting null is not counted.
    if (pointer == nullptr)
        return;
    countDeallocation();
    rawFree (pointer);
}
} // namespace

// Plain forms use the default alignment, so they go through malloc.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateOrThrow (size, std::size_t (alignment)); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateOrThrow (size, std::size_t (alignment)); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateOrNull (size, std::size_t (alignment)); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateOrNull (size, std::size_t (alignment)); }

// The size and alignment arguments are ignored, because the raw free accepts any block from malloc
// or memalign.
void operator delete (void* pointer) noexcept { deallocate (pointer); }
void operator delete[] (void* pointer) noexcept { deallocate (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { deallocate (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { deallocate (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { deallocate (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { deallocate (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { deallocate (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { deallocate (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { deallocate (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { deallocate (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { deallocate (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { deallocate (pointer); }

namespace testsupport
{
// Resolving before the guard links itself in keeps dlsym's own allocations out of this guard's
// counts.
RealtimeGuard::RealtimeGuard() : outer (innermostGuard)
{
    resolveBlockingCalls();
    innermostGuard = this;
}

// Restores the enclosing guard, which is correct only when guards end in reverse order.
RealtimeGuard::~RealtimeGuard() { innermostGuard = outer; }

} // namespace testsupport
