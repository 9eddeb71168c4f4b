// Real-time factors of the KT-650 processor (seconds of audio per CPU second, stereo,
// 512-sample blocks) for the defaults and a heavy setting; the slowest calls relative
// to the block duration at 48 kHz / 64 and 192 kHz / 512, with and without the reverb;
// and the CPU cost of silence while echoes decay.
//
//     kt650_processor_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>


namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void setParameter (juce::AudioProcessor& processor, const juce::String& id, float normalised)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            ranged->setValueNotifyingHost (normalised);
}

enum class Setting { defaults, heavy, quietDecay };

// The processor prepared for stereo at the rate and block size, with the setting applied.
std::unique_ptr<juce::AudioProcessor> makeProcessor (double rate, int blockSize, Setting setting)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    if (setting == Setting::heavy)
    {
        setParameter (*processor, "Mode", 10.0f / 11.0f); // "All+Rvb"
        setParameter (*processor, "Reverb Volume", 0.5f);
        setParameter (*processor, "Wow Flutter", 1.0f);
        setParameter (*processor, "Dropouts", 1.0f);
        setParameter (*processor, "Sync", 1.0f);
    }
    if (setting == Setting::quietDecay)
    {
        setParameter (*processor, "Floor", 0.0f);       // no hiss: the tail decays to nothing
        setParameter (*processor, "Mode", 10.0f / 11.0f);
        setParameter (*processor, "Reverb Volume", 0.5f);
        setParameter (*processor, "Feedback", 0.8f);
    }
    return processor;
}

void fillTone (juce::AudioBuffer<float>& buffer, long long& position, double rate)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, (float) (0.3 * std::sin (2.0 * 3.141592653589793 * 220.0 * (double) position / rate)));
}

void realTimeFactor (benchmark::State& state, Setting setting)
{
    const double rate = (double) state.range (0);
    const int blockSize = 512;
    auto processor = makeProcessor (rate, blockSize, setting);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;

    for (int warmUp = 0; warmUp < 20; ++warmUp)
    {
        fillTone (buffer, position, rate);
        processor->processBlock (buffer, midi);
    }

    double audioSeconds = 0.0, cpuSeconds = 0.0;
    for (auto _ : state)
    {
        fillTone (buffer, position, rate);
        const double start = threadSeconds();
        processor->processBlock (buffer, midi);
        cpuSeconds += threadSeconds() - start;
        audioSeconds += blockSize / rate;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_x"] = audioSeconds / cpuSeconds;
    state.counters["core_percent"] = 100.0 * cpuSeconds / audioSeconds;
}

// The slowest calls relative to the block's duration. A single worst call on a shared
// machine is set by whatever else ran then; the median over tail-block cycles of each
// call position in the cycle (the reverb's tail stage repeats every 8192 samples at
// these block sizes) shows what the schedule of the work costs, which is the figure to
// hold under a quarter of the block.
void worstCall (benchmark::State& state, Setting setting)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    constexpr int cycles = 9;
    auto processor = makeProcessor (rate, blockSize, setting);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;
    const double blockSeconds = blockSize / rate;
    const int positions = std::max (1, 8192 / blockSize);

    double worst = 0.0, worstPositionMedian = 0.0, total = 0.0;
    long long calls = 0;
    for (auto _ : state)
    {
        std::vector<std::vector<double>> seconds ((size_t) positions);
        for (int cycle = 0; cycle < cycles; ++cycle)
            for (int p = 0; p < positions; ++p)
            {
                fillTone (buffer, position, rate);
                const double start = threadSeconds();
                processor->processBlock (buffer, midi);
                const double s = threadSeconds() - start;
                seconds[(size_t) p].push_back (s);
                worst = std::max (worst, s);
                total += s;
                ++calls;
            }
        for (auto& times : seconds)
        {
            std::nth_element (times.begin(), times.begin() + cycles / 2, times.end());
            worstPositionMedian = std::max (worstPositionMedian, times[(size_t) cycles / 2]);
        }
    }
    state.counters["worst_position_median_per_block"] = worstPositionMedian / blockSeconds;
    state.counters["worst_call_per_block"] = worst / blockSeconds;
    state.counters["mean_call_per_block"] = total / (double) calls / blockSeconds;
}

void decayIntoSilence (benchmark::State& state)
{
    const double rate = 48000.0;
    const int blockSize = 512;
    auto processor = makeProcessor (rate, blockSize, Setting::quietDecay);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;

    for (auto _ : state)
    {
        for (int block = 0; block < (int) rate / blockSize; ++block) // one second of tone
        {
            fillTone (buffer, position, rate);
            processor->processBlock (buffer, midi);
        }

        // Then 60 s of silence, timed second by second.
        double first = 0.0, slowest = 0.0;
        for (int second = 0; second < 60; ++second)
        {
            double cpu = 0.0;
            for (int block = 0; block < (int) rate / blockSize; ++block)
            {
                buffer.clear();
                const double start = threadSeconds();
                processor->processBlock (buffer, midi);
                cpu += threadSeconds() - start;
            }
            if (second == 0)
                first = cpu;
            slowest = std::max (slowest, cpu);
        }
        state.counters["slowest_second_over_first"] = slowest / first;
        state.counters["first_second_core_percent"] = 100.0 * first;
    }
}
} // namespace

BENCHMARK_CAPTURE (realTimeFactor, defaults, Setting::defaults)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (realTimeFactor, heavy, Setting::heavy)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (worstCall, reverb, Setting::heavy)->Args ({ 48000, 64 })->Args ({ 192000, 512 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (worstCall, noReverb, Setting::defaults)->Args ({ 48000, 64 })->Args ({ 192000, 512 })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (decayIntoSilence)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The processor's parameter tree needs JUCE's message manager, as inside a host.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
