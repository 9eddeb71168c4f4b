#pragma once

#include "framework/dsp/Random.h"
#include "product/DspTables.h"
#include "product/stages/Shape.h"

#include <array>

namespace OVL::KT650Stages
{
// Random dropouts of the tape: a counter per channel moves only near the crest of the
// 4 Hz dropout clock and wraps every N + 1 steps; where it stops when the crest ends
// decides whether the next trough closes the tape treble. Larger "Dropouts" settings
// give smaller N, so more dropouts.
class Dropouts
{
public:
    // "Dropouts" 0..1: off at 0; N = 60 - trunc(48 * value).
    void set (double value) noexcept
    {
        on = value > 0.0;
        const int thresholdN = 60 + (int) (-48.0 * value);
        drawAt = thresholdN - 1;
        closeAt = thresholdN;
        wrapAt = thresholdN + 1;
    }
    bool isOn() const noexcept { return on; }

    // Counters to 0, nothing pending.
    void reset() noexcept
    {
        counters.fill (0.0);
        active = false;
    }

    // One oversampled sample of a channel at the clock's level (0..1); draws from the
    // noise stream right after the channel's hiss, when the counter reaches N - 1.
    void step (int channel, double level, DSP::XorshiftStream& noise) noexcept
    {
        if (! on)
            return;
        double& counter = counters[(size_t) channel];
        if (level >= KT650Tables::dropoutThreshold)
        {
            counter += 1.0;
            if (counter == drawAt)
                counter += noise.frand();
        }
        if (counter >= wrapAt)
            counter = 0.0;
        if (counter >= closeAt)
        {
            active = true;
            closeLevel = level;
        }
    }

    // Whether a dropout happened since the last call, and the clock level of the last one:
    // the treble closes to 10 Hz + (cut-off - 10 Hz) * that level.
    bool takeActive (double& level) noexcept
    {
        const bool wasActive = active;
        active = false;
        level = closeLevel;
        return wasActive;
    }

private:
    bool on = false;
    // N - 1, N and N + 1, as the counter compares with them.
    double drawAt = 59.0, closeAt = 60.0, wrapAt = 61.0;
    std::array<double, maxChannels> counters {};
    bool active = false;
    double closeLevel = 0.0;
};

} // namespace OVL::KT650Stages
