/*
 * Tests RealtimeGuard, a scope object that counts heap allocations, deallocations and blocking
 * calls made on its own thread while it is alive. It then uses the guard to show that the FFT and
 * both FFT convolvers allocate and lock nothing once they are initialised. violationsOf wraps a
 * piece of work in a guard and returns the counts. The guard's own tests come first: each kind of
 * call must register, and work on another thread or outside the scope must not. Only then does a
 * result of none() in the later tests mean anything. Buffers and init calls are set up outside the
 * guarded work.
 */
#include "audiofft/AudioFFT.h"
#include "fftconvolver/FFTConvolver.h"
#include "fftconvolver/TwoStageFFTConvolver.h"
#include "support/RealtimeGuard.h"

#include "convolution_test_support.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

using testsupport::RealtimeGuard;
using testsupport::RealtimeViolations;

namespace
{
// Keeps the compiler from removing an allocation whose result is otherwise unused.
template <typename T>
void keep (T* pointer)
{
    // The empty asm takes the pointer as an input and clobbers memory, so the compiler must treat
    // the pointer as escaping and keep the allocation.
    asm volatile ("" : : "g"(pointer) : "memory");
}

RealtimeViolations violationsOf (const std::function<void()>& work)
{
    // The guard exists only around work, so calls made while building or reading the result are
    // not counted.
    RealtimeGuard guard;
    work();
    return guard.violations();
}
} // namespace

// The guard must be able to fail: each of these is caught.
TEST (RealtimeGuard, CatchesAllocationAndBlockingCalls)
{
    std::mutex mutex;
    std::shared_mutex sharedMutex;
    std::condition_variable condition;
    std::vector<int> growing (4);

    struct Case
    {
        const char* name;
        std::function<void()> work;
        // These are lower bounds. A case whose minimum is zero is then held to exactly zero
        // allocations or blocking calls.
        size_t allocations, deallocations, blockingCalls; // at least these
    };
    const Case cases[] = {
        { "vector growth", [&] { growing.resize (1000); keep (growing.data()); }, 1, 1, 0 },
        { "new and delete", [] { auto p = std::make_unique<double> (1.0); keep (p.get()); }, 1, 1, 0 },
        { "aligned new", [] { struct alignas (64) Wide { float f[16]; }; auto p = std::make_unique<Wide>(); keep (p.get()); }, 1, 1, 0 },
        { "malloc and free", [] { void* p = std::malloc (16); keep (p); std::free (p); }, 1, 1, 0 },
        { "calloc", [] { void* p = std::calloc (4, 4); keep (p); std::free (p); }, 1, 1, 0 },
        { "realloc", [] { void* p = std::realloc (nullptr, 8); keep (p); std::free (p); }, 1, 1, 0 },
        { "aligned_alloc", [] { void* p = std::aligned_alloc (64, 64); keep (p); std::free (p); }, 1, 1, 0 },
        { "posix_memalign", [] { void* p = nullptr; EXPECT_EQ (posix_memalign (&p, 64, 64), 0); keep (p); std::free (p); }, 1, 1, 0 },
        { "mutex lock", [&] { std::lock_guard<std::mutex> lock (mutex); }, 0, 0, 1 },
        { "shared mutex, shared", [&] { std::shared_lock<std::shared_mutex> lock (sharedMutex); }, 0, 0, 1 },
        { "shared mutex, exclusive", [&] { std::unique_lock<std::shared_mutex> lock (sharedMutex); }, 0, 0, 1 },
        { "condition wait", [&] {
              std::unique_lock<std::mutex> lock (mutex);
              // The lock and the timed wait each count, hence the minimum of two blocking calls.
              condition.wait_for (lock, std::chrono::microseconds (10));
          }, 0, 0, 2 },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const RealtimeViolations seen = violationsOf (c.work);
        EXPECT_GE (seen.allocations, c.allocations) << seen;
        EXPECT_GE (seen.deallocations, c.deallocations) << seen;
        EXPECT_GE (seen.blockingCalls, c.blockingCalls) << seen;
        if (c.allocations == 0)
        {
            EXPECT_EQ (seen.allocations, 0u) << seen;
        }
        if (c.blockingCalls == 0)
        {
            EXPECT_EQ (seen.blockingCalls, 0u) << seen;
        }
        // Every case is built to trigger something, so a guard that reported nothing here would be
        // broken.
        EXPECT_FALSE (seen.none());
    }
}

