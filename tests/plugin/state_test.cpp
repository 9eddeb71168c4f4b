// The saved state: its exact bytes, and what restoring good and bad blocks does.

#include "ProcessorFixture.h"
#include "stress/HostileInputs.h"
#include "support/Expectations.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace kt650test;

namespace
{
using testsupport::expectations;

// Builds the value with the first byte least significant, whatever the host's byte order. For
// example, the bytes 05 01 00 00 give 5 + 256 = 261.
uint32_t readLittleEndian32 (const uint8_t* bytes)
{
    return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
}

// Drops the last byte, which is the closing zero when the string comes from stateEnvelope. The
// string must not be empty, since pop_back on an empty string is undefined.
std::string withoutClosingZero (std::string bytes)
{
    bytes.pop_back();
    return bytes;
}

// Puts the body inside a root element named by root, after stateHeader, and wraps the result in
// the envelope. Cases can then change the root tag without rewriting the rest.
std::string stateWith (const std::string& body, const std::string& root = "OK")
{
    return stateEnvelope (stateHeader + "<" + root + ">" + body + "</" + root + ">");
}

// The block already holds 16 bytes. If getStateInformation appended instead of replacing, the
// saved bytes would start with that text and fail the exact-envelope checks.
std::string save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    block.append ("previous content", 16);
    processor.getStateInformation (block);
    return std::string ((const char*) block.getData(), block.getSize());
}

// Passes the string's bytes and size unchanged, so empty, truncated or oversized blocks reach
// setStateInformation exactly as built.
void restore (juce::AudioProcessor& processor, const std::string& bytes)
{
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}

// Skips the 8 leading bytes (4 fixed bytes and the 4-byte length) and the closing zero. For
// example, a 100-byte block gives the text from offset 8 with length 91. The result is null if
// that text does not parse.
std::unique_ptr<juce::XmlElement> savedXml (juce::AudioProcessor& processor)
{
    const auto bytes = save (processor);
    return juce::parseXML (juce::String::fromUTF8 (bytes.data() + 8, (int) bytes.size() - 9));
}

