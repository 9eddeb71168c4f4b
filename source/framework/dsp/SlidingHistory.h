#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace OVL::DSP
{
// The last `length` samples of each of several channels that are always pushed together,
// as one contiguous window per channel (oldest first), for FIRs to read (see Fir.h).
// Each channel's samples run on through a buffer `slack` samples longer than the window;
// only when a push would pass its end do the window's samples move back to its start.
// A push is a plain store, and the move costs length / slack copies per sample.
class SlidingHistory
{
public:
    SlidingHistory() = default; // no channels, length 0
    SlidingHistory (const SlidingHistory&) = delete;
    SlidingHistory& operator= (const SlidingHistory&) = delete;

    // Replaces the contents with numChannels zeroed windows of `length` samples and room
    // for `slack` more samples in each buffer.
    void realloc (int newNumChannels, int newLength, int newSlack)
    {
        numChannels = std::max (0, newNumChannels);
        length = std::max (0, newLength);
        slack = std::max (1, newSlack);
        stride = (length + slack + samplesPerLine - 1) / samplesPerLine * samplesPerLine;
        storage.assign ((size_t) numChannels * (size_t) stride + samplesPerLine - 1, 0.0);
        const auto misalignment = reinterpret_cast<std::uintptr_t> (storage.data()) % (samplesPerLine * sizeof (double));
        first = storage.data() + (misalignment == 0 ? 0 : samplesPerLine - misalignment / sizeof (double));
        end = length;
    }

    // All samples 0.
    void clear() noexcept
    {
        std::fill (storage.begin(), storage.end(), 0.0);
        end = length;
    }

    int getLength() const noexcept { return length; }

    // The channel's last `length` samples, oldest first.
    const double* window (int channel) const noexcept { return buffer (channel) + end - length; }

    // Appends `count` samples (at most the slack) to each of the first `channels`
    // channels (at most all), oldest first: write (next, channel) stores them at
    // next[0 .. count - 1]. Channels beyond them move on by count samples of whatever
    // their buffers held.
    template <typename Write>
    void push (int channels, int count, Write write) noexcept
    {
        if (end + count > length + slack)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                std::copy (buffer (ch) + end - length, buffer (ch) + end, buffer (ch));
            end = length;
        }
        for (int ch = 0; ch < channels; ++ch)
            write (buffer (ch) + end, ch);
        end += count;
    }

private:
    double* buffer (int channel) noexcept { return first + (size_t) channel * (size_t) stride; }
    const double* buffer (int channel) const noexcept { return first + (size_t) channel * (size_t) stride; }

    // Each buffer starts on a cache line, so that a window read as whole vectors from a
    // whole-vector offset never has a vector straddle two lines.
    static constexpr int samplesPerLine = 64 / (int) sizeof (double);

    int numChannels = 0;
    int length = 0;
    int slack = 1;
    int stride = 0;              // length + slack, rounded up to whole cache lines
    std::vector<double> storage; // numChannels buffers of stride samples, and room to align them
    double* first = nullptr;     // the first buffer, in storage
    int end = 0;                 // one past each channel's newest sample
};

} // namespace OVL::DSP
