#include "framework/base_processor/BaseProcessor.h"

#include <algorithm>

namespace OVL
{
void BaseProcessor::addProgram (const juce::String& name, const float* values, int numValues)
{
    jassert (numPrograms < maxPrograms && numValues <= FactoryProgram::maxValues);

    auto& program = programs[(size_t) numPrograms];
    program.number = numPrograms;
    program.name = name;
    program.numValues = std::min (numValues, FactoryProgram::maxValues);
    std::copy (values, values + program.numValues, program.values.begin());
    ++numPrograms;
}

int BaseProcessor::getNumPrograms() { return numPrograms; }
int BaseProcessor::getCurrentProgram() { return currentProgram; }

// Out-of-range indexes select the nearest program; they are never refused.
int BaseProcessor::limitProgramIndex (int index) const
{
    return std::max (0, std::min (index, numPrograms - 1));
}

void BaseProcessor::setCurrentProgram (int index)
{
    if (numPrograms == 0)
        return;

    // A host that reloads an instance may select again the program it believes current
    // (which the state does not record), before or after it restores the state and before
    // it plays: the restored values stay.
    if (restoredStateUnplayed.load() || programReselectionExpected.exchange (false))
        return;

    currentProgram = limitProgramIndex (index);
    const auto& program = programs[(size_t) currentProgram];

    // The engine receives the new values through the next block's poll.
    for (int i = 0; i < program.numValues; ++i)
        if (auto* parameter = parameterAt (i))
            parameter->setValueNotifyingHost (program.values[(size_t) i]);
}

const juce::String BaseProcessor::getProgramName (int index)
{
    if (numPrograms == 0)
        return {};

    return programs[(size_t) limitProgramIndex (index)].name;
}

// Factory programs keep their names.
void BaseProcessor::changeProgramName (int, const juce::String&) {}

} // namespace OVL