// Collects values in getParameters order. Comparing two of these vectors therefore compares every
// parameter at once.
std::vector<float> allValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (SavedState, FreshInstanceSavesTheExactEnvelope)
{
    auto processor = createPlugin();
    const auto bytes = save (*processor);
    // More than 9 bytes are needed so that the slices below hold at least one byte of text.
    ASSERT_GT (bytes.size(), 9u);

    const auto* raw = (const uint8_t*) bytes.data();
    // The first four bytes must be these fixed values, and the next four are the length.
    EXPECT_EQ (raw[0], 0x56);
    EXPECT_EQ (raw[1], 0x43);
    EXPECT_EQ (raw[2], 0x32);
    EXPECT_EQ (raw[3], 0x21);
    // The length counts only the XML text: the total size minus the 8 header bytes and the closing
    // zero.
    EXPECT_EQ (readLittleEndian32 (raw + 4), bytes.size() - 9) << "length of the XML text";
    EXPECT_EQ (bytes.back(), '\0');

    const std::string text (bytes.data() + 8, bytes.size() - 9);
    // strlen stops at the first zero byte, so it equals size only when the text holds no embedded
    // zero.
    EXPECT_EQ (std::strlen (text.c_str()), text.size()) << "no zero inside the text";
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // rfind starting at position 0 tests for a prefix. The declaration and the root share one
    // line, separated by a single space, and the first child is Bass.
    EXPECT_EQ (text.rfind (R"(<?xml version="1.0" encoding="UTF-8"?> <OK><PARAM id="Bass" value=")", 0), 0u) << text;
    // The text ends with a self-closing last PARAM followed directly by the root's closing tag.
    EXPECT_EQ (text.substr (text.size() - 7), "/></OK>");

    const auto xml = juce::parseXML (juce::String (text));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OK");
    // Every parameter with its plain default, in ID order.
    const auto savedOrder = expectations().savedOrder();
    // There must be exactly one child per entry of savedOrder, with no extra children.
    ASSERT_EQ (xml->getNumChildElements(), (int) savedOrder.size());

    for (size_t i = 0; i < savedOrder.size(); ++i)
    {
        const auto* child = xml->getChildElement ((int) i);
        SCOPED_TRACE (savedOrder[i].id);
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id").toStdString(), savedOrder[i].id);
        // The comparison is exact, so the saved text must parse back to exactly the default
        // double.
        EXPECT_EQ (child->getDoubleAttribute ("value"), savedOrder[i].defaultValue);
    }
}

TEST (SavedState, RestoresWhatWasSavedAndTheEngineGetsIt)
{
    auto source = createPlugin();
    // Mode is a choice normalised by 11, so 7/11 selects index 7. Power at 0 turns the unit off.
    setNormalised (*source, "Feedback", 0.8125f);
    setNormalised (*source, "Mode", 7.0f / 11.0f);
    setNormalised (*source, "Power", 0.0f);
    setNormalised (*source, "H2 Pan", 0.125f);
    const auto bytes = save (*source);

    RecordingProcessor restored;
    // The processor is prepared and given a silent block before the restore, so the restore lands
    // on an engine that is already running.
    restored.prepareToPlay (44100.0, 64);
    processSilence (restored);
    restore (restored, bytes);

    EXPECT_EQ (allValues (restored), allValues (*source));
    // Restoring and saving again must reproduce the original block byte for byte.
    EXPECT_EQ (save (restored), bytes) << "saving again gives the same bytes";

    processSilence (restored);
    // The test expects exactly the four parameters changed from their defaults, each as an index
    // with its plain value. Mode arrives as 7, not 7/11.
    EXPECT_EQ (restored.forwarded, (std::vector<Forwarded> { { 0, 0.0f }, { 16, 0.125f }, { 18, 7.0f }, { 21, 0.8125f } }));
    // The current program stays at 0 after the restore.
    EXPECT_EQ (restored.getCurrentProgram(), 0) << "the program number is not part of the state";
}

TEST (SavedState, RestoreRules)
{
    struct Case
    {
        const char* name;
        std::string block;
        // Only the parameters listed here are checked after the restore.
        std::vector<std::pair<const char*, float>> expected; // normalised values afterwards
    };

    // This has no XML declaration. It is the text whose exact size the short-length-field case
    // writes into the envelope.
    const std::string shortState = R"(<OK><PARAM id="Bass" value="0.25"/></OK>)";

    // Before each restore "In vol" is moved to 0.8 and "Feedback" to 0.9.
    const Case cases[] = {
        { "a block with only Mode sets Mode and keeps the rest",
          stateWith (R"(<PARAM id="Mode" value="3"/>)"),
          { { "Mode", 3.0f / 11.0f }, { "In vol", 0.8f }, { "Feedback", 0.9f } } },
        { "the root type in lower case is accepted",
          stateWith (R"(<PARAM id="Mode" value="2"/>)", "ok"),
          { { "Mode", 2.0f / 11.0f }, { "In vol", 0.8f } } },
        { "a float above its range is limited", stateWith (R"(<PARAM id="Feedback" value="5"/>)"), { { "Feedback", 1.0f } } },
        { "a float below its range is limited", stateWith (R"(<PARAM id="In vol" value="-3"/>)"), { { "In vol", 0.0f } } },
        { "a choice between two takes the nearest", stateWith (R"(<PARAM id="Mode" value="4.4"/>)"), { { "Mode", 4.0f / 11.0f } } },
        { "a choice beyond the list takes the last", stateWith (R"(<PARAM id="Mode" value="40"/>)"), { { "Mode", 1.0f } } },
        { "a missing value returns to the default", stateWith (R"(<PARAM id="Feedback"/>)"), { { "Feedback", 0.5f }, { "In vol", 0.8f } } },
        { "a value that is not a number returns to the default", stateWith (R"(<PARAM id="Feedback" value="nan"/>)"), { { "Feedback", 0.5f } } },
        { "an infinite value is limited", stateWith (R"(<PARAM id="Feedback" value="-inf"/><PARAM id="In vol" value="inf"/>)"), { { "Feedback", 0.0f }, { "In vol", 1.0f } } },
        { "of two children with one id the later wins",
          stateWith (R"(<PARAM id="Bass" value="0.1"/><PARAM id="Bass" value="0.3"/>)"), { { "Bass", 0.3f } } },
        { "an oversized length field reads the text there is",
          stateEnvelope (R"(<?xml version="1.0" encoding="UTF-8"?> <OK><PARAM id="Bass" value="0.25"/></OK>)", 0x7fffffff),
          { { "Bass", 0.25f } } },
        { "a length field shorter than the text reads only that much",
          stateEnvelope (shortState + "<garbage", (uint32_t) shortState.size()), { { "Bass", 0.25f } } },
        { "a text that ends inside a multi-byte character, without the closing zero",
          withoutClosingZero (stateEnvelope (R"(<OK><PARAM id="Bass" value="0.9"/></OK)" "\xf0")), { { "Bass", 0.9f } } },
        { "unknown elements and attributes are tolerated",
          stateWith (R"(<PARAM id="Vintage" value="7"/><EXTRA a="b">text</EXTRA><PARAM id="Treble" value="0.75" note="x"/>)"),
          { { "Treble", 0.75f }, { "In vol", 0.8f } } },
    };

    // Worked values from the cases: Mode 4.4 rounds to index 4, giving 4/11, and 40 lies beyond
    // index 11, giving 1.0. Feedback with no value or with nan returns to its default 0.5, while
    // "In vol" keeps 0.8.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = createPlugin();
        // These values differ from the defaults, so each case can show which parameters the block
        // leaves alone and which it resets.
        setNormalised (*processor, "In vol", 0.8f);
        setNormalised (*processor, "Feedback", 0.9f);

        restore (*processor, c.block);

        // EXPECT_FLOAT_EQ allows a few units in the last place, since values such as 3/11 are not
        // exact in float.
        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (normalised (*processor, id), value) << id;

        // Every restored state saves again as a complete "OK" tree.
        const auto xml = savedXml (*processor);
        // Whatever an accepted block held, saving afterwards must yield a parseable tree with the
        // "OK" root.
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "OK");
        // Children are looked up by id rather than by position, so this check does not depend on
        // their order.
        for (const auto& p : expectations().parameters)
            EXPECT_NE (xml->getChildByAttribute ("id", p.id), nullptr) << p.id;
    }
}

