/*
 * Writes the panel's controls as a plain-text preset. buildText walks knobs, then switches, naming
 * each by its component ID, which doubles as the parameter ID used to look up a switch's choice
 * name. write then replaces the chosen file with that text.
 */
#include "framework/gui/PresetExport.h"

#include "framework/gui/FileReplacement.h"
#include "product/ProductInfo.h"

namespace OVL::PresetExport
{
namespace
{
// The name of a switch's state, when its parameter is a choice parameter that has it.
juce::String choiceText (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, int choiceIndex)
{
    // Yields an empty name when the parameter is missing, is not a choice parameter, or has no
    // entry at that index.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id)))
        if (juce::isPositiveAndBelow (choiceIndex, choice->choices.size()))
            return choice->choices[choiceIndex];

    return {};
}
} // namespace

juce::String buildText (const juce::OwnedArray<Knob>& knobs,
                        const juce::OwnedArray<Toggle>& toggles,
                        juce::AudioProcessorValueTreeState& parameters)
{
    juce::String text;
    text << "Preset for " << ProductInfo::name << "\n\n";

    for (const auto* knob : knobs)
        text << knob->getComponentID() << ": " << juce::String (knob->getValue()) << "\n";

    for (const auto* toggle : toggles)
    {
        // The switch's on/off state is also the choice index, so 1 names the parameter's second
        // choice.
        const auto state = toggle->getToggleState() ? 1 : 0;
        text << toggle->getComponentID() << ": " << state << " "
             << choiceText (parameters, toggle->getComponentID(), state) << "\n";
    }

    return text;
}

bool write (const juce::File& target, const juce::String& text)
{
    // A default-constructed File is what a cancelled chooser returns, so nothing is written and
    // false results.
    if (target == juce::File())
        return false;

    return replaceFileContent (target, [&text] (juce::OutputStream& out)
    {
        // No byte-order mark and no UTF-16; each "\n" is written as CR LF.
        out.writeText (text, false, false, "\r\n");
    });
}
} // namespace OVL::PresetExport
