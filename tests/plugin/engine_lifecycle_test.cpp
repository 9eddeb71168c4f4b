// Preparation, reset, bypass, power and meter of the KT-650 engine.
#include "engine_rig.h"
#include "framework/dsp/ResponseTail.h"
#include "product/SpringImpulseResponses.h"

#include <gtest/gtest.h>

using namespace enginetest;
namespace P = OVL::KT650;

// The cases sit on either side of each boundary (49999/50000 and 99999/100000): rates below 50 kHz
// get 4, below 100 kHz get 2, the rest 1. One engine is prepared again and again, so each
// preparation must work the factor out afresh.
TEST (EngineLifecycle, OversamplingFactorFollowsTheRate)
{
    const std::pair<double, int> cases[] = {
        { 44100.0, 4 }, { 48000.0, 4 }, { 49999.0, 4 }, { 50000.0, 2 }, { 88200.0, 2 },
        { 96000.0, 2 }, { 99999.0, 2 }, { 100000.0, 1 }, { 192000.0, 1 },
    };
    OVL::KT650Processor processor;
    // The test relies on the processor's engine being a KT650Dsp; nothing checks the cast.
    auto& engine = static_cast<OVL::KT650Dsp&> (*processor.engine);
    for (const auto& [rate, factor] : cases)
    {
        engine.prepareToPlay (rate, 64, 1, 1);
        EXPECT_EQ (engine.getOversamplingFactor(), factor) << rate;
    }
}

TEST (EngineLifecycle, ReverbBlockSizesFollowTheMaximumBlockSize)
{
    struct Case { int maxBlock; std::uint64_t head, tail; };
    // Head size is the maximum block rounded up to a power of two, at least 1 (0 gives 1, 100
    // gives 128, 4097 gives 8192). Tail is the larger of 8192 and twice the head: 4096 gives 8192,
    // 8192 gives 16384.
    const Case cases[] = { { 0, 1, 8192 }, { 1, 1, 8192 }, { 100, 128, 8192 }, { 512, 512, 8192 },
                           { 4096, 4096, 8192 }, { 4097, 8192, 16384 }, { 8192, 8192, 16384 } };
    OVL::KT650Processor processor;
    auto& engine = static_cast<OVL::KT650Dsp&> (*processor.engine);
    for (const auto& c : cases)
    {
        engine.prepareToPlay (44100.0, c.maxBlock, 1, 1);
        EXPECT_EQ (engine.getReverbHeadBlockSize(), c.head) << c.maxBlock;
        EXPECT_EQ (engine.getReverbTailBlockSize(), c.tail) << c.maxBlock;
    }
}

TEST (EngineLifecycle, WorkingResponseIsTheTableOrItsConversionTrimmedBelow120Decibels)
{
    // Lengths are after trimming the tail, so they do not scale exactly with the rate.
    const std::pair<double, size_t> cases[] = { { 44100.0, 108628 }, { 48000.0, 118145 }, { 88200.0, 216342 }, { 96000.0, 235383 } };
    OVL::KT650Processor processor;
    auto& engine = static_cast<OVL::KT650Dsp&> (*processor.engine);
    for (const auto& [rate, length] : cases)
    {
        engine.prepareToPlay (rate, 256, 1, 1);
        EXPECT_EQ (engine.getWorkingImpulseResponse().size(), length) << rate;
    }

    // Rebuilds the expected 48 kHz response from the table itself, trimmed at the same floor;
    // exact equality means no resampling happens at 48 kHz.
    std::vector<float> table;
    OVL::IR_SPRING_48000.copyTo (table);
    OVL::DSP::trimTailBelow (table, OVL::DSP::impulseResponseFloorDecibels);
    engine.prepareToPlay (48000.0, 256, 1, 1);
    EXPECT_EQ (engine.getWorkingImpulseResponse(), table);
}

TEST (EngineLifecycle, MeterRisesWithLoudOutputStaysWithinRangeAndIgnoresTheIndex)
{
    // Two channels, yet indices 1 and 7 must read the same single meter value.
    EngineRig rig (48000.0, 2);
    rig.quiet();
    rig.render (rig.sine (rig.samples (0.5), 500.0, 0.9));
    const double meter = rig.engine.getMeterValue (0);
    EXPECT_GT (meter, 0.5);
    EXPECT_LE (meter, 1.0);
    EXPECT_EQ (rig.engine.getMeterValue (1), meter);
    EXPECT_EQ (rig.engine.getMeterValue (7), meter);

    // The meter is clamped so that it reads exactly 1.0.
    rig.render (rig.sine (rig.samples (0.5), 500.0, 50.0)); // far beyond full scale
    EXPECT_EQ (rig.engine.getMeterValue (0), 1.0);

    // Power off zeroes the meter at once, with no block processed in between.
    rig.set (P::power, 0.0f);
    EXPECT_EQ (rig.engine.getMeterValue (0), 0.0);
    EXPECT_EQ (rig.engine.getMeterValue (1), 0.0);
}

