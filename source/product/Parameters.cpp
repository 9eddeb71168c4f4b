#include "product/Parameters.h"

#include "framework/base_processor/ParameterText.h"

#include <algorithm>
#include <cmath>

namespace OVL::KT650
{
namespace
{
// Five characters keep the knob-like displays short: "0.50", "75.25", "100.0".
constexpr int shortText = 5;

// The level, tape filter and tone displays show their full two decimals, so a column of
// values in a host's generic editor lines up ("1105.00", "-10.00", "0.50").
constexpr int fullText = 16;

// A display mapping 0..1 linearly onto lowest..highest.
struct LinearScale
{
    double lowest;
    double highest;

    double shown (float value) const { return lowest + (highest - lowest) * value; }

    // Typed text is limited to the scale first (in single precision, as it was read).
    float valueOf (const juce::String& text) const
    {
        const auto typed = std::clamp (readLeadingNumber (text), (float) lowest, (float) highest);
        return static_cast<float> ((typed - lowest) / (highest - lowest));
    }
};

constexpr LinearScale tapeBassScale { 10.0, 2200.0 };
constexpr LinearScale tapeTrebleScale { 300.0, 2200.0 };
constexpr LinearScale toneScale { -10.0, 10.0 };

// The pan display shows the distance from the centre: 100 at either side, 50.5 just off
// the centre. A number carries no side, so typed text may name one: "L75.25" or
// "75.25 L" is left of the centre; plain numbers and "R" are right of it. Anything at
// or below 50.5, "C" included (it reads as 0), is the centre.
juce::String panText (float value)
{
    if (std::isnan (value))
        return {};
    if (value == 0.5f)
        return "C";

    const auto distance = value < 0.5f ? 100.0 - 99.0 * value : 1.0 + 99.0 * value;
    return twoDecimalText (distance, shortText);
}

float panValue (const juce::String& text)
{
    constexpr float centreDistance = 50.5f;
    constexpr float sideDistance = 100.0f;

    const auto distance = std::clamp (readLeadingNumber (text.removeCharacters ("LlRr")), centreDistance, sideDistance);
    const auto isLeft = text.containsAnyOf ("Ll");

    return static_cast<float> (isLeft ? (100.0 - distance) / 99.0 : (distance - 1.0) / 99.0);
}
} // namespace

juce::StringArray choiceNames (Display display)
{
    switch (display)
    {
        case Display::onOff:   return { "Off", "On" };
        case Display::send:    return { "Normal", "Echo" };
        case Display::dryPath: return { "Pream", "Clean" };
        case Display::mode:
            return { "H1", "H2", "H3", "H2+H3", "H1+Rvb", "H2+Rvb", "H3+Rvb",
                     "H1+H2+Rvb", "H2+H3+Rvb", "H1+H3+Rvb", "All+Rvb", "Rvb" };
        case Display::level:
        case Display::decibels:
        case Display::fraction:
        case Display::pan:
        case Display::tapeBass:
        case Display::tapeTreble:
        case Display::tone:
            break;
    }

    jassertfalse;
    return {};
}

juce::String displayText (Display display, float value)
{
    switch (display)
    {
        case Display::level:      return twoDecimalText (value, fullText);
        case Display::fraction:   return twoDecimalText (value, shortText);
        case Display::pan:        return panText (value);
        case Display::tapeBass:   return twoDecimalText (tapeBassScale.shown (value), fullText);
        case Display::tapeTreble: return twoDecimalText (tapeTrebleScale.shown (value), fullText);
        case Display::tone:       return twoDecimalText (toneScale.shown (value), fullText);
        case Display::onOff:
        case Display::send:
        case Display::dryPath:
        case Display::mode:
        case Display::decibels:
            break;
    }

    jassertfalse;
    return {};
}

float displayValue (Display display, const juce::String& text)
{
    switch (display)
    {
        case Display::level:      return readLeadingNumber (text);
        case Display::fraction:   return std::clamp (readLeadingNumber (text), 0.0f, 1.0f);
        case Display::pan:        return panValue (text);
        case Display::tapeBass:   return tapeBassScale.valueOf (text);
        case Display::tapeTreble: return tapeTrebleScale.valueOf (text);
        case Display::tone:       return toneScale.valueOf (text);
        case Display::onOff:
        case Display::send:
        case Display::dryPath:
        case Display::mode:
        case Display::decibels:
            break;
    }

    jassertfalse;
    return 0.0f;
}

// Columns: Default, Cosmos, Old Machine, Ping Pong, Submarine, Thin Reflections,
// Voice Slapback, Widener, Pre 650, Pre Old Tape.
const std::array<std::array<float, numFactoryPrograms>, numParameters> FACTORY_PROGRAM_VALUES { {
    /* Power         */ { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    /* In vol        */ { 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f },
    /* Floor         */ { 0.5f, 0.05f, 0.784268f, 0.05f, 0.05f, 0.05f, 0.05f, 0.0f, 0.0f, 0.247461f },
    /* Wow Flutter   */ { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.302983f, 0.299077f, 0.0f, 1.0f },
    /* Dry Level     */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.49771f, 0.5f, 0.5f },
    /* Dry Mute      */ { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    /* Send          */ { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    /* Sync          */ { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    /* Dry Pre       */ { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    /* H1 Pos        */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
    /* H2 Pos        */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.875479f, 0.5f, 0.5f },
    /* H3 Pos        */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.118555f, 0.5f, 0.5f },
    /* H1 lvl        */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
    /* H2 lvl        */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
    /* H3 lvl        */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
    /* H1 Pan        */ { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
    /* H2 Pan        */ { 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f },
    /* H3 Pan        */ { 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f },
    /* Mode          */ { 0.363636f, 0.363636f, 0.0f, 0.909091f, 0.909091f, 0.363636f, 0.363636f, 0.727273f, 0.0f, 0.0f },
    /* Repeat R      */ { 0.429396f, 0.844973f, 0.5f, 0.771717f, 0.990732f, 0.716498f, 0.840404f, 1.0f, 0.5f, 0.0f },
    /* Motor Acc     */ { 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    /* Feedback      */ { 0.5f, 0.678587f, 0.620384f, 0.594567f, 0.710032f, 0.778054f, 0.345685f, 0.0f, 0.5f, 0.5f },
    /* Echo Vol      */ { 0.5f, 0.5f, 1.0f, 0.5f, 0.713832f, 0.693785f, 0.5f, 0.5f, 0.5f, 0.5f },
    /* Reverb Volume */ { 0.0f, 0.097887f, 0.0f, 0.0f, 0.069833f, 0.054102f, 0.037962f, 0.0f, 0.0f, 0.0f },
    /* Out vol       */ { 0.5f, 0.478995f, 0.261452f, 0.449769f, 0.240359f, 0.487749f, 0.484837f, 0.383576f, 0.274166f, 0.579563f },
    /* Headroom      */ { 0.5f, 0.695597f, 0.300604f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.391389f },
    /* Tape Bass     */ { 0.5f, 0.596254f, 0.37207f, 0.5f, 0.5f, 0.897781f, 0.5f, 0.0f, 0.5f, 0.5f },
    /* Tape Treble   */ { 0.15375f, 0.584304f, 0.020384f, 0.5f, 0.5f, 1.0f, 0.22967f, 1.0f, 0.5f, 0.203214f },
    /* Bass          */ { 0.5f, 0.5f, 0.330433f, 0.5f, 0.5f, 0.425462f, 0.5f, 0.5f, 0.5f, 0.621076f },
    /* Treble        */ { 0.5f, 0.5f, 0.690234f, 0.5f, 0.5f, 0.703391f, 0.5f, 0.5f, 0.5f, 0.41598f },
    /* Dropouts      */ { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    /* Tap Tempo     */ { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
} };

} // namespace OVL::KT650
