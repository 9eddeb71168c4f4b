#pragma once

namespace OVL
{
class BaseProcessor;

// The audio engine a processor owns and drives. The processor knows its engine only
// through this interface: it prepares it, forwards parameter changes by index, hands
// it every block (in place) and reads its latency; the editor polls its meters.
//
// Threads: prepareToPlay and releaseResources come from the host's preparation calls;
// parameterChanged and the process calls run on the audio thread and never overlap
// with preparation; getMeterValue runs on the message thread while audio runs, so
// everything it reads must be atomic in the implementation.
class BaseDsp
{
public:
    explicit BaseDsp (BaseProcessor& owner) : processor (owner) {}
    virtual ~BaseDsp();

    BaseDsp (const BaseDsp&) = delete;
    BaseDsp& operator= (const BaseDsp&) = delete;

    virtual void prepareToPlay (double sampleRate, int maxBlockSize, int numInputChannels, int numOutputChannels) = 0;
    virtual void releaseResources() = 0;

    // value is the parameter's plain value: 0..1 for a float parameter, the choice
    // index for a choice parameter.
    virtual void parameterChanged (int index, float value) = 0;

    // input and output may be the same arrays: read each sample before writing it.
    // Hosts sometimes send more samples than they announced, and may call before
    // preparing: an engine handles any numSamples, the processor passes the block on.
    virtual void processFloat (int numSamples, const float* const* input, float* const* output) = 0;
    virtual void processDouble (int numSamples, const double* const* input, double* const* output) = 0;

    // Called instead of processing while the host bypasses the plug-in: the output is
    // the input delayed by exactly `latency` samples.
    virtual void processBypassedFloat (int numSamples, const float* const* input, float* const* output) = 0;
    virtual void processBypassedDouble (int numSamples, const double* const* input, double* const* output) = 0;

    // How long the output goes on after the input stops (echoes, reverberation), in
    // seconds, for the current settings. Any thread.
    virtual double getTailSeconds() const { return 0.0; }

    // Current value of a meter, 0..1. Message thread.
    virtual double getMeterValue (int index) = 0;
    virtual double getHostMeterValue (int /*index*/) { return 0.0; }

    int latency = 0;          // samples at the host rate
    int maxBlockSize = 0;     // of the last prepareToPlay
    double sampleRate = 0.0;  // of the last prepareToPlay
    int numInputChannels = 0;
    int numOutputChannels = 0;

protected:
    // Used only to push values back into parameters (tap tempo, tempo sync).
    BaseProcessor& processor;
};

} // namespace OVL
