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
        EXPECT_LT (s.peak, 0.60);
        EXPECT_NEAR (s.sumOfSquares, table.sumOfSquares, 0.01 * table.sumOfSquares);
        EXPECT_GT (s.decayDbPerSecond, 30.0);
        EXPECT_LT (s.decayDbPerSecond, 35.0);
        EXPECT_GT (s.timeTo60Db, 1.6);
        EXPECT_LT (s.timeTo60Db, 2.0);

        // From 2.45 s on: a noise floor, present but below -120 dB.
        EXPECT_LT (s.tailPeakDb, -120.0);
        EXPECT_GT (s.tailPeakDb, -140.0);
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
