#include "framework/dsp/ImpulseResponseRate.h"

#include "framework/dsp/Fir.h"
#include "framework/dsp/ResamplingFIR.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <complex>
#include <cmath>
#include <cstdint>
#include <limits>

namespace OVL::DSP
{
int gcd (int a, int b)
{
    while (b != 0)
    {
        const int remainder = a % b;
        a = b;
        b = remainder;
    }
    return a;
}

namespace
{
struct Ratio
{
    int L = 1;
    int M = 1;
    double error = std::numeric_limits<double>::infinity(); // |L / M / target - 1|
};

// The ratio with both factors in 1..maxResamplingFactor nearest to `target`; the
// smallest M among equally near ones. Unreduced fractions are skipped: their reduced
// form came earlier, and rounding noise must not pick a costlier copy of it.
Ratio nearestFittingRatio (double target)
{
    Ratio best;
    for (int M = 1; M <= maxResamplingFactor; ++M)
    {
        const double ideal = target * M;
        const int L = (int) std::clamp (std::round (ideal), 1.0, (double) maxResamplingFactor);
        if (gcd (L, M) != 1)
            continue;
        const double error = std::abs (L / ideal - 1.0);
        if (error < best.error)
            best = { L, M, error };
    }
    return best;
}

ImpulseResponseConversion conversionFrom (int baseRate, int L, int M, double sampleRate)
{
    ImpulseResponseConversion plan;
    plan.baseRate = baseRate;
    plan.interpolation = L;
    plan.decimation = M;
    plan.rateRatio = impulseResponseRate44k / sampleRate;
    plan.needsConversion = L != 1 || M != 1;
    return plan;
}

// The interpolation filter as one response at the interpolated rate: the prototype
// p(n), n = 0..32 L, read back from the phase table; the unit impulse for L = 1, which
// interpolates nothing.
std::vector<double> interpolationResponse (int L)
{
    if (L == 1)
        return { 1.0 };
    std::vector<double> table ((size_t) upsamplingTableSize (L));
    upsamplingFIR (table.data(), L);
    std::vector<double> p ((size_t) (firOrderPerFactor * L + 1));
    for (int phase = 0; phase < L; ++phase)
        for (int tap = 0; tap < firTapsPerPhase; ++tap)
            if (const size_t n = (size_t) (tap * L + phase); n < p.size())
                p[n] = table[(size_t) (phase * firTapsPerPhase + tap)];
    return p;
}

// The decimation filter as the weight of the interpolated sample v[h M - j] in output h,
// for lags j = firstDecimationLag (M) onwards. The output is taken before
// v[h M .. h M + M - 1] enter the filter's history: tap k (k >= 1) weighs v[h M - k]
// and tap 0 the oldest sample held, v[h M - 1 - 32 M]. The unit impulse at lag 0 for
// M = 1, which decimates nothing.
int firstDecimationLag (int M) { return M == 1 ? 0 : 1; }

std::vector<double> decimationResponse (int M)
{
    if (M == 1)
        return { 1.0 };
    const int order = firOrderPerFactor * M;
    std::vector<double> taps ((size_t) downsamplingTableSize (M));
    downsamplingFIR (taps.data(), M);
    std::vector<double> e ((size_t) order + 1);
    for (int k = 1; k <= order; ++k)
        e[(size_t) k - 1] = taps[(size_t) k];
    e[(size_t) order] = taps[0];
    return e;
}

// Full linear convolution a * b. A unit impulse passes the other response through
// exactly; otherwise the product is formed by FFT in double precision, whose rounding
// stays near 1e-16 of the largest values, where a direct sum over two responses of many
// thousand points each would take a large part of a second.
std::vector<double> convolve (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() == 1 && a[0] == 1.0)
        return b;
    if (b.size() == 1 && b[0] == 1.0)
        return a;

    const size_t length = a.size() + b.size() - 1;
    size_t transformSize = 1;
    while (transformSize < length)
        transformSize *= 2;

