/*
 * Tests first-order filter designs stored in biquad coefficient sets: lowPass, highPass, the
 * shelves and hissShelf. Some tests read the end gains straight from the coefficients. Others run
 * the filter sample by sample through processFirstOrder with a caller-held state s1, and still
 * others compare it with the specialised processLowPass and processHighPass forms. Each loop
 * carries its own state variable, which starts at zero.
 */
#include "framework/dsp/FirstOrderFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace OVL::DSP;

namespace
{
constexpr double pi = 3.141592653589793;

// Steady-state gain of a filter for a sine of frequency f at rate R, measured by running
// it and taking the peak after the transient.
double measuredGain (const BiquadCoefficients& c, double f, double R)
{
    // The filter's state starts at zero and is passed by reference, so processFirstOrder updates
    // it on each sample.
    double s1 = 0.0, peak = 0.0;
    const int total = 40000;
    for (int n = 0; n < total; ++n)
    {
        const double y = processFirstOrder (c, s1, std::sin (2.0 * pi * f * n / R));
        // Only the second half, after sample 20000, counts. This keeps the start-up transient out
        // of the peak.
        if (n > total / 2)
            peak = std::max (peak, std::abs (y));
    }
    return peak;
}

// This evaluates (b0 + b1 z^-1) / (1 + a1 z^-1) at z = 1, which is DC. The next function evaluates
// it at z = -1, which is Nyquist, and takes the magnitude.
double gainAtDc (const BiquadCoefficients& c) { return (c.b0 + c.b1) / (1.0 + c.a1); }
double gainAtNyquist (const BiquadCoefficients& c) { return std::abs ((c.b0 - c.b1) / (1.0 - c.a1)); }

struct DesignCase
{
    const char* name;
    BiquadCoefficients c;
    double dc, nyquist;
};
} // namespace

TEST (FirstOrderFilter, DesignsHaveTheirEndGains)
{
    const double R = 176400.0;
    const DesignCase cases[] = {
        { "low-pass 0.8", lowPass (3550.0, R, 0.8), 0.8, 0.0 },
        { "high-pass 0.8", highPass (25.2, R, 0.8), 0.0, 0.8 },
        { "low shelf x2", lowShelf (95.0, R, 2.0), 2.0, 1.0 },
        { "high shelf x2", highShelf (650.0, R, 2.0), 1.0, 2.0 },
        { "hiss shelf", hissShelf (6358.0, R, 0.00588843655355589, 0.7079457843841379), 0.00588843655355589, 0.00588843655355589 * 0.7079457843841379 },
        { "low shelf cut 0.5", lowShelfGain (95.0, R, 0.5), 0.5, 1.0 },
        { "high shelf cut 0.5", highShelfGain (650.0, R, 0.5), 1.0, 0.5 },
    };
    for (const auto& d : cases)
    {
        EXPECT_NEAR (gainAtDc (d.c), d.dc, 1e-12) << d.name;
        EXPECT_NEAR (gainAtNyquist (d.c), d.nyquist, 1e-12) << d.name;
        // A first-order design must leave the second-order coefficients at zero.
        EXPECT_EQ (d.c.b2, 0.0);
        EXPECT_EQ (d.c.a2, 0.0);
    }
}

