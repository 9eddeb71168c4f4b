// The parameter table as a host sees it, and the per-block hand-off of parameter values
// to the engine.

#include "ProcessorFixture.h"
#include "support/Expectations.h"

#include <algorithm>
#include <limits>

using namespace kt650test;

namespace
{
using testsupport::expectations;

// A processor prepared and past its first block, recording what reaches the engine.
class ParameterPoll : public ::testing::Test
{
protected:
    // Prepares the processor and runs one silent block first, so every test starts after the first
    // poll with nothing pending in the record.
    void SetUp() override
    {
        processor.prepareToPlay (44100.0, 64);
        processSilence (processor);
        processor.forwarded.clear();
    }

    // Runs exactly one silent block and returns only what that block forwarded: each entry is the
    // engine index and the plain value.
    std::vector<Forwarded> nextBlock()
    {
        processor.forwarded.clear();
        processSilence (processor);
        return processor.forwarded;
    }

    RecordingProcessor processor;
};
} // namespace

TEST (ParameterTable, HostSeesThe32ParametersInOrderWithTheirDefaults)
{
    // The host's list is compared position by position with the expected table, so the order
    // matters as much as the values.
    const auto& expectedParameters = expectations().parameters;
    ASSERT_EQ (expectedParameters.size(), 32u);
    auto processor = createPlugin();
    const auto& hostParameters = processor->getParameters();
    ASSERT_EQ (hostParameters.size(), (int) expectedParameters.size());

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        // Every entry must be a ranged parameter. If the cast fails, the checks for that id stop
        // here.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[(int) i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->paramID.toStdString(), expected.id);
        EXPECT_EQ (p->getName (100).toStdString(), expected.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FLOAT_EQ (p->getDefaultValue(), expected.normalisedDefault());
        EXPECT_FLOAT_EQ (p->getValue(), expected.normalisedDefault()) << "starts at its default";

        // Continuous parameters are plain 0..1 floats with no step and no skew, so the normalised
        // and plain values are the same number.
        if (! expected.isChoice())
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
            EXPECT_EQ (p->getNormalisableRange().start, 0.0f);
            EXPECT_EQ (p->getNormalisableRange().end, 1.0f);
            EXPECT_EQ (p->getNormalisableRange().interval, 0.0f);
            EXPECT_EQ (p->getNormalisableRange().skew, 1.0f);
        }
        else
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (choice, nullptr);
            ASSERT_EQ (choice->choices.size(), (int) expected.choices.size());
            for (size_t c = 0; c < expected.choices.size(); ++c)
                EXPECT_EQ (choice->choices[(int) c].toStdString(), expected.choices[c]);
            // A choice's default is stored as its index, so the default index must equal the
            // table's default value.
            EXPECT_EQ (choice->getIndex(), (int) expected.defaultValue);
        }
    }
}

TEST (ParameterTable, DefaultsHoldAfterConstructionAlthoughProgramZeroIsCurrent)
{
    auto processor = createPlugin();
    // Program 0 is reported as current, yet the checks below show that its values were not applied
    // on construction.
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    // Program 0 ("Default") differs from the defaults in these three.
    EXPECT_EQ (parameter (*processor, "Mode").getCurrentValueAsText(), "H1");
    EXPECT_FLOAT_EQ (normalised (*processor, "Repeat R"), 0.5f);
    EXPECT_FLOAT_EQ (normalised (*processor, "Tape Treble"), 0.5f);
    EXPECT_EQ (parameter (*processor, "Power").getCurrentValueAsText(), "On");
    EXPECT_EQ (parameter (*processor, "Send").getCurrentValueAsText(), "Normal");
    EXPECT_EQ (parameter (*processor, "Dry Pre").getCurrentValueAsText(), "Pream");
}

TEST (ParameterTable, EngineIndexesMatchTheRegisteredIds)
{
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    processSilence (processor);

    for (const auto& expected : expectations().parameters)
    {
        SCOPED_TRACE (expected.id);
        ASSERT_LT (expected.engineIndex, processor.numParameters);
        EXPECT_EQ (processor.parameterIds[(size_t) expected.engineIndex].toStdString(), expected.id);

        // Moving the parameter reaches the engine under its index. (The engine may write
        // other parameters back, tempo sync for one, so only this entry is looked for.)
        const auto movedTo = expected.isChoice() ? (expected.defaultValue == 0.0f ? 1.0f : 0.0f) : 0.25f;
        // A choice is forwarded as its index: Mode, with 12 entries, moved to 1.0 arrives as 11,
        // and a two-entry switch arrives as 1. A float arrives as the same 0.25.
        const auto plainValue = expected.isChoice() ? movedTo * (float) (expected.choices.size() - 1) : movedTo;

        // The value is set and the record cleared, then one block runs, so that block's poll is
        // what forwards the move.
        setNormalised (processor, expected.id, movedTo);
        processor.forwarded.clear();
        processSilence (processor);
        EXPECT_NE (std::find (processor.forwarded.begin(), processor.forwarded.end(), Forwarded { expected.engineIndex, plainValue }),
                   processor.forwarded.end());

        // The parameter goes back to its default, with one more block, so each later parameter is
        // checked while all the others sit at their defaults.
        setNormalised (processor, expected.id, expected.normalisedDefault());
        processSilence (processor);
    }
    EXPECT_EQ (processor.numParameters, (int) expectations().parameters.size());
}

