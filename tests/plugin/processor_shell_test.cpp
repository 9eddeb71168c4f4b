// The processor as a host sees it: identity, bus layouts, preparation and latency,
// the host tempo hand-off, and processed and bypassed blocks.

#include "ProcessorFixture.h"

#include "product/Dsp.h"
#include "support/RealtimeGuard.h"

#include <cmath>
#include <limits>
#include <map>

using namespace kt650test;

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with one input bus and one output bus, using the given channel sets.
juce::AudioProcessor::BusesLayout layout (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (input);
    result.outputBuses.add (output);
    return result;
}

class LatencyListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Counts only change notices that flag a latency change; all other notices add 0.
        latencyChanges += details.latencyChanged ? 1 : 0;
    }

    int latencyChanges = 0;
};

// The last value announced for each parameter (by host position), as a format wrapper
// hears them.
class AnnouncedValues : public juce::AudioProcessorListener
{
public:
    // A later announcement for the same index overwrites the earlier one, so only the last value
    // is kept.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> values;
};

class FakePlayHead : public juce::AudioPlayHead
{
public:
    // Returns the stored position. When it is left empty, the play head has no position to give.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};
} // namespace

TEST (ProcessorShell, IdentifiesItselfAsAnAudioEffect)
{
    auto processor = createPlugin();

    EXPECT_EQ (processor->getName(), "KT-650");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    // Double precision is supported, and no bypass parameter is offered to the host.
    EXPECT_TRUE (processor->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getBypassParameter(), nullptr);

    // There is one stereo bus in each direction, enabled from construction.
    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor->getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor->getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor->getBus (false, 0)->isEnabled());
}

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };

    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "input disabled", Set::disabled(), Set::stereo(), false },
        { "output disabled", Set::mono(), Set::disabled(), false },
        { "both disabled", Set::disabled(), Set::disabled(), false },
        { "three channels", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
    };

    auto processor = createPlugin();

    // Only matching mono or stereo pairs pass. Disabled buses, mixed widths and the LCR, quad and
    // 5.1 layouts are all refused.
    for (const auto& c : cases)
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout (c.input, c.output)), c.accepted) << c.name;
}

TEST (ProcessorShell, ReportsTheEngineLatencyFromTheStartAndAfterEveryPreparation)
{
    auto processor = createPlugin();
    // The engine is reached through the base class so its latency can be read and changed
    // directly.
    auto& engine = *dynamic_cast<OVL::BaseProcessor&> (*processor).engine;
    EXPECT_EQ (processor->getLatencySamples(), 32) << "known before the first preparation";
    EXPECT_EQ (engine.getMeterValue (0), 0.0) << "an editor opened before the preparation reads a resting meter";

    LatencyListener listener;
    processor->addListener (&listener);

    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->getLatencySamples(), 32);
    // The prepared latency equals the 32 reported at construction, so no notice is sent.
    EXPECT_EQ (listener.latencyChanges, 0) << "an unchanged latency is not announced again";

    // An engine whose latency changed with the preparation is reported to the host.
    engine.latency = 40;
    // This preparation reads the engine's new latency of 40, updates the reported latency and
    // sends exactly one notice.
    processor->prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor->getLatencySamples(), 40);
    EXPECT_EQ (listener.latencyChanges, 1);

    processor->removeListener (&listener);
}

TEST (ProcessorShell, PreparesTheEngineWithTheCurrentLayout)
{
    auto processor = createPlugin();
    auto& base = dynamic_cast<OVL::BaseProcessor&> (*processor);

    // Mono buses, so the engine must see one channel in each direction.
    ASSERT_TRUE (processor->setBusesLayout (layout (Set::mono(), Set::mono())));
    processor->prepareToPlay (48000.0, 256);

    EXPECT_EQ (base.engine->sampleRate, 48000.0);
    EXPECT_EQ (base.engine->maxBlockSize, 256);
    EXPECT_EQ (base.engine->numInputChannels, 1);
    EXPECT_EQ (base.engine->numOutputChannels, 1);
    // The shell keeps its own atomic copies of the last preparation's rate, block size and channel
    // counts.
    EXPECT_EQ (base.lastSampleRate.load(), 48000.0);
    EXPECT_EQ (base.lastBlockSize.load(), 256);
    EXPECT_EQ (base.lastNumInputChannels.load(), 1);
    EXPECT_EQ (base.lastNumOutputChannels.load(), 1);
}

