// Real-time factors of the KT-650 processor (seconds of audio per CPU second, stereo,
// 512-sample blocks) for the default program and a heavy setting; the worst single call
// relative to the block duration at 64-sample blocks, which includes the calls where the
// reverb's tail blocks complete; and the CPU cost of silence while echoes decay.
//
//     kt650_processor_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>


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

void worstCall (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = 64;
    auto processor = makeProcessor (rate, blockSize, Setting::heavy);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;
    const double blockSeconds = blockSize / rate;

    double worst = 0.0, total = 0.0;
    long long calls = 0;
    for (auto _ : state)
    {
        // Three tail blocks of 8192 samples per iteration.
        for (int block = 0; block < 3 * 8192 / blockSize; ++block)
        {
            fillTone (buffer, position, rate);
            const double start = threadSeconds();
            processor->processBlock (buffer, midi);
            const double seconds = threadSeconds() - start;
            worst = std::max (worst, seconds);
            total += seconds;
            ++calls;
        }
    }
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
BENCHMARK (worstCall)->Arg (48000)->Iterations (4)->Unit (benchmark::kMillisecond);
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
