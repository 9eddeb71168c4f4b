#pragma once

// Drives the KT-650 engine of a real processor directly, the way the processor's poll and
// processBlock do, and measures what comes out.

#include "product/Dsp.h"
#include "product/Parameters.h"
#include "product/Processor.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace enginetest
{
using OVL::KT650::Parameter;
using Signal = std::vector<double>;
using Channels = std::vector<Signal>;

constexpr double pi = 3.141592653589793;
constexpr int latency = 32;

struct EngineRig
{
    OVL::KT650Processor processor;
    OVL::KT650Dsp& engine;
    double rate;
    int numChannels;
    int blockSize;

    explicit EngineRig (double sampleRate, int channels = 1, int block = 512, std::uint32_t seed = 1)
        : engine (static_cast<OVL::KT650Dsp&> (*processor.engine)), rate (sampleRate), numChannels (channels), blockSize (block)
    {
        engine.seedRandom (seed);
        engine.prepareToPlay (rate, blockSize, numChannels, numChannels);
    }

    void set (Parameter index, float value) { engine.parameterChanged (index, value); }

    // Preparing again with the same settings: every glide jumps to its target, the tape
    // loops and filters start from silence; parameters and reverberation stay.
    void settle() { engine.prepareToPlay (rate, blockSize, numChannels, numChannels); }

    // No hiss and hum, settled.
    void quiet()
    {
        set (OVL::KT650::floorLevel, 0.0f);
        settle();
    }

    int samples (double seconds) const { return (int) std::lround (seconds * rate); }

    Channels render (const Channels& input)
    {
        Channels output = input;
        const int total = (int) input[0].size();
        std::vector<double*> pointers ((size_t) numChannels);
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            for (int ch = 0; ch < numChannels; ++ch)
                pointers[(size_t) ch] = output[(size_t) ch].data() + start;
            engine.processDouble (n, pointers.data(), pointers.data());
        }
        return output;
    }

    Channels silence (int numSamples) const { return Channels ((size_t) numChannels, Signal ((size_t) numSamples, 0.0)); }

    // A unit impulse at sample 0 on every channel, followed by silence.
    Channels impulse (int numSamples, double amplitude = 1.0) const
    {
        auto input = silence (numSamples);
        for (auto& channel : input)
            channel[0] = amplitude;
        return input;
    }

    Channels sine (int numSamples, double frequency, double amplitude) const
    {
        auto input = silence (numSamples);
        for (auto& channel : input)
            for (int i = 0; i < numSamples; ++i)
                channel[(size_t) i] = amplitude * std::sin (2.0 * pi * frequency * i / rate);
        return input;
    }

    // Runs silence until every head has reached its delay, then settles.
    void waitForHeads()
    {
        set (OVL::KT650::motorAcc, 1.0f);
        for (int block = 0; block < 4000; ++block)
        {
            bool arrived = true;
            for (int head = 0; head < 3; ++head)
                arrived = arrived && std::abs (engine.getHeadDelayMs (head) - engine.getHeadDelayTargetMs (head)) < 0.01;
            if (arrived)
                break;
            render (silence (blockSize));
        }
        settle();
    }
};

//==============================================================================
// Measurements.

inline int peakIndex (const Signal& s, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (s[(size_t) i]) > std::abs (s[(size_t) best]))
            best = i;
    return best;
}

inline double energy (const Signal& s, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += s[(size_t) i] * s[(size_t) i];
    return sum;
}

inline double peak (const Signal& s, int from, int to)
{
    double p = 0.0;
    for (int i = from; i < to; ++i)
        p = std::max (p, std::abs (s[(size_t) i]));
    return p;
}

// Amplitude of the component at `frequency` over count samples from `from`: one DFT bin.
// count should hold a whole number of periods.
inline double toneAmplitude (const Signal& s, double frequency, double rate, int from, int count)
{
    std::complex<double> sum;
    for (int i = 0; i < count; ++i)
        sum += s[(size_t) (from + i)] * std::polar (1.0, -2.0 * pi * frequency * i / rate);
    return 2.0 * std::abs (sum) / count;
}

inline double decibels (double gain) { return 20.0 * std::log10 (gain); }

// Magnitude of first-order bilinear low- and high-pass filters with cut-off fc at rate R,
// at frequency f (the analogue prototype after frequency warping).
inline double lowPassMagnitude (double f, double fc, double R)
{
    const double ratio = std::tan (pi * f / R) / std::tan (pi * fc / R);
    return 1.0 / std::sqrt (1.0 + ratio * ratio);
}

inline double highPassMagnitude (double f, double fc, double R)
{
    const double ratio = std::tan (pi * fc / R) / std::tan (pi * f / R);
    return 1.0 / std::sqrt (1.0 + ratio * ratio);
}

} // namespace enginetest
