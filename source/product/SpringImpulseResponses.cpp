#include "product/SpringImpulseResponses.h"

#include <SpringImpulseResponseData.h>
#include <juce_core/juce_core.h>

#include <cstring>

namespace OVL
{
// The files hold little-endian floats, copied byte for byte.
static_assert (! juce::ByteOrder::isBigEndian(), "the embedded impulse responses are little-endian");

void SpringImpulseResponse::copyTo (std::vector<float>& destination) const
{
    int numBytes = 0;
    const char* bytes = SpringImpulseResponseData::getNamedResource (resourceName, numBytes);
    destination.assign (bytes != nullptr ? (size_t) numBytes / sizeof (float) : 0, 0.0f);
    // Binary data carries no alignment guarantee for floats: copy the bytes.
    if (! destination.empty())
        std::memcpy (destination.data(), bytes, destination.size() * sizeof (float));
}

} // namespace OVL
