#pragma once

#include "fftconvolver/Buffer.h"

#include <cstddef>

namespace fftconvolver
{
// result[i] = a[i] + b[i]. result may be a or b.
void Sum (float* result, const float* a, const float* b, size_t length);

// result += a * b bin by bin, over result's bin count.
void ComplexMultiplyAccumulate (SplitComplex& result, const SplitComplex& a, const SplitComplex& b);

void ComplexMultiplyAccumulate (float* resultRe, float* resultIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                size_t length);

// The smallest power of two that is at least n (1 for 0), or 0 when that does not fit.
size_t NextPowerOfTwo (size_t n);

} // namespace fftconvolver
