#include "framework/dsp/CircularBuffer.h"

#include <algorithm>

namespace OVL::DSP
{
void CircularBuffer::realloc (int newNumChannels, int newLength)
{
    auto replaced = std::make_unique<CircularBuffer>();
    replaced->numChannels = numChannels;
    replaced->length = length;
    // Moving the vectors keeps their heap blocks, so pointers into them stay valid.
    replaced->storage = std::move (storage);
    replaced->channelData = std::move (channelData);
    replaced->writePositions = std::move (writePositions);
    previous = std::move (replaced); // frees the generation before it

    numChannels = std::max (0, newNumChannels);
    length = std::max (0, newLength);
    storage.assign ((size_t) numChannels * 2 * (size_t) length, 0.0);
    channelData.resize ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        channelData[(size_t) ch] = storage.data() + (size_t) ch * 2 * (size_t) length;
    writePositions.assign ((size_t) numChannels, 0);
}

void CircularBuffer::clear()
{
    std::fill (storage.begin(), storage.end(), 0.0);
    std::fill (writePositions.begin(), writePositions.end(), 0);
}

namespace
{
// Sum of a[k] * newest[-k] for k = 0..n - 1, in four partial sums (k mod 4) added as
// (s0 + s1) + (s2 + s3).
double reversedDot (const double* a, const double* newest, int n) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        s0 += a[k] * newest[-k];
        s1 += a[k + 1] * newest[-k - 1];
        s2 += a[k + 2] * newest[-k - 2];
        s3 += a[k + 3] * newest[-k - 3];
    }
    for (; k < n; ++k)
        s0 += a[k] * newest[-k];
    return (s0 + s1) + (s2 + s3);
}
} // namespace

double CircularBuffer::fir (int channel, const double* h) const noexcept
{
    // history()[length - 1] is the sample just pushed.
    return reversedDot (h, history (channel) + length - 1, length);
}

double CircularBuffer::firBeforePush (int channel, const double* g) const noexcept
{
    // history()[0] is overwritten by the next push; history()[length - j] was pushed
    // j pushes earlier.
    const double* s = history (channel);
    if (length == 0)
        return 0.0;
    return g[0] * s[0] + reversedDot (g + 1, s + length - 1, length - 1);
}

} // namespace OVL::DSP
