#include "framework/base_processor/StateBlock.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace OVL::StateBlock
{
namespace
{
constexpr uint32_t magicNumber = 0x21324356;
constexpr size_t headerSize = 8;

uint32_t readLittleEndian32 (const uint8_t* bytes)
{
    return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
}

// Bytes in the UTF-8 sequence a byte starts, as JUCE's decoder steps over it (it takes a
// lead byte's count without looking at what follows); 0 for a continuation byte.
size_t sequenceLength (uint8_t lead)
{
    if (lead < 0x80) return 1;
    if (lead < 0xc0) return 0;
    if (lead < 0xe0) return 2;
    if (lead < 0xf0) return 3;
    return 4;
}

// The text without a sequence cut off at its end; empty when a sequence is malformed,
// since JUCE's parser would then step over the quote or bracket that follows.
std::string_view withCompleteCharacters (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto length = sequenceLength ((uint8_t) text[i]);

        if (length == 0)
            return {};

        if (i + length > text.size())
            return text.substr (0, i);

        for (size_t k = 1; k < length; ++k)
            if (((uint8_t) text[i + k] & 0xc0) != 0x80)
                return {};

        i += length;
    }

    return text;
}

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters JUCE's parser takes into tag and attribute names, ASCII only: where JUCE
// would take more, the scan stops and refuses the text.
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isDigit (char c) { return c >= '0' && c <= '9'; }
char toLower (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }
bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads the markup the way JUCE's XML parser does, without building anything, and accepts
// only a strict subset of what JUCE accepts: on that subset the two agree on every nesting
// level and count, so the bounds hold for the real parse. JUCE writes nothing outside it.
class MarkupCheck
{
public:
    explicit MarkupCheck (std::string_view textToCheck) : text (textToCheck) {}

    // A prolog of blanks, comments and processing instructions, then one root element.
    // What follows the root JUCE never reads, so neither does this.
    bool passes()
    {
        if (! skipProlog())
            return false;

        do
        {
            if (! readStartTag() || ! readContentUpToNextStartTag())
                return false;
        }
        while (depth > 0);

        return true;
    }

private:
    bool startsWith (std::string_view prefix) const { return text.compare (pos, prefix.size(), prefix) == 0; }

    bool startsWithIgnoringCase (std::string_view lowerCasePrefix) const
    {
        if (text.size() - pos < lowerCasePrefix.size())
            return false;

        for (size_t i = 0; i < lowerCasePrefix.size(); ++i)
            if (toLower (text[pos + i]) != lowerCasePrefix[i])
                return false;

        return true;
    }

    bool atStartTag() const { return pos + 1 < text.size() && text[pos] == '<' && isNameChar (text[pos + 1]); }
    char current() const { return pos < text.size() ? text[pos] : '\0'; }

    bool countItem() { return ++items <= maxMarkupItems; }

    void skipSpaces()
    {
        while (pos < text.size() && isSpace (text[pos]))
            ++pos;
    }

    // Moves past `terminator`, searched for from `searchFrom`; false when there is none.
    bool skipPast (size_t searchFrom, std::string_view terminator)
    {
        const auto found = text.find (terminator, searchFrom);

        if (found == std::string_view::npos)
            return false;

        pos = found + terminator.size();
        return true;
    }

    // Comments and processing instructions, which JUCE skips between elements.
    bool skipIgnoredMarkup (bool& skipped)
    {
        skipped = true;

        if (startsWith ("<!--"))
            return skipPast (pos + 4, "-->");
        if (startsWith ("<?"))
            return skipPast (pos + 2, "?>");

        skipped = false;
        return true;
    }

    bool skipProlog()
    {
        for (;;)
        {
            skipSpaces();
            bool skipped = false;

            if (! skipIgnoredMarkup (skipped))
                return false;
            if (! skipped)
                return atStartTag();
        }
    }

    // The entities JUCE writes, in the forms JUCE reads exactly as written.
    bool skipEntity()
    {
        ++pos; // '&'

        for (std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (name))
            {
                pos += name.size();
                return countItem();
            }
        }

        if (current() != '#')
            return false;

        ++pos;
        const bool hex = current() == 'x' || current() == 'X';
        const size_t maxDigits = hex ? 8 : 12;

        if (hex)
            ++pos;

        size_t digits = 0;

        while (pos < text.size() && (hex ? isHexDigit (text[pos]) : isDigit (text[pos])))
            ++pos, ++digits;

        if (digits == 0 || digits > maxDigits || current() != ';')
            return false;

        ++pos;
        return countItem();
    }

    bool skipName()
    {
        const auto start = pos;

        while (pos < text.size() && isNameChar (text[pos]))
            ++pos;

        return pos > start;
    }

    bool readAttribute()
    {
        if (! skipName())
            return false;

        skipSpaces();

        if (current() != '=')
            return false;

        ++pos;
        skipSpaces();

        const auto quote = current();

        if (quote != '"' && quote != '\'')
            return false;

        for (++pos; pos < text.size(); )
        {
            if (text[pos] == quote)
            {
                ++pos;
                return countItem();
            }

            if (text[pos] == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        return false;
    }

    // At '<' and a name: the start tag up to its '>' or "/>".
    bool readStartTag()
    {
        ++pos;
        skipName();

        if (++depth > maxDepth || ! countItem())
            return false;

        for (;;)
        {
            skipSpaces();

            if (startsWith ("/>"))
            {
                pos += 2;
                --depth;
                return true;
            }

            if (current() == '>')
            {
                ++pos;
                return true;
            }

            if (! readAttribute())
                return false;
        }
    }

    // Text, entities, comments, CDATA and end tags, until the next start tag or the end of
    // the root element.
    bool readContentUpToNextStartTag()
    {
        while (depth > 0)
        {
            if (pos >= text.size())
                return false;

            if (text[pos] == '&')
            {
                if (! skipEntity())
                    return false;
                continue;
            }

            if (text[pos] != '<')
            {
                ++pos;
                continue;
            }

            if (atStartTag())
                return true;

            bool skipped = false;

            if (! skipIgnoredMarkup (skipped))
                return false;
            if (skipped)
                continue;

            if (startsWith ("<![CDATA["))
            {
                if (! skipPast (pos + 9, "]]>") || ! countItem())
                    return false;
                continue;
            }

            if (! startsWith ("</"))
                return false;

            // An end tag without '>' ends every open element in JUCE's parser.
            if (! skipPast (pos, ">"))
                depth = 0;
            else
                --depth;
        }

        return true;
    }

    std::string_view text;
    size_t pos = 0;
    int depth = 0;
    int items = 0;
};
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= (int) headerSize)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);

    // The length is read as a signed number, as JUCE reads it.
    const auto length = (int32_t) readLittleEndian32 (bytes + 4);

    if (readLittleEndian32 (bytes) != magicNumber || length <= 0)
        return {};

    const auto* textStart = reinterpret_cast<const char*> (bytes + headerSize);
    const auto available = std::min ((size_t) length, (size_t) sizeInBytes - headerSize);
    const auto textLength = strnlen (textStart, std::min (available, maxTextBytes + 1));

    if (textLength > maxTextBytes)
        return {};

    const auto text = withCompleteCharacters ({ textStart, textLength });

    if (text.empty() || ! MarkupCheck (text).passes())
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
}
} // namespace OVL::StateBlock
