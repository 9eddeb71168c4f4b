/*
 * Checks the resampling filter designs: the Dolph-Chebyshev window, the polyphase interpolation
 * table from upsamplingFIR and the decimation taps from downsamplingFIR. Each helper sizes a
 * vector with the library's size function and fills it. The interpolation prototype is rebuilt
 * from the phase-major table so that its frequency response can be measured. Responses come from a
 * direct DTFT sum over the taps. The tests cover exact symmetry and centre values, unit gain per
 * phase, pass-band flatness and stop-band depth.
 */
#include "framework/dsp/ResamplingFIR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

using namespace OVL::DSP;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<double> window (int order)
{
    // A window of order N has N + 1 points.
    std::vector<double> w ((size_t) order + 1);
    dolphChebyshevWindow (w.data(), order);
    return w;
}

std::vector<double> upsamplingTable (int L)
{
    std::vector<double> table ((size_t) upsamplingTableSize (L));
    upsamplingFIR (table.data(), L);
    return table;
}

std::vector<double> downsamplingTaps (int M)
{
    std::vector<double> taps ((size_t) downsamplingTableSize (M));
    downsamplingFIR (taps.data(), M);
    return taps;
}

// The interpolation prototype p(n), n = 0..33 L - 1, read back from the phase table.
std::vector<double> prototypeOf (int L)
{
    const auto table = upsamplingTable (L);
    std::vector<double> p ((size_t) (firTapsPerPhase * L));
    // The table is stored phase by phase, firTapsPerPhase taps each, and prototype point tap·L +
    // phase is read from it. With L = 2, tap 3 of phase 1 becomes p[7].
    for (int phase = 0; phase < L; ++phase)
        for (int tap = 0; tap < firTapsPerPhase; ++tap)
            p[(size_t) (tap * L + phase)] = table[(size_t) (phase * firTapsPerPhase + tap)];
    return p;
}

// |H(e^jw)| of an FIR filter.
double magnitudeAt (const std::vector<double>& h, double w)
{
    std::complex<double> sum = 0.0;
    // Each point is evaluated by summing h[n]·e^{-jwn} directly, with no FFT, so any w can be
    // sampled.
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -w * (double) n);
    return std::abs (sum);
}

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace

TEST (DolphChebyshevWindow, CentreIsExactlyOneAndPointsAreExactlySymmetric)
{
    for (int order : { 32, 64, 128, 768, 800 })
    {
        const auto w = window (order);
        EXPECT_EQ (w[(size_t) order / 2], 1.0) << "order " << order;
        for (int n = 0; n <= order; ++n)
            ASSERT_EQ (w[(size_t) n], w[(size_t) (order - n)]) << "order " << order << " point " << n;
        EXPECT_GT (w.front(), 0.0);
        EXPECT_LT (w.front(), 0.1);
    }
}

// The defining property of the window: every side lobe of its spectrum lies 72 dB
// below the main lobe (equiripple), checked on the spectrum itself.
TEST (DolphChebyshevWindow, SideLobesAreEquirippleAt72Decibels)
{
    for (int order : { 32, 128 })
    {
        const auto w = window (order);
        // x0 is the Chebyshev design parameter for a 72 dB ratio (10^3.6 ≈ 3981). The main lobe
        // ends where x0·cos(w/2) falls to 1, that is at w = 2·acos(1/x0).
        const double x0 = std::cosh (std::acosh (std::pow (10.0, 72.0 / 20.0)) / order);
        const double mainLobeEdge = 2.0 * std::acos (1.0 / x0);
        const double dc = magnitudeAt (w, 0.0);

        double highestSideLobe = 0.0;
        for (int i = 0; i <= 4000; ++i)
        {
            // The scan starts 2 % past the main-lobe edge, so that the steep skirt of the main
            // lobe is not counted as a side lobe.
            const double omega = mainLobeEdge * 1.02 + (pi - mainLobeEdge * 1.02) * i / 4000.0;
            highestSideLobe = std::max (highestSideLobe, magnitudeAt (w, omega));
        }
        EXPECT_NEAR (decibels (highestSideLobe / dc), -72.0, 0.3) << "order " << order;
    }
}

TEST (ResamplingFIR, FactorOneInterpolationIsAWindowedUnitImpulse)
{
    const auto table = upsamplingTable (1);
    // A factor of 1 gives a single phase. Its samples must pass through unchanged, so only the
    // centre tap is non-zero.
    ASSERT_EQ (table.size(), 33u);
    for (int tap = 0; tap < 33; ++tap)
    {
        if (tap == 16)
            EXPECT_EQ (table[16], 1.0);
        else
            EXPECT_LT (std::abs (table[(size_t) tap]), 1e-15) << "tap " << tap;
    }
}

