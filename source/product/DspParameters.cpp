// What each parameter does to the engine: tapers, power curves, pan law, filter designs,
// the mode's head and reverb gains, and tap tempo.
#include "product/Dsp.h"

#include "framework/base_processor/BaseProcessor.h"
#include "framework/dsp/Taper.h"
#include "product/DspTables.h"
#include "product/Parameters.h"

#include <algorithm>
#include <cmath>

namespace OVL
{
using namespace KT650Tables;

namespace
{
constexpr double pi = 3.141592653589793;

// Gain of a level control over a three-point dB table; the control's bottom is silence.
double decibelTaper (const std::array<double, 3>& table, double value)
{
    if (value <= 0.00001)
        return 0.0;
    return std::pow (10.0, DSP::taperLookup (table, value) / 20.0);
}

// The tone controls span -6 dB (0) to +6 dB (1).
double toneGain (double value)
{
    return std::pow (10.0, (12.0 * value - 6.0) / 20.0);
}

// "Floor" and "Tape Bass" rest at their defaults with the machine's own quiet floor and
// lowest tape-bass cut-off (10 Hz, the control's bottom): the sound every new instance and
// every factory program has had. Anywhere else they follow their tapers.
constexpr double restingNoiseFloor = (double) 0.05f;
constexpr double restingTapeBass = 0.0;

bool isAtDefault (KT650::Parameter index, double value)
{
    return std::abs (value - KT650::defaultValueOf (index)) < BaseProcessor::parameterChangeThreshold;
}
} // namespace

void KT650Dsp::parameterChanged (int index, float value)
{
    // A host can hand over a not-a-number through automation; it must not reach the
    // smoothed values, which would carry it into the tape loops for good.
    if (! std::isfinite (value))
        return;

    using S = SmoothedValues;
    const double v = value;
    if (index >= 0 && index < KT650::numParameters)
        parameterValues[(size_t) index] = value;

    switch (index)
    {
        case KT650::power:
            powerOn.store (value > 0.5f, std::memory_order_relaxed);
            smoothed.set (S::powerGain, value > 0.5f ? 1.0 : 0.0);
            break;
        case KT650::inVol:
            smoothed.set (S::inputGain, decibelTaper (TAPEVOLDB, v));
            break;
        case KT650::floorLevel:
            smoothed.set (S::noiseFloor, isAtDefault (KT650::floorLevel, v) ? restingNoiseFloor : v);
            break;
        case KT650::wowFlutter:
            setWowFlutter (v);
            break;
        case KT650::dryLevel:
        case KT650::dryMute:
            if (index == KT650::dryLevel)
                dryLevel = v;
            else
                dryMute = value;
            smoothed.set (S::dryGain, decibelTaper (TAPEINVOLDB, dryLevel) * (dryMute > 0.5f ? 0.0 : 1.0));
            break;
        case KT650::send: // "Echo" (1) takes the input off the tape
            smoothed.set (S::recordSend, value > 0.5f ? 0.0 : 1.0);
            break;
        case KT650::sync:
            syncOn = value > 0.5f;
            break;
        case KT650::dryPre: // "Clean" (1) sends the dry signal through the preamp model
            smoothed.set (S::dryPreampMix, value > 0.5f ? 1.0 : 0.0);
            break;
        case KT650::h1Pos:
        case KT650::h2Pos:
        case KT650::h3Pos:
            headPosition[(size_t) (index - KT650::h1Pos)] = value;
            setTape();
            break;
        case KT650::h1Level:
        case KT650::h2Level:
        case KT650::h3Level:
            headLevel[(size_t) (index - KT650::h1Level)] = value;
            setReverb();
            break;
        case KT650::h1Pan:
        case KT650::h2Pan:
        case KT650::h3Pan:
        {
            // Balance of the head's own channels: channel 0 by the cosine, the others by the sine.
            const double theta = v * pi / 2.0;
            const int first = S::headPan + (index - KT650::h1Pan) * maxChannels;
            smoothed.set (first, std::cos (theta));
            smoothed.set (first + 1, maxChannels - 1, std::sin (theta));
            break;
        }
        case KT650::mode:
            mode = std::clamp ((int) value, 0, numModes - 1);
            setReverb();
            break;
        case KT650::repeatRate:
            repeatRate = value;
            lastRepeatRateRequest = -1.0f; // the control moved: a new request may be needed
            setTape();
            break;
        case KT650::motorAcc:
            if (isPrepared())
                smoothed.set (S::motorRate, (0.1 + 4.1 * (v * v * v)) / oversampling * (44100.0 / sampleRate));
            break;
        case KT650::feedback:
            smoothed.set (S::feedback, v * v * v);
            break;
        case KT650::echoVol:
            smoothed.set (S::echoVolume, v);
            break;
        case KT650::reverbVolume:
            reverbVolume = value;
            setReverb();
            break;
        case KT650::outVol:
            // The reciprocal of the gain 10^((48 v - 19) / 20) glides; the signal is divided by it.
            smoothed.set (S::outputReciprocalGain, std::pow (10.0, -0.05 * (48.0 * v - 24.0 + 5.0)));
            smoothed.set (S::outputOn, value > 0.0f ? 1.0 : 0.0);
            break;
        case KT650::headroom:
        {
            const double h = 0.8 * v + 0.2;
            smoothed.set (S::headroom, h * h);
            break;
        }
        case KT650::tapeBass:
            setTapeBass (isAtDefault (KT650::tapeBass, v) ? restingTapeBass : v);
            break;
        case KT650::tapeTreble:
            tapeTreble = value;
            setTape();
            break;
        case KT650::bass:
            setShelf (S::bassShelf, bassShelfHz, v);
            break;
        case KT650::treble:
            setShelf (S::trebleShelf, trebleShelfHz, v);
            break;
        case KT650::dropouts:
            dropoutsOn = value > 0.0f;
            dropoutThresholdN = 60 + (int) (-48.0 * v);
            break;
        case KT650::tapTempo:
            if (value >= 1.0f)
                tap();
            break;
        default:
            break;
    }
}

void KT650Dsp::setWowFlutter (double value)
{
    smoothed.set (SmoothedValues::wowDepth, wowLength * DSP::taperLookup (POTTAPER, value) / 3.0);
}

void KT650Dsp::setTapeBass (double value)
{
    if (isPrepared())
        smoothed.setCoefficients (SmoothedValues::tapeBassHighPass,
                                  DSP::highPass (DSP::taperLookup (TAPEBASSPOT, 1.0 - value), processingRate, 1.0));
}

void KT650Dsp::setShelf (int first, double frequency, double value)
{
    if (! isPrepared())
        return;
    const double g = toneGain (value);
    smoothed.setCoefficients (first, first == SmoothedValues::bassShelf ? DSP::lowShelfGain (frequency, processingRate, g)
                                                                        : DSP::highShelfGain (frequency, processingRate, g));
}

void KT650Dsp::setReverb()
{
    using S = SmoothedValues;
    const auto& selected = MODESELECTOR[(size_t) mode];
    for (int head = 0; head < numHeads; ++head)
    {
        const double gain = decibelTaper (TAPEVOLDB, headLevel[(size_t) head]) * selected[(size_t) head];
        smoothed.set (S::headGain + head * maxChannels, maxChannels, gain);
    }
    smoothed.set (S::reverbReturnGain, reverbVolume * rateRatio * reverbLevel * selected[3]);
}

void KT650Dsp::tap()
{
    if (! isPrepared())
        return;

    tapCounterLimit = tapCounterSeconds * sampleRate;

    // A tap within 50 ms of the first one is a bounce and leaves the measurement running.
    if (tapCounter <= 0.0 || tapCounter >= tapDebounceSeconds * sampleRate)
        tapArmed = ! tapArmed;
    if (tapArmed)
        return; // first tap: the counter runs from here

    tappedDelayMs = std::clamp (tapCounter / sampleRate * 1000.0, minimumBaseDelayMs, maximumBaseDelayMs);
    tapPending = true;
    tapCounter = 0.0;
    // Head 1 at its centre repeats at the base delay, which the next tape update sets to
    // the tapped interval.
    processor.setParameterValue (KT650::h1Pos, 0.5f);
}

void KT650Dsp::requestRepeatRate (float value)
{
    // The control already shows it, or it was asked for and has not come back yet: asking
    // again every sample would flood the host with gestures.
    if (value == repeatRate || value == lastRepeatRateRequest)
        return;
    lastRepeatRateRequest = value;
    processor.setParameterValue (KT650::repeatRate, value);
}

void KT650Dsp::SmoothedValues::set (int index, double value) noexcept
{
    auto& t = target[(size_t) index];
    if (t == value)
        return;
    t = value;
    if (! moving[(size_t) index])
    {
        moving[(size_t) index] = true;
        movingIndices[(size_t) numMoving++] = index;
    }
}

void KT650Dsp::SmoothedValues::set (int first, int n, double value) noexcept
{
    for (int i = first; i < first + n; ++i)
        set (i, value);
}

bool KT650Dsp::SmoothedValues::step() noexcept
{
    // A step that leaves a value where it is leaves it there at every later step too,
    // until its target changes: the value stops moving and is not visited again.
    int stillMoving = 0;
    for (int n = 0; n < numMoving; ++n)
    {
        const auto i = (size_t) movingIndices[(size_t) n];
        const double next = current[i] + (target[i] - current[i]) * k;
        if (next == current[i])
            moving[i] = false;
        else
        {
            current[i] = next;
            movingIndices[(size_t) stillMoving++] = (int) i;
        }
    }
    numMoving = stillMoving;
    return stillMoving > 0;
}

void KT650Dsp::SmoothedValues::settle() noexcept
{
    current = target;
    moving.fill (false);
    numMoving = 0;
}

void KT650Dsp::SmoothedValues::glide (int index, int n, double* values) const noexcept
{
    // The arithmetic of step(): a value that stood still stays where it stood.
    double v = current[(size_t) index];
    const double t = target[(size_t) index];
    for (int i = 0; i < n; ++i)
        values[i] = v = v + (t - v) * k;
}

void KT650Dsp::SmoothedValues::setCoefficients (int first, const DSP::BiquadCoefficients& c) noexcept
{
    set (first, c.b0);
    set (first + 1, c.b1);
    set (first + 2, c.a1);
    set (first + 3, c.b2);
    set (first + 4, c.a2);
}

DSP::BiquadCoefficients KT650Dsp::SmoothedValues::currentCoefficients (int first) const noexcept
{
    const auto* c = current.data() + first;
    return { c[0], c[1], c[2], c[3], c[4] };
}

} // namespace OVL
