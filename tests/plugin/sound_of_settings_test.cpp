// The sound is a function of the settings and the input alone: the same wow at every rate
// and in every instance, the same sound after any preparation, no glide after one, and no
// zipper into the reverb. Everything runs through the real processor, as a host drives it.
#include "ProcessorFixture.h"
#include "product/Dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int latency = 32;

using Signal = std::vector<float>;
using Settings = std::vector<std::pair<const char*, float>>; // parameter ID, plain value

// A processor set up as a host sets one up: mono, the given settings, prepared, its noise
// generator seeded.
struct Unit
{
    OVL::KT650Processor processor;
    double rate = 0.0;
    int blockSize = 0;

    Unit (double sampleRate, int block, const Settings& settings, std::uint32_t seed = 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (mono);
        set (settings);
        prepare (sampleRate, block);
        reseed (seed);
    }

    void set (const Settings& settings)
    {
        for (const auto& [id, plain] : settings)
        {
            auto& parameter = kt650test::parameter (processor, id);
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
        }
    }

    void prepare (double sampleRate, int block)
    {
        rate = sampleRate;
        blockSize = block;
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // A factory program's values, set as setCurrentProgram sets them.
    void loadProgram (int program)
    {
        for (const auto& info : OVL::KT650::PARAMETERS)
            kt650test::setNormalised (processor, info.id, OVL::KT650::FACTORY_PROGRAM_VALUES[(size_t) info.index][(size_t) program]);
    }

    void reseed (std::uint32_t seed) { static_cast<OVL::KT650Dsp&> (*processor.engine).seedRandom (seed); }

    int samples (double seconds) const { return (int) std::lround (seconds * rate); }

    // The input through the processor in host blocks; `change`, when given, runs before
    // the block that starts at sample changeAt (as a host's automation would).
    Signal render (Signal audio, int changeAt = -1, const std::function<void()>& change = {})
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < (int) audio.size(); start += blockSize)
        {
            if (start == changeAt)
                change();
            const int n = std::min (blockSize, (int) audio.size() - start);
            float* channel = audio.data() + start;
            juce::AudioBuffer<float> block (&channel, 1, n);
            processor.processBlock (block, midi);
        }
        return audio;
    }

    Signal sine (double seconds, double frequency, double amplitude, double fadeInSeconds = 0.0) const
    {
        Signal s ((size_t) samples (seconds));
        for (size_t i = 0; i < s.size(); ++i)
        {
            const double t = (double) i / rate;
            const double fade = t < fadeInSeconds ? 0.5 - 0.5 * std::cos (pi * t / fadeInSeconds) : 1.0;
            s[i] = (float) (amplitude * fade * std::sin (2.0 * pi * frequency * t));
        }
        return s;
    }
};

//==============================================================================
// Wow and flutter of a steady tone, from its zero crossings.
struct Wow
{
    double rateHz;
    double depthCents; // peak to peak
};

Wow measureWow (const Signal& s, double rate, int from)
{
    // Upward zero crossings, interpolated; one frequency per cycle, at the cycle's middle.
    std::vector<double> crossings;
    for (size_t i = (size_t) from + 1; i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    std::vector<std::pair<double, double>> frequency; // (time, Hz)
    for (size_t i = 1; i < crossings.size(); ++i)
        frequency.emplace_back (0.5 * (crossings[i] + crossings[i - 1]) / rate, rate / (crossings[i] - crossings[i - 1]));

    double lowest = 1e9, highest = 0.0, mean = 0.0;
    for (const auto& [t, f] : frequency)
    {
        lowest = std::min (lowest, f);
        highest = std::max (highest, f);
        mean += f / (double) frequency.size();
    }
    // The modulation's period from the first and last upward crossings of the mean.
    std::vector<double> upward;
    for (size_t i = 1; i < frequency.size(); ++i)
        if (frequency[i - 1].second < mean && frequency[i].second >= mean)
            upward.push_back (frequency[i].first);
    const double rateHz = upward.size() < 2 ? 0.0 : (double) (upward.size() - 1) / (upward.back() - upward.front());
    return { rateHz, 1200.0 * std::log2 (highest / lowest) };
}

double peakOf (const Signal& s, int from, int count)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (s.data() + from, count);
    return std::max (-range.getStart(), range.getEnd());
}

// Fourth difference: a steady low tone all but vanishes, a step or click stands out.
double peakFourthDifference (const Signal& s, int from)
{
    double peak = 0.0;
    for (size_t i = (size_t) from + 4; i < s.size(); ++i)
        peak = std::max (peak, std::abs ((double) s[i] - 4.0 * s[i - 1] + 6.0 * s[i - 2] - 4.0 * s[i - 3] + s[i - 4]));
    return peak;
}

double decibels (double x) { return 20.0 * std::log10 (x); }
} // namespace

TEST (SoundOfSettings, WowAndFlutterAreTheSameAtEveryRateAndInEveryInstance)
{
    // A 1 kHz tone through head 1 alone at 10 ms, full wow. The flutter runs at
    // 1.58 Hz * (repeat rate + 0.5) = 2.37 Hz; the three oscillators together swing the
    // delay by 0.5 * 2.273 * 5 ms / 3, which bends the pitch by 97.7 cents peak to peak.
    const Settings wow { { "Repeat R", 1.0f }, { "Dry Mute", 1.0f }, { "Feedback", 0.0f }, { "Floor", 0.0f }, { "Wow Flutter", 1.0f } };
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        for (const std::uint32_t seed : { 1u, 2u })
        {
            Unit unit (rate, 512, wow, seed);
            const auto wowed = measureWow (unit.render (unit.sine (1.6, 1000.0, 0.3)), rate, unit.samples (0.1));
            EXPECT_NEAR (wowed.rateHz, 2.37, 0.05 * 2.37) << rate << " Hz, instance " << seed;
            EXPECT_NEAR (wowed.depthCents, 97.7, 0.1 * 97.7) << rate << " Hz, instance " << seed;
        }
}