TEST (ResamplingFIR, DecimationByTwoHas65SymmetricTapsOfUnitGain)
{
    const auto taps = downsamplingTaps (2);
    ASSERT_EQ (taps.size(), 65u);
    // 0.475 is 0.95 / 2, the same 0.95 that the interpolation prototype peaks at, divided by the
    // factor.
    EXPECT_NEAR (taps[32], 0.475, 1e-15);
    for (int n = 0; n < 65; ++n)
        EXPECT_EQ (taps[(size_t) n], taps[(size_t) (64 - n)]) << "tap " << n;
    EXPECT_NEAR (std::accumulate (taps.begin(), taps.end(), 0.0), 1.0, 1e-3);
}

TEST (ResamplingFIR, EveryInterpolationPhaseHasUnitGain)
{
    for (int L : { 2, 3, 25 })
    {
        const auto table = upsamplingTable (L);
        for (int phase = 0; phase < L; ++phase)
        {
            // Each phase's taps summing to 1 means every interpolated output sample has unit DC
            // gain, whatever its phase.
            const double sum = std::accumulate (table.begin() + phase * 33, table.begin() + phase * 33 + 33, 0.0);
            EXPECT_NEAR (sum, 1.0, 1e-3) << "L " << L << " phase " << phase;
        }
    }
}

TEST (ResamplingFIR, InterpolationPrototypePeaksAt095AtItsCentreAndEndsAtOrderN)
{
    for (int L : { 2, 4, 25, 640 })
    {
        const auto p = prototypeOf (L);
        const auto peak = std::max_element (p.begin(), p.end());
        // The peak sits at point 16·L, the centre of a filter of order 32·L.
        EXPECT_EQ (peak - p.begin(), 16 * L) << "L " << L;
        EXPECT_NEAR (*peak, 0.95, 1e-12) << "L " << L;
        // Points beyond the order N = 32 L (tap 32 of phases 1..L-1) are zero.
        for (size_t n = (size_t) (32 * L) + 1; n < p.size(); ++n)
            ASSERT_EQ (p[n], 0.0) << "L " << L << " point " << n;
        // The last point, N = 32·L itself, is non-zero, so the filter really reaches order N.
        EXPECT_NE (p[(size_t) (32 * L)], 0.0);
    }
}

// Frequency responses, measured on the filters: unit gain within 0.01 dB up to 75 % of
// the narrower Nyquist band (the cut-off sits at 95 % with a wide transition), and
// images and aliases at least 75 dB down from 115 % of it on.
TEST (ResamplingFIR, PassBandIsFlatAndStopBandIsDeep)
{
    struct Case
    {
        int factor;
        bool interpolation;
    };
    for (Case c : { Case { 2, false }, Case { 3, false }, Case { 24, false }, Case { 2, true }, Case { 25, true } })
    {
        const auto h = c.interpolation ? prototypeOf (c.factor) : downsamplingTaps (c.factor);
        // The interpolation prototype has DC gain L, because each of its L phases sums to 1, so
        // its response is divided by the factor.
        const double passGain = c.interpolation ? c.factor : 1.0;
        // pi / factor is the narrower Nyquist band, the one at the lower rate.
        const double band = pi / c.factor;

        double worstPass = 0.0;
        for (int i = 0; i <= 200; ++i)
            worstPass = std::max (worstPass, std::abs (decibels (magnitudeAt (h, 0.75 * band * i / 200.0) / passGain)));
        EXPECT_LT (worstPass, 0.01) << "factor " << c.factor;

        double worstStop = 0.0;
        // 2001 points from 1.15 × band up to pi cover every image or alias band.
        for (int i = 0; i <= 2000; ++i)
            worstStop = std::max (worstStop, magnitudeAt (h, 1.15 * band + (pi - 1.15 * band) * i / 2000.0) / passGain);
        EXPECT_LT (decibels (worstStop), -75.0) << "factor " << c.factor;
    }
}

TEST (ResamplingFIR, FactorsBelowOneWriteNothing)
{
    // The table is filled with 7.0 so that any write for factor 0 or -3 shows up.
    std::vector<double> table (40, 7.0);
    upsamplingFIR (table.data(), 0);
    downsamplingFIR (table.data(), -3);
    for (double x : table)
        EXPECT_EQ (x, 7.0);
}
