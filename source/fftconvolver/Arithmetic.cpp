/*
 * Provides the convolvers' vector arithmetic and block sizing. The SplitComplex overload hands its
 * raw loop the result's padded size, so the zero padding of every bin array is processed along
 * with the bins.
 */
#include "fftconvolver/Arithmetic.h"

#include "framework/dsp/simd/TargetClones.h"

namespace fftconvolver
{
OVL_AVX2_CLONES void Sum (float* result, const float* a, const float* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        result[i] = a[i] + b[i];
}

void ComplexMultiplyAccumulate (SplitComplex& result, const SplitComplex& a, const SplitComplex& b)
{
    // The result's padded size is used for a and b too, so both must have at least that stride.
    ComplexMultiplyAccumulate (result.re(), result.im(), a.re(), a.im(), b.re(), b.im(), result.paddedSize());
}

// The accumulator never overlaps the factors, which lets the loop vectorise without
// run-time overlap checks.
OVL_WIDE_CLONES void ComplexMultiplyAccumulate (float* __restrict resultRe, float* __restrict resultIm,
                                const float* __restrict aRe, const float* __restrict aIm,
                                const float* __restrict bRe, const float* __restrict bIm,
                                size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        resultRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        resultIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

size_t BlockSizeFor (size_t requested)
{
    // largest is a quarter of the size_t range, rounded up to a power of two, so doubling the
    // block still fits in size_t.
    constexpr size_t largest = ~size_t (0) / 4 + 1;
    if (requested == 0 || requested > largest)
        return 0;
    size_t power = 1;
    // The loop always ends, because requested is at most largest, itself a power of two. Example:
    // 300 gives 256, then 512.
    while (power < requested)
        power <<= 1;
    return power;
}

} // namespace fftconvolver
