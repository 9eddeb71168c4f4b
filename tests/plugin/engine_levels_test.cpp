// Gains at documented points, the mode selector and the sound of the switches.
#include "engine_rig.h"

#include <gtest/gtest.h>

using namespace enginetest;
namespace P = OVL::KT650;

namespace
{
constexpr double testRate = 48000.0;
constexpr double toneHz = 1000.0;          // 48 samples a period
constexpr double shaperSlope = 1.0000303473836278;
const double saturatorSlope = 3.077 * 2.0 / std::sqrt (pi);

// Steady-state gain of the engine for a small 1 kHz tone.
double toneGain (EngineRig& rig, double amplitude = 0.01)
{
    const auto out = rig.render (rig.sine (rig.samples (0.8), toneHz, amplitude))[0];
    return toneAmplitude (out, toneHz, testRate, rig.samples (0.6), 4800) / amplitude;
}

// A rig for the dry path alone: no echoes, no reverb, no noise.
struct DryRig : EngineRig
{
    DryRig() : EngineRig (testRate)
    {
        set (P::echoVol, 0.0f);
        quiet();
    }
};
} // namespace

TEST (EngineLevels, DryPathFollowsInputDryAndOutputTapers)
{
    // Expected dB from the tables: "In vol" -60/0/+12, "Dry Level" -60/-5.1/+12, "Out vol"
    // 10^((48 v - 19) / 20), i.e. -7, +5 and +17 dB at 0.25, 0.5 and 0.75.
    struct Case { float inVol, dryLevel, outVol; double expectedDb; };
    const Case cases[] = {
        { 0.5f, 0.5f, 0.5f, -5.1 + 5.0 },
        { 0.25f, 0.5f, 0.5f, -30.0 - 5.1 + 5.0 },
        { 1.0f, 0.5f, 0.5f, 12.0 - 5.1 + 5.0 },
        { 0.5f, 1.0f, 0.5f, 12.0 + 5.0 },
        { 0.5f, 0.75f, 0.5f, (-5.1 + 12.0) / 2.0 + 5.0 },
        { 0.5f, 0.5f, 0.25f, -5.1 - 7.0 },
        { 0.5f, 0.5f, 0.75f, -5.1 + 17.0 },
    };
    for (const auto& c : cases)
    {
        DryRig rig;
        rig.set (P::inVol, c.inVol);
        rig.set (P::dryLevel, c.dryLevel);
        rig.set (P::outVol, c.outVol);
        rig.settle();
        EXPECT_NEAR (decibels (toneGain (rig)), c.expectedDb + decibels (shaperSlope), 0.02)
            << "in " << c.inVol << " dry " << c.dryLevel << " out " << c.outVol;
    }
}

TEST (EngineLevels, ControlsAtTheirBottomSilenceTheDryPath)
{
    const std::pair<P::Parameter, float> silencers[] = { { P::inVol, 0.000001f }, { P::dryLevel, 0.0f }, { P::dryMute, 1.0f }, { P::outVol, 0.0f } };
    for (const auto& [index, value] : silencers)
    {
        DryRig rig;
        rig.set (index, value);
        rig.settle();
        EXPECT_LT (toneGain (rig, 0.5), 1e-9) << "parameter " << index;
    }
}

TEST (EngineLevels, DryMuteOffRestoresTheLevel)
{
    DryRig rig;
    rig.set (P::dryLevel, 0.75f);
    rig.set (P::dryMute, 1.0f);
    rig.set (P::dryMute, 0.0f);
    rig.settle();
    EXPECT_NEAR (decibels (toneGain (rig)), (-5.1 + 12.0) / 2.0 + 5.0 + decibels (shaperSlope), 0.02);
}