TEST (ProcessorShell, HandsTheHostTempoToTheEngineAtEveryBlock)
{
    struct Case
    {
        const char* name;
        bool hasPlayHead;
        bool hasPosition;
        juce::Optional<double> bpm;
        double expectedTempo;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // 120 bpm is used whenever the host gives no usable tempo: no play head, no position, no bpm,
    // or a bpm that is zero, negative or NaN.
    const Case cases[] = {
        { "no play head", false, false, {}, 120.0 },
        { "play head without a position", true, false, {}, 120.0 },
        { "position without a tempo", true, true, {}, 120.0 },
        { "90 bpm", true, true, 90.0, 90.0 },
        { "fractional tempo", true, true, 133.25, 133.25 },
        { "zero tempo", true, true, 0.0, 120.0 },
        { "negative tempo", true, true, -90.0, 120.0 },
        { "tempo not a number", true, true, nan, 120.0 },
    };

    // Both precisions are tested, since a processor takes float and double blocks through separate
    // processBlock overloads and each must do the hand-off.
    for (const bool doublePrecision : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (doublePrecision ? ", double precision" : ", single precision"));

            auto processor = createPlugin();
            auto& engine = dynamic_cast<OVL::KT650Dsp&> (*dynamic_cast<OVL::BaseProcessor&> (*processor).engine);
            FakePlayHead playHead;

            if (c.hasPosition)
            {
                juce::AudioPlayHead::PositionInfo position;
                position.setBpm (c.bpm);
                playHead.position = position;
            }

            processor->setPlayHead (c.hasPlayHead ? &playHead : nullptr);
            processor->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                               : juce::AudioProcessor::singlePrecision);
            processor->prepareToPlay (44100.0, 64);

            for (int block = 0; block < 2; ++block)
            {
                // The tempo is reset before each block, so the second block must write it again
                // rather than keep the first block's value.
                engine.hostTempo = -1.0; // anything the hand-off must overwrite
                if (doublePrecision)
                    processSilence<double> (*processor);
                else
                    processSilence<float> (*processor);
                EXPECT_EQ (engine.hostTempo, c.expectedTempo) << "block " << block;
            }

            // The play head is detached before the local one goes out of scope.
            processor->setPlayHead (nullptr);
        }
    }
}

TEST (ProcessorShell, FirstPreparationForwardsNothingByItself)
{
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    processSilence (processor);

    // After the first preparation, nothing is forwarded by itself while no parameter has moved.
    EXPECT_TRUE (processor.forwarded.empty());
}

