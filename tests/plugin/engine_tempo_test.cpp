// Tempo sync and tap tempo: the head delays they give and what they write back to the
// "Repeat R" and "H1 Pos" controls.
#include "ProcessorFixture.h"
#include "engine_rig.h"

#include <gtest/gtest.h>

#include <limits>

using namespace enginetest;
namespace P = OVL::KT650;

namespace
{
// Base delay 1000 - 990 * "Repeat R" ms.
float repeatRateFor (double ms) { return (float) ((1000.0 - ms) / 990.0); }
} // namespace

TEST (EngineSync, HeadDelaysSnapToTheNearestNote)
{
    struct Case { const char* what; double tempo; float repeatRate, h1Pos; double h1, h2, h3; };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // 505 ms at 120 bpm (beat 500 ms): one beat; heads at 1, 2, 3 beats.
        { "120 bpm", 120.0, 0.5f, 0.5f, 500.0, 1000.0, 1500.0 },
        // 110 ms lies between 3/16 (93.75) and 1/4 beat (125) and is nearer 125.
        { "110 ms", 120.0, repeatRateFor (110.0), 0.5f, 125.0, 250.0, 375.0 },
        // 1/8 beat (62.5 ms) times 1.25 is 78.125, halfway to 3/16 beat: the longer wins.
        { "halfway", 120.0, repeatRateFor (62.5), 0.625f, 93.75, 125.0, 187.5 },
        // 90 bpm (beat 666.67 ms): 505 -> 3/4 beat, 1000 -> 3/2 beats, 1500 -> 2 beats.
        { "90 bpm", 90.0, 0.5f, 0.5f, 500.0, 1000.0, 4000.0 / 3.0 },
        // No usable host tempo counts as 120.
        { "tempo 0", 0.0, 0.5f, 0.5f, 500.0, 1000.0, 1500.0 },
        { "negative tempo", -90.0, 0.5f, 0.5f, 500.0, 1000.0, 1500.0 },
        { "NaN tempo", nan, 0.5f, 0.5f, 500.0, 1000.0, 1500.0 },
        { "infinite tempo", inf, 0.5f, 0.5f, 500.0, 1000.0, 1500.0 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig (44100.0);
        rig.engine.hostTempo = c.tempo;
        rig.set (P::repeatRate, c.repeatRate);
        rig.set (P::h1Pos, c.h1Pos);
        rig.set (P::sync, 1.0f);
        rig.render (rig.silence (64)); // the tape update runs every sample
        EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (0), c.h1, 1e-9) << c.what;
        EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (1), c.h2, 1e-9) << c.what;
        EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (2), c.h3, 1e-9) << c.what;
    }
}

TEST (EngineSync, HeadDelaysWithoutSync)
{
    struct Case { float repeatRate, position; double h1, h2, h3; };
    const Case cases[] = {
        { 0.5f, 0.5f, 505.0, 1010.0, 1515.0 },
        { 1.0f, 1.0f, 20.0, 30.0, 40.0 },
        { 0.0f, 1.0f, 2000.0, 3000.0, 4000.0 },
        { 0.0f, 0.0f, 0.0, 1000.0, 2000.0 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig (48000.0);
        rig.set (P::repeatRate, c.repeatRate);
        for (auto index : { P::h1Pos, P::h2Pos, P::h3Pos })
            rig.set (index, c.position);
        EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (0), c.h1, 1e-9);
        EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (1), c.h2, 1e-9);
        EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (2), c.h3, 1e-9);
    }
}

namespace
{
// The real processor at 44.1 kHz in blocks of 441 samples (10 ms), mono.
struct ProcessorRig
{
    OVL::KT650Processor processor;
    OVL::KT650Dsp& engine = static_cast<OVL::KT650Dsp&> (*processor.engine);

    ProcessorRig()
    {
        processor.setPlayConfigDetails (1, 1, 44100.0, 441);
        processor.prepareToPlay (44100.0, 441);
    }

    void blocks (int count)
    {
        for (int b = 0; b < count; ++b)
            kt650test::processSilence (processor, 441);
    }

    // A press and release of the tap button, each seen by one block.
    void tap()
    {
        kt650test::setNormalised (processor, "Tap Tempo", 1.0f);
        blocks (1);
        kt650test::setNormalised (processor, "Tap Tempo", 0.0f);
        blocks (1);
    }

    float value (const char* id) { return kt650test::normalised (processor, id); }
};

// A host play head that always reports the same tempo.
struct FixedTempo : juce::AudioPlayHead
{
    explicit FixedTempo (double beatsPerMinute) : bpm (beatsPerMinute) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm;
};

// Counts the changes a parameter reports to its listeners.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    int changes = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
};
} // namespace

TEST (EngineSync, SyncMovesTheRepeatRateControlOnceToTheHostsBeat)
{
    FixedTempo playHead (100.0); // beat 600 ms
    ProcessorRig rig;
    rig.processor.setPlayHead (&playHead);
    auto& repeatRate = kt650test::parameter (rig.processor, "Repeat R");
    ChangeCounter counter;
    repeatRate.addListener (&counter);

    kt650test::setNormalised (rig.processor, "Sync", 1.0f);
    rig.blocks (20);
    repeatRate.removeListener (&counter);

    // 505 ms lies nearer 3/4 beat (450) than one beat (600); head 2 at 900 ms is 3/2
    // beats, and head 3's 1350 ms is nearer 2 beats than 8/3.
    EXPECT_FLOAT_EQ (rig.value ("Repeat R"), repeatRateFor (450.0));
    EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (0), 450.0, 1e-9);
    EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (1), 900.0, 1e-9);
    EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (2), 1200.0, 1e-9);
    // Asked once, not at every sample of every block.
    EXPECT_EQ (counter.changes, 1);
}

TEST (EngineTap, TwoTapsHalfASecondApartSetTheDelay)
{
    ProcessorRig rig;
    kt650test::setNormalised (rig.processor, "H1 Pos", 0.3f);
    rig.blocks (1);

    rig.tap();      // 2 blocks
    rig.blocks (48); // 50 blocks of 10 ms from press to press
    rig.tap();

    EXPECT_FLOAT_EQ (rig.value ("H1 Pos"), 0.5f);
    EXPECT_FLOAT_EQ (rig.value ("Repeat R"), repeatRateFor (500.0));
    rig.blocks (1);
    EXPECT_NEAR (rig.engine.getHeadDelayTargetMs (0), 500.0, 1e-3);
}

TEST (EngineTap, ASecondTapWithin50MillisecondsIsIgnored)
{
    ProcessorRig rig;
    rig.tap();      // t = 0
    rig.blocks (1); // 30 ms after the first press
    rig.tap();
    EXPECT_FLOAT_EQ (rig.value ("Repeat R"), 0.5f); // nothing measured yet
    rig.blocks (45);
    rig.tap();      // 50 blocks after the first press
    EXPECT_FLOAT_EQ (rig.value ("Repeat R"), repeatRateFor (500.0));
}

TEST (EngineTap, PausesBeyondFourSecondsMeasureOneSecond)
{
    ProcessorRig rig;
    rig.tap();
    rig.blocks (600); // 6 s
    rig.tap();
    EXPECT_FLOAT_EQ (rig.value ("Repeat R"), 0.0f); // 1000 ms
}
