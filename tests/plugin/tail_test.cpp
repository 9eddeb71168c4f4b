// The tail the plug-in reports to hosts that stop at the end of an export: the echoes and
// the reverb really are 90 dB down once it has passed, and it follows the settings.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<const char*, float>>; // parameter ID, plain value

void set (juce::AudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, plain] : settings)
    {
        auto& parameter = kt650test::parameter (processor, id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
    }
}

// An impulse through a mono processor with no hiss or hum, rendered for `seconds`.
std::vector<float> renderImpulse (juce::AudioProcessor& processor, double rate, double seconds)
{
    constexpr int blockSize = 1024;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < (int) (seconds * rate); start += blockSize)
    {
        buffer.clear();
        if (start == 0)
            buffer.setSample (0, 0, 1.0f);
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

struct MonoUnit
{
    OVL::KT650Processor processor;
    static constexpr double rate = 44100.0;

    explicit MonoUnit (const Settings& settings)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (mono);
        set (processor, { { "Floor", 0.0f } });
        set (processor, settings);
        processor.setRateAndBufferSizeDetails (rate, 1024);
        processor.prepareToPlay (rate, 1024);
    }
};
} // namespace

TEST (Tail, EchoesAndReverbAre90DecibelsDownWhenTheReportedTailHasPassed)
{
    const Settings cases[] = {
        {},                                                              // head 1 at 505 ms, feedback 0.5
        { { "Feedback", 0.0f } },                                        // one echo
        { { "Mode", 2.0f }, { "Feedback", 0.72f }, { "H3 Pos", 1.0f } }, // head 3 at 2 s, long feedback
        { { "Mode", 10.0f }, { "Reverb Volume", 1.0f }, { "Repeat R", 1.0f }, { "Feedback", 0.6f } },
        { { "Mode", 11.0f }, { "Reverb Volume", 1.0f } },                // the spring alone
    };
    for (const auto& settings : cases)
    {
        MonoUnit unit (settings);
        const double tail = unit.processor.getTailLengthSeconds();
        SCOPED_TRACE (tail);
        ASSERT_GT (tail, 0.0);
        ASSERT_LT (tail, 30.0);

        const auto out = renderImpulse (unit.processor, MonoUnit::rate, tail + 0.5);
        const auto end = (size_t) (tail * MonoUnit::rate) + 32;
        float peak = 0.0f, after = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            (i < end ? peak : after) = std::max (i < end ? peak : after, std::abs (out[i]));
        EXPECT_LT (20.0 * std::log10 (after / peak), -90.0);
    }
}

TEST (Tail, FollowsTheSettingsTheUnitPlays)
{
    MonoUnit unit ({});
    auto& processor = unit.processor;
    // The unit takes new values at its next block, as it hears them.
    auto tailAfter = [&] (const Settings& settings) {
        set (processor, settings);
        renderImpulse (processor, MonoUnit::rate, 0.01);
        return processor.getTailLengthSeconds();
    };
    const double defaults = tailAfter ({});
    const double longerFeedback = tailAfter ({ { "Feedback", 0.6f } });
    EXPECT_GT (longerFeedback, defaults);
    EXPECT_GT (tailAfter ({ { "H1 Pos", 1.0f } }), 1.9 * longerFeedback); // twice the delay

    EXPECT_EQ (tailAfter ({ { "Feedback", 1.0f } }), 30.0); // the loop sustains itself
    EXPECT_EQ (tailAfter ({ { "Echo Vol", 0.0f } }), 0.0);  // nothing heard of it
    EXPECT_EQ (tailAfter ({ { "Echo Vol", 0.5f }, { "Power", 0.0f } }), 0.0);
}
