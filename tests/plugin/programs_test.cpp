// The ten factory programs and the guard that protects a freshly restored state from
// the program change hosts send while they set an instance up.

#include "ProcessorFixture.h"

#include <array>
#include <cmath>
#include <cstdlib>

using namespace kt650test;

namespace
{
const std::array<const char*, 10> programNames {
    "Default", "Cosmos", "Old Machine", "Ping Pong", "Submarine",
    "Thin Reflections", "Voice Slapback", "Widener", "Pre 650", "Pre Old Tape"
};

// Normalised values by parameter ID, one column per program, as decimals.
const std::vector<std::pair<const char*, std::array<const char*, 10>>> programValues {
    { "Power",         { "1", "1", "1", "1", "1", "1", "1", "1", "1", "1" } },
    { "In vol",        { "0.5", "0.5", "1", "0.5", "0.5", "0.5", "0.5", "0.5", "1", "0.5" } },
    { "Floor",         { "0.5", "0.05", "0.784268", "0.05", "0.05", "0.05", "0.05", "0", "0", "0.247461" } },
    { "Wow Flutter",   { "0", "0", "1", "0", "0", "0", "0.302983", "0.299077", "0", "1" } },
    { "Dry Level",     { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.49771", "0.5", "0.5" } },
    { "Dry Mute",      { "0", "0", "0", "0", "0", "0", "0", "0", "0", "0" } },
    { "Send",          { "0", "0", "0", "0", "0", "0", "0", "0", "1", "0" } },
    { "Sync",          { "0", "0", "0", "0", "0", "0", "0", "0", "0", "0" } },
    { "Dry Pre",       { "0", "0", "1", "0", "0", "0", "1", "1", "1", "0" } },
    { "H1 Pos",        { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5" } },
    { "H2 Pos",        { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.875479", "0.5", "0.5" } },
    { "H3 Pos",        { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.118555", "0.5", "0.5" } },
    { "H1 lvl",        { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5" } },
    { "H2 lvl",        { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5" } },
    { "H3 lvl",        { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5" } },
    { "H1 Pan",        { "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5" } },
    { "H2 Pan",        { "0.5", "0.5", "0.5", "0", "0.5", "0.5", "0.5", "0", "0.5", "0.5" } },
    { "H3 Pan",        { "0.5", "0.5", "0.5", "1", "0.5", "0.5", "0.5", "1", "0.5", "0.5" } },
    { "Mode",          { "0.363636", "0.363636", "0", "0.909091", "0.909091", "0.363636", "0.363636", "0.727273", "0", "0" } },
    { "Repeat R",      { "0.429396", "0.844973", "0.5", "0.771717", "0.990732", "0.716498", "0.840404", "1", "0.5", "0" } },
    { "Motor Acc",     { "0.5", "1", "1", "1", "1", "1", "1", "1", "1", "1" } },
    { "Feedback",      { "0.5", "0.678587", "0.620384", "0.594567", "0.710032", "0.778054", "0.345685", "0", "0.5", "0.5" } },
    { "Echo Vol",      { "0.5", "0.5", "1", "0.5", "0.713832", "0.693785", "0.5", "0.5", "0.5", "0.5" } },
    { "Reverb Volume", { "0", "0.097887", "0", "0", "0.069833", "0.054102", "0.037962", "0", "0", "0" } },
    { "Out vol",       { "0.5", "0.478995", "0.261452", "0.449769", "0.240359", "0.487749", "0.484837", "0.383576", "0.274166", "0.579563" } },
    { "Headroom",      { "0.5", "0.695597", "0.300604", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.391389" } },
    { "Tape Bass",     { "0.5", "0.596254", "0.37207", "0.5", "0.5", "0.897781", "0.5", "0", "0.5", "0.5" } },
    { "Tape Treble",   { "0.15375", "0.584304", "0.020384", "0.5", "0.5", "1", "0.22967", "1", "0.5", "0.203214" } },
    { "Bass",          { "0.5", "0.5", "0.330433", "0.5", "0.5", "0.425462", "0.5", "0.5", "0.5", "0.621076" } },
    { "Treble",        { "0.5", "0.5", "0.690234", "0.5", "0.5", "0.703391", "0.5", "0.5", "0.5", "0.41598" } },
    { "Dropouts",      { "0", "0", "1", "0", "0", "0", "0", "0", "0", "0" } },
    { "Tap Tempo",     { "0", "0", "0", "0", "0", "0", "0", "0", "0", "0" } },
};

// The parameter's normalised value as a program sets it: the single-precision float
// nearest the decimal, or for a choice the normalised value of the nearest choice.
float expectedValue (juce::AudioProcessor& processor, const char* id, const char* decimal)
{
    const auto value = std::strtof (decimal, nullptr);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, id)))
    {
        const auto last = (float) (choice->choices.size() - 1);
        return std::round (value * last) / last;
    }

    return value;
}

void expectProgram (juce::AudioProcessor& processor, int program)
{
    SCOPED_TRACE (programNames[(size_t) program]);
    for (const auto& [id, values] : programValues)
        EXPECT_FLOAT_EQ (normalised (processor, id), expectedValue (processor, id, values[(size_t) program])) << id;
}

void expectDefaults (juce::AudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (100);
}

// Past construction and the first preparation, with one block processed: program
// changes apply at once.
std::unique_ptr<juce::AudioProcessor> runningPlugin()
{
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
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (processor->getProgramName (i), programNames[(size_t) i]);

    EXPECT_EQ (processor->getProgramName (42), "Pre Old Tape");
    EXPECT_EQ (processor->getProgramName (-3), "Default");

    processor->changeProgramName (2, "Renamed");
    EXPECT_EQ (processor->getProgramName (2), "Old Machine") << "factory names are fixed";
}

TEST (FactoryPrograms, EachProgramSetsItsValues)
{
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

    EXPECT_EQ (parameter (*processor, "Mode").getCurrentValueAsText(), "All+Rvb");
    EXPECT_EQ (parameter (*processor, "H2 Pan").getCurrentValueAsText(), "100.0");
    EXPECT_EQ (normalised (*processor, "H2 Pan"), 0.0f) << "hard left";
    EXPECT_EQ (normalised (*processor, "H3 Pan"), 1.0f) << "hard right";
    EXPECT_EQ (parameter (*processor, "Power").getCurrentValueAsText(), "On");
}

TEST (FactoryPrograms, OutOfRangeIndexesSelectTheNearestProgram)
{
    auto processor = runningPlugin();

    processor->setCurrentProgram (12);
    EXPECT_EQ (processor->getCurrentProgram(), 9);
    expectProgram (*processor, 9);

    processor->setCurrentProgram (-1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    expectProgram (*processor, 0);
}

TEST (FactoryPrograms, TheEngineGetsTheProgramAtTheNextBlockWithoutGestures)
{
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
        int changes = 0, gestures = 0;
    };

    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    processSilence (processor);

    GestureCounter host;
    processor.addListener (&host);
    processor.setCurrentProgram (0);
    processor.removeListener (&host);

    EXPECT_EQ (host.gestures, 0);
    EXPECT_GT (host.changes, 0);
    EXPECT_TRUE (processor.forwarded.empty()) << "nothing before the next block";

    // "Default" differs from the parameter defaults in Mode, Repeat R and Tape Treble.
    processSilence (processor);
    EXPECT_EQ (processor.forwarded, (std::vector<Forwarded> { { 18, 4.0f }, { 19, 0.429396f }, { 27, 0.15375f } }));
}

TEST (ProgramGuard, SwallowsTheFirstChangeAfterConstructionAndFirstPreparation)
{
    // Each sequence starts at construction; expectedProgram < 0 means nothing applied.
    enum Step { restoreState, selectPingPong, prepare, processBlock };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int expectedProgram;
    };

    const Case cases[] = {
        { "construction, select: swallowed", { selectPingPong }, -1 },
        { "construction, select twice: the second applies", { selectPingPong, selectPingPong }, 3 },
        { "construction, prepare, select: swallowed", { prepare, selectPingPong }, -1 },
        { "construction, select, prepare, select: both swallowed", { selectPingPong, prepare, selectPingPong }, -1 },
        { "construction, prepare, block, select: applied", { prepare, processBlock, selectPingPong }, 3 },
        { "a second preparation does not guard again",
          { prepare, processBlock, prepare, selectPingPong }, 3 },
        { "construction, restore, select, prepare, select, block: the restored values stay",
          { restoreState, selectPingPong, prepare, selectPingPong, processBlock }, -1 },
    };

    juce::MemoryBlock restoredState;
    {
        auto source = createPlugin();
        setNormalised (*source, "Feedback", 0.123f);
        source->getStateInformation (restoredState);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = createPlugin();
        bool restored = false;

        for (const auto step : c.steps)
        {
            switch (step)
            {
                case restoreState:
                    processor->setStateInformation (restoredState.getData(), (int) restoredState.getSize());
                    restored = true;
                    break;
                case selectPingPong: processor->setCurrentProgram (3); break;
                case prepare: processor->prepareToPlay (44100.0, 64); break;
                case processBlock: processSilence (*processor); break;
            }
        }

        if (c.expectedProgram >= 0)
        {
            EXPECT_EQ (processor->getCurrentProgram(), c.expectedProgram);
            expectProgram (*processor, c.expectedProgram);
        }
        else
        {
            EXPECT_EQ (processor->getCurrentProgram(), 0);
            if (restored)
            {
                EXPECT_FLOAT_EQ (normalised (*processor, "Feedback"), 0.123f);
            }
            else
            {
                expectDefaults (*processor);
            }
        }
    }
}
