// The per-sample chain: reverb per block, then per base sample the smoother, the tape
// update and, oversampled, preamp, noise, tape heads, wow and flutter and tone shelves;
// decimation, reverb return, output stage, power cross-fade and meter.
#include "product/Dsp.h"

#include "framework/dsp/Fir.h"
#include "framework/dsp/Random.h"
#include "framework/dsp/TargetClones.h"
#include "product/DspTables.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace OVL
{
using namespace KT650Tables;

static_assert (KT650Dsp::maxOversampling == 4, "the interpolation runs its phases as one bank of four FIRs");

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
    // The dry delay line alone: the output is the input `latency` samples late, and the
    // line continues seamlessly when processing resumes.
    const int channels = dryDelay.getNumChannels();
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < channels; ++ch)
            output[ch][i] = (Sample) dryDelay.readThenPush (ch, (double) input[ch][i]);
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
        smoothed.glide (SmoothedValues::inputGain, n, reverbInputGain.data());
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double x = sanitise ((double) input[ch][start + i]);
                inputCopy[(size_t) ch][(size_t) i] = x;
                reverbInput[(size_t) ch][(size_t) i] = (float) (x * reverbInputGain[(size_t) i]);
            }

        renderBlock (n);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                output[ch][start + i] = (Sample) inputCopy[(size_t) ch][(size_t) i];
    }
}

void KT650Dsp::renderBlock (int numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
        convolvers[(size_t) ch].process (reverbInput[(size_t) ch].data(), reverbOutput[(size_t) ch].data(), (size_t) numSamples);

    const auto render = numChannels == 1   ? &KT650Dsp::renderBaseSample<1>
                        : numChannels == 2 ? &KT650Dsp::renderBaseSample<2>
                                           : &KT650Dsp::renderBaseSample<0>;
    for (int i = 0; i < numSamples; ++i)
    {
        if (smoothed.step())
            updateFrame();
        setTape();
        stepTapCounter();
        stepMeter (numChannels > 0 ? (this->*render) (i, currentFrame) : 0.0);
    }
}

void KT650Dsp::updateFrame() noexcept
{
    using S = SmoothedValues;
    const auto& c = smoothed.current;
    Frame& f = currentFrame;
    f.powerGain = c[S::powerGain];
    f.inputGain = c[S::inputGain];
    f.outputReciprocalGain = c[S::outputReciprocalGain];
    f.outputOn = c[S::outputOn];
    f.noiseFloor = c[S::noiseFloor];
    f.wowDepth = c[S::wowDepth];
    f.motorRate = c[S::motorRate];
    f.dryPreampMix = c[S::dryPreampMix];
    f.feedback = c[S::feedback];
    f.dryGain = c[S::dryGain];
    f.recordSend = c[S::recordSend];
    f.echoVolume = c[S::echoVolume];
    f.reverbReturnGain = c[S::reverbReturnGain];
    f.headroom = c[S::headroom];
    f.trebleCutoff = c[S::trebleCutoff];
    f.head1Active = c[S::head1Active];
    f.flutterFrequency = c[S::flutterFrequency];
    f.trebleLowPass = smoothed.currentCoefficients (S::trebleLowPass);
    f.tapeBassHighPass = smoothed.currentCoefficients (S::tapeBassHighPass);
    f.bassShelf = smoothed.currentCoefficients (S::bassShelf);
    f.trebleShelf = smoothed.currentCoefficients (S::trebleShelf);
    for (int head = 0; head < numHeads; ++head)
    {
        const double delay = c[(size_t) (S::headDelay + head)];
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto lane = (size_t) (ch * numHeads + head);
            f.laneDelay[lane] = delay > 0.0 ? delay : 0.0;
            f.lanePan[lane] = c[(size_t) (S::headPan + head * maxChannels + ch)];
            f.laneGain[lane] = c[(size_t) (S::headGain + head * maxChannels + ch)];
            f.laneFeed[lane] = head == 0 ? f.head1Active : 1.0; // head 1 at zero delay never feeds back
        }
    }
}

template <int Channels>
double KT650Dsp::renderBaseSample (int index, const Frame& frame)
{
    const int channels = channelCount<Channels>();
    const int os = oversampling;
    double dryDelayed[maxChannels];
    PhaseValues upsampled, dry, record, echo, processed;

    const double* newest[maxChannels];
    for (int ch = 0; ch < channels; ++ch)
    {
        const double x = inputCopy[(size_t) ch][(size_t) index];
        dryDelayed[ch] = dryDelay.readThenPush (ch, x);
        interpolationHistory.push (ch, x);
        newest[ch] = interpolationHistory.history (ch) + interpolationTaps - 1;
    }
    double phases[maxChannels][maxOversampling];
    DSP::firBank4 (newest, channels, interpolationTable.data(), interpolationTaps, &phases[0][0]);
    for (int ch = 0; ch < channels; ++ch)
        for (int phase = 0; phase < os; ++phase)
            upsampled[(size_t) phase][(size_t) ch] = phases[ch][phase];

    const Modulations modulations = stepModulation (frame);
    renderInputs<Channels> (upsampled, dry, record, frame, modulations);
    runTape<Channels> (record, echo, frame, modulations);
    closeTrebleForDropout (frame);
    renderOutputs<Channels> (dry, echo, processed, frame);

    double meterInput = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        // Decimate from the history as it stands, then add this base sample's outputs: with
        // the interpolator's centre this puts the processed signal exactly 32 samples late.
        const double decimated = DSP::dotProduct (decimationHistory.history (ch), decimationTable.data(), decimationHistory.getLength());
        for (int phase = 0; phase < os; ++phase)
            decimationHistory.push (ch, processed[(size_t) phase][(size_t) ch]);

        double v = decimated + (double) reverbOutput[(size_t) ch][(size_t) index] * frame.reverbReturnGain;
        v = v / frame.outputReciprocalGain * frame.outputOn;

        // Output shaper, limited to its monotonic range.
        v = std::clamp (v, shaperLower, shaperUpper);
        const double v2 = v * v;
        const double shaped = shaper[0] + shaper[1] * v + shaper[2] * v2 + shaper[3] * (v2 * v);
        const double q = DSP::processFirstOrder (dcBlocker, filterStates.dcBlocker[(size_t) ch], shaped);

        // The meter follows the loudest channel, a later channel winning a tie.
        const double candidate = q * meterScale;
        if (std::abs (candidate) >= std::abs (meterInput))
            meterInput = candidate;

        const double d = dryDelayed[ch];
        inputCopy[(size_t) ch][(size_t) index] = d + (q - d) * frame.powerGain;
    }
    return meterInput;
}

