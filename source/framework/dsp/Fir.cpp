/*
 * Builds dotProduct as the one-window case of dotProducts, with AVX2 clones beside the baseline.
 */
#include "framework/dsp/Fir.h"

#include "framework/dsp/simd/TargetClones.h"

namespace OVL::DSP
{
OVL_AVX2_CLONES double dotProduct (const double* a, const double* b, int n) noexcept
{
    double sum;
    dotProducts<simd::Lanes, 1> (&a, b, n, &sum);
    return sum;
}

} // namespace OVL::DSP
