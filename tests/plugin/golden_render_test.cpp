// The sound, guarded: a short fixed signal through the whole processor at 44.1 and 96 kHz,
// mono and stereo, with the defaults and with every effect at work, against the reference
// committed beside this file. Any stretch of output that moved by more than -100 dB of its
// own energy fails the test. A change that is meant to alter the sound regenerates the
// reference, and says so in its commit:
//
//   cmake --build build --target regenerate-golden-render
//
// The reference keeps, per case and per stretch of each channel, the stretch's energy and
// its projections on a fixed set of random +-1 sequences. The mean square difference of
// the projections estimates the energy of the difference between two renders (within
// about 2 dB with 16 projections), so a small text file stands in for the samples.
#include "ProcessorFixture.h"
#include "framework/dsp/simd/TargetClones.h"
#include "product/Dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int stretchLength = 4096;
constexpr int numProjections = 16;
constexpr double renderSeconds = 0.75; // past the first echo of the defaults (505 ms)
constexpr int blockSize = 480;
constexpr std::uint32_t seed = 650;
constexpr double tolerance = 1.0e-10; // -100 dB of the stretch's energy

const juce::File referenceFile { juce::String (KT650_SOURCE_DIR) + "/tests/plugin/golden_render_reference.txt" };

struct Setting
{
    const char* id;
    float plainValue; // a choice's index, or the control's 0..1 value
};

struct Case
{
    const char* name;
    double rate;
    int channels;
    std::vector<Setting> settings;
};

// The heavy setting: every head and the reverb, long feedback, full wow and dropouts, and
// the heads snapped to notes of the default tempo.
const std::vector<Setting> heavy { { "Mode", 10.0f }, { "Reverb Volume", 0.5f }, { "Feedback", 0.8f },
                                   { "Wow Flutter", 1.0f }, { "Dropouts", 1.0f }, { "Sync", 1.0f },
                                   { "Repeat R", 0.9f } };

const std::vector<Case> cases {
    { "defaults-44100-mono", 44100.0, 1, {} }, { "defaults-44100-stereo", 44100.0, 2, {} },
    { "defaults-96000-mono", 96000.0, 1, {} }, { "defaults-96000-stereo", 96000.0, 2, {} },
    { "heavy-44100-mono", 44100.0, 1, heavy }, { "heavy-44100-stereo", 44100.0, 2, heavy },
    { "heavy-96000-mono", 96000.0, 1, heavy }, { "heavy-96000-stereo", 96000.0, 2, heavy },
};

// The input: a decaying pluck at 220 Hz (330 Hz on the right), a click at 0.25 s and
// 10 ms of noise at 0.3 s, then silence for the echoes and the reverb.
float inputSample (int channel, int index, double rate)
{
    const double t = index / rate;
    double x = t < 0.2 ? 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (1.0 + 0.5 * channel) * t) * std::exp (-t / 0.05) : 0.0;
    if (index == (int) (0.25 * rate))
        x += 0.7;
    if (t >= 0.3 && t < 0.31)
        x += 0.3 * ((int) (((unsigned) index * 1103515245u + 12345u) >> 16) % 2001 - 1000) / 1000.0;
    return (float) x;
}

std::vector<std::vector<float>> render (const Case& c)
{
    OVL::KT650Processor processor;
    const auto layout = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    EXPECT_TRUE (processor.setBusesLayout (buses));

    for (const auto& s : c.settings)
    {
        auto& parameter = kt650test::parameter (processor, s.id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (s.plainValue));
    }
    static_cast<OVL::KT650Dsp&> (*processor.engine).seedRandom (seed);
    processor.setRateAndBufferSizeDetails (c.rate, blockSize);
    processor.prepareToPlay (c.rate, blockSize);

    const int total = (int) (renderSeconds * c.rate);
    std::vector<std::vector<float>> output ((size_t) c.channels, std::vector<float> ((size_t) total));
    juce::AudioBuffer<float> buffer (c.channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), c.channels, n);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (ch, i, inputSample (ch, start + i, c.rate));
        processor.processBlock (block, midi);
        for (int ch = 0; ch < c.channels; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
    }
    return output;
}

// +1 or -1, a fixed function of (projection, sample).
double sign (int projection, int index)
{
    std::uint64_t z = ((std::uint64_t) projection << 32) + (std::uint64_t) index + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return ((z ^ (z >> 31)) & 1u) != 0 ? 1.0 : -1.0;
}

