#pragma once

#include <cstddef>
#include <vector>

namespace OVL::DSP
{
// A multi-channel delay line. Every sample is stored twice, at p and at p + length, so
// any run of up to `length` consecutive past samples is contiguous in memory and reads
// need no wrap-around test.
class CircularBuffer
{
public:
    CircularBuffer() = default; // no channels, length 0
    CircularBuffer (const CircularBuffer&) = delete;
    CircularBuffer& operator= (const CircularBuffer&) = delete;

    // Replaces the contents with numChannels zeroed channels of `length` samples.
    void realloc (int numChannels, int length);

    // All samples 0, all write positions 0.
    void clear();

    int getNumChannels() const noexcept { return numChannels; }
    int getLength() const noexcept { return length; }

    void push (int channel, double x) noexcept
    {
        int& p = writePositions[(size_t) channel];
        double* s = channelData[(size_t) channel];
        s[p] = x;
        s[p + length] = x;
        if (++p == length)
            p = 0;
    }

    // The sample pushed `delay` pushes before the last one (0 = the last pushed).
    // delay must lie in 0..length - 1.
    double read (int channel, int delay) const noexcept
    {
        return channelData[(size_t) channel][writePositions[(size_t) channel] - 1 + length - delay];
    }

    // Linear interpolation between the reads at trunc(delay) and trunc(delay) + 1.
    // delay must be >= 0; delays at or beyond length - 1 read the oldest sample.
    double readFractional (int channel, double delay) const noexcept
    {
        return readBack (channelData[(size_t) channel] + writePositions[(size_t) channel] - 1 + length, delay);
    }

    // push (channel, x) followed by readFractional (channel, delay), in one step.
    double pushThenReadFractional (int channel, double x, double delay) noexcept
    {
        int& p = writePositions[(size_t) channel];
        double* s = channelData[(size_t) channel];
        s[p] = x;
        s[p + length] = x;
        const double* newest = s + p + length;
        if (++p == length)
            p = 0;
        return readBack (newest, delay);
    }

    // Returns the sample pushed `length` pushes ago, then pushes x: a delay of exactly
    // `length` samples.
    double readThenPush (int channel, double x) noexcept
    {
        const double delayed = channelData[(size_t) channel][writePositions[(size_t) channel] + length];
        push (channel, x);
        return delayed;
    }

    // The channel's last `length` samples, oldest first (index length - 1 is the newest),
    // contiguous: the window FIRs run over (see Fir.h).
    const double* history (int channel) const noexcept
    {
        return channelData[(size_t) channel] + writePositions[(size_t) channel];
    }

private:
    // The fractional read, from the mirrored copy of the newest sample backwards.
    double readBack (const double* newest, double delay) const noexcept
    {
        const int i = (int) delay;
        if (i >= length - 1)
            return newest[1 - length];
        const double a = newest[-i];
        return a + (newest[-i - 1] - a) * (delay - i);
    }

    int numChannels = 0;
    int length = 0;
    std::vector<double> storage;          // numChannels * 2 * length
    std::vector<double*> channelData;     // one pointer per channel into storage
    std::vector<int> writePositions;      // 0..length - 1 per channel
};

} // namespace OVL::DSP
