#include "DemoSignal.h"

#include <cmath>
#include <vector>

namespace kt650render
{
namespace
{
constexpr double lengthSeconds = 4.0;
constexpr double pi = 3.14159265358979323846;

// A plucked string: a burst of noise one period long circulates through a delay line
// whose averaging of neighbouring samples damps the high partials first.
void addPluck (juce::AudioBuffer<float>& out, double rate, double startSeconds, double frequency,
               float gain, float pan, juce::Random& random)
{
    constexpr float damping = 0.996f;
    const auto period = std::max (2, (int) std::lround (rate / frequency));
    std::vector<float> string ((size_t) period);
    for (auto& sample : string)
        sample = random.nextFloat() * 2.0f - 1.0f;

    const auto start = (int) (startSeconds * rate);
    const float gains[2] = { gain * (1.0f - pan), gain * pan };

    for (int n = 0, position = 0; start + n < out.getNumSamples(); ++n)
    {
        const auto next = (position + 1) % period;
        const auto current = string[(size_t) position];
        string[(size_t) position] = damping * 0.5f * (current + string[(size_t) next]);
        position = next;

        for (int ch = 0; ch < 2; ++ch)
            out.addSample (ch, start + n, current * gains[ch]);
    }
}

// A drum: a sine falling from 160 to 50 Hz under a short decay, with a click of noise.
void addDrum (juce::AudioBuffer<float>& out, double rate, double startSeconds, float gain, juce::Random& random)
{
    const auto start = (int) (startSeconds * rate);
    double phase = 0.0;

    for (int n = 0; start + n < out.getNumSamples() && n < (int) rate; ++n)
    {
        const auto t = n / rate;
        const auto frequency = 50.0 + 110.0 * std::exp (-t / 0.04);
        phase += 2.0 * pi * frequency / rate;
        const auto body = std::sin (phase) * std::exp (-t / 0.18);
        const auto click = (random.nextDouble() * 2.0 - 1.0) * std::exp (-t / 0.008);
        const auto sample = (float) (gain * (body + 0.5 * click));

        for (int ch = 0; ch < 2; ++ch)
            out.addSample (ch, start + n, sample);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    juce::AudioBuffer<float> demo (2, (int) (lengthSeconds * sampleRate));
    demo.clear();
    juce::Random random (650); // the same demo every time

    // E3, B3, E4 and G#4, panned from left to right, then a drum and an E major chord.
    const double notes[] = { 164.81, 246.94, 329.63, 415.30 };
    for (int i = 0; i < 4; ++i)
        addPluck (demo, sampleRate, 0.45 * i, notes[i], 0.6f, 0.2f + 0.2f * (float) i, random);

    addDrum (demo, sampleRate, 1.9, 0.8f, random);

    for (const auto note : { 164.81, 207.65, 246.94, 329.63 })
        addPluck (demo, sampleRate, 2.6, note, 0.3f, 0.5f, random);

    const auto peak = demo.getMagnitude (0, demo.getNumSamples());
    if (peak > 0.0f)
        demo.applyGain (0.5f / peak);

    return demo;
}

} // namespace kt650render
