// What the desktop states about its scale (XSETTINGS blocks, X resources, GDK_SCALE) and
// how large the editor is drawn for a GUI size, a desktop scale and a screen.

#include "framework/gui/DesktopScale.h"

#include <gtest/gtest.h>

namespace
{
using namespace OVL::DesktopScale;

// One entry of an XSETTINGS block: an integer, a string or a colour.
struct XSetting
{
    // The enum value is what xsettingsBlock writes as the first byte of each entry.
    enum Type { integer = 0, string = 1, colour = 2 };

    Type type;
    const char* name;
    // Only integer entries use number, and only string entries use text. Colour entries use
    // neither.
    juce::int32 number = 0;
    const char* text = "";
};

// An XSETTINGS block as a settings daemon publishes it, in either byte order.
juce::MemoryBlock xsettingsBlock (bool bigEndian, const std::vector<XSetting>& settings)
{
    // The block is laid out as: a byte-order byte, three padding bytes, a 4-byte serial, a 4-byte
    // entry count, and then the entries.
    juce::MemoryOutputStream out;
    // Writes the low `bytes` bytes of value, most significant first when bigEndian. For example,
    // put (7, 4) gives 00 00 00 07 big-endian and 07 00 00 00 little-endian.
    const auto put = [&] (juce::uint32 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.writeByte ((char) (value >> (8 * (bigEndian ? bytes - 1 - i : i))));
    };
    // Writes the text without its terminator, then zeros up to a multiple of four. "Xft/DPI" (7
    // bytes) gets one zero byte; an 8-byte name gets (4 - 0) % 4 = 0 bytes.
    const auto putPadded = [&] (const char* text)
    {
        const auto length = std::strlen (text);
        out.write (text, length);
        out.writeRepeatedByte (0, (4 - length % 4) % 4);
    };

    // 1 marks big-endian and 0 marks little-endian.
    put (bigEndian ? 1 : 0, 1);
    out.writeRepeatedByte (0, 3);
    // The serial here and each entry's last-change value of 3 are fixed. The expected results in
    // these tests hold only names and integer values, so neither value affects them.
    put (7, 4); // serial
    put ((juce::uint32) settings.size(), 4);

    for (const auto& s : settings)
    {
        // Each entry header is a type byte, one zero byte, and a 2-byte name length, followed by
        // the padded name.
        put ((juce::uint32) s.type, 1);
        out.writeByte (0);
        put ((juce::uint32) std::strlen (s.name), 2);
        putPadded (s.name);
        put (3, 4); // last change

        // An integer is one 4-byte word. A string is a 4-byte length plus padded text. A colour is
        // two 4-byte words, which the parser must step over.
        if (s.type == XSetting::integer)
            put ((juce::uint32) s.number, 4);
        else if (s.type == XSetting::string)
            put ((juce::uint32) std::strlen (s.text), 4), putPadded (s.text);
        else
            put (0xffff0000u, 4), put (0x0000ffffu, 4);
    }

    return out.getMemoryBlock();
}

// What GNOME's settings daemon publishes at 200 %, with strings and a colour between the
// integers and names whose lengths need padding.
const std::vector<XSetting> gnomeAt200 = {
    { XSetting::string, "Net/ThemeName", 0, "Adwaita" },
    { XSetting::integer, "Gdk/WindowScalingFactor", 2 },
    { XSetting::colour, "Gtk/Color" },
    { XSetting::integer, "Xft/DPI", 196608 },
    { XSetting::string, "Gtk/FontName", 0, "Cantarell 11" },
    { XSetting::integer, "Net/DndDragThreshold", -1 },
};

// Only the three integer entries are expected. -1 goes through the uint32 cast in put and must
// come back as -1.
const std::map<juce::String, int> gnomeAt200Integers = {
    { "Gdk/WindowScalingFactor", 2 }, { "Xft/DPI", 196608 }, { "Net/DndDragThreshold", -1 }
};

// The same settings in both byte orders must parse to the same map.
TEST (XSettings, IntegersInEitherByteOrder)
{
    for (const auto bigEndian : { false, true })
    {
        const auto block = xsettingsBlock (bigEndian, gnomeAt200);
        EXPECT_EQ (parseXSettingsIntegers (block.getData(), block.getSize()), gnomeAt200Integers) << "big endian " << bigEndian;
    }
}

// Every prefix of the block, from 0 bytes up to the whole, is parsed. Each prefix must report only
// correct values, and a longer prefix must never report fewer entries than a shorter one.
TEST (XSettings, ACutBlockGivesTheSettingsBeforeTheCut)
{
    const auto block = xsettingsBlock (false, gnomeAt200);
    size_t found = 0;

    for (size_t length = 0; length <= block.getSize(); ++length)
    {
        const auto settings = parseXSettingsIntegers (block.getData(), length);

        for (const auto& [name, value] : settings)
            EXPECT_EQ (gnomeAt200Integers.at (name), value) << name << " at length " << length;

        EXPECT_GE (settings.size(), found) << "a longer block never gives fewer";
        found = settings.size();
    }

    EXPECT_EQ (found, gnomeAt200Integers.size());
    // A null pointer gives an empty map even when the stated length is not zero.
    EXPECT_TRUE (parseXSettingsIntegers (nullptr, 100).empty());
}

TEST (XSettings, ACountBeyondTheDataEndsWithTheData)
{
    auto block = xsettingsBlock (false, { { XSetting::integer, "Gdk/WindowScalingFactor", 2 } });
    // Overwriting the first and last byte of the little-endian count field (bytes 8 to 11) makes
    // the count far larger than the single entry present.
    static_cast<juce::uint8*> (block.getData())[8] = 0xff; // claims 255 settings
    static_cast<juce::uint8*> (block.getData())[11] = 0xff;

    EXPECT_EQ (parseXSettingsIntegers (block.getData(), block.getSize()),
               (std::map<juce::String, int> { { "Gdk/WindowScalingFactor", 2 } }));
}

TEST (XResources, XftDpi)
{
    // Spaces around the colon are accepted. An empty value, a negative value, a value that is not
    // a number, a longer key that merely starts with "Xft.dpi", an absent key and empty input all
    // give no DPI.
    const std::pair<const char*, std::optional<double>> cases[] = {
        { "Xft.dpi:\t192\n", 192.0 },
        { "*.foreground:\tblack\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0 },
        { "Xft.dpi : 120", 120.0 },
        { "Xft.dpi:", std::nullopt },
        { "Xft.dpi:\t-96", std::nullopt },
        { "Xft.dpi:\tlarge", std::nullopt },
        { "Xft.dpitch:\t3", std::nullopt },
        { "Xft.antialias:\t1\n", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& [resources, dpi] : cases)
        EXPECT_EQ (resourceDpi (resources), dpi) << resources;
}

TEST (DesktopScale, StatedScaleByPrecedence)
{
    struct Case
    {
        const char* description;
        const char* gdkScale;
        std::map<juce::String, int> xsettings;
        const char* resources;
        std::optional<double> scale;
    };

    // Precedence runs GDK_SCALE, then Gdk/WindowScalingFactor, then the XSETTINGS Xft/DPI, then X
    // resources. Xft/DPI is in 1/1024 dots per inch, so 144 × 1024 gives 144 / 96 = 1.5. A
    // resource DPI of 72 gives 0.75. A rejected source falls through to the next one, and in the
    // last case both DPIs are rejected.
    const Case cases[] = {
        { "nothing stated", "", {}, "", std::nullopt },
        { "GDK_SCALE first", "2", { { "Gdk/WindowScalingFactor", 3 } }, "Xft.dpi: 96", 2.0 },
        { "window scaling before DPI", "", { { "Gdk/WindowScalingFactor", 2 }, { "Xft/DPI", 96 * 1024 } }, "", 2.0 },
        { "XSETTINGS DPI", "", { { "Xft/DPI", 144 * 1024 } }, "", 1.5 },
        { "XSETTINGS before resources", "", { { "Xft/DPI", 96 * 1024 } }, "Xft.dpi: 192", 1.0 },
        { "X resources", "", {}, "Xft.dpi:\t192\n", 2.0 },
        { "smaller than 1x", "", {}, "Xft.dpi:\t72\n", 0.75 },
        { "GDK_SCALE that is no whole number is passed over", "1.5", {}, "Xft.dpi: 192", 2.0 },
        { "GDK_SCALE 0 is passed over", "0", {}, "Xft.dpi: 192", 2.0 },
        { "unset values (-1, 0) are passed over", "", { { "Gdk/WindowScalingFactor", 0 }, { "Xft/DPI", -1 } }, "", std::nullopt },
        { "absurd DPI is no statement", "", { { "Xft/DPI", 2000 * 1024 } }, "Xft.dpi: 5", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (statedScale (c.gdkScale, c.xsettings, c.resources), c.scale) << c.description;
}

TEST (DesktopScale, EditorScaleFollowsSizeAndDesktopWithinTheScreen)
{
    struct Case
    {
        const char* description;
        double guiSize, hostScale;
        std::optional<double> desktopScale;
        double displayScale, globalScale;
        std::optional<juce::Rectangle<int>> usableArea;
        double scale;
    };

    // The usable area keeps 16 pixels of width and 64 of height free for the window's
    // frame and a host's strip of buttons: on a 1920 x 1200 screen the 883-pixel-high
    // editor fits up to 1136 / 883. Areas are in window units, which JUCE's display
    // scale (the global scale included) turns into physical pixels.
    const juce::Rectangle<int> screen1920x1200 (0, 0, 1920, 1200), screen3840x2160 (0, 0, 3840, 2160);

    // The height limit is 1200 - 64 = 1136 and 1136 / 883 ≈ 1.287, which holds for any requested
    // size above that. Other cases: 768 - 64 = 704, the portrait width 1080 - 16 = 1064 over 1280,
    // and 728 - 64 = 664 wherever the area starts. The 320 × 240 area is clamped to 0.5. On 3840 ×
    // 2160, 2 × 2 would exceed 2096 / 883. A host scale of 2 makes 1 the result, and it doubles
    // the size checked against the screen, which gives 2096 / 1766.
    const Case cases[] = {
        { "no screen known", 2.0, 1.0, std::nullopt, 1.0, 1.0, std::nullopt, 2.0 },
        { "fits", 1.0, 1.0, std::nullopt, 1.0, 1.0, screen1920x1200, 1.0 },
        { "200 % limited by the height", 2.0, 1.0, std::nullopt, 1.0, 1.0, screen1920x1200, 1136.0 / 883.0 },
        { "150 % limited by the height", 1.5, 1.0, std::nullopt, 1.0, 1.0, screen1920x1200, 1136.0 / 883.0 },
        { "a small laptop screen", 1.0, 1.0, std::nullopt, 1.0, 1.0, juce::Rectangle<int> (0, 0, 1366, 768), 704.0 / 883.0 },
        { "a portrait screen limits the width", 1.0, 1.0, std::nullopt, 1.0, 1.0, juce::Rectangle<int> (0, 0, 1080, 1920), 1064.0 / 1280.0 },
        { "a work area off the origin", 1.0, 1.0, std::nullopt, 1.0, 1.0, juce::Rectangle<int> (1920, 40, 1366, 728), 664.0 / 883.0 },
        { "never below half size", 1.0, 1.0, std::nullopt, 1.0, 1.0, juce::Rectangle<int> (0, 0, 320, 240), 0.5 },
        { "an empty area sets no limit", 1.5, 1.0, std::nullopt, 1.0, 1.0, juce::Rectangle<int>(), 1.5 },
        { "the desktop's 2x", 1.0, 1.0, 2.0, 1.0, 1.0, screen3840x2160, 2.0 },
        { "the desktop's 2x times 90 %", 0.9, 1.0, 2.0, 1.0, 1.0, screen3840x2160, 1.8 },
        { "the desktop's 2x at 200 % limited", 2.0, 1.0, 2.0, 1.0, 1.0, screen3840x2160, 2096.0 / 883.0 },
        { "JUCE already applies the desktop's 2x", 1.0, 1.0, 2.0, 2.0, 1.0, juce::Rectangle<int> (0, 0, 1920, 1080), 1.0 },
        { "JUCE applies 2x, the desktop states 1x", 1.0, 1.0, 1.0, 2.0, 1.0, juce::Rectangle<int> (0, 0, 1920, 1080), 0.5 },
        { "JUCE applies 2x of its own accord", 1.0, 1.0, std::nullopt, 2.0, 1.0, juce::Rectangle<int> (0, 0, 1920, 1080), 1.0 },
        { "a GTK host's 2x units", 1.0, 1.0, 2.0, 2.0, 2.0, screen1920x1200, 1.0 },
        { "a GTK host's 2x units at 150 % limited", 1.5, 1.0, 2.0, 2.0, 2.0, screen1920x1200, 1136.0 / 883.0 },
        { "the host applies 2x instead", 1.0, 2.0, 2.0, 1.0, 1.0, screen3840x2160, 1.0 },
        { "the host's 2x counts against the screen", 2.0, 2.0, 2.0, 1.0, 1.0, screen3840x2160, 2096.0 / 1766.0 },
    };

    for (const auto& c : cases)
    {
        EditorScaleInputs inputs;
        inputs.guiSize = c.guiSize;
        inputs.hostScale = c.hostScale;
        inputs.desktopScale = c.desktopScale;
        inputs.displayScale = c.displayScale;
        inputs.globalScale = c.globalScale;
        inputs.usableArea = c.usableArea;
        // The logical size matches the editor's fixed 1280 × 883 bounds. All the screen limits in
        // the cases divide by these two numbers.
        inputs.logicalSize = { 1280, 883 };

        EXPECT_NEAR (editorScale (inputs), c.scale, 1.0e-9) << c.description;
    }
}
} // namespace
