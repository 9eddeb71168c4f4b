/*
 * Holds the processor's parameters in a fixed table of index slots. Float parameters are stored
 * normalised to 0..1, with display text worked out from a given minimum and maximum, and choice
 * parameters as the choice index. Slots must be registered from 0 upwards without gaps, since the
 * count of registered slots bounds every loop and lookup by index. updateParameters polls the raw
 * values and forwards each change past the threshold to the engine and then to the subclass hook.
 * setParameterValue writes back into a parameter as a host-visible edit.
 */
#include "framework/base_processor/BaseProcessor.h"
#include "framework/base_processor/ParameterText.h"

#include <cmath>

namespace OVL
{
namespace
{
const juce::NormalisableRange<float> unitRange { 0.0f, 1.0f, 0.0f, 1.0f };
} // namespace

void BaseProcessor::registerParameter (int index, std::unique_ptr<juce::RangedAudioParameter> parameter, float plainDefault)
{
    jassert (index >= 0 && index < maxParameters && parameterIds[(size_t) index].isEmpty());

    const auto id = parameter->paramID;
    parameters.createAndAddParameter (std::move (parameter));

    rawParameterValues[(size_t) index] = parameters.getRawParameterValue (id);
    // Seeding with the plain default means the first poll forwards nothing for an untouched
    // parameter unless a full resend is pending.
    lastSentValues[(size_t) index] = plainDefault;
    parameterIds[(size_t) index] = id;
    // The count, not the slot, bounds updateParameters and parameterAt, so a slot above a gap
    // would be read before it is filled.
    ++numParameters;
}

void BaseProcessor::createFloatParameter_ (int index, const juce::String& id, float defaultValue,
                                           const juce::AudioParameterFloatAttributes& attributes)
{
    registerParameter (index,
                       std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersionHint },
                                                                    id, unitRange, defaultValue, attributes),
                       defaultValue);
}

void BaseProcessor::createFloatParameter (int index, const juce::String& id, float defaultValue,
                                          ValueToText valueToText, TextToValue textToValue)
{
    createFloatParameter_ (index, id, defaultValue,
                           juce::AudioParameterFloatAttributes()
                               .withStringFromValueFunction (std::move (valueToText))
                               .withValueFromStringFunction (std::move (textToValue)));
}

void BaseProcessor::createFloatParameter (int index, const juce::String& id, float defaultValue,
                                          float minimum, float maximum, const juce::String& label)
{
    auto valueToText = [minimum, maximum, label] (float value, int)
    {
        // The arithmetic is in double so the span keeps its precision. Example: min 20, max 20000,
        // value 0.5 gives 20 + 19980 × 0.5 = 10010, cut to "10010" before the label.
        const auto shown = static_cast<float> (minimum + (static_cast<double> (maximum) - minimum) * value);
        return twoDecimalText (shown, 5) + label;
    };

    // Not limited here: JUCE limits the result to 0..1 when it converts host text.
    auto textToValue = [minimum, maximum] (const juce::String& text)
    {
        // This inverts the display mapping: "10010 Hz" with 20..20000 gives (10010 − 20) / 19980 =
        // 0.5.
        return static_cast<float> ((readLeadingNumber (text) - static_cast<double> (minimum)) / (maximum - static_cast<double> (minimum)));
    };

    createFloatParameter (index, id, defaultValue, std::move (valueToText), std::move (textToValue));
}

void BaseProcessor::createChoicesParameter (int index, const juce::String& id, const juce::StringArray& choices, int defaultIndex)
{
    registerParameter (index,
                       std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersionHint },
                                                                     id, choices, defaultIndex),
                       static_cast<float> (defaultIndex));
}

void BaseProcessor::updateParameters()
{
    for (int i = 0; i < numParameters; ++i)
    {
        // Read afresh on every turn: the engine may write a higher index from inside
        // parameterChanged, and that value is then forwarded by this same poll.
        const auto value = rawParameterValues[(size_t) i]->load (std::memory_order_relaxed);
        auto& lastSent = lastSentValues[(size_t) i];

        // A pending resend forwards every parameter regardless of the threshold. Otherwise smaller
        // moves stay unsent until they add up past it, measured from the last value sent rather
        // than the last one seen.
        if (resendAllParameters || std::abs (lastSent - value) >= parameterChangeThreshold)
        {
            // Stored before the calls, so a write made back into this slot from inside them is
            // compared against the new value.
            lastSent = value;
            engine->parameterChanged (i, value);
            parameterChanged (i, value);
        }
    }

    // Cleared only after the whole loop, so one resend covers every parameter including any
    // written during this poll.
    resendAllParameters = false;
}

void BaseProcessor::parameterChanged (int, float) {}

juce::RangedAudioParameter* BaseProcessor::parameterAt (int index) const
{
    if (index < 0 || index >= numParameters)
        return nullptr;

    return parameters.getParameter (parameterIds[(size_t) index]);
}

void BaseProcessor::setParameterValue (int index, float value)
{
    auto* parameter = parameterAt (index);

    // A value that is not finite is dropped here so it never reaches the host or the engine.
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    // The begin and end calls bracket the change, so the host receives it as one complete edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

} // namespace OVL
