// Bad input never crashes the engine, never poisons it for good, and every path agrees.
#include "engine_rig.h"

#include <gtest/gtest.h>

#include <limits>

using namespace enginetest;
namespace P = OVL::KT650;

namespace
{
// A busy setting: every head, reverb, feedback, noise, wow and dropouts.
void busy (EngineRig& rig)
{
    // The same setting is applied to both rigs in each comparison below, so any difference in
    // their output comes from the input or the call pattern under test.
    rig.set (P::mode, 10.0f);
    rig.set (P::reverbVolume, 0.7f);
    rig.set (P::feedback, 0.9f);
    rig.set (P::floorLevel, 0.6f);
    rig.set (P::wowFlutter, 0.8f);
    rig.set (P::dropouts, 1.0f);
    rig.set (P::dryPre, 1.0f);
    rig.set (P::repeatRate, 0.9f);
    rig.settle();
}

// A 440 Hz sine at amplitude 0.5 whose last three quarters are zeroed, so most of each render is
// the tail the engine leaves. For 48000 samples the tone fills 0..11999 and silence starts at
// 12000.
Channels burst (const EngineRig& rig, int numSamples)
{
    auto s = rig.sine (numSamples, 440.0, 0.5);
    for (auto& channel : s)
        std::fill (channel.begin() + numSamples / 4, channel.end(), 0.0);
    return s;
}

// Returns false at the first NaN or infinity in any channel; empty input passes.
bool allFinite (const Channels& c)
{
    for (const auto& channel : c)
        for (double x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}
} // namespace

// Both rigs are built with identical arguments and settings, so any difference in their output
// comes from the input alone. Exact equality means the non-finite stretch is handled as zeros and
// changes no state that later samples depend on.
TEST (EngineRobustness, NonFiniteInputActsAsSilenceAndLeavesNoTrace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EngineRig poisoned (48000.0, 2, 256, 7), clean (48000.0, 2, 256, 7);
    busy (poisoned);
    busy (clean);

    auto input = burst (poisoned, 48000);
    auto bad = input;
    // Samples 1000..1255 fall inside the tone (which ends at 12000), so the engine's state is busy
    // when the bad values arrive.
    for (int i = 1000; i < 1256; ++i)
    {
        // Every index divisible by 3 gets NaN and the rest +inf: 1000 and 1001 are +inf, 1002 is
        // NaN.
        bad[0][(size_t) i] = (i % 3 == 0) ? nan : inf;
        bad[1][(size_t) i] = -inf;
        // The reference input has zeros at the same indices, giving the output the poisoned render
        // must match.
        input[0][(size_t) i] = input[1][(size_t) i] = 0.0;
    }
    const auto a = poisoned.render (bad);
    const auto b = clean.render (input);
    EXPECT_TRUE (allFinite (a));
    EXPECT_EQ (a, b);
}

TEST (EngineRobustness, HugeInputStaysFinite)
{
    EngineRig rig (44100.0, 2, 512, 3);
    busy (rig);
    auto input = rig.sine (20000, 100.0, 1.0e30);
    const auto out = rig.render (input);
    EXPECT_TRUE (allFinite (out));
    // The silent render after the 1e30 sine checks that the huge values left no overflowing state
    // behind.
    EXPECT_TRUE (allFinite (rig.render (rig.silence (20000))));
}

TEST (EngineRobustness, NotANumberParameterValuesAreIgnored)
{
    EngineRig a (48000.0, 1, 512, 5), b (48000.0, 1, 512, 5);
    busy (a);
    busy (b);
    // Only rig a receives NaN for indices 0..31 and the out-of-range indices 99 and -1; equal
    // output means none of these calls changed any setting.
    for (int index = 0; index < 32; ++index)
        a.engine.parameterChanged (index, std::numeric_limits<float>::quiet_NaN());
    a.engine.parameterChanged (99, 0.5f); // unknown index
    a.engine.parameterChanged (-1, 0.5f);
    const auto input = burst (a, 20000);
    EXPECT_EQ (a.render (input), b.render (input));
}

TEST (EngineRobustness, BlocksLongerThanPreparedAreProcessedInPieces)
{
    EngineRig pieces (48000.0, 2, 512, 9), whole (48000.0, 2, 512, 9);
    busy (pieces);
    busy (whole);
    const auto input = burst (pieces, 3000);
    // Rendered in blocks of 512, the size both engines were prepared for.
    const auto expected = pieces.render (input); // blocks of 512

    // Set after preparation, so the single 3000-sample call exceeds the prepared maximum (3000 = 5
    // × 512 + 440); equal output means splitting the call does not change the result.
    whole.blockSize = 3000; // one call of 3000 samples to an engine prepared for 512
    EXPECT_EQ (whole.render (input), expected);
}

TEST (EngineRobustness, ChannelsBeyondEightAreLeftUntouched)
{
    OVL::KT650Processor processor;
    auto& engine = *processor.engine;
    engine.prepareToPlay (48000.0, 128, 10, 10);

    std::vector<std::vector<float>> buffers (10, std::vector<float> (128, 0.0f));
    std::vector<float*> pointers;
    for (auto& b : buffers)
    {
        b[0] = 1.0f;
        pointers.push_back (b.data());
    }
    // The same pointer array is passed as input and output, so processing is in place.
    engine.processFloat (128, pointers.data(), pointers.data());
    for (int ch = 0; ch < 8; ++ch)
        EXPECT_EQ (std::max_element (buffers[(size_t) ch].begin(), buffers[(size_t) ch].end()) - buffers[(size_t) ch].begin(), latency) << ch;
    // Channels 8 and 9 must still hold the impulse at sample 0 and 127 zeros.
    for (int ch = 8; ch < 10; ++ch)
    {
        EXPECT_EQ (buffers[(size_t) ch][0], 1.0f);
        EXPECT_EQ (std::count (buffers[(size_t) ch].begin(), buffers[(size_t) ch].end(), 0.0f), 127);
    }
}

TEST (EngineRobustness, UnusableRatesOnlyDelayTheInput)
{
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e9 })
    {
        OVL::KT650Processor processor;
        auto& engine = *processor.engine;
        engine.prepareToPlay (rate, 64, 1, 1);
        std::vector<double> samples (200);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::sin (0.3 * (double) i);
        const auto input = samples;
        double* channel = samples.data();
        // Two calls of 100 samples on one buffer: samples 100..131 come from the last 32 input
        // samples of the first call, so the delay must carry across calls.
        engine.processDouble (100, &channel, &channel);
        channel += 100;
        engine.processDouble (100, &channel, &channel);
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ (samples[i], i < 32 ? 0.0 : input[i - 32]) << "rate " << rate << " sample " << i;
        EXPECT_EQ (engine.getMeterValue (0), 0.0);
    }
}

