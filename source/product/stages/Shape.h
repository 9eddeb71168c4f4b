#pragma once

#include "framework/dsp/simd/Lanes.h"

#include <array>
#include <type_traits>

// The engine's dimensions, shared by its stages.
namespace OVL::KT650Stages
{
inline constexpr int maxChannels = 8;
inline constexpr int numHeads = 3;
inline constexpr int maxOversampling = 4;
// The tape machine runs in lanes, one per head and channel: lane = head * channels + channel.
inline constexpr int maxLanes = maxChannels * numHeads;

// One base sample's values of a stage: per oversampled sample (phase), per channel.
using PhaseValues = std::array<std::array<double, maxChannels>, maxOversampling>;

// The per-sample stages take the channel count as Channels, or 0 for any count (given at
// run time): mono and stereo get loops of known length.
template <int Channels>
constexpr int channelCount (int runtime) noexcept
{
    return Channels > 0 ? Channels : runtime;
}

// The lane type of a stage that runs its channels side by side: stereo in two lanes,
// other counts in groups of four.
template <int Channels>
using ChannelLanes = std::conditional_t<Channels == 2, DSP::simd::LanesOf<2>, DSP::simd::Lanes>;

} // namespace OVL::KT650Stages
