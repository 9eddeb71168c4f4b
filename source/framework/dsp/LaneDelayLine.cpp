#include "framework/dsp/LaneDelayLine.h"

#include <algorithm>

namespace OVL::DSP
{
void LaneDelayLine::realloc (int newNumLanes, int newLength)
{
    // Moving the vector keeps its heap block, so pointers into it stay valid.
    previous = std::move (storage);
    numLanes = std::max (0, newNumLanes);
    length = std::max (0, newLength);
    storage.assign ((size_t) numLanes * 2 * (size_t) length, 0.0);
    clear();
}

void LaneDelayLine::clear()
{
    std::fill (storage.begin(), storage.end(), 0.0);
    position = 0;
    // As if the last push had written the row before position 0.
    newest = storage.data() + (size_t) std::max (0, 2 * length - 1) * (size_t) numLanes;
}

} // namespace OVL::DSP
