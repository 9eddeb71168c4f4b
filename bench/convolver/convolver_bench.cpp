// Measures, for one stereo pair of two-stage convolvers with the spring response
// prepared for the running rate (as the engine prepares it), sized as the engine sizes
// them for a host block size:
// - the real-time factor: seconds of audio per second of CPU time of this thread;
// - the CPU time of single calls relative to the block's duration: typical, worst,
//   and that of the calls in which a tail block completes (the tail stage's work is
//   spread over the following tail block; it all lands in these calls when it is not).
//   CPU time of this thread, so that time lost to other processes on a busy machine
//   does not count.
// Then the real FFT, forward plus inverse, at several sizes.
//
// Every figure is the median of several repetitions; the machine may be busy.
//
// Usage: kt650_convolver_bench [seconds of audio per repetition, default 10]

#include "audiofft/AudioFFT.h"
#include "fftconvolver/TwoStageFFTConvolver.h"
#include "framework/dsp/ImpulseResponseRate.h"
#include "framework/dsp/ResponseTail.h"
#include "springgen/ImpulseResponseFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int repetitions = 5;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The spring response as the engine prepares it for the rate: the table of the chosen
// base rate, converted when the rate differs, trimmed where it falls below the floor.
// Empty when the table cannot be read.
std::vector<float> springResponseFor (double sampleRate)
{
    const auto plan = OVL::DSP::planImpulseResponseConversion (sampleRate);
    const std::string path = std::string (KT650_SOURCE_DIR) + "/resources/impulse_responses/IR_SPRING_"
                             + std::to_string (plan.baseRate) + ".bin";
    std::vector<float> response = springgen::readImpulseResponseFile (path).value_or (std::vector<float> {});
    if (! response.empty() && plan.needsConversion)
        OVL::DSP::convertImpulseResponseRate (response, plan.interpolation, plan.decimation);
    OVL::DSP::trimTailBelow (response, OVL::DSP::impulseResponseFloorDecibels);
    return response;
}

// Head and tail block sizes as the engine chooses them for a host block size.
size_t engineHeadBlock (size_t hostBlock)
{
    size_t head = 1;
    while (head < hostBlock)
        head *= 2;
    return head;
}

size_t engineTailBlock (size_t head) { return std::max<size_t> (8192, 2 * head); }

// Call times as a share of the block's duration.
struct ConvolverFigures
{
    double realTimeFactor = 0.0;
    double typicalCall = 0.0;   // median of all calls
    double worstCall = 0.0;     // slowest call
    double worstPhase = 0.0;    // the slowest position in the tail block cycle: its median call
    double tailBlockCall = 0.0; // median of the calls that complete a tail block
};

ConvolverFigures measureConvolvers (const std::vector<float>& response, double sampleRate, size_t hostBlock, double audioSeconds)
{
    const size_t head = engineHeadBlock (hostBlock);
    const size_t tail = engineTailBlock (head);
    fftconvolver::TwoStageFFTConvolver left, right;
    left.init (head, tail, response.data(), response.size());
    right.init (head, tail, response.data(), response.size());

    const size_t blocks = size_t (audioSeconds * sampleRate) / hostBlock;
    std::vector<float> inputLeft (std::max<size_t> (hostBlock, 65536)), inputRight (inputLeft.size());
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        for (size_t i = 0; i < inputLeft.size(); ++i)
        {
            inputLeft[i] = distribution (generator);
            inputRight[i] = distribution (generator);
        }
    }
    std::vector<float> outputLeft (hostBlock), outputRight (hostBlock);
    const double blockSeconds = double (hostBlock) / sampleRate;

    // Warm up: caches, and the convolvers' history filled as it is in use.
    for (size_t b = 0; b < 2 * tail / hostBlock + 2; ++b)
    {
        left.process (inputLeft.data(), outputLeft.data(), hostBlock);
        right.process (inputRight.data(), outputRight.data(), hostBlock);
    }

    std::vector<double> allCalls, tailCalls;
    std::vector<std::vector<double>> callsByPhase (std::max<size_t> (1, tail / hostBlock));
    allCalls.reserve (blocks);
    tailCalls.reserve (blocks * hostBlock / tail + 2);
    size_t position = 0; // within the input noise
    size_t samplesInTailBlock = (2 * tail / hostBlock + 2) * hostBlock % tail;

    const double cpuStart = threadCpuSeconds();
    for (size_t b = 0; b < blocks; ++b)
    {
        if (position + hostBlock > inputLeft.size())
            position = 0;
        const double start = threadCpuSeconds();
        left.process (inputLeft.data() + position, outputLeft.data(), hostBlock);
        right.process (inputRight.data() + position, outputRight.data(), hostBlock);
        const double elapsed = threadCpuSeconds() - start;

        allCalls.push_back (elapsed / blockSeconds);
        callsByPhase[samplesInTailBlock / hostBlock % callsByPhase.size()].push_back (elapsed / blockSeconds);
        samplesInTailBlock += hostBlock;
        if (samplesInTailBlock >= tail)
        {
            samplesInTailBlock -= tail;
            tailCalls.push_back (elapsed / blockSeconds);
        }
        position += hostBlock;
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;

    ConvolverFigures f;
    f.realTimeFactor = double (blocks) * blockSeconds / cpuSeconds;
    f.typicalCall = median (allCalls);
    f.worstCall = *std::max_element (allCalls.begin(), allCalls.end());
    f.tailBlockCall = median (tailCalls);
    for (const std::vector<double>& calls : callsByPhase)
        f.worstPhase = std::max (f.worstPhase, median (calls));
    if (outputLeft[0] != outputLeft[0]) // keeps the work observable
        std::printf ("NaN in the output\n");
    return f;
}

