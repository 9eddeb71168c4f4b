#pragma once

#include "fftconvolver/Buffer.h"

#include <cstddef>

namespace fftconvolver
{
// result[i] = a[i] + b[i]. result may be a or b.
void Sum (float* result, const float* a, const float* b, size_t length);

// result += a * b bin by bin, over result's bins and their padding (all three the same
// size).
void ComplexMultiplyAccumulate (SplitComplex& result, const SplitComplex& a, const SplitComplex& b);

void ComplexMultiplyAccumulate (float* resultRe, float* resultIm,
                                const float* aRe, const float* aIm,
                                const float* bRe, const float* bIm,
                                size_t length);

// The partition length the convolvers use for a requested block size: the smallest
// power of two at least that large; 0 for 0 and for sizes whose transforms (twice the
// block) could not even be addressed.
size_t BlockSizeFor (size_t requested);

} // namespace fftconvolver
