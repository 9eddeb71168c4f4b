#pragma once

#include <cstddef>
#include <vector>

namespace springgen
{
// The KT-650's spring reverb tank, modelled physically and rendered as impulse
// responses at 44.1 and 48 kHz.
//
// Each of the tank's three springs is a dispersive waveguide: a wave launched by the
// input transducer reaches the output end after one traversal and then returns after
// every round trip, losing a little energy each time. Dispersion is what makes a
// spring sound like one: a traversal is a pure delay plus a cascade of second-order
// allpass sections whose centres crowd towards the transition frequency fc (about
// 4.3 kHz), so the group delay grows with frequency up to fc and falls above it.
// Every arrival is therefore a chirp rising towards fc (with a fainter one falling
// from above), and each round trip stretches it further. A low-pass per traversal
// makes highs die first, a slow random wander of each loop's length (as the coils
// sway) smears successive echoes so they do not ring metallically, the springs'
// slightly different lengths interleave their echoes, and short allpass diffusers
// where the transducers couple to the coils scatter the drive pulse. A faint leak of
// that scattered drive through the tank frame reaches the output first, 0.6 ms after
// the input.
//
// Every parameter is given in seconds or hertz, so both rates render the same tank.

constexpr double tableRate44k = 44100.0;
constexpr double tableRate48k = 48000.0;
constexpr size_t tableLength44k = 109226; // 2.477 s
constexpr size_t tableLength48k = 218453; // 4.551 s

struct SpringTables
{
    std::vector<float> at44k; // IR_SPRING_44100
    std::vector<float> at48k; // IR_SPRING_48000
};

// Renders both tables. Both share one gain, set so that the 44.1 kHz table's sum of
// squares is 138.7; the response fades out by 2.45 s and a noise floor below -120 dB
// fills the rest of each table. Deterministic.
SpringTables renderSpringTables();

// The tank's raw response to a unit impulse at the given rate, before the shared gain,
// fade and noise floor.
std::vector<double> renderTankResponse (double sampleRate, size_t length);

} // namespace springgen
