#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The KT-650's parameters and factory programs: every constant of the parameter table
// lives here, written once.
namespace OVL::KT650
{
// The index the engine knows each parameter by. The IDs below are what hosts, saved
// states and the editor use.
enum Parameter : int
{
    power,
    inVol,
    floorLevel,
    wowFlutter,
    dryLevel,
    dryMute,
    send,
    sync,
    dryPre,
    h1Pos,
    h2Pos,
    h3Pos,
    h1Level,
    h2Level,
    h3Level,
    h1Pan,
    h2Pan,
    h3Pan,
    mode,
    repeatRate,
    motorAcc,
    feedback,
    echoVol,
    reverbVolume,
    outVol,
    headroom,
    tapeBass,
    tapeTreble,
    bass,
    treble,
    dropouts,
    tapTempo,
    numParameters
};

// How a parameter is shown and typed. The first four are choice lists; the rest are
// continuous 0..1 values.
enum class Display
{
    onOff,      // "Off", "On"
    send,       // "Normal", "Echo"
    dryPath,    // "Pream", "Clean"
    mode,       // the twelve head and reverb combinations
    level,      // the 0..1 value itself, two decimals
    decibels,   // 0..100 followed by "dB"
    fraction,   // the 0..1 value, two decimals in five characters
    pan,        // distance from the centre, 50.5..100, "C" at the centre
    tapeBass,   // 10..2200
    tapeTreble, // 300..2200
    tone        // -10..+10
};

struct ParameterInfo
{
    Parameter index;
    const char* id;
    Display display;
    float defaultValue; // 0..1, or the default choice index
};

// In the order the host lists and numbers them.
inline constexpr std::array<ParameterInfo, numParameters> PARAMETERS { {
    { power, "Power", Display::onOff, 1.0f },
    { inVol, "In vol", Display::level, 0.5f },
    { outVol, "Out vol", Display::level, 0.5f },
    { dryLevel, "Dry Level", Display::level, 0.5f },
    { h1Level, "H1 lvl", Display::level, 0.5f },
    { h2Level, "H2 lvl", Display::level, 0.5f },
    { h3Level, "H3 lvl", Display::level, 0.5f },
    { mode, "Mode", Display::mode, 0.0f },
    { reverbVolume, "Reverb Volume", Display::decibels, 0.0f },
    { feedback, "Feedback", Display::decibels, 0.5f },
    { echoVol, "Echo Vol", Display::decibels, 0.5f },
    { floorLevel, "Floor", Display::decibels, 0.5f },
    { dropouts, "Dropouts", Display::decibels, 0.0f },
    { headroom, "Headroom", Display::decibels, 0.5f },
    { wowFlutter, "Wow Flutter", Display::decibels, 0.0f },
    { motorAcc, "Motor Acc", Display::decibels, 0.5f },
    { dryMute, "Dry Mute", Display::onOff, 0.0f },
    { send, "Send", Display::send, 0.0f },
    { sync, "Sync", Display::onOff, 0.0f },
    { dryPre, "Dry Pre", Display::dryPath, 0.0f },
    { h1Pan, "H1 Pan", Display::pan, 0.5f },
    { h2Pan, "H2 Pan", Display::pan, 0.5f },
    { h3Pan, "H3 Pan", Display::pan, 0.5f },
    { tapeBass, "Tape Bass", Display::tapeBass, 0.5f },
    { tapeTreble, "Tape Treble", Display::tapeTreble, 0.5f },
    { bass, "Bass", Display::tone, 0.5f },
    { treble, "Treble", Display::tone, 0.5f },
    { repeatRate, "Repeat R", Display::fraction, 0.5f },
    { h1Pos, "H1 Pos", Display::fraction, 0.5f },
    { h2Pos, "H2 Pos", Display::fraction, 0.5f },
    { h3Pos, "H3 Pos", Display::fraction, 0.5f },
    { tapTempo, "Tap Tempo", Display::fraction, 0.0f },
} };

// The default of the parameter the engine knows by `index`.
constexpr float defaultValueOf (Parameter index)
{
    for (const auto& info : PARAMETERS)
        if (info.index == index)
            return info.defaultValue;
    return 0.0f;
}

constexpr bool isChoice (Display display)
{
    return display == Display::onOff || display == Display::send || display == Display::dryPath || display == Display::mode;
}

// The choice texts of a choice display.
juce::StringArray choiceNames (Display display);

// Value-to-text and text-to-value of a continuous display other than decibels (which
// uses the framework's range form). Typed text is read with JUCE's number reader;
// JUCE limits every result to 0..1.
juce::String displayText (Display display, float value);
float displayValue (Display display, const juce::String& text);

//==============================================================================
constexpr int numFactoryPrograms = 10;

inline constexpr std::array<const char*, numFactoryPrograms> FACTORY_PROGRAM_NAMES {
    "Default", "Cosmos", "Old Machine", "Ping Pong", "Submarine",
    "Thin Reflections", "Voice Slapback", "Widener", "Pre 650", "Pre Old Tape"
};

// Normalised values: one row per parameter index, one column per program.
extern const std::array<std::array<float, numFactoryPrograms>, numParameters> FACTORY_PROGRAM_VALUES;

} // namespace OVL::KT650