double measureFftPairSeconds (size_t size)
{
    audiofft::AudioFFT fft;
    fft.init (size);
    std::vector<float> data (size), re (size / 2 + 1), im (size / 2 + 1);
    std::mt19937 generator (2);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    for (float& s : data)
        s = distribution (generator);

    const size_t pairs = std::max<size_t> (8, (size_t (1) << 24) / size);
    const double start = threadCpuSeconds();
    for (size_t p = 0; p < pairs; ++p)
    {
        fft.fft (data.data(), re.data(), im.data());
        fft.ifft (data.data(), re.data(), im.data());
    }
    return (threadCpuSeconds() - start) / double (pairs);
}
} // namespace

int main (int argc, char** argv)
{
    const double audioSeconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 10.0;

    struct Case
    {
        double sampleRate;
        size_t hostBlock;
    };
    const Case cases[] = { { 48000, 32 }, { 48000, 64 }, { 48000, 256 }, { 48000, 512 }, { 48000, 4096 }, { 192000, 512 } };

    std::printf ("One stereo pair of two-stage convolvers with the spring response of the running rate;\n"
                 "medians of %d repetitions of %.0f s of audio. RTF = seconds of audio per CPU second.\n"
                 "Calls: CPU time of one host block (both channels) as a share of the block's duration:\n"
                 "the median call, the slowest, the slowest position in the tail block cycle (the median of\n"
                 "the calls at that position: the schedule's worst, without other processes' interference),\n"
                 "and the median of the calls that complete a tail block.\n\n",
                 repetitions, audioSeconds);
    std::printf ("%7s %8s %6s %6s %6s %8s %13s %11s %12s %16s\n", "rate", "response", "block", "head", "tail", "RTF",
                 "typical call", "worst call", "worst phase", "tail-block call");

    std::map<double, std::vector<float>> responses;
    for (const Case& c : cases)
    {
        std::vector<float>& response = responses[c.sampleRate];
        if (response.empty())
            response = springResponseFor (c.sampleRate);
        if (response.empty())
        {
            std::printf ("The spring response tables in %s/resources/impulse_responses cannot be read\n", KT650_SOURCE_DIR);
            return 1;
        }

        std::vector<double> rtf, typicalCall, worstCall, worstPhase, tailBlockCall;
        for (int r = 0; r < repetitions; ++r)
        {
            const ConvolverFigures f = measureConvolvers (response, c.sampleRate, c.hostBlock, audioSeconds);
            rtf.push_back (f.realTimeFactor);
            typicalCall.push_back (f.typicalCall);
            worstCall.push_back (f.worstCall);
            worstPhase.push_back (f.worstPhase);
            tailBlockCall.push_back (f.tailBlockCall);
        }
        const size_t head = engineHeadBlock (c.hostBlock);
        std::printf ("%7.0f %8zu %6zu %6zu %6zu %8.1f %12.1f%% %10.1f%% %11.1f%% %15.1f%%\n", c.sampleRate, response.size(),
                     c.hostBlock, head, engineTailBlock (head), median (rtf), 100.0 * median (typicalCall),
                     100.0 * median (worstCall), 100.0 * median (worstPhase), 100.0 * median (tailBlockCall));
        std::fflush (stdout);
    }

    std::printf ("\nReal FFT, forward + inverse, CPU time per pair; medians of %d repetitions.\n\n", repetitions);
    std::printf ("%8s %12s %16s\n", "size", "pair (us)", "ns / (N log2 N)");
    for (size_t size : { size_t (64), size_t (256), size_t (1024), size_t (4096), size_t (16384), size_t (65536) })
    {
        std::vector<double> seconds;
        for (int r = 0; r < repetitions; ++r)
            seconds.push_back (measureFftPairSeconds (size));
        const double pair = median (seconds);
        std::printf ("%8zu %12.2f %16.3f\n", size, 1e6 * pair, 1e9 * pair / (double (size) * std::log2 (double (size))));
    }
    return 0;
}
