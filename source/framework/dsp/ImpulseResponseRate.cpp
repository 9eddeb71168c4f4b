#include "framework/dsp/ImpulseResponseRate.h"

#include "framework/dsp/ResamplingFIR.h"

#include <algorithm>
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

// Produces the signal interpolated by L, v[m L + i] = sum_k table[i][k] x[m - k], each
// value rounded to float; any stretch of it on request, so that it never has to be held
// whole (n L samples can run to hundreds of megabytes).
class Interpolator
{
public:
    Interpolator (const std::vector<float>& input, int factor)
        : L (factor),
          inputLength ((std::int64_t) input.size()),
          history ((size_t) firTapsPerPhase - 1 + input.size(), 0.0),
          phases ((size_t) factor)
    {
        std::copy (input.begin(), input.end(), history.begin() + (firTapsPerPhase - 1));
        if (L == 1)
            return;

        // Tap-major, so that one input sample updates all L phases in a contiguous
        // loop while every phase still sums its taps in order 0..32.
        std::vector<double> table ((size_t) upsamplingTableSize (L));
        upsamplingFIR (table.data(), L);
        coefficients.resize (table.size());
        for (int phase = 0; phase < L; ++phase)
            for (int tap = 0; tap < firTapsPerPhase; ++tap)
                coefficients[(size_t) (tap * L + phase)] = table[(size_t) (phase * firTapsPerPhase + tap)];
    }

    std::int64_t length() const { return inputLength * L; }

    // Writes v[t] for begin <= t < end (within 0..length()) to out[t - begin].
    template <typename Sample>
    void render (std::int64_t begin, std::int64_t end, Sample* out)
    {
        for (std::int64_t m = begin / L; m * L < end; ++m)
        {
            computePhases (m);
            const std::int64_t first = std::max (m * L, begin);
            const std::int64_t last = std::min (m * L + L, end);
            for (std::int64_t t = first; t < last; ++t)
                out[t - begin] = (Sample) phases[(size_t) (t - m * L)];
        }
    }

private:
    void computePhases (std::int64_t m)
    {
        const double* newest = history.data() + (firTapsPerPhase - 1) + m;
        if (L == 1)
        {
            phases[0] = *newest; // no filtering: the interpolated signal is the input
            return;
        }

        std::fill (phases.begin(), phases.end(), 0.0);
        for (int tap = 0; tap < firTapsPerPhase; ++tap)
        {
            const double x = newest[-tap];
            const double* c = coefficients.data() + (size_t) tap * (size_t) L;
            for (int phase = 0; phase < L; ++phase)
                phases[(size_t) phase] += c[phase] * x;
        }
        for (double& y : phases)
            y = (double) (float) y;
    }

    const int L;
    const std::int64_t inputLength;
    std::vector<double> history;      // 32 zeros, then the input
    std::vector<double> coefficients; // [tap][phase]
    std::vector<double> phases;       // the L outputs of one input sample
};

// Four partial sums, so the compiler can keep several multiply-adds in flight.
double dotProduct (const double* a, const double* b, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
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

    Interpolator interpolated (response, L);
    const std::int64_t interpolatedLength = interpolated.length();

    if (M == 1)
    {
        std::vector<float> result ((size_t) interpolatedLength);
        interpolated.render (0, interpolatedLength, result.data());
        response.swap (result);
        return;
    }

    // Output h is taken before the block v[h M .. h M + M - 1] enters the decimation
    // history: tap 0 weighs the oldest sample the history holds, v[h M - 1 - 32 M], and
    // tap k (k >= 1) the sample v[h M - k]. Reordered so that weights[p] multiplies
    // v[h M - 32 M - 1 + p], a contiguous run of the window below.
    const int historyLength = downsamplingTableSize (M);
    std::vector<double> taps ((size_t) historyLength);
    downsamplingFIR (taps.data(), M);
    std::vector<double> weights ((size_t) historyLength);
    weights[0] = taps[0];
    for (int p = 1; p < historyLength; ++p)
        weights[(size_t) p] = taps[(size_t) (historyLength - p)];

    const std::int64_t numOutputs = interpolatedLength / M;
    const std::int64_t outputsPerChunk = std::max<std::int64_t> (1, 65536 / M);

    // window[j] holds v[h0 M - historyLength + j]; it starts with the zeros before v.
    std::vector<double> window ((size_t) (historyLength + outputsPerChunk * M), 0.0);
    std::vector<float> result ((size_t) numOutputs);

    for (std::int64_t h0 = 0; h0 < numOutputs; h0 += outputsPerChunk)
    {
        const std::int64_t count = std::min (outputsPerChunk, numOutputs - h0);
        interpolated.render (h0 * M, (h0 + count) * M, window.data() + historyLength);

        for (std::int64_t q = 0; q < count; ++q)
            result[(size_t) (h0 + q)] = (float) dotProduct (weights.data(), window.data() + q * M, historyLength);

        std::copy (window.begin() + count * M, window.begin() + count * M + historyLength, window.begin());
    }
    response.swap (result);
}

} // namespace OVL::DSP