struct Fingerprint
{
    double energy = 0.0;
    std::array<double, numProjections> projections {};
    int length = 0;
};

// One per stretch of each channel, channel by channel.
std::vector<Fingerprint> fingerprint (const std::vector<std::vector<float>>& output)
{
    std::vector<Fingerprint> result;
    for (const auto& channel : output)
        for (size_t start = 0; start < channel.size(); start += stretchLength)
        {
            Fingerprint f;
            f.length = (int) std::min<size_t> (stretchLength, channel.size() - start);
            for (int i = 0; i < f.length; ++i)
            {
                const double y = channel[start + (size_t) i];
                f.energy += y * y;
                for (int k = 0; k < numProjections; ++k)
                    f.projections[(size_t) k] += sign (k, i) * y;
            }
            result.push_back (f);
        }
    return result;
}

using Reference = std::map<std::string, std::vector<Fingerprint>>;

Reference readReference()
{
    Reference reference;
    std::ifstream in (referenceFile.getFullPathName().toStdString());
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string name;
        Fingerprint f;
        fields >> name >> f.length >> f.energy;
        for (auto& p : f.projections)
            fields >> p;
        reference[name].push_back (f);
    }
    return reference;
}

void writeReference (const std::vector<std::pair<std::string, std::vector<Fingerprint>>>& renders)
{
    std::ofstream out (referenceFile.getFullPathName().toStdString());
    out << "# The KT-650's output, per case and stretch: case, length, energy, then " << numProjections
        << " projections (tests/plugin/golden_render_test.cpp).\n";
    out.precision (17);
    for (const auto& [name, stretches] : renders)
        for (const auto& f : stretches)
        {
            out << name << ' ' << f.length << ' ' << f.energy;
            for (double p : f.projections)
                out << ' ' << p;
            out << '\n';
        }
}
} // namespace

TEST (GoldenRender, OutputMatchesTheCommittedReference)
{
    std::vector<std::pair<std::string, std::vector<Fingerprint>>> renders;
    for (const auto& c : cases)
        renders.emplace_back (c.name, fingerprint (render (c)));

    if (std::getenv ("KT650_REGENERATE_GOLDEN_RENDER") != nullptr)
    {
        writeReference (renders);
        GTEST_SKIP() << "wrote " << referenceFile.getFullPathName();
    }

    const auto reference = readReference();
    ASSERT_EQ (reference.size(), cases.size()) << "missing or incomplete " << referenceFile.getFullPathName();
    for (const auto& [name, stretches] : renders)
    {
        const auto& expected = reference.at (name);
        ASSERT_EQ (stretches.size(), expected.size()) << name;
        for (size_t s = 0; s < stretches.size(); ++s)
        {
            const auto& now = stretches[s];
            const auto& then = expected[s];
            ASSERT_EQ (now.length, then.length) << name;
            double differenceEnergy = 0.0;
            for (int k = 0; k < numProjections; ++k)
            {
                const double d = now.projections[(size_t) k] - then.projections[(size_t) k];
                differenceEnergy += d * d / numProjections;
            }
            // Stretches of (near) silence are held to -200 dBFS per sample instead.
            const double allowed = tolerance * then.energy + 1.0e-20 * then.length;
            EXPECT_LE (differenceEnergy, allowed)
                << name << ", stretch " << s << " (" << 10.0 * std::log10 (differenceEnergy / std::max (then.energy, 1e-30))
                << " dB of its energy)";
        }
    }
}

// The kernels' wide forms (eight-lane vectors, where the processor has AVX-512) and their
// four-lane forms compute the same operations in the same order: the engine gives the
// same samples, bit for bit, whichever it runs.
TEST (GoldenRender, WideAndFourLaneFormsRenderTheSameSamples)
{
    namespace simd = OVL::DSP::simd;
    if (! simd::hasWideVectors())
        GTEST_SKIP() << "the processor has no AVX-512";
    const bool chosen = simd::runsWideForms();
    for (const auto& c : cases)
    {
        if (c.channels != 2)
            continue; // the wide forms are stereo's
        simd::chooseWideForms (true);
        const auto wide = render (c);
        simd::chooseWideForms (false);
        const auto fourLane = render (c);
        EXPECT_TRUE (wide == fourLane) << c.name;
    }
    simd::chooseWideForms (chosen);
}
