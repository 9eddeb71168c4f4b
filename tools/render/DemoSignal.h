#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kt650render
{
// A few seconds of stereo music of our own making to hear the unit on: plucked strings
// (Karplus-Strong) rising through an E major arpeggio, a drum hit and a final chord,
// with gaps long enough for the echoes and the reverb to be heard. Peaks at -6 dBFS.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);

} // namespace kt650render