TEST (EngineRobustness, ZeroMaximumBlockSizeStillProcesses)
{
    OVL::KT650Processor processor;
    auto& engine = *processor.engine;
    // A maximum block size of 0, followed by calls of 300 samples each.
    engine.prepareToPlay (44100.0, 0, 1, 1);
    std::vector<double> samples (600, 0.0);
    samples[0] = 1.0;
    double* channel = samples.data();
    engine.processDouble (300, &channel, &channel);
    channel += 300;
    engine.processDouble (300, &channel, &channel);
    EXPECT_EQ (std::max_element (samples.begin(), samples.end()) - samples.begin(), latency);
    for (double x : samples)
        ASSERT_TRUE (std::isfinite (x));
}

TEST (EngineRobustness, AbsurdMaximumBlockSizeIsBounded)
{
    OVL::KT650Processor processor;
    auto& engine = static_cast<OVL::KT650Dsp&> (*processor.engine);
    engine.prepareToPlay (44100.0, 1 << 30, 1, 1);
    // A requested maximum of 1 << 30 leaves the reverb head at 32768.
    EXPECT_EQ (engine.getReverbHeadBlockSize(), 32768u);
    std::vector<double> samples (1000, 0.0);
    samples[0] = 1.0;
    double* channel = samples.data();
    engine.processDouble (1000, &channel, &channel);
    EXPECT_EQ (std::max_element (samples.begin(), samples.end()) - samples.begin(), latency);
}

TEST (EngineRobustness, FloatAndDoubleProcessingAgree)
{
    EngineRig a (44100.0, 2, 512, 11), b (44100.0, 2, 512, 11);
    busy (a);
    busy (b);
    const int n = 30000;
    auto input = burst (a, n);
    std::vector<std::vector<float>> floats (2);
    for (int ch = 0; ch < 2; ++ch)
        for (auto& x : input[(size_t) ch])
        {
            // Rounding to float first gives both paths the same input values.
            x = (double) (float) x; // representable in both
            floats[(size_t) ch].push_back ((float) x);
        }

    const auto doubles = a.render (input);
    // Rig b runs in chunks of 512 like a.render; 30000 = 58 × 512 + 304, so the last call has 304
    // samples.
    for (int start = 0; start < n; start += 512)
    {
        float* pointers[2] = { floats[0].data() + start, floats[1].data() + start };
        b.engine.processFloat (std::min (512, n - start), pointers, pointers);
    }
    // Each float sample must equal the double output rounded to float, with no tolerance.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (floats[(size_t) ch][(size_t) i], (float) doubles[(size_t) ch][(size_t) i]) << ch << " " << i;
}