TEST (SoundOfSettings, FloorAndTapeBassRestAtTheMachinesOwnValuesAtTheirDefaults)
{
    // The defaults sound as "Floor" 0.05 and "Tape Bass" at its bottom (10 Hz), as they
    // always have: hiss and hum on tape, and the bass of the echoes, are the same.
    const Settings tone { { "Repeat R", 1.0f } };
    auto render = [&] (const Settings& extra) {
        Settings settings = tone;
        settings.insert (settings.end(), extra.begin(), extra.end());
        Unit unit (48000.0, 480, settings);
        return unit.render (unit.sine (0.3, 50.0, 0.3));
    };
    const auto defaults = render ({});
    EXPECT_EQ (defaults, render ({ { "Floor", 0.05f }, { "Tape Bass", 0.0f } }));
    EXPECT_NE (defaults, render ({ { "Floor", 0.05f }, { "Tape Bass", 0.49f } }));
    EXPECT_NE (defaults, render ({ { "Floor", 0.49f }, { "Tape Bass", 0.0f } }));
}

TEST (SoundOfSettings, EveryPreparationGivesTheSoundOfAFreshInstance)
{
    // After each kind of preparation a host makes, the output equals that of a new
    // instance prepared once with the same values and noise, for the defaults and for a
    // program that leaves "Tape Bass" at its default.
    struct Preparation
    {
        const char* name;
        double rate;
        int blockSize;
        bool moveAndReturn; // "Floor" and "Tape Bass" moved away and back before it
    };
    const Preparation preparations[] = {
        { "same settings", 48000.0, 480, false },
        { "new block size", 48000.0, 256, false },
        { "new rate", 96000.0, 480, false },
        { "values moved and back", 48000.0, 480, true },
    };
    const std::pair<const char*, int> programs[] = { { "defaults", -1 }, { "Ping Pong", 3 } };

    for (const auto& [programName, program] : programs)
        for (const auto& p : preparations)
        {
            Unit played (48000.0, 480, {});
            if (program >= 0)
                played.loadProgram (program);
            played.render (played.sine (0.5, 220.0, 0.3));
            if (p.moveAndReturn)
            {
                played.set ({ { "Floor", 0.8f }, { "Tape Bass", 0.8f } });
                played.render (played.sine (0.05, 220.0, 0.3));
                played.set ({ { "Floor", 0.5f }, { "Tape Bass", 0.5f } });
                played.render (played.sine (0.05, 220.0, 0.3));
            }
            played.prepare (p.rate, p.blockSize);
            played.reseed (7);

            Unit fresh (p.rate, p.blockSize, {}, 7);
            if (program >= 0)
                fresh.loadProgram (program);

            const auto input = fresh.sine (0.8, 220.0, 0.3);
            EXPECT_EQ (played.render (input), fresh.render (input)) << programName << ", " << p.name;
        }
}

TEST (SoundOfSettings, TheFirstBlockAfterAPreparationStartsAtTheSettings)
{
    // Head 3 at 30 ms ("Repeat R" 1): the first echo of a cold start lands at 30 ms, not
    // where the heads rested before.
    Unit echo (48000.0, 512, { { "Mode", 2.0f }, { "Repeat R", 1.0f }, { "Dry Mute", 1.0f }, { "Feedback", 0.0f }, { "Floor", 0.0f } });
    Signal impulse ((size_t) echo.samples (0.2));
    impulse[0] = 1.0f;
    const auto out = echo.render (impulse);
    const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_NEAR ((double) (peak - out.begin()), latency + 0.030 * 48000.0, 3.0);

    // "Out vol" 0.2 holds from the first sample: no fade-in.
    Unit quiet (48000.0, 512, { { "Out vol", 0.2f }, { "Echo Vol", 0.0f }, { "Floor", 0.0f } });
    const auto level = quiet.render (quiet.sine (0.3, 1000.0, 0.5));
    const double settled = peakOf (level, quiet.samples (0.25), 480);
    EXPECT_NEAR (peakOf (level, latency + 48, 480), settled, 0.01 * settled);
}

TEST (SoundOfSettings, MovingInVolWithTheReverbOnMakesNoZipper)
{
    // The spring alone on a soft-started 200 Hz tone; "In vol" jumps from 0 dB to +7.2 dB
    // between two blocks. The difference from the same render without the jump must be
    // the tone's level gliding smoothly over 50 ms, with no steps at block boundaries.
    const Settings spring { { "Mode", 11.0f }, { "Reverb Volume", 1.0f }, { "Dry Mute", 1.0f }, { "Floor", 0.0f } };
    for (const int blockSize : { 64, 4096 })
    {
        Unit steady (44100.0, blockSize, spring), moved (44100.0, blockSize, spring);
        const auto input = steady.sine (1.0, 200.0, 0.5, 0.05);
        const int changeAt = blockSize * (steady.samples (0.5) / blockSize);
        const auto a = steady.render (input);
        const auto b = moved.render (input, changeAt, [&] { moved.set ({ { "In vol", 0.8f } }); });

        Signal difference (a.size());
        for (size_t i = 0; i < a.size(); ++i)
            difference[i] = b[i] - a[i];
        EXPECT_GT (decibels (peakOf (difference, 0, (int) difference.size())), -40.0) << "the level moved";
        // Stepped at the block boundaries this reads -60 dB at blocks of 64 and -44 dB at
        // 4096; the glide's own start leaves about -100 dB.
        EXPECT_LT (decibels (peakFourthDifference (difference, 0)), -90.0) << "block " << blockSize;
    }
}
