// The engine inside the real processor: the host tempo it is handed.
#include "ProcessorFixture.h"
#include "engine_rig.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// A play head that reports nothing but a fixed tempo.
struct FixedTempo : juce::AudioPlayHead
{
    double bpm;
    explicit FixedTempo (double b) : bpm (b) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

// Renders silent blocks and joins them; each block is cleared first because processBlock writes
// over it in place.
juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int blocks, int blockSize)
{
    juce::AudioBuffer<float> all (2, blocks * blockSize), block (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        block.clear();
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return all;
}
} // namespace

TEST (EngineInProcessor, SyncFollowsTheHostTempo)
{
    // 100 bpm: beat 600 ms; 505 ms lies nearer 3/4 beat (450) than one beat (600).
    OVL::KT650Processor processor;
    FixedTempo playHead (100.0);
    processor.setPlayHead (&playHead);
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    kt650test::setNormalised (processor, "Sync", 1.0f);
    // Two blocks give the processor time to pass the tempo and the sync setting to the engine.
    render (processor, 2, 256);

    auto& engine = static_cast<OVL::KT650Dsp&> (*processor.engine);
    EXPECT_NEAR (engine.getHeadDelayTargetMs (0), 450.0, 1e-9);
    EXPECT_NEAR (engine.getHeadDelayTargetMs (1), 900.0, 1e-9);  // 3/2 beats
    EXPECT_NEAR (engine.getHeadDelayTargetMs (2), 1200.0, 1e-9); // 1350 is nearer 2 beats than 8/3
    // The expected value implies that Repeat R maps a delay d in ms to (1000 − d) / 990, so 450 ms
    // gives about 0.556.
    EXPECT_FLOAT_EQ (kt650test::normalised (processor, "Repeat R"), (1000.0f - 450.0f) / 990.0f);
}
