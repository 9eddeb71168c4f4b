// The ten factory programs, and the guard that keeps a freshly restored state from the
// program a host selects while it sets the restored instance up.

#include "ProcessorFixture.h"
#include "support/Expectations.h"

#include <cmath>

using namespace kt650test;

namespace
{
using testsupport::expectations;

// The normalised value a program sets: the value written, or for a choice the normalised
// value of the nearest choice.
float programValue (const testsupport::ExpectedParameter& parameter, float written)
{
    // Continuous parameters hold exactly what the program wrote, so no snapping is needed.
    if (! parameter.isChoice())
        return written;

    // A choice with N entries has normalised steps of 1/(N-1). Rounding written*(N-1) picks the
    // nearest entry: with 4 choices and 0.4 written, 0.4*3 = 1.2 rounds to 1, giving 1/3.
    const auto last = (float) (parameter.choices.size() - 1);
    return std::round (written * last) / last;
}

// Compares each parameter's current normalised value with the program's column in the expectation
// table, snapped for choices. The trace adds the program's name to any failure.
void expectProgram (juce::AudioProcessor& processor, int program)
{
    SCOPED_TRACE (expectations().programNames[(size_t) program]);
    // Equal sizes mean the table has as many entries as the processor has parameters, so the loop
    // below checks that many values. An ASSERT stops here rather than reporting a flood of
    // unrelated mismatches.
    ASSERT_EQ (expectations().programValues.size(), (size_t) processor.getParameters().size());

    for (const auto& [id, values] : expectations().programValues)
        EXPECT_FLOAT_EQ (normalised (processor, id), programValue (expectations().parameter (id), values[(size_t) program])) << id;
}

// An instance as a playing host has it: prepared, with one block processed.
std::unique_ptr<juce::AudioProcessor> runningPlugin()
{
    // In the guard cases below, a selection made after preparing but before any block is held
    // back. One prepared, processed block makes selections on this instance apply at once.
    auto processor = createPlugin();
    processor->prepareToPlay (44100.0, 64);
    processSilence (*processor);
    return processor;
}
} // namespace

TEST (FactoryPrograms, TenNamedProgramsWithIndexesLimited)
{
    auto processor = createPlugin();
    ASSERT_EQ (processor->getNumPrograms(), 10);
    ASSERT_EQ (expectations().programNames.size(), 10u);
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (processor->getProgramName (i).toStdString(), expectations().programNames[(size_t) i]);

    // Indexes beyond either end read as the name at the nearest end: 42 as the last program's, -3
    // as the first's.
    EXPECT_EQ (processor->getProgramName (42), "Pre Old Tape");
    EXPECT_EQ (processor->getProgramName (-3), "Default");

    // Renaming is ignored, so the name read back is still the factory one.
    processor->changeProgramName (2, "Renamed");
    EXPECT_EQ (processor->getProgramName (2), "Old Machine") << "factory names are fixed";
}

TEST (FactoryPrograms, EachProgramSetsItsValues)
{
    // The instance is already playing, so each selection takes effect immediately and its values
    // can be read straight away.
    auto processor = runningPlugin();

    // In reverse, so every program starts from another one's values.
    for (int program = 9; program >= 0; --program)
    {
        processor->setCurrentProgram (program);
        EXPECT_EQ (processor->getCurrentProgram(), program);
        expectProgram (*processor, program);
    }
}

TEST (FactoryPrograms, PingPongReadsAsItsChoices)
{
    auto processor = runningPlugin();
    processor->setCurrentProgram (3);

    // Program 3 is checked through its text as well as its normalised values. The pan text alone
    // does not show the side, so each pan's side is checked as a normalised 0 or 1.
    EXPECT_EQ (parameter (*processor, "Mode").getCurrentValueAsText(), "All+Rvb");
    EXPECT_EQ (parameter (*processor, "H2 Pan").getCurrentValueAsText(), "100.0");
    EXPECT_EQ (normalised (*processor, "H2 Pan"), 0.0f) << "hard left";
    EXPECT_EQ (normalised (*processor, "H3 Pan"), 1.0f) << "hard right";
    EXPECT_EQ (parameter (*processor, "Power").getCurrentValueAsText(), "On");
}

TEST (FactoryPrograms, OutOfRangeIndexesSelectTheNearestProgram)
{
    auto processor = runningPlugin();

    // Selecting 12 lands on 9 and selecting -1 lands on 0. The values checked are those of the
    // program actually landed on.
    processor->setCurrentProgram (12);
    EXPECT_EQ (processor->getCurrentProgram(), 9);
    expectProgram (*processor, 9);

    processor->setCurrentProgram (-1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    expectProgram (*processor, 0);
}

TEST (FactoryPrograms, TheEngineGetsTheProgramAtTheNextBlockWithoutGestures)
{
    // Stands in for a host listener, counting value notifications and gesture begin/end calls
    // separately.
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
        int changes = 0, gestures = 0;
    };

    // Preparing and processing one block first makes the selection apply now instead of being held
    // back.
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    processSilence (processor);

    GestureCounter host;
    // The listener is attached only around the selection, so only its notifications are counted.
    processor.addListener (&host);
    processor.setCurrentProgram (0);
    processor.removeListener (&host);

    EXPECT_EQ (host.gestures, 0);
    EXPECT_GT (host.changes, 0);
    // Values reach the engine only on the next processed block, not during the selection itself.
    EXPECT_TRUE (processor.forwarded.empty()) << "nothing before the next block";

    // "Default" differs from the parameter defaults in Mode, Repeat R and Tape Treble.
    processSilence (processor);
    // Only parameters whose value actually differs are forwarded, so the three entries named in
    // the comment above are all that appear.
    EXPECT_EQ (processor.forwarded, (std::vector<Forwarded> { { 18, 4.0f }, { 19, 0.429396f }, { 27, 0.15375f } }));
}

