#pragma once

#include <array>
#include <cmath>

namespace OVL::DSP
{
// A sine oscillator with one clock per channel (up to eight). Each clock counts seconds
// and wraps at the period, which keeps the phase argument small for long runs.
struct SineLfo
{
    static constexpr int maxChannels = 8;

    std::array<double, maxChannels> time {}; // seconds, per channel
    double timeStep = 1.0 / 44100.0;
    double period = 1.0;
    double frequency = 1.0;
    double phaseOffset = 0.0;

    // Moves the channel's clock on by one step; returns its time before the step.
    double advance (int channel) noexcept
    {
        double& t = time[(size_t) channel];
        const double now = t;
        t += timeStep;
        if (t >= period)
            t -= period;
        return now;
    }

    // The sine's argument at time t: 2 pi f t + phase.
    double argument (double t) const noexcept { return 2.0 * 3.141592653589793 * frequency * t + phaseOffset; }

    // sin(2 pi f t + phase) at the channel's time before this tick.
    double tick (int channel) noexcept { return std::sin (argument (advance (channel))); }

    void resetClocks() noexcept { time.fill (0.0); }
};

} // namespace OVL::DSP
