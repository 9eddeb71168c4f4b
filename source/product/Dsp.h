#pragma once

#include "framework/dsp/BaseDsp.h"
#include "framework/dsp/Saturation.h"
#include "product/DspTables.h"
#include "product/Parameters.h"
#include "product/stages/Dropouts.h"
#include "product/stages/InputStage.h"
#include "product/stages/Modulation.h"
#include "product/stages/OutputStage.h"
#include "product/stages/Oversampler.h"
#include "product/stages/Reverb.h"
#include "product/stages/SmoothedValues.h"
#include "product/stages/TapeLoops.h"
#include "product/stages/TapeTransport.h"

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
// The engine is the chain of its stages (product/stages): per block the reverb, then per
// base sample the smoother and the tape update, the oversampler, the modulation, the input
// stage, the tape transport's motor and the tape loops, and the output stage. Files:
// Dsp.cpp (the chain), DspLifecycle.cpp (construction, preparation, reset, meter),
// DspParameters.cpp (what each parameter does, the tape update, tap tempo); the
// constants live in DspTables.h.
class KT650Dsp : public BaseDsp
{
public:
    static constexpr int maxChannels = KT650Stages::maxChannels;
    static constexpr int numHeads = KT650Stages::numHeads;
    static constexpr int maxOversampling = KT650Stages::maxOversampling;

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
    // Until the heard heads' echoes fall 90 dB below their first repeat (by the loop's
    // small-signal gain) and the spring's response ends, at most maximumTailSeconds.
    double getTailSeconds() const override;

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
    std::atomic<double> hostTempo { KT650Tables::defaultTempo };

    // Restarts the noise generator (hiss and dropouts) from a given state, for
    // reproducible renders. The engine seeds itself from the millisecond counter at
    // construction.
    void seedRandom (std::uint32_t value) noexcept { inputStage.seedRandom (value); }

    //==============================================================================
    // Read-only views for the editor's information and for tests.
    int getOversamplingFactor() const noexcept { return oversampling; }
    int getNumChannels() const noexcept { return numChannels; }
    // A head's delay now and where the motor is taking it, in milliseconds.
    double getHeadDelayMs (int head) const noexcept;
    double getHeadDelayTargetMs (int head) const noexcept;
    const std::vector<float>& getWorkingImpulseResponse() const noexcept { return reverb.getResponse(); }
    std::uint64_t getReverbHeadBlockSize() const noexcept { return reverb.getHeadBlockSize(); }
    std::uint64_t getReverbTailBlockSize() const noexcept { return reverb.getTailBlockSize(); }

private:
    using PhaseValues = KT650Stages::PhaseValues;

    // Lifecycle (DspLifecycle.cpp).
    void rebuild();
    void reset();
    bool isPrepared() const noexcept { return oversampling > 0; }
    // Heads at their delay targets and every smoothed value at its target, from the
    // current settings: how the first block after a preparation starts.
    void startAtCurrentSettings();
    // Every parameter value received so far applied again (after a rebuild, whose rate
    // changes what they map to).
    void applyParameterValues();

    // Parameters (DspParameters.cpp).
    void setTapeBass (double value);
    void setShelf (int first, double frequency, double value);
    void tap();
    void requestRepeatRate (float value);
    // The tape treble closes toward 10 Hz while dropouts occur.
    void closeTrebleForDropout();
    // The base delay the "Repeat R" control sets (ms), before tap tempo and sync.
    double potDelayMs() const noexcept;
    // Whether a tape update now would change nothing: the tape update runs at every base
    // sample, but after the updates that parameter changes make, only the end of a
    // dropout, a tap, the pot delay, head positions, sync or tempo give it work.
    bool tapeIsCurrent() const noexcept;

    // The chain (Dsp.cpp).
    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* input, Sample* const* output);
    template <typename Sample>
    void process (int numSamples, const Sample* const* input, Sample* const* output);
    void renderPiece (int numSamples);
    template <int Channels>
    void renderBaseSample (int index);

    //==============================================================================
    int numChannels = 0;         // processed channels: min(inputs, outputs), at most 8
    int blockCapacity = 0;       // longest piece processed at once
    int oversampling = 0;        // 0 until prepared
    double processingRate = 0.0; // oversampling * sampleRate

    KT650Stages::SmoothedValues smoothed;
    KT650Stages::Frame frame {}; // the smoothed values' current values

    // The plain value of every parameter as last received: the engine's sound is a
    // function of these alone.
    // Atomic because the tail is worked out from them on the host's thread.
    std::array<std::atomic<float>, KT650::numParameters> parameterValues {};
    std::atomic<double> reverbSeconds { 0.0 }; // the prepared spring response's length
    // Set by every preparation: the next block starts at the current settings.
    bool startPending = false;

    // Parameter copies the mappings combine.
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
    float lastRepeatRateRequest = -1.0f; // what was last asked of "Repeat R" since it last changed
    bool trebleClosed = false; // by a dropout, until the next tape update

    // The tape update's two designs depend only on "Repeat R" and "Tape Treble"; they are
    // designed again when either changes rather than every base sample.
    struct TapeDesigns
    {
        bool valid = false;
        float repeatRate = 0.0f, tapeTreble = 0.0f;
        double trebleCutoff = 0.0;
        DSP::BiquadCoefficients trebleLowPass, hissShelf;
    } tapeDesigns;

    // The stages.
    DSP::SaturationTable saturation;
    KT650Stages::Oversampler oversampler;
    KT650Stages::Modulation modulation;
    KT650Stages::InputStage inputStage;
    KT650Stages::Dropouts dropouts;
    KT650Stages::TapeTransport transport;
    KT650Stages::TapeLoops tapeLoops;
    KT650Stages::OutputStage outputStage;
    KT650Stages::Reverb reverb;

    // Block buffers, per channel, blockCapacity samples each.
    std::array<std::vector<double>, maxChannels> inputCopy;
    std::vector<double> reverbInputGain; // the smoothed input gain of each base sample
};

} // namespace OVL