TEST_F (ParameterPoll, ForwardsOnlyMovesOfAtLeastTheThreshold)
{
    struct Step
    {
        float setTo;
        bool forwarded;
    };

    // Each step is compared with the value last forwarded, not with the previous step,
    // so small drifts add up until they are forwarded.
    const Step steps[] = {
        { 0.50005f, false },
        { 0.5001f, true },
        { 0.50015f, false },
        { 0.50019f, false },
        { 0.50021f, true },
        { 0.50021f, false },
        { 0.3f, true },
    };

    // In vol (engine index 1) starts at its 0.5 default, and the steps place the threshold near
    // 0.0001. 0.50005 and 0.50019 stay within it of the last forwarded values, 0.5 and 0.5001.
    // 0.5001 and 0.50021 reach it.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.setTo);
        setNormalised (processor, "In vol", step.setTo);
        const auto forwarded = nextBlock();

        // A forwarded step sends exactly one entry: the new value under engine index 1.
        if (step.forwarded)
            EXPECT_EQ (forwarded, (std::vector<Forwarded> { { 1, step.setTo } }));
        else
            EXPECT_TRUE (forwarded.empty());
    }
}

TEST_F (ParameterPoll, ChoicesAreForwardedAsTheirIndex)
{
    setNormalised (processor, "Mode", 3.0f / 11.0f);
    setNormalised (processor, "Send", 1.0f);
    // Mode at 3/11 arrives as index 3 under engine index 18, and Send at 1.0 arrives as 1 under
    // index 6. The poll walks ascending engine indexes, so Send comes first even though Mode was
    // set first.
    EXPECT_EQ (nextBlock(), (std::vector<Forwarded> { { 6, 1.0f }, { 18, 3.0f } }));
}

TEST_F (ParameterPoll, OnlyTheValueAtTheStartOfABlockCounts)
{
    // Bass is moved away and back before the block, so at the block's start it equals its last
    // forwarded value and the poll forwards nothing.
    setNormalised (processor, "Bass", 0.9f);
    setNormalised (processor, "Bass", 0.5f);
    EXPECT_TRUE (nextBlock().empty());
}

TEST_F (ParameterPoll, EngineWritesReachTheEngineInTheSameOrNextPoll)
{
    struct Case
    {
        const char* name;
        int trigger;         // the index whose forwarding makes the "engine" write back
        int written;         // the index it writes
        bool inSamePoll;
    };

    // A write to index 9 made while index 0 is being forwarded lands ahead of the poll's position,
    // so the same pass picks it up. A write made while index 19 is forwarded lands behind it and
    // waits for the next block.
    const Case cases[] = {
        { "higher index: this poll", 0, 9, true },
        { "lower index: next poll", 19, 9, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingProcessor engineWriting;
        engineWriting.prepareToPlay (44100.0, 64);
        processSilence (engineWriting);

        // This runs inside the poll, at the moment the trigger index is forwarded.
        engineWriting.onForward = [&] (int index, float)
        {
            if (index == c.trigger)
                engineWriting.setParameterValue (c.written, 0.8f);
        };

        // The trigger is moved so the next block forwards it and so fires the write back.
        setNormalised (engineWriting, engineWriting.parameterIds[(size_t) c.trigger], 0.0f);
        engineWriting.forwarded.clear();
        processSilence (engineWriting);

        if (c.inSamePoll)
        {
            EXPECT_EQ (engineWriting.forwarded, (std::vector<Forwarded> { { c.trigger, 0.0f }, { c.written, 0.8f } }));
        }
        else
        {
            EXPECT_EQ (engineWriting.forwarded, (std::vector<Forwarded> { { c.trigger, 0.0f } }));
            engineWriting.forwarded.clear();
            processSilence (engineWriting);
            EXPECT_EQ (engineWriting.forwarded, (std::vector<Forwarded> { { c.written, 0.8f } }));
        }
    }
}

TEST (ParameterWriteBack, IsOneCompleteGestureTheHostSees)
{
    struct Event
    {
        enum Kind { begin, change, end } kind;
        int hostIndex;
        float value;
        bool operator== (const Event& other) const
        {
            return kind == other.kind && hostIndex == other.hostIndex && value == other.value;
        }
    };

    struct HostListener : juce::AudioProcessorListener
    {
        // Records, in call order, what a host hears from the processor.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.push_back ({ Event::change, index, value }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ Event::begin, index, 0.0f }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ Event::end, index, 0.0f }); }
        std::vector<Event> events;
    };

    RecordingProcessor processor;
    HostListener host;
    processor.addListener (&host);

    // The engine's index and the host's differ.
    const auto engineIndex = expectations().parameter ("H1 Pos").engineIndex;
    // The engine and host positions of the same parameter, both taken from the expectation table.
    const auto hostIndex = expectations().hostIndex ("H1 Pos");
    ASSERT_NE (engineIndex, hostIndex);
    // A single write back by engine index must reach the host as begin, change and end under the
    // host index.
    processor.setParameterValue (engineIndex, 0.75f);
    processor.removeListener (&host);

    const std::vector<Event> expected { { Event::begin, hostIndex, 0.0f }, { Event::change, hostIndex, 0.75f }, { Event::end, hostIndex, 0.0f } };
    EXPECT_TRUE (host.events == expected);
    EXPECT_FLOAT_EQ (normalised (processor, "H1 Pos"), 0.75f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("H1 Pos")->load(), 0.75f) << "the poll's value is updated at once";
}

TEST (ParameterWriteBack, IgnoresUnregisteredIndexesAndValuesThatAreNotNumbers)
{
    RecordingProcessor processor;
    // -1, 32 and 63 lie outside the 0..31 range of the 32 registered indexes, and a NaN at the
    // valid index 9 is dropped.
    processor.setParameterValue (-1, 0.3f);
    processor.setParameterValue (32, 0.3f);
    processor.setParameterValue (63, 0.3f);
    processor.setParameterValue (9, std::numeric_limits<float>::quiet_NaN());

    // Nothing changed, so every parameter still holds its default.
    for (auto* p : processor.getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue());
}
