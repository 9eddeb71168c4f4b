// Construction, the built-in defaults, preparation and reset, and the meter.
#include "product/Dsp.h"

#include "framework/dsp/ImpulseResponseRate.h"
#include "product/DspTables.h"

#include <algorithm>
#include <cmath>

namespace OVL
{
using namespace KT650Tables;

namespace
{
// Rates the tape model is built for. Outside them (including 0, negative and not-a-number
// rates) the engine only delays the input by its latency: an eight-second tape loop at
// an absurd rate would not fit in memory.
constexpr double lowestModelRate = 1000.0;
constexpr double highestModelRate = 768000.0;

// Longest piece processed at once; longer host blocks are processed in pieces. Bounds the
// block buffers and the reverb's head partition whatever block size a host announces.
constexpr int largestPiece = 32768;

int oversamplingFor (double sampleRate)
{
    if (sampleRate < 50000.0)
        return 4;
    return sampleRate < 100000.0 ? 2 : 1;
}
} // namespace

KT650Dsp::KT650Dsp (BaseProcessor& owner) : BaseDsp (owner)
{
    latency = KT650Stages::OutputStage::latency;
    setDefaultParameters();
}

KT650Dsp::~KT650Dsp() = default;

void KT650Dsp::releaseResources() {}

void KT650Dsp::setDefaultParameters()
{
    for (const auto& info : KT650::PARAMETERS)
        parameterValues[(size_t) info.index].store (info.defaultValue, std::memory_order_relaxed);
    applyParameterValues();
}

void KT650Dsp::applyParameterValues()
{
    for (int index = 0; index < KT650::numParameters; ++index)
        if (index != KT650::tapTempo) // a tap is an event, not a setting
            parameterChanged (index, parameterValues[(size_t) index].load (std::memory_order_relaxed));
}

void KT650Dsp::prepareToPlay (double newSampleRate, int newMaxBlockSize, int newNumInputChannels, int newNumOutputChannels)
{
    const bool unchanged = newSampleRate == sampleRate && newMaxBlockSize == maxBlockSize
                           && newNumInputChannels == numInputChannels && newNumOutputChannels == numOutputChannels;
    if (! unchanged)
    {
        sampleRate = newSampleRate;
        maxBlockSize = newMaxBlockSize;
        numInputChannels = newNumInputChannels;
        numOutputChannels = newNumOutputChannels;
        rebuild();
    }
    reset();
}

void KT650Dsp::rebuild()
{
    const double fs = sampleRate;
    numChannels = std::clamp (std::min (numInputChannels, numOutputChannels), 0, maxChannels);
    blockCapacity = std::clamp (maxBlockSize, 1, largestPiece);
    oversampling = fs >= lowestModelRate && fs <= highestModelRate ? oversamplingFor (fs) : 0;
    processingRate = oversampling * fs;
    outputStage.prepare (fs, oversampling, numChannels);

    if (isPrepared())
    {
        smoothed.prepare (fs);
        saturation.fill();
        oversampler.prepare (oversampling, numChannels);
        modulation.prepare (processingRate, oversampling);
        inputStage.prepare (processingRate, oversampling, numChannels, saturation);
        transport.prepare (fs, processingRate);
        hostTempo = defaultTempo;

        reverb.loadResponse (fs);
        if (reverb.getConversion().needsConversion)
            changeIRsampleRate();
        reverb.prepare (maxBlockSize, blockCapacity, numChannels);
        reverbSeconds.store ((double) reverb.getResponse().size() / fs, std::memory_order_relaxed);

        for (int ch = 0; ch < maxChannels; ++ch)
            inputCopy[(size_t) ch].assign ((size_t) (ch < numChannels ? blockCapacity : 0), 0.0);
        reverbInputGain.assign ((size_t) blockCapacity, 0.0);

        // The tape loops are the engine's largest buffers: without memory for them the
        // engine only delays the input, as at an unusable rate.
        if (! tapeLoops.prepare (processingRate, oversampling, numChannels, inputStage.getRecordFilters(), saturation))
        {
            oversampling = 0;
            processingRate = 0.0;
        }
    }

    tapeDesigns = {}; // worked out for the old rate
    // What the settings map to depends on the rate: the same settings, mapped again.
    applyParameterValues();
}

int KT650Dsp::gcd (int a, int b)
{
    return DSP::gcd (a, b);
}

void KT650Dsp::changeIRsampleRate()
{
    reverb.convertResponse();
}

void KT650Dsp::reset()
{
    outputStage.reset();
    if (! isPrepared())
        return;

    modulation.reset();
    oversampler.reset();
    inputStage.reset();
    tapeLoops.reset();
    dropouts.reset();

    // Settings that reach the engine between now and the first block (a host restoring a
    // project, a program chosen, every parameter sent again) take effect at once there too.
    startAtCurrentSettings();
    startPending = true;
}

void KT650Dsp::startAtCurrentSettings()
{
    setTape();
    transport.arrive (smoothed);
    smoothed.settle();
    frame.update (smoothed, numChannels);
}

double KT650Dsp::getMeterValue (int)
{
    return powerOn.load (std::memory_order_relaxed) ? outputStage.getMeterValue() : 0.0;
}

double KT650Dsp::getHeadDelayMs (int head) const noexcept
{
    return isPrepared() ? smoothed.current (KT650Stages::SmoothedValues::headDelay + head) * 1000.0 / processingRate : 0.0;
}

double KT650Dsp::getHeadDelayTargetMs (int head) const noexcept
{
    return isPrepared() ? transport.getTarget (head) * 1000.0 / processingRate : 0.0;
}

} // namespace OVL
