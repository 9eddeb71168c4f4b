#pragma once

#include <cstddef>
#include <ostream>

namespace testsupport
{
// What a stretch of code did that an audio thread must never do.
struct RealtimeViolations
{
    size_t allocations = 0;   // operator new / new[] in every form, malloc, calloc, realloc, aligned_alloc, posix_memalign, memalign, valloc
    size_t deallocations = 0; // operator delete / delete[] in every form, free
    size_t blockingCalls = 0; // mutex and read-write lock acquisition, condition and semaphore waits

    bool none() const { return allocations == 0 && deallocations == 0 && blockingCalls == 0; }
};

std::ostream& operator<< (std::ostream& out, const RealtimeViolations& violations);

// While alive, counts the heap allocations, deallocations and blocking
// synchronisation calls made on the thread that created it; other threads are not
// counted. Scopes may nest; each counts everything inside it.
//
//     RealtimeViolations seen;
//     {
//         RealtimeGuard guard;
//         convolver.process (in, out, n);
//         seen = guard.violations();
//     }
//     EXPECT_TRUE (seen.none()) << seen;
//
// Read the counts before asserting: a failing assertion allocates.
//
// Works by interposing the C library's allocation functions (glibc) and the global
// operator new / delete, and the pthread and semaphore waits through dlsym, in the
// test executable.
class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    RealtimeViolations violations() const { return counts; }

private:
    friend struct RealtimeHooks;

    RealtimeViolations counts;
    RealtimeGuard* outer = nullptr;
};

} // namespace testsupport