TEST (ProcessorShell, SecondPreparationWithNewSettingsResendsEveryParameter)
{
    struct Settings
    {
        double rate;
        int blockSize;
        Set channels;
    };

    struct Case
    {
        const char* name;
        Settings second;
        bool resendsAll;
    };

    const Settings first { 44100.0, 64, Set::stereo() };
    // A rate one rounding step away counts as the same. A rate 1e-9 relative away, about 0.0000441
    // Hz at 44100, counts as new. Any block size or channel count change also counts as new.
    const Case cases[] = {
        { "identical settings", first, false },
        { "another sample rate", { 48000.0, 64, Set::stereo() }, true },
        { "rate one rounding step away", { std::nextafter (44100.0, 1.0e6), 64, Set::stereo() }, false },
        { "rate a billionth away", { 44100.0 * (1.0 + 1.0e-9), 64, Set::stereo() }, true },
        { "another block size", { 44100.0, 128, Set::stereo() }, true },
        { "another channel count", { 44100.0, 64, Set::mono() }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingProcessor processor;

        processor.setBusesLayout (layout (first.channels, first.channels));
        processor.prepareToPlay (first.rate, first.blockSize);
        processSilence (processor);

        // In vol is moved between the two preparations, so every case forwards at least that move.
        setNormalised (processor, "In vol", 0.7f);
        processor.setBusesLayout (layout (c.second.channels, c.second.channels));
        processor.prepareToPlay (c.second.rate, c.second.blockSize);
        processor.forwarded.clear();
        processSilence (processor);

        if (c.resendsAll)
        {
            // A resend forwards all 32 parameters in ascending index order, with the new In vol
            // under index 1 and the unchanged Power as 1.
            ASSERT_EQ (processor.forwarded.size(), 32u);
            for (int i = 0; i < 32; ++i)
                EXPECT_EQ (processor.forwarded[(size_t) i].first, i) << "ascending order";
            EXPECT_EQ (processor.forwarded[1].second, 0.7f);
            EXPECT_EQ (processor.forwarded[0].second, 1.0f) << "Power, unchanged, is sent too";
        }
        else
        {
            // Without a resend, only the In vol move is forwarded.
            EXPECT_EQ (processor.forwarded, (std::vector<Forwarded> { { 1, 0.7f } }));
        }

        // The resend happens once.
        processor.forwarded.clear();
        processSilence (processor);
        EXPECT_TRUE (processor.forwarded.empty());
    }
}

// An LV2 host cannot ask for values; it knows those the plug-in announces. So the values
// are announced when the LV2 wrapper first listens (at the preparation that follows
// construction), after a restored state and after a program change, unchanged ones too.
TEST (ProcessorShell, AnnouncesEveryValueWhenAHostMayNotKnowIt)
{
    using Wrapper = juce::AudioProcessor::WrapperType;
    enum Event { prepare, restoreState, selectProgram };

    struct Case
    {
        const char* name;
        Wrapper wrapper;
        Event event;
        bool announcesAll; // otherwise nothing is announced
    };

    const Case cases[] = {
        { "LV2, preparation", Wrapper::wrapperType_LV2, prepare, true },
        { "VST3, preparation: the host reads values itself", Wrapper::wrapperType_VST3, prepare, false },
        { "LV2, restored state", Wrapper::wrapperType_LV2, restoreState, true },
        { "VST3, restored state", Wrapper::wrapperType_VST3, restoreState, true },
        { "LV2, program change", Wrapper::wrapperType_LV2, selectProgram, true },
    };

    // The state is taken once, from a processor with Feedback at 0.8, and restored into each
    // case's processor.
    juce::MemoryBlock state;
    {
        auto source = createPlugin();
        setNormalised (*source, "Feedback", 0.8f);
        source->getStateInformation (state);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = createPluginFor (c.wrapper);
        // In vol is moved before the listener attaches, so any announcement of it must come from
        // the event.
        setNormalised (*processor, "In vol", 0.7f);

        AnnouncedValues host;
        // The listener hears only the event itself and is removed right after it.
        processor->addListener (&host);

        switch (c.event)
        {
            case prepare: processor->prepareToPlay (48000.0, 256); break;
            case restoreState: processor->setStateInformation (state.getData(), (int) state.getSize()); break;
            // After program 3 is selected, the announced values must match the parameters as they
            // stand after the switch.
            case selectProgram: processor->setCurrentProgram (3); break;
        }

        processor->removeListener (&host);

        if (! c.announcesAll)
        {
            EXPECT_TRUE (host.values.empty());
            continue;
        }

        // The map must hold one entry per parameter, each equal to that parameter's current value.
        ASSERT_EQ (host.values.size(), processor->getParameters().size());
        for (auto* p : processor->getParameters())
            EXPECT_FLOAT_EQ (host.values[p->getParameterIndex()], p->getValue()) << p->getName (100);
    }
}

TEST (ProcessorShell, BypassDelaysByTheLatencyAndForwardsNoParameters)
{
    // Block sizes below, at and above the prepared 64: hosts do send more than they announce.
    for (const int blockSize : { 1, 17, 64, 200 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        RecordingProcessor processor;
        processor.prepareToPlay (44100.0, 64);
        // Feedback is moved before the bypassed blocks, so its forwarding must wait until normal
        // processing resumes.
        setNormalised (processor, "Feedback", 0.9f);

        const auto single = runTestSignal<float> (processor, 2, blockSize, 1000 / blockSize + 2, true);
        // The bypassed output must equal the input shifted by exactly the 32-sample latency, with
        // zero deviation, for every block size, including blocks larger than prepared.
        EXPECT_EQ (maxDeviationFromDelayedInput (single, 32), 0.0);
        EXPECT_TRUE (processor.forwarded.empty());

        processSilence (processor);
        // The first normal block forwards the held Feedback move under engine index 21, and
        // nothing else.
        EXPECT_EQ (processor.forwarded, (std::vector<Forwarded> { { 21, 0.9f } })) << "sent once processing resumes";
    }

    // Double precision, and a mono layout.
    RecordingProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (layout (Set::mono(), Set::mono())));
    processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    processor.prepareToPlay (48000.0, 128);
    // Mono in double precision must give the same exact 32-sample delay.
    const auto twice = runTestSignal<double> (processor, 1, 128, 4, true);
    EXPECT_EQ (maxDeviationFromDelayedInput (twice, 32), 0.0);
}

TEST (ProcessorShell, PowerOffPassesTheInputDelayedByTheLatencyWhateverTheSettings)
{
    // Every effect at its strongest, so anything of the tape, noise or reverb that leaked
    // through would show. The engine starts at its settings from the first block after
    // the preparation, so the output is exact from sample 0, in blocks below, at and above
    // the prepared 64, and past a whole reverb tail block.
    const std::pair<const char*, float> settings[] = {
        { "Power", 0.0f }, { "Mode", 10.0f / 11.0f }, { "Feedback", 1.0f }, { "Reverb Volume", 1.0f }, { "Floor", 1.0f },
        { "Wow Flutter", 1.0f }, { "Dropouts", 1.0f }, { "In vol", 1.0f },
    };

    // Builds a fresh processor with every setting above, so each precision and block size starts
    // from the same state. The sample argument is used only for its type.
    auto passesTheDelayedInput = [&] (auto sample, juce::AudioProcessor::ProcessingPrecision precision, int blockSize)
    {
        using Sample = decltype (sample);
        auto processor = createPlugin();
        for (const auto& [id, value] : settings)
            setNormalised (*processor, id, value);
        processor->setProcessingPrecision (precision);
        processor->prepareToPlay (44100.0, 64);

        // (10000 / blockSize + 1) blocks always cover more than 10000 samples. For example,
        // 200-sample blocks give 51 blocks, which is 10200 samples.
        const auto output = runTestSignal<Sample> (*processor, 2, blockSize, 10000 / blockSize + 1, false);
        EXPECT_EQ (maxDeviationFromDelayedInput (output, 32), 0.0);
        // With Power off, the meter reads 0 despite the full input level.
        EXPECT_EQ (dynamic_cast<OVL::BaseProcessor&> (*processor).engine->getMeterValue (0), 0.0) << "the meter rests";
    };

    for (const int blockSize : { 17, 64, 200 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        passesTheDelayedInput (float(), juce::AudioProcessor::singlePrecision, blockSize);
        passesTheDelayedInput (double(), juce::AudioProcessor::doublePrecision, blockSize);
    }
}

TEST (ProcessorShell, BlocksBeforeThePreparationPassUntouched)
{
    auto processor = createPlugin();
    juce::AudioBuffer<float> buffer (2, 32);
    // Both channels hold 0.25 in every sample, so any change made by the processor shows.
    for (int i = 0; i < 32; ++i)
        buffer.setSample (0, i, 0.25f);
    buffer.copyFrom (1, 0, buffer, 0, 0, 32);

    juce::MidiBuffer midi;
    // The block is processed with no preparation at all, and the buffer must come back unchanged.
    processor->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), 0.25f);
}

