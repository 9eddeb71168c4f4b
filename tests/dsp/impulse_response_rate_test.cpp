#include "framework/dsp/ImpulseResponseRate.h"
#include "framework/dsp/ResamplingFIR.h"
#include "convolution_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace OVL::DSP;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr size_t table44Length = 109226;
constexpr size_t table48Length = 218453;

std::vector<float> converted (std::vector<float> x, int L, int M)
{
    convertImpulseResponseRate (x, L, M);
    return x;
}

// The conversion written out plainly, one output at a time with explicit histories:
// interpolation (newest input on tap 0, each value rounded to float), then decimation
// whose output h weighs the oldest held sample v[hM - 1 - 32M] with tap 0 and v[hM - k]
// with tap k, before v[hM..hM+M-1] are pushed.
std::vector<float> plainConversion (const std::vector<float>& x, int L, int M)
{
    std::vector<float> v;
    if (L >= 2)
    {
        std::vector<double> table ((size_t) upsamplingTableSize (L));
        upsamplingFIR (table.data(), L);
        for (std::int64_t m = 0; m < (std::int64_t) x.size(); ++m)
            for (int i = 0; i < L; ++i)
            {
                double y = 0.0;
                for (int k = 0; k <= 32; ++k)
                    y += table[(size_t) (i * 33 + k)] * (m - k >= 0 ? (double) x[(size_t) (m - k)] : 0.0);
                v.push_back ((float) y);
            }
    }
    else
        v = x;

    if (M < 2)
        return v;

    std::vector<double> taps ((size_t) downsamplingTableSize (M));
    downsamplingFIR (taps.data(), M);
    auto at = [&] (std::int64_t t) { return t >= 0 ? (double) v[(size_t) t] : 0.0; };
    std::vector<float> out;
    for (std::int64_t h = 0; h < (std::int64_t) v.size() / M; ++h)
    {
        double y = taps[0] * at (h * M - 1 - 32 * M);
        for (int k = 1; k <= 32 * M; ++k)
            y += taps[(size_t) k] * at (h * M - k);
        out.push_back ((float) y);
    }
    return out;
}

} // namespace

