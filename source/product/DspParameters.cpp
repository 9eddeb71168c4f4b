// What each parameter does to the engine: tapers, power curves, pan law, filter designs,
// the mode's head and reverb gains, the tape update, and tap tempo.
#include "product/Dsp.h"

#include "framework/base_processor/BaseProcessor.h"
#include "framework/dsp/Taper.h"
#include "product/DspTables.h"
#include "product/Parameters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace OVL
{
using namespace KT650Tables;

namespace
{
using S = KT650Stages::SmoothedValues;
constexpr double pi = juce::MathConstants<double>::pi;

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

    const double v = value;
    if (index >= 0 && index < KT650::numParameters)
        parameterValues[(size_t) index].store (value, std::memory_order_relaxed);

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
            dropouts.set (v);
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
    smoothed.set (S::wowDepth, tapeLoops.getWowLength() * DSP::taperLookup (POTTAPER, value) / 3.0);
}

void KT650Dsp::setTapeBass (double value)
{
    if (isPrepared())
        smoothed.setCoefficients (S::tapeBassHighPass,
                                  DSP::highPass (DSP::taperLookup (TAPEBASSPOT, 1.0 - value), processingRate, 1.0));
}

void KT650Dsp::setShelf (int first, double frequency, double value)
{
    if (! isPrepared())
        return;
    const double g = toneGain (value);
    smoothed.setCoefficients (first, first == S::bassShelf ? DSP::lowShelfGain (frequency, processingRate, g)
                                                                        : DSP::highShelfGain (frequency, processingRate, g));
}

void KT650Dsp::setReverb()
{
    const auto& selected = MODESELECTOR[(size_t) mode];
    for (int head = 0; head < numHeads; ++head)
    {
        const double gain = decibelTaper (TAPEVOLDB, headLevel[(size_t) head]) * selected[(size_t) head];
        smoothed.set (S::headGain + head * maxChannels, maxChannels, gain);
    }
    smoothed.set (S::reverbReturnGain, reverbVolume * reverb.getConversion().rateRatio * reverbLevel * selected[3]);
}

void KT650Dsp::tap()
{
    // Head 1 at its centre repeats at the base delay, which the next tape update sets to
    // the tapped interval.
    if (isPrepared() && transport.tap())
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

void KT650Dsp::setTape()
{
    if (! isPrepared())
        return;

    const double rr = repeatRate;

    // The treble cut-off at the middle of its control follows the tape speed.
    if (! tapeDesigns.valid || tapeDesigns.repeatRate != repeatRate || tapeDesigns.tapeTreble != tapeTreble)
    {
        const std::array<double, 3> trebleRange { 300.0, 1700.0 + 6774.0 * rr, 22000.0 };
        const double cutoff = DSP::taperLookup (trebleRange, tapeTreble);
        tapeDesigns = { true, repeatRate, tapeTreble, cutoff, DSP::lowPass (cutoff, processingRate, 1.0),
                        DSP::hissShelf (hissShelfHzPerRepeatRate * rr, processingRate, hissLevel, hissShelfRatio) };
    }
    smoothed.set (S::trebleCutoff, tapeDesigns.trebleCutoff);
    smoothed.setCoefficients (S::trebleLowPass, tapeDesigns.trebleLowPass); // also ends a dropout
    trebleClosed = false;
    inputStage.setHissShelf (tapeDesigns.hissShelf);

    const double controlDelayMs = potDelayMs();
    transport.update (controlDelayMs, headPosition, syncOn, hostTempo.load (std::memory_order_relaxed));
    smoothed.set (S::head1Active, transport.getTarget (0) > 0.0 ? 1.0 : 0.0);
    smoothed.set (S::flutterFrequency, flutterHzPerRepeatRate * (rr + 0.5));

    // Show the delay actually used (tap tempo, sync) on the "Repeat R" control.
    const double baseDelayMs = transport.getBaseDelayMs();
    if (baseDelayMs != controlDelayMs)
        requestRepeatRate ((1000.0f - (float) baseDelayMs) / 990.0f);
}

double KT650Dsp::potDelayMs() const noexcept
{
    return maximumBaseDelayMs - repeatRateSpanMs * (double) repeatRate;
}

bool KT650Dsp::tapeIsCurrent() const noexcept
{
    return ! trebleClosed && transport.isCurrent (potDelayMs(), headPosition, syncOn, hostTempo.load (std::memory_order_relaxed));
}

void KT650Dsp::closeTrebleForDropout()
{
    // The last dropout of the base sample decides the treble target; the tape update of
    // the next base sample restores the normal one.
    double level;
    if (! dropouts.takeActive (level))
        return;
    const double cutoff = dropoutFloorHz + (frame.trebleCutoff - dropoutFloorHz) * level;
    smoothed.setCoefficients (S::trebleLowPass, DSP::lowPass (cutoff, processingRate, 1.0));
    trebleClosed = true;
}

double KT650Dsp::getTailSeconds() const
{
    auto value = [this] (int index) { return (double) parameterValues[(size_t) index].load (std::memory_order_relaxed); };
    if (value (KT650::power) <= 0.5)
        return 0.0;

    // One trip round a loop, for small signals: feedback, the record amplifier's band limits
    // and the tape's slope at rest; louder signals saturate and fall faster.
    const double tapeSlope = DSP::SaturationTable::gain * 2.0 / std::sqrt (pi);
    const double loopGain = std::pow (value (KT650::feedback), 3.0) * recordFilterGain * recordFilterGain * tapeSlope;
    const double repeats = loopGain <= 0.0 ? 1.0 : loopGain < 1.0 ? 1.0 + std::ceil (tailDecibels / (-20.0 * std::log10 (loopGain))) : 0.0;

    const auto& selected = MODESELECTOR[(size_t) std::clamp ((int) value (KT650::mode), 0, numModes - 1)];
    const std::array<float, numHeads> positions { (float) value (KT650::h1Pos), (float) value (KT650::h2Pos), (float) value (KT650::h3Pos) };
    const auto delays = KT650Stages::TapeTransport::headDelays (maximumBaseDelayMs - repeatRateSpanMs * value (KT650::repeatRate), positions,
                                                                value (KT650::sync) > 0.5, hostTempo.load (std::memory_order_relaxed));
    double seconds = 0.0;
    for (int head = 0; head < numHeads; ++head)
    {
        const bool heard = selected[(size_t) head] > 0.0 && value (KT650::h1Level + head) > 0.00001 && value (KT650::echoVol) > 0.0;
        if (heard)
            seconds = std::max (seconds, repeats > 0.0 ? repeats * delays.headMs[(size_t) head] / 1000.0 : maximumTailSeconds);
    }
    if (selected[3] > 0.0 && value (KT650::reverbVolume) > 0.0)
        seconds = std::max (seconds, reverbSeconds.load (std::memory_order_relaxed));
    return std::min (seconds, maximumTailSeconds);
}

} // namespace OVL
