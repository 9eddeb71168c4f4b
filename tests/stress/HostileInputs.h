#pragma once

// Saved states and settings files at and beyond what the plug-in accepts, shared by the
// plug-in tests and the stress host. Sizes follow the bounds the plug-in declares.

#include "framework/base_processor/StateBlock.h"
#include "framework/gui/SettingsFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kt650test
{
inline std::string repeated (const std::string& text, size_t count)
{
    std::string result;
    result.reserve (text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// "<prefix>0<suffix><prefix>1<suffix>..." up to count - 1.
inline std::string numbered (const std::string& prefix, const std::string& suffix, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += prefix + std::to_string (i) + suffix;
    return result;
}

// A state block built by hand: magic number, length field, text, terminating zero.
inline std::string stateEnvelope (const std::string& text, uint32_t length, uint32_t magicNumber = 0x21324356)
{
    std::string bytes;
    for (const auto field : { magicNumber, length })
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((char) ((field >> (8 * i)) & 0xff));
    bytes += text;
    bytes.push_back ('\0');
    return bytes;
}

inline std::string stateEnvelope (const std::string& text) { return stateEnvelope (text, (uint32_t) text.size()); }

const std::string stateHeader = R"(<?xml version="1.0" encoding="UTF-8"?> )";

// Every case holds this child, so whether a block was restored shows in "Bass".
const std::string bassChild = R"(<PARAM id="Bass" value="0.25"/>)";
constexpr float restoredBass = 0.25f;

struct StateCase
{
    const char* name;
    std::string block;
    bool restores; // false: refused whole, nothing changes
};

// Blocks just within and just beyond each bound, the ones the issue reported, and the
// forms of markup the check must follow or refuse.
inline std::vector<StateCase> stateCases()
{
    using namespace OVL::StateBlock;

    auto state = [] (const std::string& body) { return stateEnvelope (stateHeader + "<OK>" + bassChild + body + "</OK>"); };

    // Root, the Bass child and its two attributes.
    constexpr int itemsInBassState = 4;

    // "<x v="...."/>" filling the text up to `totalBytes`.
    auto padding = [&] (size_t totalBytes, const std::string& unit = "a")
    {
        const auto fixed = stateHeader.size() + std::string ("<OK></OK><x v=\"\"/>").size() + bassChild.size();
        return "<x v=\"" + repeated (unit, (totalBytes - fixed) / unit.size()) + "\"/>";
    };

    // Entities in one long value: what JUCE's parser is slowest on within the bounds.
    const auto entityUnit = std::string ("&amp;") + repeated ("a", maxTextBytes / (size_t) maxMarkupItems - 5);

    return {
        { "nested as deep as allowed", state (repeated ("<a>", (size_t) maxDepth - 1) + repeated ("</a>", (size_t) maxDepth - 1)), true },
        { "nested one level deeper", state (repeated ("<a>", (size_t) maxDepth) + repeated ("</a>", (size_t) maxDepth)), false },
        { "as many elements as allowed", state (repeated ("<a/>", (size_t) (maxMarkupItems - itemsInBassState))), true },
        { "one element more", state (repeated ("<a/>", (size_t) (maxMarkupItems - itemsInBassState + 1))), false },
        { "as long as allowed", state (padding (maxTextBytes)), true },
        { "one byte longer", state (padding (maxTextBytes + 1)), false },
        { "entities in one long value", state ("<x v=\"" + repeated (entityUnit, (size_t) maxMarkupItems - itemsInBassState - 2) + "\"/>"), true },
        { "30,000 nested elements", state (repeated ("<a>", 30000) + repeated ("</a>", 30000)), false },
        { "100,000 children", state (numbered ("<c", "/>", 100000)), false },
        { "100,000 attributes", stateEnvelope (stateHeader + "<OK " + repeated ("a=\"\" ", 100000) + ">" + bassChild + "</OK>"), false },
        { "a document type declaration", stateEnvelope (stateHeader + "<!DOCTYPE OK [<!ENTITY e \"&e;\">]><OK>" + bassChild + "&e;</OK>"), false },
        { "an entity the parser would read past its quote",
          state (R"(<x v="&#x"><a><a><a><a><a><a><a><a><a><a>"/>)" + repeated ("</a>", 10)), false },
        { "a byte sequence that is not UTF-8", state ("<x v=\"\xc3\"/>"), false },
        { "comments, instructions, CDATA, entities and single quotes",
          stateEnvelope (stateHeader + "<!-- by hand --><OK><?note <a>?><PARAM id='Bass' value=\"0&#46;2&#x35;\"/>"
                         "<![CDATA[<a><a>]]><x t=\"&lt;&GT;&amp;&quot;&apos;\">&lt;text&gt;<!-- <a> --></x></OK>"),
          true },
    };
}

struct SettingsCase
{
    const char* name;
    std::string text;
    bool usable; // true: read as knob_mode "circular"; false: not read at all
};

inline std::vector<SettingsCase> settingsCases()
{
    using OVL::SettingsFile::maxNesting;

    auto withNested = [] (size_t depth)
    {
        return R"({ "knob_mode": "circular", "x": )" + repeated ("[", depth) + repeated ("]", depth) + " }";
    };

    return {
        { "nested as deep as allowed", withNested ((size_t) maxNesting - 1), true },
        { "nested one level deeper", withNested ((size_t) maxNesting), false },
        { "brackets inside strings",
          R"({ "knob_mode": "circular", "a": "[[[[[[[[[[[[", "b": '[[[[\'[[[[[[[', "c": "\"[[[[[[[[[[[" })", true },
        { "65,000 '['", repeated ("[", 65000), false },
        { "12,000 nested objects", repeated (R"({"a":)", 12000), false },
    };
}
} // namespace kt650test