TEST (ImpulseResponseRate, GcdByRemainders)
{
    struct Case
    {
        int a, b, expected;
    };
    for (Case c : { Case { 44100, 0, 44100 }, Case { 0, 7, 7 }, Case { 44100, 48000, 300 }, Case { 48000, 50000, 2000 },
                    Case { 44100, 37800, 6300 }, Case { 48000, 48048, 48 }, Case { 44100, 48048, 84 }, Case { 17, 5, 1 } })
        EXPECT_EQ (gcd (c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST (ImpulseResponseRate, TableAndFactorsForTypicalRates)
{
    struct Case
    {
        double rate;
        int baseRate, L, M;
    };
    const Case cases[] = {
        { 44100, 44100, 1, 1 },   { 48000, 48000, 1, 1 },   { 88200, 44100, 2, 1 },  { 96000, 48000, 2, 1 },
        { 176400, 44100, 4, 1 },  { 192000, 48000, 4, 1 },  { 32000, 48000, 2, 3 },  { 22050, 44100, 1, 2 },
        { 8000, 48000, 1, 6 },    { 50000, 48000, 25, 24 }, { 37800, 44100, 6, 7 },  { 48048, 44100, 572, 525 },
        { 11025, 44100, 1, 4 },   { 16000, 48000, 1, 3 },   { 24000, 48000, 1, 2 },  { 352800, 44100, 8, 1 },
        { 384000, 48000, 8, 1 },  { 44100.5, 44100, 1, 1 }, { 96000.25, 48000, 2, 1 },
    };
    for (const Case& c : cases)
    {
        const auto plan = planImpulseResponseConversion (c.rate);
        EXPECT_EQ (plan.baseRate, c.baseRate) << c.rate;
        EXPECT_EQ (plan.interpolation, c.L) << c.rate;
        EXPECT_EQ (plan.decimation, c.M) << c.rate;
        EXPECT_EQ (plan.needsConversion, c.L != 1 || c.M != 1) << c.rate;
        EXPECT_EQ (plan.rateRatio, 44100.0 / c.rate) << c.rate;
    }
}

// Rates whose own factors do not fit the 640-entry tables get the nearest ratio that
// does; every rate a host may offer ends up with factors in range and a response whose
// length and pitch are right to within 0.02 % (a third of a cent).
TEST (ImpulseResponseRate, EveryRateGetsFactorsThatFitTheTables)
{
    const auto fallback44056 = planImpulseResponseConversion (44056);
    EXPECT_EQ (fallback44056.baseRate, 48000);
    const auto fallback47952 = planImpulseResponseConversion (47952);
    EXPECT_LE (fallback47952.interpolation, maxResamplingFactor);

    // Just off an exact multiple: the reduced ratio, not a costlier equal one.
    const auto nearlyEightTimes = planImpulseResponseConversion (384001);
    EXPECT_EQ (nearlyEightTimes.baseRate, 48000);
    EXPECT_EQ (nearlyEightTimes.interpolation, 8);
    EXPECT_EQ (nearlyEightTimes.decimation, 1);

    double worstError = 0.0, worstRate = 0.0;
    for (double rate = 8000.0; rate <= 384000.0; rate += 97.3)
        for (double offset : { 0.0, 0.5, 0.999 })
        {
            const double fs = std::floor (rate) + offset;
            const auto plan = planImpulseResponseConversion (fs);
            ASSERT_GE (plan.interpolation, 1) << fs;
            ASSERT_GE (plan.decimation, 1) << fs;
            ASSERT_LE (plan.interpolation, maxResamplingFactor) << fs;
            ASSERT_LE (plan.decimation, maxResamplingFactor) << fs;
            ASSERT_TRUE (plan.baseRate == 44100 || plan.baseRate == 48000) << fs;
            const double achieved = (double) plan.baseRate * plan.interpolation / plan.decimation;
            if (std::abs (achieved / fs - 1.0) > worstError)
            {
                worstError = std::abs (achieved / fs - 1.0);
                worstRate = fs;
            }
        }
    EXPECT_LT (worstError, 2e-4) << "at " << worstRate << " Hz";
}

TEST (ImpulseResponseRate, UnusableRatesLeaveTheTableAsItIs)
{
    for (double fs : { 0.0, -48000.0, 0.5, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
    {
        const auto plan = planImpulseResponseConversion (fs);
        EXPECT_EQ (plan.baseRate, 44100) << fs;
        EXPECT_FALSE (plan.needsConversion) << fs;
        EXPECT_EQ (plan.rateRatio, 1.0) << fs;
    }
    // Absurdly high rates still get factors within the tables.
    for (double fs : { 1.0, 3.0e9, 1.0e300 })
    {
        const auto plan = planImpulseResponseConversion (fs);
        EXPECT_GE (plan.interpolation, 1) << fs;
        EXPECT_LE (plan.interpolation, maxResamplingFactor) << fs;
        EXPECT_GE (plan.decimation, 1) << fs;
        EXPECT_LE (plan.decimation, maxResamplingFactor) << fs;
    }
}

TEST (ImpulseResponseRate, ConvertedLengths)
{
    struct Case
    {
        double rate;
        size_t expected;
    };
    for (Case c : { Case { 88200, 218452 }, Case { 96000, 436906 }, Case { 176400, 436904 }, Case { 192000, 873812 },
                    Case { 32000, 145635 }, Case { 22050, 54613 }, Case { 8000, 36408 }, Case { 50000, 227555 } })
    {
        const auto plan = planImpulseResponseConversion (c.rate);
        std::vector<float> response (plan.baseRate == 44100 ? table44Length : table48Length, 0.25f);
        convertImpulseResponseRate (response, plan.interpolation, plan.decimation);
        EXPECT_EQ (response.size(), c.expected) << c.rate;
    }
}

TEST (ImpulseResponseRate, NoConversionOrInvalidFactorsLeaveTheResponseUntouched)
{
    const auto x = convolutiontest::noise (1000, 1);
    for (auto [L, M] : { std::pair { 1, 1 }, std::pair { 0, 2 }, std::pair { 2, 0 }, std::pair { -1, -1 } })
    {
        EXPECT_EQ (converted (x, L, M), x) << L << "/" << M;
    }
}

// The conversion against the plain one, for small, uneven and the largest factor pairs,
// those of 48,048 Hz (572 / 525) and 44,056 Hz (525 / 572) among them: sample by sample,
// and in energy at least 100 dB below the result's.
TEST (ImpulseResponseRate, MatchesThePlainConversion)
{
    struct Case
    {
        int L, M;
        size_t length;
    };
    for (Case c : { Case { 2, 1, 3000 }, Case { 4, 1, 500 }, Case { 1, 2, 70001 }, Case { 1, 6, 3001 }, Case { 3, 2, 50000 },
                    Case { 25, 24, 6000 }, Case { 6, 7, 4000 }, Case { 7, 640, 10000 }, Case { 640, 639, 150 },
                    Case { 572, 525, 300 }, Case { 525, 572, 300 } })
    {
        SCOPED_TRACE (testing::Message() << c.L << "/" << c.M);
        const auto x = convolutiontest::noise (c.length, (uint32_t) (c.L * 1000 + c.M));
        const auto expected = plainConversion (x, c.L, c.M);
        const auto actual = converted (x, c.L, c.M);
        ASSERT_EQ (actual.size(), expected.size());
        const double tolerance = 1e-6 * convolutiontest::maxAbs (expected);
        double energy = 0.0, differenceEnergy = 0.0;
        for (size_t n = 0; n < actual.size(); ++n)
        {
            ASSERT_NEAR (actual[n], expected[n], tolerance) << "sample " << n;
            energy += (double) expected[n] * expected[n];
            differenceEnergy += ((double) actual[n] - expected[n]) * ((double) actual[n] - expected[n]);
        }
        EXPECT_LE (differenceEnergy, 1e-10 * energy);
        if (c.M >= 2)
        {
            EXPECT_EQ (actual[0], 0.0f);
        }
    }
}

TEST (ImpulseResponseRate, AnImpulseInterpolatedByLYieldsThePrototype)
{
    for (int L : { 2, 5 })
    {
        constexpr int m = 7;
        std::vector<float> x (40, 0.0f);
        x[m] = 1.0f;
        const auto y = converted (x, L, 1);
        ASSERT_EQ (y.size(), x.size() * (size_t) L);

        std::vector<double> table ((size_t) upsamplingTableSize (L));
        upsamplingFIR (table.data(), L);
        for (int n = 0; n < m * L; ++n)
            EXPECT_EQ (y[(size_t) n], 0.0f);
        for (int tap = 0; tap < 33; ++tap)
            for (int phase = 0; phase < L; ++phase)
                EXPECT_EQ (y[(size_t) (m * L + tap * L + phase)], (float) table[(size_t) (phase * 33 + tap)]);
        EXPECT_NEAR (y[(size_t) (m * L + 16 * L)], 0.95f, 1e-7);
        EXPECT_EQ (std::max_element (y.begin(), y.end()) - y.begin(), m * L + 16 * L);
    }
}

// With L = 1 and M = 2 the result is every second sample of the signal filtered by the
// decimation taps (up to tap 0 reading one sample further back), starting with 0.
TEST (ImpulseResponseRate, DecimationByTwoKeepsEverySecondFilteredSample)
{
    const auto x = convolutiontest::noise (501, 9);
    const auto y = converted (x, 1, 2);
    ASSERT_EQ (y.size(), 250u);

    std::vector<double> taps (65);
    downsamplingFIR (taps.data(), 2);
    for (size_t h = 0; h < y.size(); ++h)
    {
        double filtered = 0.0;
        for (int k = 0; k <= 64 && k <= (int) (2 * h); ++k)
            filtered += taps[(size_t) k] * x[2 * h - (size_t) k];
        EXPECT_NEAR (y[h], filtered, 2.0 * std::abs (taps[0]) + 1e-6) << h;
    }
    EXPECT_EQ (y[0], 0.0f);
}

// A sine keeps its frequency in Hz through the conversion: the output equals the same
// sine sampled at the new rate, delayed by the centres of the filters that run (16 L
// interpolated samples when L > 1, 16 M when M > 1: 16 L / M + 16 output samples).
TEST (ImpulseResponseRate, ASineKeepsItsFrequencyAndLevel)
{
    struct Case
    {
        double fs;
        double frequency;
    };
    for (Case c : { Case { 50000, 1000 }, Case { 96000, 5000 }, Case { 32000, 3000 }, Case { 22050, 7000 },
                    Case { 37800, 440 }, Case { 44056, 2500 } })
    {
        const auto plan = planImpulseResponseConversion (c.fs);
        const int L = plan.interpolation, M = plan.decimation;
        const double outputRate = (double) plan.baseRate * L / M;

        std::vector<float> x (6000);
        for (size_t n = 0; n < x.size(); ++n)
            x[n] = (float) std::sin (2.0 * pi * c.frequency * (double) n / plan.baseRate);
        const auto y = converted (x, L, M);

        const double delay = (L > 1 ? 16.0 * L / M : 0.0) + (M > 1 ? 16.0 : 0.0);
        double worst = 0.0;
        for (size_t h = (size_t) (2 * delay) + 40; h + 40 + (size_t) delay < y.size(); ++h)
            worst = std::max (worst, std::abs (y[h] - std::sin (2.0 * pi * c.frequency * ((double) h - delay) / outputRate)));
        EXPECT_LT (worst, 1e-3) << c.fs << " Hz, " << L << "/" << M;
    }
}