TEST (SavedState, PartialStateKeepsItsOrderAndGainsTheMissingChildren)
{
    auto processor = createPlugin();
    // The block holds Mode, a PARAM with an id that is not a parameter ("Vintage"), and an element
    // that is not a PARAM at all.
    restore (*processor, stateWith (R"(<PARAM id="Mode" value="3"/><PARAM id="Vintage" value="7"/><EXTRA a="b"/>)"));

    const auto xml = savedXml (*processor);
    ASSERT_NE (xml, nullptr);
    // The three children from the block are kept, and one child is added for each of the 31
    // parameters other than Mode.
    ASSERT_EQ (xml->getNumChildElements(), 3 + 31);

    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "Mode");
    EXPECT_EQ (xml->getChildElement (0)->getDoubleAttribute ("value"), 3.0);
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("id"), "Vintage") << "unknown children are saved again";
    // The value is read as a string because the unknown child keeps its text as given.
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("value"), "7");
    EXPECT_TRUE (xml->getChildElement (2)->hasTagName ("EXTRA"));
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("a"), "b");

    // The 31 missing parameters follow in ID order.
    int next = 3;
    // Walks savedOrder while skipping Mode. Each remaining id must appear in the next child,
    // starting at index 3 after the kept children.
    for (const auto& p : expectations().savedOrder())
    {
        if (p.id != "Mode")
        {
            EXPECT_EQ (xml->getChildElement (next++)->getStringAttribute ("id").toStdString(), p.id);
        }
    }
}

TEST (SavedState, ParametersMissingFromABlockKeepTheirValuesAndSaveThem)
{
    auto processor = createPlugin();
    setNormalised (*processor, "In vol", 0.8f);
    setNormalised (*processor, "Sync", 1.0f);
    save (*processor); // the value-tree state has now seen both values

    // A block that names only Mode must not reset "In vol" or "Sync" to their defaults.
    restore (*processor, stateWith (R"(<PARAM id="Mode" value="3"/>)"));
    EXPECT_FLOAT_EQ (normalised (*processor, "In vol"), 0.8f);
    EXPECT_FLOAT_EQ (normalised (*processor, "Sync"), 1.0f);

    // Saved again and restored elsewhere, nothing is lost.
    auto elsewhere = createPlugin();
    // A second instance restored from the new save must match every value, which shows the
    // untouched values were written out too.
    restore (*elsewhere, save (*processor));
    EXPECT_EQ (allValues (*elsewhere), allValues (*processor));
    EXPECT_FLOAT_EQ (normalised (*elsewhere, "In vol"), 0.8f);
}

