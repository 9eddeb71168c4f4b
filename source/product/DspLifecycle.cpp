// Construction, the built-in defaults, preparation and reset, bypassed processing and
// the meter.
#include "product/Dsp.h"

#include "framework/dsp/ImpulseResponseRate.h"
#include "framework/dsp/Random.h"
#include "framework/dsp/Taper.h"
#include "framework/dsp/Waveshaper.h"
#include "product/DspTables.h"
#include "product/SpringImpulseResponses.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace OVL
{
using namespace KT650Tables;

namespace
{
constexpr double pi = 3.141592653589793;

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

std::uint64_t nextPowerOfTwo (int n)
{
    std::uint64_t p = 1;
    while (p < (std::uint64_t) std::max (n, 1))
        p <<= 1;
    return p;
}
} // namespace

KT650Dsp::KT650Dsp (BaseProcessor& owner) : BaseDsp (owner)
{
    randomState = DSP::seedFrom (juce::Time::getMillisecondCounter());
    latency = dryDelayLength;

    for (const double phase : { 1.5 * pi - flutterPhaseSpread, 1.5 * pi, 1.5 * pi + flutterPhaseSpread })
    {
        flutterCosineSum += std::cos (phase);
        flutterSineSum += std::sin (phase);
    }

    setDefaultParameters();
}

KT650Dsp::~KT650Dsp() = default;

void KT650Dsp::releaseResources() {}

void KT650Dsp::setDefaultParameters()
{
    for (const auto& info : KT650::PARAMETERS)
        parameterValues[(size_t) info.index] = info.defaultValue;
    applyParameterValues();
}

void KT650Dsp::applyParameterValues()
{
    for (int index = 0; index < KT650::numParameters; ++index)
        if (index != KT650::tapTempo) // a tap is an event, not a setting
            parameterChanged (index, parameterValues[(size_t) index]);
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
    using S = SmoothedValues;
    const double fs = sampleRate;
    numChannels = std::clamp (std::min (numInputChannels, numOutputChannels), 0, maxChannels);
    blockCapacity = std::clamp (maxBlockSize, 1, largestPiece);
    dryDelay.realloc (numChannels, dryDelayLength);

    if (! (fs >= lowestModelRate && fs <= highestModelRate))
    {
        // Latency-only mode: the processing calls pass the input through the dry delay.
        oversampling = 0;
        processingRate = 0.0;
        return;
    }

    smoothed.k = 1.0 - std::exp (-1.0 / (smoothingSeconds * fs));

    // Meter ballistics: second-order low-pass at 2 Hz.
    {
        const double w = 2.0 * pi * std::min (meterLowPassHz, 0.4975 * fs) / fs;
        const double alpha = std::sin (w) / meterLowPassQ;
        const double a0 = 1.0 + alpha;
        const double cw = std::cos (w);
        meterLowPass.b0 = meterLowPass.b2 = (1.0 - cw) / (2.0 * a0);
        meterLowPass.b1 = (1.0 - cw) / a0;
        meterLowPass.a1 = -2.0 * cw / a0;
        meterLowPass.a2 = (1.0 - alpha) / a0;
    }

    DSP::chebyWaveshaper ((int) shaper.size(), shaper.data(), HARMONICS.data(), 1.0);
    const auto limits = DSP::findShaperLimits (shaper.data());
    shaperLower = limits.lower;
    shaperUpper = limits.upper;

    dcBlocker = DSP::highPass (dcBlockerHz, fs, 1.0);

    oversampling = oversamplingFor (fs);
    arrangeOversamplingFilters();
    interpolationHistory.realloc (numChannels, interpolationTaps);
    decimationHistory.realloc (numChannels, DSP::downsamplingTableSize (oversampling));

    processingRate = oversampling * fs;
    const double C = processingRate;

    hum.timeStep = 1.0 / C;
    hum.period = 1.0 / humHz;
    hum.frequency = humHz;
    hum.phaseOffset = 0.0;

    wowLength = (int) (wowSeconds * C);
    wowDelay.realloc (numChannels, wowLength + 1);

    flutter.timeStep = 1.0 / C;

    saturation.fill();

    // A base sample draws ten states for each hiss value and at most one for each dropout
    // step: per channel and oversampled sample.
    constexpr int drawsPerSample = 11;
    const int draws = drawsPerSample * oversampling * numChannels;
    noiseStream.prepare ((draws + DSP::XorshiftStream::runs - 1) / DSP::XorshiftStream::runs);

    recordLowPass = DSP::lowPass (recordLowPassHz, C, recordFilterGain);
    recordHighPass = DSP::highPass (recordHighPassHz, C, recordFilterGain);

    tapeLoops.realloc (numHeads * numChannels, (int) (tapeLoopSeconds * C));

    dropoutClock.timeStep = 1.0 / C;
    dropoutClock.period = 1.0 / dropoutClockHz;
    dropoutClock.frequency = dropoutClockHz;
    dropoutClock.phaseOffset = 0.0;

    prepareImpulseResponse();

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        inputCopy[(size_t) ch].assign ((size_t) blockCapacity, 0.0);
        reverbInput[(size_t) ch].assign ((size_t) blockCapacity, 0.0f);
        reverbOutput[(size_t) ch].assign ((size_t) blockCapacity, 0.0f);
    }
    reverbInputGain.assign ((size_t) blockCapacity, 0.0);

    headBlockSize = nextPowerOfTwo (std::min (maxBlockSize, largestPiece));
    tailBlockSize = headBlockSize <= 4096 ? 8192 : 2 * headBlockSize;
    for (auto& convolver : convolvers)
        convolver.init (headBlockSize, tailBlockSize, workingImpulseResponse.data(), workingImpulseResponse.size());

    tapArmed = false;
    hostTempo = 120.0;
    smoothed.set (S::head1Active, 1.0);
    for (int head = 0; head < numHeads; ++head)
    {
        auto& ramp = ramps[(size_t) head];
        ramp.position = ramp.target = initialHeadDelaySeconds[head] * C;
        smoothed.set (S::headDelay + head, ramp.position);
        ramp.direction = 1.0;
        ramp.arrived = true;
    }

    tapeDesigns = {}; // worked out for the old rate
    headTargets = {};
    // What the settings map to depends on the rate: the same settings, mapped again.
    applyParameterValues();
}

