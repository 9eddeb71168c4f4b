#pragma once

#include "framework/gui/Knob.h"
#include "framework/gui/Toggle.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace OVL
{
// A readable record of the panel's settings: a header, an empty line, then one line per
// knob ("In vol: 0.5") and per switch ("Power: 1 On"), in the order the editor
// registered them. Values are taken from the controls, as the user sees them.
namespace PresetExport
{
// The file's text with "\n" line ends.
juce::String buildText (const juce::OwnedArray<Knob>& knobs,
                        const juce::OwnedArray<Toggle>& toggles,
                        juce::AudioProcessorValueTreeState& parameters);

// Replaces `target` with the text, every line ended by CR LF. An empty target (the
// user cancelled) writes nothing. A failed write leaves any existing file untouched.
bool write (const juce::File& target, const juce::String& text);
} // namespace PresetExport
} // namespace OVL