TEST (ProgramGuard, KeepsARestoredStateFromTheHostsReselectionAndAppliesEveryOtherChange)
{
    using Wrapper = juce::AudioProcessor::WrapperType;

    // Each sequence starts at construction.
    enum Step { restoreState, selectDefault, selectPingPong, prepare, processBlock };
    // defaultValues are those of an untouched instance, restoredValues those of the saved state,
    // and programValues those of the expected program.
    enum Values { defaultValues, restoredValues, programValues };

    struct Case
    {
        const char* name;
        Wrapper wrapper;
        std::vector<Step> steps;
        int expectedProgram;
        Values expectedValues; // programValues: those of the expected program
    };

    const auto vst3 = Wrapper::wrapperType_VST3;
    const auto lv2 = Wrapper::wrapperType_LV2;

    // A selection right after construction applies. After prepare and before the first block, a
    // selection is held back, though a second one applies. After a restore, selections are ignored
    // until the instance plays. Under LV2, preparing comes before the preset, so
    // prepare-then-select applies.
    const Case cases[] = {
        { "select right after construction", vst3, { selectPingPong }, 3, programValues },
        { "select the current program before anything else", vst3, { selectDefault }, 0, programValues },
        { "a preset chosen at creation: select, prepare, play", vst3, { selectPingPong, prepare, processBlock }, 3, programValues },
        { "reload: prepare, the host selects its program, restore, play",
          vst3, { prepare, selectPingPong, restoreState, processBlock }, 0, restoredValues },
        { "prepare, select: held back until the instance plays", vst3, { prepare, selectPingPong }, 0, defaultValues },
        { "prepare, select twice: the second applies", vst3, { prepare, selectPingPong, selectPingPong }, 3, programValues },
        { "select, prepare, select another: the second is held back",
          vst3, { selectPingPong, prepare, selectDefault }, 3, programValues },
        { "prepare, play, select", vst3, { prepare, processBlock, selectPingPong }, 3, programValues },
        { "restore, select, prepare, select again, play",
          vst3, { restoreState, selectDefault, prepare, selectDefault, processBlock }, 0, restoredValues },
        { "select, restore, select that program again", vst3, { selectPingPong, restoreState, selectPingPong }, 3, restoredValues },
        { "restore, select another program than the current one", vst3, { restoreState, selectPingPong }, 0, restoredValues },
        { "restore, play, select", vst3, { restoreState, prepare, processBlock, selectPingPong }, 3, programValues },
        { "restore, play, select the current program", vst3, { restoreState, prepare, processBlock, selectDefault }, 0, programValues },
        { "LV2, a preset chosen at creation: the wrapper prepares, then the preset arrives",
          lv2, { prepare, selectPingPong }, 3, programValues },
        { "LV2, restore, select", lv2, { prepare, restoreState, selectPingPong }, 0, restoredValues },
    };

    // Feedback is moved away from its default before saving, so restored values can be told apart
    // from a fresh instance's.
    auto source = createPlugin();
    setNormalised (*source, "Feedback", 0.123f);
    juce::MemoryBlock restoredState;
    source->getStateInformation (restoredState);

    const auto fresh = createPlugin();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The guard's behaviour depends on the wrapper type, so each case builds its instance for
        // its own wrapper.
        auto processor = createPluginFor (c.wrapper);

        for (const auto step : c.steps)
        {
            switch (step)
            {
                case restoreState: processor->setStateInformation (restoredState.getData(), (int) restoredState.getSize()); break;
                case selectDefault: processor->setCurrentProgram (0); break;
                case selectPingPong: processor->setCurrentProgram (3); break;
                case prepare: processor->prepareToPlay (44100.0, 64); break;
                case processBlock: processSilence (*processor); break;
            }
        }

        EXPECT_EQ (processor->getCurrentProgram(), c.expectedProgram);

        // Program values are checked with the same snapping as above; continue skips the exact
        // comparison below.
        if (c.expectedValues == programValues)
        {
            expectProgram (*processor, c.expectedProgram);
            continue;
        }

        // Parameters are matched by name against a reference instance. Exact equality holds
        // because both sides should come from the same state or defaults.
        const auto& expected = c.expectedValues == restoredValues ? *source : *fresh;
        for (auto* p : expected.getParameters())
            EXPECT_EQ (normalised (*processor, p->getName (100)), p->getValue()) << p->getName (100);
    }
}