TEST (ProcessorShell, ProcessingNeverAllocatesOrWaits)
{
    auto processor = createPlugin();
    processor->prepareToPlay (44100.0, 256);
    // The first preparation and block run at 44100, so the later preparation at 48000 counts as
    // new settings.
    processSilence (*processor, 256);

    // A second preparation with new settings, so the first block resends every parameter,
    // and blocks longer than prepared, so they are processed in pieces.
    setNormalised (*processor, "Feedback", 0.7f);
    setNormalised (*processor, "Mode", 1.0f);
    processor->prepareToPlay (48000.0, 256);

    // 700 and 300 samples both exceed the prepared 256.
    juce::AudioBuffer<float> single (2, 700);
    juce::AudioBuffer<double> twice (2, 300);
    single.clear();
    twice.clear();
    juce::MidiBuffer midi;

    // Declared outside the guard's scope so the recorded violations outlive it.
    testsupport::RealtimeViolations seen;
    {
        testsupport::RealtimeGuard guard;
        processor->processBlock (single, midi);
        processor->processBlock (twice, midi);
        processor->processBlockBypassed (single, midi);
        processor->processBlockBypassed (twice, midi);
        // The violations are copied while the guard is still active, before its scope ends.
        seen = guard.violations();
    }
    EXPECT_TRUE (seen.none()) << seen;
}