TEST (FirstOrderFilter, LowAndHighPassAreThreeDecibelsDownAtTheirFrequency)
{
    const double R = 48000.0;
    EXPECT_NEAR (measuredGain (lowPass (1000.0, R, 1.0), 1000.0, R), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (measuredGain (highPass (1000.0, R, 1.0), 1000.0, R), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (measuredGain (lowPass (1000.0, R, 0.8), 100.0, R), 0.8, 1e-2);
}

TEST (FirstOrderFilter, FrequencyIsLimitedBelowNyquist)
{
    const double R = 44100.0;
    // The corner frequency is clamped at 0.4975 R. So every frequency at or above that, up to 1e9,
    // must give coefficients identical to the clamped design.
    const auto limited = lowPass (0.4975 * R, R, 1.0);
    for (double f : { 0.4975 * R, 0.5 * R, 30000.0, 1.0e9 })
    {
        const auto c = lowPass (f, R, 1.0);
        EXPECT_EQ (c.b0, limited.b0) << f;
        EXPECT_EQ (c.a1, limited.a1) << f;
        EXPECT_TRUE (std::isfinite (highShelf (f, R, 4.0).b0));
    }
}

TEST (FirstOrderFilter, UnityShelfPassesTheSignalUnchanged)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    // A shelf gain of 1.0 must pass each sample through unchanged, within 1e-13.
    for (const auto& c : { lowShelfGain (95.0, 192000.0, 1.0), highShelfGain (650.0, 192000.0, 1.0) })
    {
        double s1 = 0.0;
        for (int n = 0; n < 1000; ++n)
        {
            const double x = dist (rng);
            ASSERT_NEAR (processFirstOrder (c, s1, x), x, 1e-13);
        }
    }
}

TEST (FirstOrderFilter, CutShelfIsTheExactInverseOfTheBoost)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    const double R = 176400.0;
    const std::pair<BiquadCoefficients, BiquadCoefficients> pairs[] = {
        { lowShelfGain (95.0, R, 2.0), lowShelfGain (95.0, R, 0.5) },
        { highShelfGain (650.0, R, 1.9952623149688795), highShelfGain (650.0, R, 1.0 / 1.9952623149688795) },
    };
    for (const auto& [boost, cut] : pairs)
    {
        double s1 = 0.0, s2 = 0.0;
        for (int n = 0; n < 5000; ++n)
        {
            const double x = dist (rng);
            // The boost runs first and the cut runs on its output, each with its own state.
            // Together they must give back the input within 1e-12.
            ASSERT_NEAR (processFirstOrder (cut, s2, processFirstOrder (boost, s1, x)), x, 1e-12);
        }
    }
}

TEST (FirstOrderFilter, LowAndHighPassFormsMatchTheGeneralFormBitForBit)
{
    // Each form on its designs, fixed and gliding from one design to another as the
    // engine's smoother moves every coefficient: x + (target - x) * k.
    using Form = double (*) (const BiquadCoefficients&, double&, double);
    // k is the fraction of the remaining distance that each coefficient moves per sample.
    const double R = 192000.0, k = 0.0025;
    const struct
    {
        const char* name;
        Form form;
        BiquadCoefficients from, to;
    } cases[] = {
        { "low-pass", processLowPass<double>, lowPass (3550.0, R, 0.8), lowPass (3550.0, R, 0.8) },
        { "low-pass gliding", processLowPass<double>, lowPass (22000.0, R, 1.0), lowPass (300.0, R, 1.0) },
        { "high-pass", processHighPass<double>, highPass (25.2, R, 0.8), highPass (25.2, R, 0.8) },
        { "high-pass gliding", processHighPass<double>, highPass (20.0, R, 1.0), highPass (1000.0, R, 1.0) },
    };
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    for (const auto& c : cases)
    {
        BiquadCoefficients now = c.from;
        double general = 0.0, special = 0.0;
        for (int n = 0; n < 5000; ++n)
        {
            const double x = dist (rng);
            ASSERT_EQ (c.form (now, special, x), processFirstOrder (now, general, x)) << c.name << " at " << n;
            // The special form must match the general one in its state as well as in its output,
            // or later samples would drift apart.
            ASSERT_EQ (special, general) << c.name << " at " << n;
            // In the fixed cases, from equals to, so target - value is zero and the coefficients
            // never change.
            for (auto [value, target] : { std::pair { &now.b0, c.to.b0 }, { &now.b1, c.to.b1 }, { &now.a1, c.to.a1 } })
                *value = *value + (target - *value) * k;
        }
    }
}
