#pragma once

#include "fftconvolver/TwoStageFFTConvolver.h"
#include "framework/dsp/BaseDsp.h"
#include "framework/dsp/CircularBuffer.h"
#include "framework/dsp/FirstOrderFilter.h"
#include "framework/dsp/LaneDelayLine.h"
#include "framework/dsp/Random.h"
#include "framework/dsp/ResamplingFIR.h"
#include "framework/dsp/Saturation.h"
#include "framework/dsp/SineLfo.h"
#include "product/Parameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace OVL
{
// The KT-650 tape echo engine: preamp, three playback heads on three tape loops with
// feedback and saturation, hiss and hum, wow and flutter, dropouts, tone shelves, spring
// reverb by convolution, output shaper and meter. The tape path runs oversampled (x4
// below 50 kHz, x2 below 100 kHz) and the whole output is 32 samples late, the reported
// latency.
//
// Files, one per stage: DspLifecycle.cpp (construction, defaults, preparation, reset,
// bypass, meter), DspParameters.cpp (parameter mapping, tap tempo), DspTransport.cpp
// (head delays, motor, tape loops, dropouts, wow and flutter), DspSignalPath.cpp (the
// per-sample chain); the constants live in DspTables.h.
class KT650Dsp : public BaseDsp
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int numHeads = 3;
    static constexpr int maxOversampling = 4;
    // The tape machine runs in lanes, one per channel and head: lane = channel * 3 + head.
    static constexpr int maxLanes = maxChannels * numHeads;
    static constexpr int dryDelayLength = 32; // the latency, at the host rate
    static constexpr int interpolationTaps = DSP::firTapsPerPhase;

    explicit KT650Dsp (BaseProcessor& owner);
    ~KT650Dsp() override;

    void prepareToPlay (double sampleRate, int maxBlockSize, int numInputChannels, int numOutputChannels) override;
    void releaseResources() override;
    void parameterChanged (int index, float value) override;
    void processFloat (int numSamples, const float* const* input, float* const* output) override;
    void processDouble (int numSamples, const double* const* input, double* const* output) override;
    void processBypassedFloat (int numSamples, const float* const* input, float* const* output) override;
    void processBypassedDouble (int numSamples, const double* const* input, double* const* output) override;
    double getMeterValue (int index) override;

    // Impulse-response rate conversion (preparation only).
    virtual int gcd (int a, int b);
    virtual void changeIRsampleRate();

    // Every parameter at its default, applied.
    void setDefaultParameters();
    // Tape update: treble and hiss filters, head delay targets, flutter rate; may move
    // the "Repeat R" control (tap tempo, sync).
    void setTape();
    // Head gains from levels and mode; reverb return gain.
    void setReverb();
    void setWowFlutter (double value);

    // Host tempo in beats per minute, written by the processor before every block.
    double hostTempo = 120.0;

    // Restarts the noise generator (hiss and dropouts) from a given state, for
    // reproducible renders. The engine seeds itself from the millisecond counter at
    // construction.
    void seedRandom (std::uint32_t value) noexcept;

    //==============================================================================
    // Read-only views for the editor's information and for tests.
    int getOversamplingFactor() const noexcept { return oversampling; }
    int getNumChannels() const noexcept { return numChannels; }
    // A head's delay now and where the motor is taking it, in milliseconds.
    double getHeadDelayMs (int head) const noexcept;
    double getHeadDelayTargetMs (int head) const noexcept;
    const std::vector<float>& getWorkingImpulseResponse() const noexcept { return workingImpulseResponse; }
    std::uint64_t getReverbHeadBlockSize() const noexcept { return headBlockSize; }
    std::uint64_t getReverbTailBlockSize() const noexcept { return tailBlockSize; }

private:
    //==============================================================================
    // Every value that glides: a target written by the controls and a current value that
    // follows it once per base sample with a 50 ms time constant. Filters glide by their
    // five coefficients (b0, b1, a1, b2, a2).
    struct SmoothedValues
    {
        enum Index : int
        {
            powerGain,
            inputGain,
            outputReciprocalGain,
            outputOn,
            noiseFloor,
            wowDepth,     // oversampled samples
            motorRate,    // head delay change per oversampled sample
            dryPreampMix,
            headDelay,                            // 3, oversampled samples
            headGain = headDelay + numHeads,      // 3 x 8 channels
            headPan = headGain + numHeads * maxChannels,
            feedback = headPan + numHeads * maxChannels,
            dryGain,
            recordSend,
            echoVolume,
            reverbReturnGain,
            headroom,
            trebleCutoff, // Hz
            trebleLowPass,                        // 5 coefficients each
            tapeBassHighPass = trebleLowPass + 5,
            bassShelf = tapeBassHighPass + 5,
            trebleShelf = bassShelf + 5,
            head1Active = trebleShelf + 5,
            flutterFrequency,
            count
        };

        double k = 0.0;
        std::array<double, count> current {};

        // Targets of one value, of n values from first on, of a filter's coefficients.
        void set (int index, double value) noexcept;
        void set (int first, int n, double value) noexcept;
        void setCoefficients (int first, const DSP::BiquadCoefficients& c) noexcept;
        // Every value toward its target: current += (target - current) * k. Only values
        // still moving are visited; returns whether any current value changed.
        bool step() noexcept;
        // Every current value to its target.
        void settle() noexcept;
        // The values one index takes over the next n steps, as step() will make them.
        void glide (int index, int n, double* values) const noexcept;
        DSP::BiquadCoefficients currentCoefficients (int first) const noexcept;

    private:
        std::array<double, count> target {};
        // The values a step may still change: those whose target changed since they last
        // stood still, listed in movingIndices.
        std::array<bool, count> moving {};
        std::array<int, count> movingIndices {};
        int numMoving = 0;
    };

    // Where the motor is moving one head's delay, in oversampled samples.
    struct HeadRamp
    {
        double position = 0.0;
        double target = 0.0;
        double direction = 1.0;
        bool arrived = true;
    };

    // The smoothed values one base sample works with, copied out of the bank (they only
    // change at the next smoother step).
    struct Frame
    {
        double powerGain, inputGain, outputReciprocalGain, outputOn, noiseFloor, wowDepth, motorRate,
            dryPreampMix, feedback, dryGain, recordSend, echoVolume, reverbReturnGain, headroom,
            trebleCutoff, head1Active, flutterFrequency;
        DSP::BiquadCoefficients trebleLowPass, tapeBassHighPass, bassShelf, trebleShelf;
        // Per tape lane: the head's delay (0 or above), its pan and level gains into the
        // channel, and the factor on its feedback (head 1: head 1 active, else 1).
        std::array<double, maxLanes> laneDelay, lanePan, laneGain, laneFeed;
    };
    // Oscillator values of one oversampled sample, shared by all channels.
    struct Modulation
    {
        double hum;
        double wowDelay;      // W * wow depth, oversampled samples
        double dropoutLevel;  // the dropout clock's sine limited to 0..1
    };
    using Modulations = std::array<Modulation, maxOversampling>; // one base sample's
    // One base sample's values of a stage, per oversampled sample and channel.
    using PhaseValues = std::array<std::array<double, maxChannels>, maxOversampling>;

    //==============================================================================
    // Lifecycle (DspLifecycle.cpp).
    void rebuild();
    void reset();
    // Heads at their delay targets and every smoothed value at its target, from the
    // current settings: how the first block after a preparation starts.
    void startAtCurrentSettings();
    // Every parameter value received so far applied again (after a rebuild, whose rate
    // changes what they map to).
    void applyParameterValues();
    void arrangeOversamplingFilters();
    void prepareImpulseResponse();
    bool isPrepared() const noexcept { return oversampling > 0; }
    void stepMeter (double input) noexcept;

    // Parameters (DspParameters.cpp).
    void setTapeBass (double value);
    void setShelf (int first, double frequency, double value);
    void tap();
    void requestRepeatRate (float value);

    // Transport (DspTransport.cpp).
    double nearestNoteMs (double delayMs) const noexcept;
    void stepHeadRamps (double motorRate) noexcept;
    void stepTapCounter() noexcept;
    Modulations stepModulation (const Frame& frame) noexcept;
    // The tape machine for the oversampled samples of one base sample, every channel: the
    // motor's step, the heads' loops, and wow and flutter of each channel's sum of heads.
    template <int Channels>
    void runTape (const PhaseValues& record, PhaseValues& wowed, const Frame& frame, const Modulations& modulations) noexcept;
    void stepDropouts (int channel, double level) noexcept;
    void closeTrebleForDropout (const Frame& frame);

    // Signal path (DspSignalPath.cpp).
    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* input, Sample* const* output);
    template <typename Sample>
    void process (int numSamples, const Sample* const* input, Sample* const* output);
    void renderBlock (int numSamples);
    // The per-sample stages take the channel count as Channels, or 0 for any count (read
    // at run time): mono and stereo get loops of known length.
    template <int Channels>
    int channelCount() const noexcept { return Channels > 0 ? Channels : numChannels; }
    template <int Channels>
    double renderBaseSample (int index, const Frame& frame);
    // The oversampled samples of one base sample, stage by stage: the dry path, noise and
    // record signal (renderInputs), the tape machine (runTape), tone and mix
    // (renderOutputs). The stages meet only through these values, so each runs all
    // oversampled samples in turn.
    template <int Channels>
    void renderInputs (const PhaseValues& input, PhaseValues& dry, PhaseValues& record, const Frame& frame, const Modulations& modulations) noexcept;
    template <int Channels>
    void renderOutputs (const PhaseValues& dry, const PhaseValues& echo, PhaseValues& output, const Frame& frame) noexcept;
    // The frame from the current smoothed values; they change only at a smoother step.
    void updateFrame() noexcept;

    //==============================================================================
    int numChannels = 0;        // processed channels: min(inputs, outputs), at most 8
    int blockCapacity = 0;      // longest piece processed at once
    int oversampling = 0;       // 0 until prepared
    double processingRate = 0.0; // oversampling * sampleRate

    SmoothedValues smoothed;
    Frame currentFrame {}; // the smoothed values' current values, see updateFrame()

    // The plain value of every parameter as last received: the engine's sound is a
    // function of these alone.
    std::array<float, KT650::numParameters> parameterValues {};
    // Set by every preparation: the next block starts at the current settings.
    bool startPending = false;

    // Parameter copies and flags.
    std::atomic<bool> powerOn { true };
    double dryLevel = 0.0;
    float dryMute = 0.0f;
    int mode = 0;
    std::array<float, numHeads> headLevel {};
    float reverbVolume = 0.0f;
    float repeatRate = 0.0f;
    float tapeTreble = 0.0f;
    std::array<float, numHeads> headPosition {};
    bool syncOn = false;
    bool dropoutsOn = false;
    int dropoutThresholdN = 0;

    // Oversampling filters (ResamplingFIR.h), stored so the FIRs vectorise: the
    // interpolation table by tap (newest sample first) with the phases of a tap side by
    // side (zero for phases beyond the factor), one multiply-add across the phases per
    // tap; the decimation table one coefficient per history sample, in the order of the
    // history (oldest first).
    std::array<double, interpolationTaps * maxOversampling> interpolationTable {};
    std::array<double, DSP::firOrderPerFactor * maxOversampling + 1> decimationTable {};

    // Delay lines.
    DSP::CircularBuffer interpolationHistory;
    DSP::CircularBuffer decimationHistory;
    DSP::CircularBuffer dryDelay;
    DSP::LaneDelayLine wowDelay;  // one lane per channel
    DSP::LaneDelayLine tapeLoops; // the heads' tape loops, one lane per tape lane
    int wowLength = 0;

    // Oscillators. The three flutter oscillators share one clock and frequency and differ
    // only by their fixed phases, so their sum is one sinusoid: W = 1.5 + 0.5 *
    // (sin(theta) * sum of cos(phase) + cos(theta) * sum of sin(phase)).
    DSP::SineLfo hum;
    DSP::SineLfo flutter;
    double flutterCosineSum = 0.0, flutterSineSum = 0.0;
    DSP::SineLfo dropoutClock;

    // Filters: coefficients and per-channel states (first order: one state each).
    DSP::BiquadCoefficients recordLowPass, recordHighPass; // preamp and the three record chains
    DSP::BiquadCoefficients hissShelf;                     // written by setTape, not smoothed
    DSP::BiquadCoefficients dcBlocker;                     // host rate
    struct FilterStates
    {
        std::array<double, maxChannels> preampLowPass, preampHighPass, hiss, bassShelf, trebleShelf, dcBlocker;
        std::array<double, maxLanes> recordLowPass, recordHighPass, tapeTreble, tapeBass;
    } filterStates {};

    // Output shaper.
    std::array<double, 4> shaper {};
    double shaperLower = 0.0, shaperUpper = 0.0;

    DSP::SaturationTable saturation;

    // Transport.
    std::array<HeadRamp, numHeads> ramps;
    std::array<double, maxLanes> feedback {}; // per tape lane
    std::array<double, maxChannels> dropoutCounter {};
    bool dropoutActive = false;       // a dropout in this base sample
    double dropoutCloseLevel = 0.0;   // the clock level of its last oversampled sample

    // Tap tempo.
    bool tapArmed = true;
    bool tapPending = false;
    double tapCounter = 0.0;      // base samples since the first tap
    double tapCounterLimit = 0.0;
    double tappedDelayMs = 0.0;
    float lastRepeatRateRequest = -1.0f; // what was last asked of "Repeat R" since it last changed

    // The tape update's two designs depend only on "Repeat R" and "Tape Treble"; they are
    // redesigned when either changes rather than every base sample.
    struct TapeDesigns
    {
        bool valid = false;
        float repeatRate = 0.0f, tapeTreble = 0.0f;
        double trebleCutoff = 0.0;
        DSP::BiquadCoefficients trebleLowPass, hissShelf;
    } tapeDesigns;

    // The head delays the tape update last worked out, and what they were worked out from:
    // with sync on that is four searches of the note table, so it is redone only when
    // the delay, a head position, sync or the tempo changes.
    struct HeadTargets
    {
        bool valid = false;
        double delayMs = 0.0;
        bool syncOn = false;
        double tempo = 0.0;
        std::array<float, numHeads> positions {};
        double baseDelayMs = 0.0;
        std::array<double, numHeads> samples {};
    } headTargets;

    // Block buffers, per channel, blockCapacity samples each.
    std::array<std::vector<double>, maxChannels> inputCopy;
    std::array<std::vector<float>, maxChannels> reverbInput;
    std::array<std::vector<float>, maxChannels> reverbOutput;
    std::vector<double> reverbInputGain; // the smoothed input gain of each base sample

    // Spring reverb.
    std::vector<float> workingImpulseResponse;
    std::uint64_t headBlockSize = 0, tailBlockSize = 0;
    std::array<fftconvolver::TwoStageFFTConvolver, maxChannels> convolvers;
    int impulseResponseBaseRate = 0;
    int interpolationFactor = 1, decimationFactor = 1;
    double rateRatio = 0.0; // 44,100 / fs, offsets the converted response's loudness

    // Meter: second-order low-pass of the output peak (direct form I).
    DSP::BiquadCoefficients meterLowPass;
    double meterX1 = 0.0, meterX2 = 0.0, meterY1 = 0.0, meterY2 = 0.0;
    std::atomic<double> meterValue { 0.0 };

    std::uint32_t randomState = 1;
    // The random states one base sample draws, made ahead of the draws (Random.h).
    DSP::XorshiftStream noiseStream;
};

} // namespace OVL
