#pragma once

#include <array>

// Every constant of the KT-650's sound, written once. Levels given as 10^(dB / 20) are
// written out as their values, with the decibels alongside.
namespace OVL::KT650Tables
{
//==============================================================================
// Control tapers, looked up piecewise-linearly over the control's 0..1 travel.

// dB for input gain and head levels; a control at its bottom is silent.
inline constexpr std::array<double, 3> TAPEVOLDB { -60.0, 0.0, 12.0 };
// dB for the dry level.
inline constexpr std::array<double, 3> TAPEINVOLDB { -60.0, -5.1, 12.0 };
// Wow and flutter depth, as a fraction of the largest depth.
inline constexpr std::array<double, 11> POTTAPER { 0.0, 0.015, 0.041, 0.077, 0.113, 0.149, 0.288, 0.51, 0.75, 0.91, 1.0 };
// Tape bass high-pass cut-off in Hz, looked up at 1 - value.
inline constexpr std::array<double, 11> TAPEBASSPOT { 2200.0, 1200.0, 800.0, 400.0, 150.0, 72.0, 50.0, 40.0, 30.0, 20.0, 10.0 };

// Head delay multipliers of the base delay, per head, for position 0, 0.5 and 1.
inline constexpr std::array<std::array<double, 3>, 3> PBHEADSPOS { {
    { 0.0, 1.0, 2.0 },
    { 1.0, 2.0, 3.0 },
    { 2.0, 3.0, 4.0 },
} };

// Per mode: head 1, head 2, head 3, reverb; 1 lets it through, 0 mutes it.
inline constexpr int numModes = 12;
inline constexpr std::array<std::array<double, 4>, numModes> MODESELECTOR { {
    { 1, 0, 0, 0 }, // H1
    { 0, 1, 0, 0 }, // H2
    { 0, 0, 1, 0 }, // H3
    { 0, 1, 1, 0 }, // H2+H3
    { 1, 0, 0, 1 }, // H1+Rvb
    { 0, 1, 0, 1 }, // H2+Rvb
    { 0, 0, 1, 1 }, // H3+Rvb
    { 1, 1, 0, 1 }, // H1+H2+Rvb
    { 0, 1, 1, 1 }, // H2+H3+Rvb
    { 1, 0, 1, 1 }, // H1+H3+Rvb
    { 1, 1, 1, 1 }, // All+Rvb
    { 0, 0, 0, 1 }, // Rvb
} };

// Output shaper: amplitudes of the Chebyshev polynomials T0..T3 (a faint second and
// third harmonic).
inline constexpr std::array<double, 4> HARMONICS { 0.0, 1.0, 0.0006839116472814292, -1.0115794542598961e-5 };

// Tempo sync: note lengths in beats, ascending. Straight, triplet and dotted values from
// 1/32 of a beat to four beats.
inline constexpr std::array<double, 22> SYNC_NOTES {
    1.0 / 48.0, 1.0 / 32.0, 1.0 / 24.0, 3.0 / 64.0, 1.0 / 16.0, 1.0 / 12.0, 3.0 / 32.0, 1.0 / 8.0,
    3.0 / 16.0, 1.0 / 4.0, 1.0 / 3.0, 3.0 / 8.0, 1.0 / 2.0, 2.0 / 3.0, 3.0 / 4.0, 1.0,
    4.0 / 3.0, 3.0 / 2.0, 2.0, 8.0 / 3.0, 3.0, 4.0
};

//==============================================================================
// Levels and frequencies of the signal path.

inline constexpr double preampDrive = 0.4623810213992603;       // -6.7 dB into the preamp saturator
inline constexpr double preampHeadroom = 0.5;
inline constexpr double recordLowPassHz = 3550.0;               // preamp and record chains
inline constexpr double recordHighPassHz = 25.2;
inline constexpr double recordFilterGain = 0.8;
inline constexpr double humHz = 60.0;
inline constexpr double humAmplitude = 0.07328245331389041;     // -22.7 dB
inline constexpr double hissLevel = 0.00588843655355589;        // -44.6 dB
inline constexpr double hissShelfRatio = 0.7079457843841379;    // -3 dB at the top
inline constexpr double hissShelfHzPerRepeatRate = 12716.0;
inline constexpr double reverbLevel = 0.10256519262514074;      // -19.78 dB
inline constexpr double meterScale = 5.011872336272722;         // +14 dB
inline constexpr double bassShelfHz = 95.0;
inline constexpr double trebleShelfHz = 650.0;
inline constexpr double dcBlockerHz = 2.5;
inline constexpr double meterLowPassHz = 2.0;
inline constexpr double meterLowPassQ = 0.9;                    // alpha = sin w / 0.9
inline constexpr double dropoutClockHz = 4.0;
inline constexpr double dropoutThreshold = 0.95;                // clock crest that advances the counter
inline constexpr double dropoutFloorHz = 10.0;                  // where a dropout closes the treble
// The flutter runs at 1.58 Hz at the middle repeat rate (0.5), in proportion to the tape
// speed (repeat rate + 0.5), at every sample rate.
inline constexpr double flutterHzPerRepeatRate = 1.58;
// The three flutter oscillators sit at phases 3 pi / 2 and 3 pi / 2 +- this spread, so
// their sum swings by 1 + 2 cos(spread) = 2.273: the mean swing of three phases drawn at
// random from [pi, 2 pi), and the same in every instance.
inline constexpr double flutterPhaseSpread = 0.8807471019649965;

// Beats per minute when the host gives no usable tempo.
inline constexpr double defaultTempo = 120.0;

// Delays, in milliseconds.
inline constexpr double minimumBaseDelayMs = 10.0;
inline constexpr double maximumBaseDelayMs = 1000.0;
inline constexpr double repeatRateSpanMs = 990.0;               // base delay = 1000 - 990 * "Repeat R"
inline constexpr double initialHeadDelaySeconds[3] { 0.505, 1.010, 1.515 };

inline constexpr double tapeLoopSeconds = 8.0;
// The reported tail: until echoes have fallen this far below their first repeat, and
// never longer than this (a loop that sustains itself rings for ever).
inline constexpr double tailDecibels = 90.0;
inline constexpr double maximumTailSeconds = 30.0;
inline constexpr double wowSeconds = 0.005;
inline constexpr double smoothingSeconds = 0.05;
inline constexpr double tapCounterSeconds = 4.0;                // longest measured tap interval
inline constexpr double tapDebounceSeconds = 0.05;              // a second tap sooner than this is ignored

} // namespace OVL::KT650Tables