    Eigen::FFT<double> fft;
    std::vector<double> paddedA (transformSize, 0.0), paddedB (transformSize, 0.0);
    std::copy (a.begin(), a.end(), paddedA.begin());
    std::copy (b.begin(), b.end(), paddedB.begin());
    std::vector<std::complex<double>> spectrumA, spectrumB;
    fft.fwd (spectrumA, paddedA);
    fft.fwd (spectrumB, paddedB);
    for (size_t k = 0; k < spectrumA.size(); ++k)
        spectrumA[k] *= spectrumB[k];

    std::vector<double> product;
    fft.inv (product, spectrumA); // scaled by 1 / transformSize: the exact inverse
    product.resize (length);
    return product;
}
} // namespace

ImpulseResponseConversion planImpulseResponseConversion (double sampleRate)
{
    if (! (sampleRate >= 1.0) || ! std::isfinite (sampleRate))
        return {};

    if (sampleRate == impulseResponseRate44k)
        return conversionFrom (impulseResponseRate44k, 1, 1, sampleRate);
    if (sampleRate == impulseResponseRate48k)
        return conversionFrom (impulseResponseRate48k, 1, 1, sampleRate);

    if (sampleRate < (double) std::numeric_limits<int>::max())
    {
        const int rate = (int) sampleRate;
        const int common44 = gcd (impulseResponseRate44k, rate);
        const int common48 = gcd (impulseResponseRate48k, rate);
        const int baseRate = common44 < common48 ? impulseResponseRate48k : impulseResponseRate44k;
        const int common = std::max (common44, common48);
        const int L = rate / common;
        const int M = baseRate / common;
        if (L <= maxResamplingFactor && M <= maxResamplingFactor)
            return conversionFrom (baseRate, L, M, sampleRate);
    }

    const Ratio from44 = nearestFittingRatio (sampleRate / impulseResponseRate44k);
    const Ratio from48 = nearestFittingRatio (sampleRate / impulseResponseRate48k);
    return from48.error < from44.error
               ? conversionFrom (impulseResponseRate48k, from48.L, from48.M, sampleRate)
               : conversionFrom (impulseResponseRate44k, from44.L, from44.M, sampleRate);
}

void convertImpulseResponseRate (std::vector<float>& response, int L, int M)
{
    if (L < 1 || M < 1 || (L == 1 && M == 1))
        return;

    // With v the input x interpolated by L and y[h] = sum_j e[j] v[h M - j] its
    // decimation, y[h] = sum_m g[h M - m L] x[m] for the combined filter g = e * p. The
    // interpolated signal need not exist, and each output costs about 32 + 32 M / L
    // products instead of 32 M + 1, on top of 33 for each interpolated sample.
    // combined[i] holds g[i + lag].
    const std::vector<double> combined = convolve (decimationResponse (M), interpolationResponse (L));
    const std::int64_t lag = firstDecimationLag (M);
    const auto n = (std::int64_t) response.size();
    const std::int64_t outputs = n * L / M;

    // Output h meets x[m] for m = newest, newest - 1, ... with newest = floor ((h M - lag)
    // / L), through combined[r], combined[r + L], ..., r = (h M - lag) mod L: phase r of
    // the combined filter, stored reversed so that it lines up with the input in its
    // natural order.
    const auto taps = (std::int64_t) ((combined.size() + (size_t) L - 1) / (size_t) L);
    std::vector<double> phases ((size_t) (L * taps), 0.0);
    for (std::int64_t r = 0; r < L; ++r)
        for (std::int64_t q = 0; q < taps; ++q)
            if (const auto i = (size_t) (r + (taps - 1 - q) * L); i < combined.size())
                phases[(size_t) (r * taps + q)] = combined[i];

    // Zeros before the input stand for the samples before its start: taps - 1 for the
    // filter's reach, one more for the first output, which comes before any input.
    std::vector<double> padded ((size_t) taps + response.size(), 0.0);
    std::copy (response.begin(), response.end(), padded.begin() + taps);

    std::vector<float> result ((size_t) outputs);
    for (std::int64_t h = 0; h < outputs; ++h)
    {
        const std::int64_t position = h * M - lag; // at least -1
        const std::int64_t newest = (position + L) / L - 1;
        const std::int64_t r = position - newest * L;
        result[(size_t) h] = (float) dotProduct (phases.data() + r * taps, padded.data() + newest + 1, (int) taps);
    }
    response.swap (result);
}

} // namespace OVL::DSP
