/*
 * Sizes and zeroes the delay line's storage, with two slots per sample per channel to hold the
 * mirrored copies.
 */
#include "framework/dsp/CircularBuffer.h"

#include <algorithm>

namespace OVL::DSP
{
void CircularBuffer::realloc (int newNumChannels, int newLength)
{
    numChannels = std::max (0, newNumChannels);
    length = std::max (0, newLength);
    // Example: 2 channels of length 4 take 16 doubles, and channel 1 starts at offset 8.
    storage.assign ((size_t) numChannels * 2 * (size_t) length, 0.0);
    channelData.resize ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        channelData[(size_t) ch] = storage.data() + (size_t) ch * 2 * (size_t) length;
    writePositions.assign ((size_t) numChannels, 0);
}

void CircularBuffer::clear()
{
    // Sizes and channel pointers stay as they are; only the contents and positions reset.
    std::fill (storage.begin(), storage.end(), 0.0);
    std::fill (writePositions.begin(), writePositions.end(), 0);
}

} // namespace OVL::DSP
