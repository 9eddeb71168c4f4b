#pragma once

#include <cstddef>
#include <vector>

namespace springgen
{
// The KT-650's spring reverb tank, modelled physically and rendered as impulse
// responses at 44.1 and 48 kHz.
//
// What makes a spring sound like one is dispersion: its group delay depends on
// frequency, so a click comes out as a chirp, and again after every round trip,
// stretched further each time. Each spring is a waveguide: a wave launched by the
// input transducer reaches the output end after one traversal and returns after every
// round trip, losing a little each time. A traversal is a pure delay plus a cascade of
// second-order allpass sections whose spacing shapes the group delay: below the
// transition frequency fc (about 4.3 kHz) it grows with frequency and steepens towards
// fc, so each arrival is a chirp rising from the low notes and bending over at fc; a
// fainter wave above fc brings chirps falling towards fc. In a spectrogram the first
// half second shows one curved stripe per round trip (some 44 ms apart at the bottom).
//
// The tank has one main spring and two shorter-lived ones of about its length, reached
// through longer couplings so the first arrivals follow one another. Per round trip a
// low-pass makes highs die first, weak allpass diffusers (the coils' irregularities)
// smear each family a little more, and a slow random wander of the loop's length keeps
// echoes from ringing metallically. A diffuse bed of scattered energy lies under the
// chirps, and a faint leak through the tank frame reaches the output first, 0.66 ms
// after the input. The transducers pass about 200 Hz to 9 kHz.
//
// Every parameter is given in seconds or hertz and the filters inside the loops take
// their poles from continuous-time ones, so both rates render the same tank.

constexpr double tableRate44k = 44100.0;
constexpr double tableRate48k = 48000.0;
constexpr size_t tableLength44k = 109226; // 2.477 s
constexpr size_t tableLength48k = 218453; // 4.551 s

struct SpringTables
{
    std::vector<float> at44k; // IR_SPRING_44100
    std::vector<float> at48k; // IR_SPRING_48000
};

// Renders both tables at the same level per sample: the 44.1 kHz table's sum of squares
// is 138.7 and the 48 kHz table's that times 48/44.1. The response fades out by
// 2.45 s and a noise floor below -120 dB fills the rest of each table. Deterministic.
SpringTables renderSpringTables();

// The tank's raw response to a unit impulse at the given rate, before the level is set
// and the fade and noise floor are applied.
std::vector<double> renderTankResponse (double sampleRate, size_t length);

} // namespace springgen