template <int Channels>
OVL_AVX2_CLONES void KT650Dsp::renderInputs (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame, const Modulations& modulations) noexcept
{
    // Stage by stage, the channels side by side in blocks of four lanes; lanes past the
    // last channel are computed from zeros and never read.
    using DSP::LaneBlock;
    const int channels = channelCount<Channels>();
    const int blocks = (channels + DSP::blockLanes - 1) / DSP::blockLanes;
    // The random draws first, all of them: each channel's dropout step draws from the
    // random state right after the channel's hiss, as in a channel-by-channel pass.
    noiseStream.fill (randomState);
    PhaseValues noise;
    for (int phase = 0; phase < oversampling; ++phase)
        for (int ch = 0; ch < channels; ++ch)
        {
            noise[(size_t) phase][(size_t) ch] = noiseStream.nrand();
            stepDropouts (ch, modulations[(size_t) phase].dropoutLevel);
        }
    randomState = noiseStream.state();

    auto preampLowPassState = DSP::loadLanes (filterStates.preampLowPass, blocks);
    auto preampHighPassState = DSP::loadLanes (filterStates.preampHighPass, blocks);
    auto hissState = DSP::loadLanes (filterStates.hiss, blocks);
    const auto lowPass = recordLowPass, highPass = recordHighPass, hissFilter = hissShelf;
    for (int phase = 0; phase < oversampling; ++phase)
    {
        const auto& x = input[(size_t) phase];
        const auto& hissNoise = noise[(size_t) phase];
        for (int b = 0; b < blocks; ++b)
        {
            const LaneBlock in = DSP::gatherLanes (b, channels, [&] (int ch) { return x[(size_t) ch]; });

            // Dry path: clean, or through the preamp model.
            const LaneBlock a = in * frame.inputGain;
            const LaneBlock saturated = saturation.saturate (preampDrive * a, preampHeadroom);
            const LaneBlock preamp = DSP::processFirstOrder (highPass, preampHighPassState[(size_t) b],
                                                             DSP::processFirstOrder (lowPass, preampLowPassState[(size_t) b], saturated));
            const LaneBlock dryOut = a + (preamp - a) * frame.dryPreampMix;

            // Hiss and hum, recorded with the input.
            const LaneBlock hiss = DSP::processFirstOrder (hissFilter, hissState[(size_t) b], DSP::gatherLanes (b, channels, [&] (int ch) { return hissNoise[(size_t) ch]; }));
            const LaneBlock n = (hiss + humAmplitude * modulations[(size_t) phase].hum) * frame.noiseFloor;
            const LaneBlock recordOut = (in + n) * frame.inputGain * frame.recordSend;

            std::memcpy (dry[(size_t) phase].data() + DSP::blockLanes * b, &dryOut, sizeof dryOut);
            std::memcpy (record[(size_t) phase].data() + DSP::blockLanes * b, &recordOut, sizeof recordOut);
        }
    }
    DSP::storeLanes (preampLowPassState, blocks, filterStates.preampLowPass);
    DSP::storeLanes (preampHighPassState, blocks, filterStates.preampHighPass);
    DSP::storeLanes (hissState, blocks, filterStates.hiss);
}

template <int Channels>
OVL_AVX2_CLONES void KT650Dsp::renderOutputs (const PhaseValues& dry, const PhaseValues& echo, PhaseValues& output, const Frame& frame) noexcept
{
    // The heads' sum through the bass and treble shelves, mixed with the dry path.
    const int channels = channelCount<Channels>();
    auto& states = filterStates;
    const auto bass = frame.bassShelf, treble = frame.trebleShelf;
    for (int phase = 0; phase < oversampling; ++phase)
        for (int ch = 0; ch < channels; ++ch)
        {
            const double toned = DSP::processFirstOrder (treble, states.trebleShelf[(size_t) ch],
                                                         DSP::processFirstOrder (bass, states.bassShelf[(size_t) ch], echo[(size_t) phase][(size_t) ch]));
            output[(size_t) phase][(size_t) ch] = dry[(size_t) phase][(size_t) ch] * frame.dryGain + toned * frame.echoVolume;
        }
}

} // namespace OVL
