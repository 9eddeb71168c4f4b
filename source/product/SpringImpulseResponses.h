#pragma once

#include <vector>

namespace OVL
{
// The spring reverb's impulse responses, embedded in the plug-in: one channel of
// 32-bit floats each, the same tank recorded at two rates. Values are used as they are.
struct SpringImpulseResponse
{
    int sampleRate;
    int numSamples;
    const char* resourceName; // in SpringImpulseResponseData

    // Replaces the contents of `destination` with the samples. Preparation only: it
    // allocates.
    void copyTo (std::vector<float>& destination) const;
};

inline constexpr SpringImpulseResponse IR_SPRING_44100 { 44100, 109226, "IR_SPRING_44100_bin" };
inline constexpr SpringImpulseResponse IR_SPRING_48000 { 48000, 218453, "IR_SPRING_48000_bin" };

} // namespace OVL
