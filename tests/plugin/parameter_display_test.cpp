// What a host's generic editor shows for each parameter and what typed text sets.

#include "ProcessorFixture.h"

#include "framework/base_processor/ParameterText.h"

#include <cmath>
#include <limits>

using namespace kt650test;

TEST (TwoDecimalText, RoundsToHundredthsBeforeCutting)
{
    struct Case
    {
        double value;
        int maxLength;
        const char* text;
    };

    const Case cases[] = {
        { 0.0, 5, "0.00" },
        { 0.5, 5, "0.50" },
        { 3.14159, 5, "3.14" },
        { 50.0, 5, "50.00" },
        { 100.0, 5, "100.0" },
        { -0.5, 5, "-0.50" },
        { -50.0, 5, "-50.0" },
        { 2200.0, 5, "2200." },
        { 99.999, 5, "100.0" },
        { 0.125, 5, "0.13" },     // halves away from zero
        { -0.125, 5, "-0.13" },
        { 0.004, 5, "0.00" },
        { -0.004, 5, "0.00" },    // no "-0.00"
        { 0.07, 5, "0.07" },
        { 1105.0, 16, "1105.00" },
        { -10.0, 16, "-10.00" },
        { 12345.678, 3, "123" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OVL::twoDecimalText (c.value, c.maxLength), c.text) << c.value << " cut to " << c.maxLength;

    EXPECT_EQ (OVL::twoDecimalText (std::numeric_limits<double>::quiet_NaN(), 5), "");
    EXPECT_EQ (OVL::twoDecimalText (std::numeric_limits<double>::infinity(), 5), "");
}

namespace
{
struct DisplayCase
{
    const char* id;
    float value; // normalised
    const char* text;
};

struct EntryCase
{
    const char* id;
    const char* text;
    float value; // normalised
};
} // namespace

TEST (ParameterDisplay, ShowsEachKindOfValue)
{
    const DisplayCase cases[] = {
        // 0..100 with "dB", five characters before the label
        { "Feedback", 0.5f, "50.00dB" },
        { "Feedback", 0.0f, "0.00dB" },
        { "Feedback", 1.0f, "100.0dB" },
        { "Reverb Volume", 0.097887f, "9.79dB" },
        { "Wow Flutter", 0.99999f, "100.0dB" },
        // levels: the value itself
        { "In vol", 0.5f, "0.50" },
        { "Out vol", 1.0f, "1.00" },
        { "Dry Level", 0.49771f, "0.50" },
        // fractions
        { "Repeat R", 0.429396f, "0.43" },
        { "H1 Pos", 1.0f, "1.00" },
        { "Tap Tempo", 0.0f, "0.00" },
        // pan: distance from the centre, no side
        { "H1 Pan", 0.5f, "C" },
        { "H1 Pan", 0.25f, "75.25" },
        { "H2 Pan", 0.75f, "75.25" },
        { "H3 Pan", 0.0f, "100.0" },
        { "H3 Pan", 1.0f, "100.0" },
        { "H1 Pan", 0.4999f, "50.51" },
        { "H1 Pan", 0.5001f, "50.51" },
        // tape filters and tone, full two decimals
        { "Tape Bass", 0.5f, "1105.00" },
        { "Tape Bass", 0.0f, "10.00" },
        { "Tape Bass", 1.0f, "2200.00" },
        { "Tape Treble", 0.5f, "1250.00" },
        { "Tape Treble", 0.0f, "300.00" },
        { "Tape Treble", 1.0f, "2200.00" },
        { "Bass", 0.0f, "-10.00" },
        { "Bass", 0.5f, "0.00" },
        { "Treble", 1.0f, "10.00" },
        { "Treble", 0.25f, "-5.00" },
        // choices
        { "Power", 1.0f, "On" },
        { "Dry Mute", 0.0f, "Off" },
        { "Send", 1.0f, "Echo" },
        { "Dry Pre", 1.0f, "Clean" },
        { "Mode", 4.0f / 11.0f, "H1+Rvb" },
        { "Mode", 1.0f, "Rvb" },
    };

    auto processor = createPlugin();

    for (const auto& c : cases)
        EXPECT_EQ (parameter (*processor, c.id).getText (c.value, 1024), c.text) << c.id << " at " << c.value;
}

TEST (ParameterDisplay, TypedTextSetsTheValue)
{
    const EntryCase cases[] = {
        // 0..100 with "dB": the leading number counts, JUCE limits to 0..1
        { "Feedback", "75dB", 0.75f },
        { "Feedback", "  25.5 dB", 0.255f },
        { "Feedback", "loud", 0.0f },
        { "Feedback", "150", 1.0f },
        { "Feedback", "-20", 0.0f },
        { "Echo Vol", "1e1", 0.1f },
        // levels and fractions
        { "In vol", "0.75", 0.75f },
        { "In vol", "2", 1.0f },
        { "Out vol", "-1", 0.0f },
        { "Repeat R", "0.25", 0.25f },
        { "Repeat R", "2", 1.0f },
        // pan: a bare number is right of the centre, "L" marks the left
        { "H1 Pan", "C", 0.5f },
        { "H1 Pan", "0.5", 0.5f },
        { "H1 Pan", "20", 0.5f },
        { "H1 Pan", "75.25", 0.75f },
        { "H1 Pan", "R 75.25", 0.75f },
        { "H1 Pan", "L75.25", 0.25f },
        { "H1 Pan", "75.25 l", 0.25f },
        { "H1 Pan", "100", 1.0f },
        { "H1 Pan", "L100", 0.0f },
        { "H1 Pan", "L 500", 0.0f },
        // tape filters and tone
        { "Tape Bass", "1105", 0.5f },
        { "Tape Bass", "5", 0.0f },
        { "Tape Bass", "9999", 1.0f },
        { "Tape Treble", "1250", 0.5f },
        { "Tape Treble", "100", 0.0f },
        { "Tape Treble", "5000", 1.0f },
        { "Bass", "-10", 0.0f },
        { "Bass", "0", 0.5f },
        { "Treble", "+5 dB", 0.75f },
        { "Treble", "12", 1.0f },
        // choices by their text
        { "Mode", "All+Rvb", 10.0f / 11.0f },
        { "Power", "Off", 0.0f },
        { "Send", "Echo", 1.0f },
    };

    auto processor = createPlugin();

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parameter (*processor, c.id).getValueForText (c.text), c.value) << c.id << " typed \"" << c.text << "\"";
}

TEST (ParameterDisplay, TextThatIsNotANumberNeverGivesANonNumber)
{
    auto processor = createPlugin();

    for (auto* p : processor->getParameters())
        for (const auto* text : { "nan", "-NaN", "inf", "-inf", "", "   ", "dB" })
        {
            const auto value = p->getValueForText (text);
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << p->getName (100) << " typed \"" << text << "\" gives " << value;
        }
}

TEST (ParameterDisplay, ShownTextReadsBackAsTheSameValue)
{
    // A user copying a displayed value of a continuous parameter into the host's text
    // field lands on (almost) the same setting; pan returns on the right-hand side, the side a bare number means.
    auto processor = createPlugin();

    for (auto* p : processor->getParameters())
        for (const float value : { 0.0f, 0.25f, 0.5f, 0.7f, 1.0f })
        {
            if (dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr)
                continue;

            const auto text = p->getText (value, 1024);
            const auto readBack = p->getValueForText (text);
            const auto name = p->getName (100);
            const auto expected = name.endsWith ("Pan") && value < 0.5f ? 1.0f - value : value;
            EXPECT_NEAR (readBack, expected, 0.01f) << name << " at " << value << " shows \"" << text << "\"";
        }
}
