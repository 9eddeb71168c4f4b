#include "springgen/ImpulseResponseFile.h"
#include "springgen/ResponseStatistics.h"
#include "springgen/SpringModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct Table
{
    const char* file;
    double rate;
    size_t length;
    double sumOfSquares;
};

const Table tables[] = {
    { "IR_SPRING_44100.bin", 44100.0, 109226, 138.7 },
    { "IR_SPRING_48000.bin", 48000.0, 218453, 151.0 },
};

std::vector<float> load (const Table& table)
{
    const std::string path = std::string (KT650_SOURCE_DIR) + "/resources/impulse_responses/" + table.file;
    auto samples = springgen::readImpulseResponseFile (path);
    EXPECT_TRUE (samples.has_value()) << path;
    return samples.value_or (std::vector<float> {});
}

// The time in [from, to] s at which the response is loudest around `frequency`: its
// level through a 3 ms Hann window, probed every 0.5 ms.
double loudestMoment (const std::vector<float>& samples, double rate, double frequency, double from, double to)
{
    const double pi = 3.14159265358979323846;
    const auto halfWindow = (long) (0.0015 * rate);
    double loudestTime = from, loudest = -1.0;
    for (double t = from; t <= to; t += 0.0005)
    {
        const auto centre = (long) (t * rate);
        double re = 0.0, im = 0.0;
        for (long k = -halfWindow; k <= halfWindow; ++k)
        {
            const double weight = 0.5 + 0.5 * std::cos (pi * (double) k / (double) halfWindow);
            const double phase = 2.0 * pi * frequency * (double) (centre + k) / rate;
            re += weight * samples[(size_t) (centre + k)] * std::cos (phase);
            im += weight * samples[(size_t) (centre + k)] * std::sin (phase);
        }
        if (re * re + im * im > loudest)
        {
            loudest = re * re + im * im;
            loudestTime = t;
        }
    }
    return loudestTime;
}
} // namespace

// The committed responses have the format and levels the engine's reverb gain assumes:
// the same level and decay at both rates, energy growing with the rate.
TEST (SpringImpulseResponses, CommittedTablesHaveTheirLengthsLevelsAndDecay)
{
    for (const Table& table : tables)
    {
        SCOPED_TRACE (table.file);
        const std::vector<float> samples = load (table);
        ASSERT_EQ (samples.size(), table.length);
        for (float x : samples)
            ASSERT_TRUE (std::isfinite (x));

        const auto s = springgen::measureResponse (samples, table.rate);
        EXPECT_EQ (samples[0], 0.0f);
        EXPECT_GE (s.onset / table.rate, 0.0005);
        EXPECT_LE (s.onset / table.rate, 0.0007);
        EXPECT_GT (s.peak, 0.45);
        EXPECT_LT (s.peak, 0.55);
        EXPECT_NEAR (s.sumOfSquares, table.sumOfSquares, 0.01 * table.sumOfSquares);
        EXPECT_GT (s.decayDbPerSecond, 30.0);
        EXPECT_LT (s.decayDbPerSecond, 35.0);
        EXPECT_GT (s.timeTo60Db, 1.7);
        EXPECT_LT (s.timeTo60Db, 1.9);

        // From 2.45 s on: a noise floor, present but below -120 dB.
        EXPECT_LT (s.tailPeakDb, -120.0);
        EXPECT_GT (s.tailPeakDb, -140.0);
    }
}

// The engine scales the reverb by 44,100 / rate, which assumes the same level per
// sample in both tables: the sum of squares grows with the rate.
TEST (SpringImpulseResponses, CommittedTablesHaveTheSameLevelPerSample)
{
    const auto at44k = springgen::measureResponse (load (tables[0]), tables[0].rate);
    const auto at48k = springgen::measureResponse (load (tables[1]), tables[1].rate);
    EXPECT_NEAR (at48k.sumOfSquares / at44k.sumOfSquares, tables[1].rate / tables[0].rate, 0.003);
}

// A spring is heard by its chirps: in the first arrival the low notes come well before
// the notes near the top of the chirp. Compares when a band around 500 Hz and one
// around 3.5 kHz are loudest between 15 and 62 ms, before the first echo returns.
TEST (SpringImpulseResponses, FirstArrivalIsAChirpRisingInPitch)
{
    for (const Table& table : tables)
    {
        SCOPED_TRACE (table.file);
        const std::vector<float> samples = load (table);
        ASSERT_EQ (samples.size(), table.length);
        const double lowNoteTime = loudestMoment (samples, table.rate, 500.0, 0.015, 0.062);
        const double highNoteTime = loudestMoment (samples, table.rate, 3500.0, 0.015, 0.062);
        EXPECT_GT (highNoteTime - lowNoteTime, 0.010);
    }
}

TEST (SpringImpulseResponses, GeneratorReproducesTheCommittedTables)
{
    const springgen::SpringTables rendered = springgen::renderSpringTables();
    const std::vector<float>* renderedTables[] = { &rendered.at44k, &rendered.at48k };

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (tables[i].file);
        const std::vector<float> committed = load (tables[i]);
        const std::vector<float>& fresh = *renderedTables[i];
        ASSERT_EQ (fresh.size(), committed.size());

        // Tolerance for another compiler or maths library, far below the noise floor.
        double worst = 0.0;
        for (size_t n = 0; n < fresh.size(); ++n)
            worst = std::max (worst, (double) std::abs (fresh[n] - committed[n]));
        EXPECT_LT (worst, 1e-6);
    }
}
