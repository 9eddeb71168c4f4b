#include "product/stages/Reverb.h"

#include "framework/dsp/ResponseTail.h"
#include "product/SpringImpulseResponses.h"

#include <algorithm>

namespace OVL::KT650Stages
{
namespace
{
// The reverb's head partition: the host block, and no larger than the longest piece the
// engine processes at once.
std::uint64_t nextPowerOfTwo (int n)
{
    std::uint64_t p = 1;
    while (p < (std::uint64_t) std::max (n, 1))
        p <<= 1;
    return p;
}
} // namespace

void Reverb::loadResponse (double sampleRate)
{
    conversion = DSP::planImpulseResponseConversion (sampleRate);
    (conversion.baseRate == DSP::impulseResponseRate48k ? IR_SPRING_48000 : IR_SPRING_44100).copyTo (response);
}

void Reverb::convertResponse()
{
    DSP::convertImpulseResponseRate (response, conversion.interpolation, conversion.decimation);
}

void Reverb::prepare (int maxBlockSize, int blockCapacity, int channels)
{
    // Below -120 dB the response is noise no one hears that every convolver would hold
    // and multiply.
    DSP::trimTailBelow (response, DSP::impulseResponseFloorDecibels);

    numChannels = channels;
    headBlockSize = nextPowerOfTwo (std::min (maxBlockSize, blockCapacity));
    tailBlockSize = headBlockSize <= 4096 ? 8192 : 2 * headBlockSize;
    for (int ch = 0; ch < maxChannels; ++ch)
    {
        auto& convolver = convolvers[(size_t) ch];
        const auto size = (size_t) (ch < numChannels ? blockCapacity : 0);
        inputs[(size_t) ch].assign (size, 0.0f);
        outputs[(size_t) ch].assign (size, 0.0f);
        inputs[(size_t) ch].shrink_to_fit();
        outputs[(size_t) ch].shrink_to_fit();
        if (ch < numChannels)
            convolver.init (headBlockSize, tailBlockSize, response.data(), response.size());
        else
            convolver.reset();
    }
}

void Reverb::process (int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        convolvers[(size_t) ch].process (inputs[(size_t) ch].data(), outputs[(size_t) ch].data(), (size_t) numSamples);
}

} // namespace OVL::KT650Stages