TEST (EngineLevels, CleanSwitchSendsTheDryPathThroughThePreamp)
{
    // The preamp is the saturator at -6.7 dB drive (slope 1.605, +4.1 dB) followed by the
    // record chain's 3550 Hz low-pass and 25.2 Hz high-pass, each with gain 0.8.
    const double C = 4.0 * testRate;
    const double preampGain = 0.4623810213992603 * saturatorSlope * 0.8 * lowPassMagnitude (toneHz, 3550.0, C)
                              * 0.8 * highPassMagnitude (toneHz, 25.2, C);

    DryRig pream, clean;
    clean.set (P::dryPre, 1.0f);
    clean.settle();
    EXPECT_NEAR (decibels (toneGain (clean) / toneGain (pream)), decibels (preampGain), 0.02);

    // Soft clipping: a loud tone is held near the preamp's ceiling of +-1.5385 times the
    // chain's gain; the clean path passes it at full level.
    DryRig loudClean;
    loudClean.set (P::dryPre, 1.0f);
    loudClean.set (P::dryLevel, 0.5f);
    loudClean.set (P::outVol, 0.25f); // -7 dB keeps the output shaper linear
    loudClean.settle();
    const double loudGain = toneGain (loudClean, 20.0);
    EXPECT_LT (loudGain, 0.5 * preampGain * std::pow (10.0, (-5.1 - 7.0) / 20.0));
}

TEST (EngineLevels, TapeReturnsSmallSignalsAtThreePointFourSevenTimesTheRecordChain)
{
    // Head 1 alone at its default gain (0 dB), pan centre (0.7071), echo volume 0.5, output
    // +5 dB. The tape path: saturator slope 3.077 * 2 / sqrt(pi), record low-pass 3550 Hz
    // and high-pass 25.2 Hz (gain 0.8 each), playback treble low-pass at 5087 Hz (middle of
    // "Tape Treble" at "Repeat R" 0.5) and the engine's 10 Hz tape bass high-pass.
    const double C = 4.0 * testRate;
    const double expected = saturatorSlope * 0.8 * lowPassMagnitude (toneHz, 3550.0, C) * 0.8 * highPassMagnitude (toneHz, 25.2, C)
                            * lowPassMagnitude (toneHz, 1700.0 + 6774.0 * 0.5, C) * highPassMagnitude (toneHz, 10.0, C)
                            * std::sqrt (0.5) * 0.5 * std::pow (10.0, 5.0 / 20.0) * shaperSlope;
    EngineRig rig (testRate);
    rig.set (P::feedback, 0.0f);
    rig.set (P::dryMute, 1.0f);
    rig.quiet();
    const auto out = rig.render (rig.sine (rig.samples (1.2), toneHz, 0.001))[0];
    EXPECT_NEAR (decibels (toneAmplitude (out, toneHz, testRate, rig.samples (1.0), 4800) / 0.001), decibels (expected), 0.05);
}

TEST (EngineLevels, ModeSelectsHeadsAndReverb)
{
    // Heads 1, 2, 3 and the reverb, per mode (1 = heard).
    const int selector[12][4] = {
        { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 1, 1, 0 }, { 1, 0, 0, 1 }, { 0, 1, 0, 1 },
        { 0, 0, 1, 1 }, { 1, 1, 0, 1 }, { 0, 1, 1, 1 }, { 1, 0, 1, 1 }, { 1, 1, 1, 1 }, { 0, 0, 0, 1 },
    };
    const double headMs[3] = { 505.0, 1010.0, 1515.0 };

    for (int mode = 0; mode < 12; ++mode)
    {
        for (bool reverb : { false, true })
        {
            EngineRig rig (testRate);
            rig.set (P::mode, (float) mode);
            rig.set (P::feedback, 0.0f);
            rig.set (P::dryMute, 1.0f);
            rig.set (P::reverbVolume, reverb ? 1.0f : 0.0f);
            rig.quiet();
            const auto out = rig.render (rig.impulse (rig.samples (1.6)))[0];

            if (reverb) // between the dry impulse and the first echo only the reverb sounds
                EXPECT_EQ (energy (out, rig.samples (0.03), rig.samples (0.4)) > 0.01, selector[mode][3] == 1) << "mode " << mode;
            else
                for (int head = 0; head < 3; ++head)
                {
                    const int at = latency + rig.samples (headMs[head] / 1000.0);
                    EXPECT_EQ (energy (out, at - 200, at + 400) > 1e-4, selector[mode][head] == 1) << "mode " << mode << " head " << head + 1;
                }
        }
    }
}

