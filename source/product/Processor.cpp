#include "product/Processor.h"

#include "product/Dsp.h"
#include "product/DspTables.h"
#include "product/Editor.h"
#include "product/Parameters.h"

#include <cmath>

namespace OVL
{
namespace
{
KT650Dsp& installEngine (BaseProcessor& processor)
{
    auto created = std::make_unique<KT650Dsp> (processor);
    auto& tapeEngine = *created;
    processor.engine = std::move (created);
    return tapeEngine;
}
} // namespace

juce::AudioProcessor::BusesProperties KT650Processor::stereoInOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

KT650Processor::KT650Processor()
    : BaseProcessor (stereoInOut()),
      tapeEngine (installEngine (*this))
{
    // Hosts may ask for the latency before they prepare the plug-in (a VST3 host reads
    // it before activating), so it is known from the start.
    reportEngineLatency();

    createParameters();

    // JUCE now creates one "PARAM" child per parameter in this tree.
    parameters.state = juce::ValueTree ("OK");

    // The parameters stay at their defaults: no program is applied here.
    createPresets();
}

// The engine goes first: it refers to this processor.
KT650Processor::~KT650Processor()
{
    engine.reset();
}

void KT650Processor::createParameters()
{
    for (const auto& parameter : KT650::PARAMETERS)
    {
        const auto display = parameter.display;

        if (KT650::isChoice (display))
            createChoicesParameter (parameter.index, parameter.id, KT650::choiceNames (display), (int) parameter.defaultValue);
        else if (display == KT650::Display::decibels)
            createFloatParameter (parameter.index, parameter.id, parameter.defaultValue, 0.0f, 100.0f, "dB");
        else
            createFloatParameter (parameter.index, parameter.id, parameter.defaultValue,
                                  [display] (float value, int) { return KT650::displayText (display, value); },
                                  [display] (const juce::String& text) { return KT650::displayValue (display, text); });
    }
}

void KT650Processor::createPresets()
{
    for (int program = 0; program < KT650::numFactoryPrograms; ++program)
    {
        std::array<float, KT650::numParameters> values {};

        for (int index = 0; index < KT650::numParameters; ++index)
            values[(size_t) index] = KT650::FACTORY_PROGRAM_VALUES[(size_t) index][(size_t) program];

        addProgram (KT650::FACTORY_PROGRAM_NAMES[(size_t) program], values.data(), (int) values.size());
    }
}

// Sync and the tempo-related head settings follow the host; a host that gives no tempo,
// or one that is not a positive number, gets the engine the default instead.
void KT650Processor::handOverHostTempo()
{
    auto tempo = KT650Tables::defaultTempo;

    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                tempo = *bpm;

    tapeEngine.hostTempo.store (tempo, std::memory_order_relaxed);
}

void KT650Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    handOverHostTempo();
    BaseProcessor::processBlock (buffer, midi);
}

void KT650Processor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    handOverHostTempo();
    BaseProcessor::processBlock (buffer, midi);
}

// The product's panel takes this place once it exists.
juce::AudioProcessorEditor* KT650Processor::createEditor()
{
    return new KT650Editor (*this);
}

} // namespace OVL

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OVL::KT650Processor();
}
