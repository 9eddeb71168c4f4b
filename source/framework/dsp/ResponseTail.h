#pragma once

#include <cstddef>
#include <vector>

namespace OVL::DSP
{
// Where the spring responses end: their decay falls below this level relative to their
// peak about 2.5 s in, and the 48 kHz table's last 2 s are noise just under it.
constexpr double impulseResponseFloorDecibels = -120.0;

// Samples over which trimTailBelow measures the level: 5 to 23 ms at 44.1 to 192 kHz,
// short against a reverb's decay of tens of dB per second, and long enough that the
// power of noise measured over it varies by only about a third of a decibel.
constexpr std::size_t tailLevelWindow = 1024;

// Shortens an impulse response to end where its level falls below `floorDecibels`
// relative to its peak magnitude for good. The level is the mean square over
// tailLevelWindow consecutive samples, so a noise floor below the floor is trimmed even
// though single noise peaks rise above it: the response ends with the last window whose
// level reaches the floor, so everything louder, a late echo after a quiet stretch
// included, is kept. A silent response becomes empty. A floor that is not a finite
// number of decibels leaves the response as it is. Allocates nothing, but reads the
// whole response: for preparation, not for the audio thread.
void trimTailBelow (std::vector<float>& response, double floorDecibels);

} // namespace OVL::DSP
