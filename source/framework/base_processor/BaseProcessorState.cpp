#include "framework/base_processor/BaseProcessor.h"
#include "framework/base_processor/StateBlock.h"

#include <cmath>

namespace OVL
{
namespace
{
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// A "value" that is not a number would reach the parameter (and the engine) as NaN.
// It is dropped, so the parameter returns to its default as when "value" is missing.
// Infinite values need nothing: they are limited to the range like any other.
void dropValuesThatAreNotNumbers (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasType (parameterType) && child.hasProperty (valueProperty)
            && std::isnan (static_cast<double> (child[valueProperty])))
            child.removeProperty (valueProperty, nullptr);
}
bool hasChildFor (const juce::ValueTree& state, const juce::String& id)
{
    for (const auto& child : state)
        if (child.hasType (parameterType) && child[idProperty].toString() == id)
            return true;

    return false;
}
} // namespace

// A parameter the block does not mention keeps its current value. JUCE would give the
// child it appends for it no value, which resets the parameter to its default, so the
// child is appended here with the current value (in ID order, as JUCE would). A save
// right after a restore is therefore complete.
void BaseProcessor::appendChildrenForMissingParameters (juce::ValueTree& state) const
{
    juce::StringArray missing;

    for (int i = 0; i < numParameters; ++i)
        if (! hasChildFor (state, parameterIds[(size_t) i]))
            missing.add (parameterIds[(size_t) i]);

    missing.sort (false);

    for (const auto& id : missing)
        state.appendChild (juce::ValueTree (parameterType, { { idProperty, id },
                                                             { valueProperty, (double) parameters.getRawParameterValue (id)->load() } }),
                           nullptr);
}

void BaseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void BaseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StateBlock::parse (data, sizeInBytes);
    const auto stateType = parameters.state.getType();

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // The root keeps the product's spelling, so a restored state saves as it was made.
    juce::ValueTree restored (stateType);
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    dropValuesThatAreNotNumbers (restored);
    appendChildrenForMissingParameters (restored);

    // JUCE reconnects the parameters to the new tree and announces the values that
    // changed; the engine gets them at the next block. A host may believe other values
    // than the ones the plug-in held (an LV2 host knows only what it was sent), so every
    // value is announced.
    parameters.replaceState (restored);
    restoredStateUnplayed = true;
    announceParameterValues();
}

} // namespace OVL
