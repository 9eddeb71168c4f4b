#pragma once

#include <array>

// The engine's dimensions, shared by its stages.
namespace OVL::KT650Stages
{
inline constexpr int maxChannels = 8;
inline constexpr int numHeads = 3;
inline constexpr int maxOversampling = 4;
// The tape machine runs in lanes, one per channel and head: lane = channel * 3 + head.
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

} // namespace OVL::KT650Stages
