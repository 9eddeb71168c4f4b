#include "convolution_test_support.h"
#include "framework/dsp/ResponseTail.h"
#include "springgen/ImpulseResponseFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace OVL::DSP;

namespace
{
constexpr double floorDb = -120.0;

std::vector<float> trimmed (std::vector<float> response, double floorDecibels = floorDb)
{
    trimTailBelow (response, floorDecibels);
    return response;
}

double decibelsToAmplitude (double dB) { return std::pow (10.0, dB / 20.0); }

// A reverb-like response: a peak of 1.0, then Gaussian noise whose level falls from
// -20 dB by 0.002 dB per sample (2 dB over a level window); under it a steady noise floor
// at `noiseFloorDb` (none when -infinity).
constexpr double decayStartDb = -20.0, decayDbPerSample = 0.002;

// Where the level of that response, decay and noise floor together, passes the floor.
double levelPassesFloorAt (double noiseFloorDb)
{
    const double decayPower = std::pow (10.0, floorDb / 10.0) - std::pow (10.0, noiseFloorDb / 10.0);
    return (decayStartDb - 10.0 * std::log10 (decayPower)) / decayDbPerSample;
}

std::vector<float> decayOverNoiseFloor (size_t length, double noiseFloorDb, uint32_t seed)
{
    std::mt19937 generator (seed);
    std::normal_distribution<double> gaussian;
    std::vector<float> response (length);
    for (size_t n = 0; n < length; ++n)
    {
        const double decay = decibelsToAmplitude (decayStartDb - decayDbPerSample * (double) n) * gaussian (generator);
        const double noise = decibelsToAmplitude (noiseFloorDb) * gaussian (generator);
        response[n] = (float) (decay + noise);
    }
    response[0] = 1.0f;
    return response;
}

// The definition written out: the mean square over the window of tailLevelWindow
// samples ending at `last` (zeros before the start), against the floor's.
bool windowReachesFloor (const std::vector<float>& response, size_t last, double peak)
{
    double sum = 0.0;
    for (size_t i = last + 1 - std::min (last + 1, tailLevelWindow); i <= last; ++i)
        sum += (double) response[i] * response[i];
    const double floorAmplitude = peak * decibelsToAmplitude (floorDb);
    return sum >= floorAmplitude * floorAmplitude * (double) tailLevelWindow;
}

} // namespace

// The response ends with the last window that reaches the floor, checked against the
// definition; a noise floor just below -120 dB goes although many of its samples rise
// above it, and one just above stays.
TEST (ResponseTail, EndsWithTheLastWindowThatReachesTheFloor)
{
    struct Case
    {
        const char* name;
        double noiseFloorDb;
        bool noiseFloorKept;
    };
    const Case cases[] = {
        { "no noise floor", -std::numeric_limits<double>::infinity(), false },
        { "noise floor at -130 dB", -130.0, false },
        { "noise floor at -121 dB", -121.0, false },
        { "noise floor at -119 dB", -119.0, true },
    };
    const size_t length = 80000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::vector<float> response = decayOverNoiseFloor (length, c.noiseFloorDb, 3);
        const std::vector<float> result = trimmed (response);
        ASSERT_LE (result.size(), response.size());
        EXPECT_TRUE (std::equal (result.begin(), result.end(), response.begin()));

        const double peak = convolutiontest::maxAbs (response);
        ASSERT_GT (result.size(), 0u);
        EXPECT_TRUE (windowReachesFloor (response, result.size() - 1, peak));
        for (size_t last = result.size(); last < response.size(); ++last)
            ASSERT_FALSE (windowReachesFloor (response, last, peak)) << "window ending at " << last;

        if (c.noiseFloorKept)
        {
            EXPECT_EQ (result.size(), response.size());
            continue;
        }
        // The cut lies half a window after the level passes the floor (the window's centre
        // is there), give or take a window for the noise in the level measured.
        EXPECT_NEAR ((double) result.size(), levelPassesFloorAt (c.noiseFloorDb) + 0.5 * tailLevelWindow, (double) tailLevelWindow);
        if (c.noiseFloorDb > -125.0)
        {
            const double floorAmplitude = peak * decibelsToAmplitude (floorDb);
            EXPECT_TRUE (std::any_of (response.begin() + (std::ptrdiff_t) result.size(), response.end(),
                                      [&] (float x) { return std::abs (x) > floorAmplitude; }))
                << "the dropped noise never rose above the floor: the case shows nothing";
        }
    }
}

TEST (ResponseTail, KeepsALateEchoAfterAQuietStretch)
{
    std::vector<float> response = decayOverNoiseFloor (80000, -130.0, 4);
    const size_t echoStart = 65000, echoLength = 2000;
    std::mt19937 generator (5);
    std::normal_distribution<double> gaussian;
    for (size_t n = echoStart; n < echoStart + echoLength; ++n)
        response[n] += (float) (decibelsToAmplitude (-100.0) * gaussian (generator));

    const size_t kept = trimmed (response).size();
    EXPECT_GE (kept, echoStart + echoLength - tailLevelWindow / 2);
    EXPECT_LE (kept, echoStart + echoLength + tailLevelWindow);
}

TEST (ResponseTail, EdgeCases)
{
    EXPECT_TRUE (trimmed ({}).empty());
    EXPECT_TRUE (trimmed (std::vector<float> (5000, 0.0f)).empty());

    // The last window reaches back to the peak: a response shorter than a window stays
    // whole; zeros more than a window after the last sound go.
    const std::vector<float> shortResponse = { 0.0f, 1.0f, 0.5f, 1e-3f, 0.0f, 0.0f };
    EXPECT_EQ (trimmed (shortResponse), shortResponse);
    std::vector<float> trailingZeros (3 * tailLevelWindow, 0.0f);
    trailingZeros[10] = 1.0f;
    EXPECT_EQ (trimmed (trailingZeros).size(), 10 + tailLevelWindow);

    const std::vector<float> response = decayOverNoiseFloor (60000, -130.0, 6);
    for (double unusable : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity() })
        EXPECT_EQ (trimmed (response, unusable), response) << unusable;
}

// Both spring tables record the same spring: once the 48 kHz table's noise tail is gone,
// the two last about equally long.
TEST (ResponseTail, TheSpringTablesLastEquallyLongOnceTrimmed)
{
    struct Table
    {
        const char* file;
        double rate;
    };
    double seconds[2] {};
    size_t index = 0;
    for (const Table& table : { Table { "IR_SPRING_44100.bin", 44100.0 }, Table { "IR_SPRING_48000.bin", 48000.0 } })
    {
        const std::string path = std::string (KT650_SOURCE_DIR) + "/resources/impulse_responses/" + table.file;
        const auto samples = springgen::readImpulseResponseFile (path);
        ASSERT_TRUE (samples.has_value()) << path;
        seconds[index++] = (double) trimmed (*samples).size() / table.rate;
    }
    EXPECT_NEAR (seconds[0], seconds[1], 0.05);
    EXPECT_LT (seconds[1], 218453.0 / 48000.0 - 1.5); // most of the 48 kHz table's noise tail went
}
