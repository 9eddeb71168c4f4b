#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace OVL::StateBlock
{
// Our states are about 2 KB: 32 elements of two attributes under the root, two levels
// deep. These bounds leave a wide margin for what other versions may add, and keep the
// slowest text they let through (entities in one long attribute value, which JUCE
// appends one at a time) well under 100 ms.
constexpr size_t maxTextBytes = 64 * 1024;
constexpr int maxDepth = 8;
constexpr int maxMarkupItems = 2048; // elements, attributes, entities and CDATA sections

// The XML inside a saved state block (JUCE's envelope: the magic number 0x21324356, the
// text length, the UTF-8 text, a zero byte), or null when the block holds none.
//
// States come from projects and presets that users exchange. JUCE's XML parser recurses
// once per nesting level and takes time growing with the square of some counts, so the
// text reaches it only when it could be a state of ours: at most a few levels deep, with
// a bounded number of elements, attributes and entities in a bounded size, and no
// document type declaration (whose entities JUCE expands recursively). Anything else is
// refused without parsing, so no block can overflow the stack or stall the caller.
//
// The text ends at the length field or at the first zero byte; a character cut off at
// its end is dropped, as JUCE's decoder would read past the text to finish it.
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);
} // namespace OVL::StateBlock