TEST (SavedState, BadBlocksChangeNothing)
{
    auto valid = createPlugin();
    setNormalised (*valid, "Bass", 0.2f);
    const auto validBlock = save (*valid);

    // Takes bytes by value, so validBlock stays intact and each case gets its own altered copy.
    auto withByte = [] (std::string bytes, size_t index, char value)
    {
        bytes[index] = value;
        return bytes;
    };

    struct Case
    {
        const char* name;
        std::string block;
    };

    // The "header only" case is exactly the 4 fixed bytes and the length. The 0xffffffff length is
    // the case named negative length. "OKAY" differs from "OK" by more than case, unlike the
    // lower-case root the restore accepts.
    const Case cases[] = {
        { "empty", {} },
        { "header only", validBlock.substr (0, 8) },
        { "truncated inside the XML header", validBlock.substr (0, 40) },
        { "truncated half way", validBlock.substr (0, validBlock.size() / 2) },
        { "wrong magic number", withByte (validBlock, 0, 0x57) },
        { "zero length", stateEnvelope ("<OK/>", 0) },
        { "negative length", stateEnvelope (R"(<OK><PARAM id="Bass" value="0.9"/></OK>)", 0xffffffff) },
        { "not XML", stateEnvelope ("this is not a plug-in state") },
        { "binary noise", stateEnvelope (std::string ("\x01\xfe\x7f\x80\xc3\x00\xff", 7)) },
        { "another root", stateWith (R"(<PARAM id="Bass" value="0.9"/>)", "OKAY") },
        { "a bare XML element of another plug-in", stateEnvelope (R"(<PLUGIN><PARAM id="Bass" value="0.9"/></PLUGIN>)") },
        { "unclosed root", stateEnvelope (R"(<OK><PARAM id="Bass" value="0.9"/>)") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = createPlugin();
        setNormalised (*processor, "In vol", 0.8f);
        const auto before = allValues (*processor);
        // The bytes are saved before the restore so that the check below can compare against them.
        const auto savedBefore = save (*processor);

        restore (*processor, c.block);

        EXPECT_EQ (allValues (*processor), before);
        // The saved bytes must also match, so a rejected block must not alter the stored tree in
        // any way.
        EXPECT_EQ (save (*processor), savedBefore);
    }

    // Sizes a host should never pass.
    auto processor = createPlugin();
    const auto before = allValues (*processor);
    // A negative size, a zero size and a null pointer with a positive size must each be ignored.
    processor->setStateInformation (validBlock.data(), -5);
    processor->setStateInformation (validBlock.data(), 0);
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (allValues (*processor), before);
}

// Blocks at and beyond each bound of what a state may be, among them the ones that
// crashed or stalled hosts: within the bounds they restore, beyond them nothing changes,
// and no restore takes long.
TEST (SavedState, BlocksAtAndBeyondTheBounds)
{
    // Each entry of stateCases carries a name, a block and whether it is expected to restore.
    for (const auto& c : stateCases())
    {
        SCOPED_TRACE (c.name);
        auto processor = createPlugin();
        setNormalised (*processor, "In vol", 0.8f);
        const auto before = allValues (*processor);
        const auto savedBefore = save (*processor);

        // Wall-clock time around the restore alone, measured with the high-resolution millisecond
        // counter.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        restore (*processor, c.block);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "does not stall the host";

        if (c.restores)
        {
            // A block that restores must set Bass to restoredBass and leave "In vol" at the 0.8
            // set before.
            EXPECT_FLOAT_EQ (normalised (*processor, "Bass"), restoredBass);
            EXPECT_FLOAT_EQ (normalised (*processor, "In vol"), 0.8f);
        }
        else
        {
            EXPECT_EQ (allValues (*processor), before);
            EXPECT_EQ (save (*processor), savedBefore);
        }
    }
}

TEST (SavedState, DamagedBlocksNeverGiveValuesOutsideTheRange)
{
    auto source = createPlugin();
    setNormalised (*source, "Mode", 5.0f / 11.0f);
    const auto validBlock = save (*source);

    // The fixed seed makes every run damage the same bytes in the same way.
    juce::Random random (20240611);
    // One processor is kept across all attempts, so each restore lands on whatever the previous
    // damaged block left. Its forwarded list gathers every value the engine received.
    RecordingProcessor processor;
    processor.prepareToPlay (44100.0, 64);

    for (int attempt = 0; attempt < 300; ++attempt)
    {
        auto damaged = validBlock;
        // nextInt(8) gives 0 to 7, so each attempt overwrites 1 to 8 bytes.
        const auto numDamagedBytes = 1 + random.nextInt (8);
        for (int i = 0; i < numDamagedBytes; ++i)
            damaged[(size_t) (8 + random.nextInt ((int) damaged.size() - 8))] = (char) random.nextInt (256);
        // The new length is 9 to the full size. For example, a 500-byte block becomes 9 to 500
        // bytes, which often cuts off the end of the XML and the closing zero.
        damaged.resize ((size_t) (9 + random.nextInt ((int) damaged.size() - 8)));

        restore (processor, damaged);
        // A block after each restore passes the restored values on to the engine.
        processSilence (processor);
    }

    for (const auto value : allValues (processor))
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << value;
    for (const auto& [index, value] : processor.forwarded)
        EXPECT_TRUE (std::isfinite (value)) << "index " << index;
}