namespace
{
// True when output is exactly input delayed by 32 samples (zeros before).
bool isDelayedCopy (const Channels& input, const Channels& output)
{
    // Samples are compared for exact equality, so any gain, filtering or shift of even one sample
    // fails.
    for (size_t ch = 0; ch < input.size(); ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            if (output[ch][i] != (i < (size_t) latency ? 0.0 : input[ch][i - latency]))
                return false;
    return true;
}

Channels testSignal (const EngineRig& rig, int numSamples)
{
    // Adds spikes every 97 samples, 0.3 on channel 0 and 0.6 on channel 1. A channel swap or a
    // misplaced block boundary then shows up, and since 97 does not divide 256 the spikes fall at
    // different offsets in each block.
    auto s = rig.sine (numSamples, 345.6, 0.4);
    for (size_t ch = 0; ch < s.size(); ++ch)
        for (size_t i = 0; i < s[ch].size(); i += 97)
            s[ch][i] += 0.3 * (double) (ch + 1);
    return s;
}
} // namespace

TEST (EngineLifecycle, BypassDelaysBy32AndProcessingContinuesTheSameDryLine)
{
    EngineRig rig (48000.0, 2, 256);
    rig.set (P::power, 0.0f);
    rig.settle();

    const auto input = testSignal (rig, 2048);
    Channels output = input;
    std::vector<double*> pointers (2);
    // Processing runs in place, with input and output pointers the same. Bypassed and powered-off
    // processed blocks must share one 32-sample delay line, or the hand-over at each block edge
    // would drop or repeat samples.
    for (int start = 0; start < 2048; start += 256)
    {
        for (int ch = 0; ch < 2; ++ch)
            pointers[(size_t) ch] = output[(size_t) ch].data() + start;
        if ((start / 256) % 2 == 0) // alternate bypassed and processed blocks
            rig.engine.processBypassedDouble (256, pointers.data(), pointers.data());
        else
            rig.engine.processDouble (256, pointers.data(), pointers.data());
    }
    EXPECT_TRUE (isDelayedCopy (input, output));
}

TEST (EngineLifecycle, PreparingAgainUnchangedKeepsParametersAndReverbButClearsTheTape)
{
    // Mode "All+Rvb" with feedback: both the tape and the reverb hold the impulse.
    auto setUp = [] (EngineRig& rig) {
        rig.set (P::mode, 10.0f);
        rig.set (P::reverbVolume, 1.0f);
        rig.set (P::dryMute, 1.0f);
        rig.set (P::feedback, 0.9f);
        rig.quiet();
    };
    // Two identical rigs; only the second is prepared again after taking in the impulse.
    EngineRig continuous (48000.0), reprepared (48000.0);
    setUp (continuous);
    setUp (reprepared);

    const int n = continuous.samples (0.1);
    continuous.render (continuous.impulse (n));
    reprepared.render (reprepared.impulse (n));
    reprepared.settle();

    const auto a = continuous.render (continuous.silence (continuous.samples (0.6)))[0];
    const auto b = reprepared.render (reprepared.silence (reprepared.samples (0.6)))[0];

    // Reverberation continues: from 50 ms after the preparation (the DC blocker and
    // smoothing restart) to just before the first echo, both outputs are the reverb.
    const int from = continuous.samples (0.05), echo = continuous.samples (0.505 - 0.1) + latency;
    // Within 1 %: the re-prepared reverb must carry the same energy as the uninterrupted one.
    EXPECT_NEAR (energy (b, from, echo - 200), energy (a, from, echo - 200), 0.01 * energy (a, from, echo - 200));
    EXPECT_GT (energy (a, from, echo - 200), 0.01);

    // The tape was cleared: the echo of head 1 at 505 ms only comes from the continuous run.
    const double echoPeakContinuous = peak (a, echo - 100, echo + 300);
    const double echoPeakReprepared = peak (b, echo - 100, echo + 300);
    // Anything left in the re-prepared echo window is reverb or residue, so it must be at least
    // five times weaker than the real echo.
    EXPECT_GT (echoPeakContinuous, 5.0 * echoPeakReprepared);
}

TEST (EngineLifecycle, PreparingWithNewSettingsKeepsTheSettingsAndStartsAtThem)
{
    EngineRig rig (48000.0);
    rig.set (P::h1Pos, 1.0f);
    // An H1 Pos of 1.0 targets 1010 ms.
    EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (0), 1010.0, 1e-9);

    for (const double rate : { 48000.0, 96000.0 })
    {
        rig.engine.prepareToPlay (rate, 1024, 1, 1);
        EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (0), 1010.0, 1e-9) << rate;
        // The current delay equals the target straight after preparing, even at a new rate, so
        // preparing skips the glide.
        EXPECT_NEAR (rig.engine.getHeadDelayMs (0), 1010.0, 1e-9) << rate;
    }
}
