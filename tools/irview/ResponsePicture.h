#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A picture of an impulse response: its waveform with the level envelope in dB, a
// spectrogram of the whole response and a close-up spectrogram of its start, where the
// spring's chirps are easiest to see.
juce::Image drawResponsePicture (const std::vector<float>& samples, double sampleRate, const juce::String& title);
