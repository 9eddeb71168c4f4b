// Where echoes land: head delays, the motor, tempo sync and the 32-sample alignment.
#include "engine_rig.h"

#include <gtest/gtest.h>

using namespace enginetest;
namespace P = OVL::KT650;

namespace
{
// The sample (at 48 kHz) where the echo of an impulse at 0 peaks, searched around the
// expected delay; the dry impulse is muted.
struct EchoRig : EngineRig
{
    EchoRig() : EngineRig (48000.0)
    {
        set (P::feedback, 0.0f);
        set (P::dryMute, 1.0f);
        quiet();
    }

    int echoPeak (double expectedMs)
    {
        const int expected = latency + (int) std::lround (expectedMs * rate / 1000.0);
        const auto out = render (impulse (expected + samples (0.05)))[0];
        return peakIndex (out, expected - samples (0.02), expected + samples (0.02));
    }

    int expectedSample (double ms) const { return latency + (int) std::lround (ms * rate / 1000.0); }
};
} // namespace

TEST (EngineTiming, DryImpulseLeaves32SamplesLate)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        EngineRig rig (rate);
        rig.quiet();
        const auto out = rig.render (rig.impulse (400))[0];
        EXPECT_EQ (peakIndex (out, 0, 400), latency) << rate;
    }
}

TEST (EngineTiming, HeadsRepeatAt505And1010And1515MillisecondsByDefault)
{
    const std::pair<float, double> heads[] = { { 0.0f, 505.0 }, { 1.0f, 1010.0 }, { 2.0f, 1515.0 } };
    for (const auto& [mode, ms] : heads)
    {
        EchoRig rig;
        rig.set (P::mode, mode);
        rig.settle();
        EXPECT_NEAR (rig.echoPeak (ms), rig.expectedSample (ms), 3) << "mode " << mode;
    }
}

TEST (EngineTiming, RepeatRateAndHeadPositionSpanFortyMillisecondsToFourSeconds)
{
    struct Case { float repeatRate, position; double ms; };
    for (const Case& c : { Case { 1.0f, 1.0f, 40.0 }, Case { 0.0f, 1.0f, 4000.0 }, Case { 1.0f, 0.0f, 20.0 } })
    {
        EchoRig rig;
        rig.set (P::mode, 2.0f); // head 3
        rig.set (P::repeatRate, c.repeatRate);
        rig.set (P::h3Pos, c.position);
        rig.waitForHeads();
        EXPECT_NEAR (rig.echoPeak (c.ms), rig.expectedSample (c.ms), 3) << c.ms;
    }
}

TEST (EngineTiming, HeadOneAtPositionZeroPlaysTheRecordChainWithoutFeedback)
{
    auto run = [] (float feedback) {
        EngineRig rig (48000.0);
        rig.set (P::h1Pos, 0.0f);
        rig.set (P::dryMute, 1.0f);
        rig.waitForHeads();
        rig.set (P::feedback, feedback);
        rig.quiet();
        EXPECT_EQ (rig.engine.getHeadDelayTargetMs (0), 0.0);
        return rig.render (rig.impulse (rig.samples (0.6)))[0];
    };
    const auto withFeedback = run (1.0f);
    EXPECT_NEAR (peakIndex (withFeedback, 0, (int) withFeedback.size()), latency, 3); // no delay
    EXPECT_EQ (withFeedback, run (0.0f));                                            // no recirculation
}

TEST (EngineTiming, MotorMovesHeadsAtTheRateOfMotorAcc)
{
    // "Motor Acc" 0 moves 0.1 * 44100 oversampled samples per second whatever the rate:
    // 25 ms of delay per second at 44.1 kHz (x4), 22.97 ms per second at 48 kHz (x4), so
    // 505 -> 1010 ms takes 20.2 s and 22.0 s. "Motor Acc" 1 moves 42 times as fast.
    struct Case { double rate; float motor; double msPerSecond, moveMs; };
    for (const Case& c : { Case { 44100.0, 0.0f, 25.0, 100.0 }, Case { 48000.0, 0.0f, 4410.0 / 192.0, 100.0 },
                           Case { 44100.0, 1.0f, 1050.0, 400.0 } })
    {
        EngineRig rig (c.rate);
        rig.set (P::motorAcc, c.motor);
        rig.settle();
        rig.render (rig.silence (rig.blockSize)); // changes before the first block apply at once
        rig.set (P::h1Pos, 1.0f);
        rig.render (rig.silence (rig.samples (c.moveMs / c.msPerSecond)));
        // The smoother lags a steady sweep by its 50 ms time constant.
        const double expected = 505.0 + c.moveMs - 0.05 * c.msPerSecond;
        EXPECT_NEAR (rig.engine.getHeadDelayMs (0), expected, 0.5) << c.rate << " motor " << c.motor;
    }
}

TEST (EngineTiming, SyncSnapsTheEchoToTheBeat)
{
    EchoRig rig;
    rig.engine.hostTempo = 120.0;
    rig.set (P::sync, 1.0f);
    rig.waitForHeads();
    EXPECT_NEAR (rig.echoPeak (500.0), rig.expectedSample (500.0), 3);
}
