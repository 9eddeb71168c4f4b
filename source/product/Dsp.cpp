// The chain: per piece of a block the reverb, then per base sample the smoother, the
// tape update, and the stages in signal order.
#include "product/Dsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace OVL
{
namespace
{
// Input samples beyond this (+120 dBFS) are limited and non-finite ones become silence,
// so one bad block cannot poison the tape loops, filters or the reverb's history.
constexpr double inputLimit = 1.0e6;

double sanitise (double x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -inputLimit, inputLimit) : 0.0;
}
} // namespace

void KT650Dsp::processFloat (int n, const float* const* in, float* const* out) { process (n, in, out); }
void KT650Dsp::processDouble (int n, const double* const* in, double* const* out) { process (n, in, out); }
void KT650Dsp::processBypassedFloat (int n, const float* const* in, float* const* out) { processBypassed (n, in, out); }
void KT650Dsp::processBypassedDouble (int n, const double* const* in, double* const* out) { processBypassed (n, in, out); }

template <typename Sample>
void KT650Dsp::processBypassed (int numSamples, const Sample* const* input, Sample* const* output)
{
    // The latency line alone: the output is the input `latency` samples late, and the
    // line continues seamlessly when processing resumes.
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            output[ch][i] = (Sample) outputStage.delayDry (ch, (double) input[ch][i]);
}

template <typename Sample>
void KT650Dsp::process (int numSamples, const Sample* const* input, Sample* const* output)
{
    if (! isPrepared())
    {
        processBypassed (numSamples, input, output);
        return;
    }

    // Decaying echoes would otherwise reach subnormal numbers, which are slow on most CPUs.
    const juce::ScopedNoDenormals noDenormals;

    if (startPending)
    {
        startPending = false;
        startAtCurrentSettings();
    }

    // A host block longer than the prepared maximum is processed in pieces.
    for (int start = 0; start < numSamples; start += blockCapacity)
    {
        const int n = std::min (blockCapacity, numSamples - start);

        // Read the whole piece before writing any of it: input and output may be the same
        // arrays. The reverb hears the input at the input gain the tape path has at each
        // sample, so a moving "In vol" glides into the spring as it does onto the tape.
        smoothed.glide (KT650Stages::SmoothedValues::inputGain, n, reverbInputGain.data());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* reverbIn = reverb.input (ch);
            for (int i = 0; i < n; ++i)
            {
                const double x = sanitise ((double) input[ch][start + i]);
                inputCopy[(size_t) ch][(size_t) i] = x;
                reverbIn[i] = (float) (x * reverbInputGain[(size_t) i]);
            }
        }

        renderPiece (n);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                output[ch][start + i] = (Sample) inputCopy[(size_t) ch][(size_t) i];
    }
}

void KT650Dsp::renderPiece (int numSamples)
{
    reverb.process (numSamples);

    const auto render = numChannels == 1   ? &KT650Dsp::renderBaseSample<1>
                        : numChannels == 2 ? &KT650Dsp::renderBaseSample<2>
                                           : &KT650Dsp::renderBaseSample<0>;
    for (int i = 0; i < numSamples; ++i)
    {
        if (smoothed.step())
            frame.update (smoothed, numChannels, smoothed.headValuesMoved());
        if (! tapeIsCurrent())
            setTape();
        transport.stepTapCounter();
        (this->*render) (i);
    }
}

template <int Channels>
void KT650Dsp::renderBaseSample (int index)
{
    const int channels = KT650Stages::channelCount<Channels> (numChannels);
    if (channels == 0)
    {
        outputStage.stepMeter (0.0);
        return;
    }

    double in[maxChannels], delayedInput[maxChannels];
    for (int ch = 0; ch < channels; ++ch)
    {
        in[ch] = inputCopy[(size_t) ch][(size_t) index];
        delayedInput[ch] = outputStage.delayDry (ch, in[ch]);
    }

    PhaseValues upsampled, dry, record, echo, mixed;
    oversampler.upsample (in, channels, upsampled);
    const auto modulations = modulation.step (frame.flutterFrequency, frame.wowDepth, frame.noiseFloor != 0.0, dropouts.isOn());
    inputStage.process<Channels> (upsampled, dry, record, frame, modulations, dropouts);
    // The motor's steps only move delay targets, which this base sample does not read.
    transport.stepMotor (frame.motorRate, oversampling, smoothed);
    tapeLoops.process<Channels> (record, echo, frame, modulations);
    closeTrebleForDropout();
    outputStage.mix<Channels> (dry, echo, mixed, frame);

    // Decimated from the history as it stands, then this base sample's outputs pushed:
    // with the interpolator's centre this puts the processed signal exactly 32 samples late.
    double decimated[maxChannels];
    oversampler.decimate (mixed, channels, decimated);

    double reverbOut[maxChannels], out[maxChannels];
    for (int ch = 0; ch < channels; ++ch)
        reverbOut[ch] = (double) reverb.output (ch, index);
    const double meterReading = outputStage.finish<Channels> (decimated, reverbOut, delayedInput, frame, out);
    for (int ch = 0; ch < channels; ++ch)
        inputCopy[(size_t) ch][(size_t) index] = out[ch];
    outputStage.stepMeter (meterReading);
}

} // namespace OVL
