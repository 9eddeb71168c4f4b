#pragma once

#include <atomic>

// OVL_AVX2_CLONES marks a hot kernel to be compiled twice, for the x86-64 baseline (SSE2)
// and for AVX2; the dynamic loader picks the clone the processor supports (GNU indirect
// functions, on ELF platforms; elsewhere the kernel is compiled once). Only AVX2 is
// enabled, not FMA, so no multiply and add are fused: both clones compute the same
// operations in the same order, the AVX2 one more of them per instruction.
// OVL_WIDE_CLONES adds an AVX-512 clone, for long loops over independent elements that
// the compiler vectorises itself. AVX-512 brings FMA with it, so contraction is turned
// off in these kernels: all three clones still compute the same operations in the same
// order and give the same results bit for bit.
//
// OVL_WIDE_TARGET marks the AVX-512 form of a kernel that runs on simd::WideLanes there
// and on simd::Lanes elsewhere: eight-lane vectors cost AVX2 and SSE2 far more than two
// four-lane ones, so the wide form is a function of its own, called only where
// simd::runsWideForms(), and the generic form keeps its clones. Contraction is off in it
// too, so it computes what the others compute.
//
// OVL_AVX512_LANES_TARGET marks a four-lane form of a kernel for processors with AVX-512
// that run the four-lane forms (see wideFormsPay): simd::Lanes in AVX-512's encoding of
// 256-bit vectors, whose 32 registers hold what AVX2's 16 would spill to the stack, and
// no 512-bit arithmetic. Contraction is off here too.
// OVL_HAS_WIDE_TARGET says whether OVL_WIDE_TARGET compiles for AVX-512 here.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define OVL_HAS_WIDE_TARGET 1
#define OVL_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#define OVL_WIDE_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default"), optimize ("fp-contract=off")))
#define OVL_WIDE_TARGET __attribute__ ((target ("avx512f"), optimize ("fp-contract=off")))
#define OVL_AVX512_LANES_TARGET __attribute__ ((target ("avx512f,avx512vl"), optimize ("fp-contract=off")))
#else
#define OVL_HAS_WIDE_TARGET 0
#define OVL_AVX2_CLONES
#define OVL_WIDE_CLONES
#define OVL_WIDE_TARGET
#define OVL_AVX512_LANES_TARGET
#endif

namespace OVL::DSP::simd
{
// Whether the processor can run the OVL_WIDE_TARGET forms.
inline bool hasWideVectors() noexcept
{
#if OVL_HAS_WIDE_TARGET
    __builtin_cpu_init(); // this may run among other static initialisers
    return __builtin_cpu_supports ("avx512f");
#else
    return false;
#endif
}

// Whether the wide forms pay where they can run: on AMD's processors they are the faster
// forms; on Intel's, the whole engine ran 13 % faster on the four-lane forms (a Xeon's
// core also slows down around 512-bit arithmetic).
inline bool wideFormsPay() noexcept
{
#if OVL_HAS_WIDE_TARGET
    return __builtin_cpu_is ("amd");
#else
    return false;
#endif
}

// Read once: the kernels ask at every call.
namespace detail
{
    inline const bool avx512Lanes = [] {
#if OVL_HAS_WIDE_TARGET
        return hasWideVectors() && __builtin_cpu_supports ("avx512vl");
#else
        return false;
#endif
    }();
    inline std::atomic<bool> wideFormsChosen { hasWideVectors() && wideFormsPay() };
} // namespace detail

// Whether the processor can run the OVL_AVX512_LANES_TARGET forms.
inline bool hasAvx512Lanes() noexcept
{
    return detail::avx512Lanes;
}

// Whether the kernels with a wide form run it. All forms give the same results bit for bit.
inline bool runsWideForms() noexcept
{
    return detail::wideFormsChosen.load (std::memory_order_relaxed);
}

// Runs the wide forms, where the processor has them, or the four-lane ones: for tests that
// compare the two. Choose only while no engine is processing.
inline void chooseWideForms (bool wide) noexcept
{
    detail::wideFormsChosen.store (wide && hasWideVectors(), std::memory_order_relaxed);
}
} // namespace OVL::DSP::simd