TEST (EngineLevels, HeadLevelZeroSilencesASelectedHead)
{
    EngineRig rig (testRate);
    rig.set (P::mode, 10.0f);
    rig.set (P::h2Level, 0.0f);
    rig.set (P::feedback, 0.0f);
    rig.set (P::dryMute, 1.0f);
    rig.quiet();
    const auto out = rig.render (rig.impulse (rig.samples (1.1)))[0];
    const int head1 = latency + rig.samples (0.505), head2 = latency + rig.samples (1.010);
    EXPECT_GT (energy (out, head1 - 200, head1 + 400), 1e-4);
    EXPECT_LT (energy (out, head2 - 200, head2 + 400), 1e-8);
}

TEST (EngineLevels, TapeLoopsKeepRunningInReverbOnlyMode)
{
    // The echo of head 2 recorded while only the reverb is heard is there at once when
    // the mode switches to all heads, as loud as if the heads had been heard all along.
    auto run = [] (bool startInReverbMode) {
        EngineRig rig (testRate);
        rig.set (P::mode, startInReverbMode ? 11.0f : 10.0f);
        rig.set (P::dryMute, 1.0f);
        rig.quiet();
        auto out = rig.render (rig.impulse (rig.samples (0.6)))[0];
        rig.set (P::mode, 10.0f);
        const auto rest = rig.render (rig.silence (rig.samples (0.5)))[0];
        out.insert (out.end(), rest.begin(), rest.end());
        return out;
    };
    const auto switched = run (true), always = run (false);
    const int head2 = latency + (int) std::lround (1.010 * testRate);
    const double e = energy (always, head2 - 200, head2 + 400);
    EXPECT_GT (e, 1e-4);
    EXPECT_NEAR (energy (switched, head2 - 200, head2 + 400), e, 2e-3 * e); // the head's gain glides in over 50 ms
    EXPECT_LT (energy (switched, latency + (int) (0.5 * testRate), latency + (int) (0.59 * testRate)), 1e-8); // head 1's echo was muted
}

TEST (EngineLevels, EchoSendStopsRecordingButKeepsDry)
{
    EngineRig rig (testRate);
    rig.set (P::send, 1.0f); // "Echo"
    rig.quiet();
    const auto out = rig.render (rig.impulse (rig.samples (0.6)))[0];
    EXPECT_GT (peak (out, 0, 100), 0.5);
    const int head1 = latency + rig.samples (0.505);
    EXPECT_LT (energy (out, head1 - 200, head1 + 400), 1e-8);
}

TEST (EngineLevels, FloorRecordsHissAndHumOntoTape)
{
    EngineRig rig (testRate);
    rig.set (P::dryMute, 1.0f);
    rig.set (P::floorLevel, 1.0f);
    rig.settle();
    const auto out = rig.render (rig.silence (rig.samples (1.0)))[0];
    // Before the first echo the output is silent; after it the tape's noise is heard,
    // with the 60 Hz hum standing out.
    EXPECT_LT (energy (out, rig.samples (0.3), rig.samples (0.45)), 1e-5);
    const int from = rig.samples (0.6), count = rig.samples (0.3);
    EXPECT_GT (energy (out, from, from + count), 1e-2);
    EXPECT_GT (toneAmplitude (out, 60.0, testRate, from, count), 5.0 * toneAmplitude (out, 75.0, testRate, from, count));
}