TEST (RealtimeGuard, CountsOnlyItsOwnThreadAndScope)
{
    std::atomic<int> step { 0 };
    std::thread other ([&] {
        // Busy-waiting on the atomic is used instead of a lock or a condition, which the outer
        // guard would count as a blocking call on this thread.
        while (step.load() != 1) {}
        void* p = std::malloc (32);
        keep (p);
        std::free (p);
        std::mutex mutex;
        std::lock_guard<std::mutex> lock (mutex);
        step.store (2);
    });

    RealtimeViolations outerSeen, innerSeen;
    {
        RealtimeGuard outer;
        // The other thread's malloc, free and lock all happen while the outer guard is alive, so
        // only thread confinement keeps them out of its counts.
        step.store (1);
        while (step.load() != 2) {}
        {
            // The nested inner guard sees only its own malloc and free. The outer guard sees that
            // same pair too, so it expects exactly one allocation.
            RealtimeGuard inner;
            void* p = std::malloc (8);
            keep (p);
            std::free (p);
            innerSeen = inner.violations();
        }
        outerSeen = outer.violations();
    }
    // The thread is joined after the guards are gone, so its blocking join is outside every scope.
    other.join();

    EXPECT_EQ (innerSeen.allocations, 1u) << innerSeen;
    EXPECT_EQ (innerSeen.deallocations, 1u) << innerSeen;
    EXPECT_EQ (outerSeen.allocations, 1u) << outerSeen; // the other thread's work is not counted
    EXPECT_EQ (outerSeen.deallocations, 1u) << outerSeen;
    EXPECT_EQ (outerSeen.blockingCalls, 0u) << outerSeen;

    // Empty work reports nothing, so the guard itself does nothing it would count.
    const RealtimeViolations quiet = violationsOf ([] {});
    EXPECT_TRUE (quiet.none()) << quiet;
}

#if defined(__SANITIZE_ADDRESS__)
// The guard's hooks replace the sanitizer's allocator entry points in the test programs;
// they must still hand out its memory, or heap overflows there go unseen. Its blocks
// end in a poisoned red zone.
TEST (RealtimeGuard, HandsOutAddressSanitizerMemory)
{
    // ASan poisons the bytes just past each block it hands out, so an unpoisoned byte there would
    // mean the block came from some other allocator.
    auto poisonedPastEnd = [] (const void* block, size_t size) { return __asan_address_is_poisoned (static_cast<const char*> (block) + size) != 0; };

    void* fromMalloc = std::malloc (24);
    void* fromAlignedAlloc = std::aligned_alloc (64, 64);
    auto fromNew = std::make_unique<char[]> (24);
    EXPECT_TRUE (poisonedPastEnd (fromMalloc, 24));
    EXPECT_TRUE (poisonedPastEnd (fromAlignedAlloc, 64));
    EXPECT_TRUE (poisonedPastEnd (fromNew.get(), 24));
    std::free (fromMalloc);
    std::free (fromAlignedAlloc);
}
#endif

TEST (RealtimeSafety, FftAllocatesAndLocksNothing)
{
    // The sizes run from the smallest, 2, to 65536, and re and im hold the n/2 + 1 bins of a real
    // transform.
    for (size_t n : { size_t (2), size_t (4), size_t (64), size_t (1024), size_t (16384), size_t (65536) })
    {
        SCOPED_TRACE (n);
        audiofft::AudioFFT fft;
        fft.init (n);
        std::vector<float> data = convolutiontest::noise (n, 1), re (n / 2 + 1), im (n / 2 + 1);
        const RealtimeViolations seen = violationsOf ([&] {
            fft.fft (data.data(), re.data(), im.data());
            fft.ifft (data.data(), re.data(), im.data());
            fft.init (n); // an unchanged size costs nothing
        });
        EXPECT_TRUE (seen.none()) << seen;
    }
}

TEST (RealtimeSafety, FFTConvolverProcessAllocatesAndLocksNothing)
{
    // init runs outside the guard. Only process is checked, with 1, 7, 128, 389 and 1000 samples,
    // none a multiple of 128, in place, 1525 in all.
    const std::vector<float> ir = convolutiontest::decayingNoise (5000, 1);
    std::vector<float> buffer = convolutiontest::noise (4000, 2);
    fftconvolver::FFTConvolver convolver;
    ASSERT_TRUE (convolver.init (128, ir.data(), ir.size()));
    const RealtimeViolations seen = violationsOf ([&] {
        size_t done = 0;
        for (size_t n : { size_t (1), size_t (7), size_t (128), size_t (389), size_t (1000) })
        {
            convolver.process (buffer.data() + done, buffer.data() + done, n);
            done += n;
        }
    });
    EXPECT_TRUE (seen.none()) << seen;
}

// At the engine's sizes, over several tail blocks: the calls that complete a tail block
// and run the tail stage included.
TEST (RealtimeSafety, TwoStageFFTConvolverProcessAllocatesAndLocksNothing)
{
    const std::vector<float> ir = convolutiontest::decayingNoise (218453, 1);
    const std::vector<float> input = convolutiontest::noise (3 * 8192 + 100, 2);
    std::vector<float> output (input.size());
    fftconvolver::TwoStageFFTConvolver convolver;
    // The head block is 512 and the tail block 8192. The 24676 input samples give 48 full
    // 512-sample calls and a last call of 100.
    ASSERT_TRUE (convolver.init (512, 8192, ir.data(), ir.size()));
    const RealtimeViolations seen = violationsOf ([&] {
        for (size_t done = 0; done < input.size(); done += 512)
        {
            const size_t n = std::min<size_t> (512, input.size() - done);
            convolver.process (input.data() + done, output.data() + done, n);
        }
        convolver.process (output.data(), output.data(), 9000); // in place, across a tail block
    });
    EXPECT_TRUE (seen.none()) << seen;
}
