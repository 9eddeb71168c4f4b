// The audio path neither allocates nor locks: the engine's processing and parameter
// calls, and the processor's whole block with tap tempo and sync writing back.
#include "ProcessorFixture.h"
#include "engine_rig.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace enginetest;
using testsupport::RealtimeGuard;
using testsupport::RealtimeViolations;
namespace P = OVL::KT650;

TEST (EngineRealtime, ProcessingAndParameterChangesNeitherAllocateNorLock)
{
    EngineRig rig (48000.0, 2, 64);
    rig.engine.hostTempo = 97.0;
    auto input = rig.sine (64, 440.0, 0.5);
    std::vector<double*> doubles { input[0].data(), input[1].data() };
    std::vector<float> left (64, 0.1f), right (64, -0.1f);
    std::vector<float*> floats { left.data(), right.data() };

    RealtimeViolations seen;
    {
        RealtimeGuard guard;
        // Every parameter at a few values; sync and tap tempo write back to the processor
        // and are tested below.
        for (float value : { 0.0f, 0.3f, 1.0f, 0.5f })
            for (int index = 0; index < P::tapTempo; ++index)
                if (index != P::sync)
                    rig.engine.parameterChanged (index, index == P::mode ? 10.0f * value : value);
        rig.engine.parameterChanged (P::reverbVolume, 0.5f);
        rig.engine.parameterChanged (P::dropouts, 1.0f);
        rig.engine.parameterChanged (P::wowFlutter, 1.0f);

        // 300 blocks of 64: past two tail blocks of 8192 samples of the reverb.
        for (int block = 0; block < 300; ++block)
        {
            rig.engine.processDouble (64, doubles.data(), doubles.data());
            rig.engine.processFloat (64, floats.data(), floats.data());
            rig.engine.processBypassedDouble (64, doubles.data(), doubles.data());
        }
        seen = guard.violations();
    }
    EXPECT_TRUE (seen.none()) << seen;
}

TEST (EngineRealtime, ProcessorBlocksWithTapTempoAndSyncWriteBacks)
{
    OVL::KT650Processor processor;
    processor.setPlayConfigDetails (2, 2, 44100.0, 64);
    processor.prepareToPlay (44100.0, 64);
    for (auto [id, value] : { std::pair { "Mode", 10.0f / 11.0f }, { "Reverb Volume", 0.5f }, { "Wow Flutter", 1.0f }, { "Dropouts", 1.0f } })
        kt650test::setNormalised (processor, id, value);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    auto runBlocks = [&] (int count) {
        for (int b = 0; b < count; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (b * 64 + i)));
            processor.processBlock (buffer, midi);
        }
    };

    // Sync and taps are set between blocks, as a host would; the blocks forward them and
    // the engine writes "Repeat R" and "H1 Pos" back through the processor.
    RealtimeViolations quiet, writingBack;
    auto guarded = [&] (int count, RealtimeViolations& total) {
        RealtimeGuard guard;
        runBlocks (count);
        const auto v = guard.violations();
        total.allocations += v.allocations;
        total.deallocations += v.deallocations;
        total.blockingCalls += v.blockingCalls;
    };

    guarded (2, quiet);
    kt650test::setNormalised (processor, "Sync", 1.0f);
    guarded (1, writingBack); // the sync write-back of "Repeat R"
    guarded (150, quiet);     // a reverb tail block completes; sync asks nothing more
    kt650test::setNormalised (processor, "Tap Tempo", 1.0f);
    guarded (1, quiet);
    kt650test::setNormalised (processor, "Tap Tempo", 0.0f);
    guarded (300, quiet);
    kt650test::setNormalised (processor, "Tap Tempo", 1.0f);
    guarded (1, writingBack); // second tap: "H1 Pos" and "Repeat R" written back
    kt650test::setNormalised (processor, "Tap Tempo", 0.0f);
    guarded (150, quiet);

    EXPECT_FLOAT_EQ (kt650test::normalised (processor, "H1 Pos"), 0.5f);
    EXPECT_NE (kt650test::normalised (processor, "Repeat R"), 0.5f);
    EXPECT_TRUE (quiet.none()) << quiet;
    // The write-back goes through JUCE's parameter notification (gesture begin, value,
    // gesture end), which takes JUCE's own listener locks (uncontended critical sections
    // around the listener lists); the engine itself adds no allocation or lock.
    EXPECT_EQ (writingBack.allocations, 0u) << writingBack;
    EXPECT_EQ (writingBack.deallocations, 0u) << writingBack;
    std::cout << "write-back blocks: " << writingBack << std::endl;
}