void KT650Dsp::arrangeOversamplingFilters()
{
    // Designed by phase, newest sample on tap 0 (ResamplingFIR.h).
    std::array<double, maxOversampling * interpolationTaps> byPhase {};
    DSP::upsamplingFIR (byPhase.data(), oversampling);
    interpolationTable.fill (0.0);
    for (int phase = 0; phase < oversampling; ++phase)
        for (int k = 0; k < interpolationTaps; ++k)
            interpolationTable[(size_t) (k * maxOversampling + phase)] = byPhase[(size_t) (phase * interpolationTaps + k)];

    // Decimation reads the history before the push: tap 0 meets the oldest sample (the
    // one the push overwrites), tap j the sample pushed j pushes earlier.
    std::array<double, DSP::firOrderPerFactor * maxOversampling + 1> taps {};
    DSP::downsamplingFIR (taps.data(), oversampling);
    const int n = DSP::downsamplingTableSize (oversampling);
    decimationTable[0] = taps[0];
    for (int k = 1; k < n; ++k)
        decimationTable[(size_t) k] = taps[(size_t) (n - k)];
}

void KT650Dsp::prepareImpulseResponse()
{
    const auto plan = DSP::planImpulseResponseConversion (sampleRate);
    impulseResponseBaseRate = plan.baseRate;
    interpolationFactor = plan.interpolation;
    decimationFactor = plan.decimation;
    rateRatio = plan.rateRatio;

    (plan.baseRate == DSP::impulseResponseRate48k ? IR_SPRING_48000 : IR_SPRING_44100).copyTo (workingImpulseResponse);

    if (plan.needsConversion)
        changeIRsampleRate();
}

int KT650Dsp::gcd (int a, int b)
{
    return DSP::gcd (a, b);
}

void KT650Dsp::changeIRsampleRate()
{
    DSP::convertImpulseResponseRate (workingImpulseResponse, interpolationFactor, decimationFactor);
}

void KT650Dsp::reset()
{
    hum.resetClocks();
    dropoutClock.resetClocks();
    flutter.resetClocks();

    interpolationHistory.clear();
    decimationHistory.clear();
    dryDelay.clear();
    wowDelay.clear();
    tapeLoops.clear();

    filterStates = {};
    feedback.fill (0.0);
    dropoutCounter.fill (0.0);
    dropoutActive = false;
    meterX1 = meterX2 = meterY1 = meterY2 = 0.0;
    meterValue.store (0.0, std::memory_order_relaxed);

    // Settings that reach the engine between now and the first block (a host restoring a
    // project, a program chosen, every parameter sent again) take effect at once there too.
    startAtCurrentSettings();
    startPending = true;
}

void KT650Dsp::startAtCurrentSettings()
{
    if (! isPrepared())
        return;
    setTape();
    for (int head = 0; head < numHeads; ++head)
    {
        auto& ramp = ramps[(size_t) head];
        ramp.position = ramp.target;
        ramp.arrived = true;
        smoothed.set (SmoothedValues::headDelay + head, ramp.target);
    }
    smoothed.settle();
    updateFrame();
}

//==============================================================================
void KT650Dsp::stepMeter (double input) noexcept
{
    const double x = std::abs (input);
    const auto& c = meterLowPass;
    const double y = c.b0 * x + c.b1 * meterX1 + c.b2 * meterX2 - c.a1 * meterY1 - c.a2 * meterY2;
    meterX2 = meterX1;
    meterX1 = x;
    meterY2 = meterY1;
    meterY1 = std::clamp (y, 0.0, 1.0);
    meterValue.store (y, std::memory_order_relaxed);
}

double KT650Dsp::getMeterValue (int)
{
    if (! powerOn.load (std::memory_order_relaxed))
        return 0.0;
    return (double) (float) std::clamp (meterValue.load (std::memory_order_relaxed), 0.0, 1.0);
}

void KT650Dsp::seedRandom (std::uint32_t value) noexcept
{
    randomState = DSP::seedFrom (value);
}

double KT650Dsp::getHeadDelayMs (int head) const noexcept
{
    return isPrepared() ? smoothed.current[(size_t) (SmoothedValues::headDelay + head)] * 1000.0 / processingRate : 0.0;
}

double KT650Dsp::getHeadDelayTargetMs (int head) const noexcept
{
    return isPrepared() ? ramps[(size_t) head].target * 1000.0 / processingRate : 0.0;
}

} // namespace OVL
