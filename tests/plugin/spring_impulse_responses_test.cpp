/*
 * Checks that each embedded spring impulse-response table matches its committed .bin file. The
 * sample rate and length are compared with fixed numbers. Then copyTo's output is compared byte
 * for byte with the file read as raw floats, which also requires the file to hold exactly
 * numSamples floats.
 */
#include "product/SpringImpulseResponses.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The embedded tables are the committed files, sample for sample.
TEST (EmbeddedSpringImpulseResponses, CopyTheCommittedFiles)
{
    struct Case
    {
        const OVL::SpringImpulseResponse& table;
        const char* file;
        int rate;
        int numSamples;
    };
    for (const Case& c : { Case { OVL::IR_SPRING_44100, "IR_SPRING_44100.bin", 44100, 109226 },
                           Case { OVL::IR_SPRING_48000, "IR_SPRING_48000.bin", 48000, 218453 } })
    {
        SCOPED_TRACE (c.file);
        EXPECT_EQ (c.table.sampleRate, c.rate);
        EXPECT_EQ (c.table.numSamples, c.numSamples);

        juce::MemoryBlock committed;
        ASSERT_TRUE (juce::File (KT650_SOURCE_DIR "/resources/impulse_responses").getChildFile (c.file).loadFileAsData (committed));

        // The vector starts non-empty, so a copyTo that appended would leave 109228 samples
        // instead of 109226 and fail the size check.
        std::vector<float> samples { 1.0f, 2.0f }; // replaced, not appended to
        c.table.copyTo (samples);
        ASSERT_EQ (samples.size(), (size_t) c.numSamples);
        ASSERT_EQ (committed.getSize(), samples.size() * sizeof (float));
        EXPECT_EQ (std::memcmp (committed.getData(), samples.data(), committed.getSize()), 0);
        EXPECT_EQ (samples[0], 0.0f);
    }
}
