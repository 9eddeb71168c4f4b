/*
 * Builds Windows ICO and macOS ICNS containers from PNG-encoded renders, and draws the three icons
 * that fill them. Each container builder takes an IconDrawing callback, calls it once per edge
 * length, encodes each result with encodePng and writes headers and payloads into a
 * juce::MemoryOutputStream. The ICO writer uses the stream's little-endian writes, while the ICNS
 * writer writes its lengths big-endian. Every drawing function goes through iconImage, which maps
 * a 100 × 100 design space onto the requested size, so all their coordinates, including the shared
 * tile, are independent of the output size.
 */
#include "Icons.h"

#include "BarButtons.h"

namespace artgen
{
namespace
{
    /** PNG-based ICNS element types by edge length. */
    struct IcnsType
    {
        int size;
        const char* type;
    };
    // Each tag is written as exactly four bytes of the element header, so every type string must
    // be four characters long.
    constexpr IcnsType icnsTypes[] { { 16, "icp4" }, { 32, "icp5" }, { 64, "icp6" }, { 128, "ic07" },
                                     { 256, "ic08" }, { 512, "ic09" }, { 1024, "ic10" } };

    /** Draws in a 100 x 100 design space scaled to the icon's size. */
    juce::Image iconImage (int size, const std::function<void (juce::Graphics&)>& draw)
    {
        return drawImage (size, size, [&] (juce::Graphics& g) {
            // Scales uniformly by size / 100; at 32 pixels one design unit is 0.32 pixels.
            g.addTransform (juce::AffineTransform::scale (static_cast<float> (size) / 100.0f));
            draw (g);
        });
    }

    // A tile inset 6 units on every side of the 100-unit space, shared by the product and maker
    // icons.
    const juce::Rectangle<float> tile { 6.0f, 6.0f, 88.0f, 88.0f };
} // namespace

juce::MemoryBlock makeIco (const IconDrawing& draw, std::initializer_list<int> sizes)
{
    // Every PNG is encoded first, because the directory needs each payload's length before any
    // payload is written.
    std::vector<juce::MemoryBlock> pngs;
    for (const auto size : sizes)
        pngs.push_back (encodePng (draw (size)));

    juce::MemoryOutputStream out;
    out.writeShort (0); // reserved
    out.writeShort (1); // icon resource
    out.writeShort (static_cast<short> (sizes.size()));
    // Payloads begin after the 6-byte header and one 16-byte directory entry per image. With three
    // sizes, the first image starts at byte 54.
    auto offset = 6 + 16 * static_cast<int> (sizes.size());
    size_t index = 0;
    for (const auto size : sizes)
    {
        // The width and height fields are single bytes, so 256 is stored as 0; any larger size is
        // also written as 0.
        const auto edge = static_cast<char> (size >= 256 ? 0 : size); // 0 means 256
        out.writeByte (edge);
        out.writeByte (edge);
        out.writeByte (0);  // no palette
        out.writeByte (0);  // reserved
        out.writeShort (1); // colour planes
        // Bits per pixel.
        out.writeShort (32);
        out.writeInt (static_cast<int> (pngs[index].getSize()));
        out.writeInt (offset);
        // The running offset follows the order in which the payloads are appended below, so entry
        // i points at PNG i.
        offset += static_cast<int> (pngs[index].getSize());
        ++index;
    }
    for (const auto& png : pngs)
        out.write (png.getData(), png.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock makeIcns (const IconDrawing& draw)
{
    juce::MemoryOutputStream elements;
    for (const auto& entry : icnsTypes)
    {
        const auto png = encodePng (draw (entry.size));
        elements.write (entry.type, 4);
        // Each element's length counts its own 8-byte header (4-byte tag plus 4-byte length) as
        // well as the PNG data.
        elements.writeIntBigEndian (static_cast<int> (png.getSize()) + 8);
        elements.write (png.getData(), png.getSize());
    }
    juce::MemoryOutputStream out;
    out.write ("icns", 4);
    // The file length likewise includes the 8-byte header that precedes the elements.
    out.writeIntBigEndian (static_cast<int> (elements.getDataSize()) + 8);
    out.write (elements.getData(), elements.getDataSize());
    return out.getMemoryBlock();
}

juce::Image drawProductIcon (const Typefaces& typefaces, int size)
{
    return iconImage (size, [&] (juce::Graphics& g) {
        // A cream panel tile with one big knob and the model name.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffefe6cc), tile.getX(), tile.getY(),
                                                 juce::Colour (0xffc9b98f), tile.getRight(), tile.getBottom(), false));
        g.fillRoundedRectangle (tile, 18.0f);
        g.setColour (juce::Colour (0xff2b2a27));
        g.drawRoundedRectangle (tile, 18.0f, 2.5f);

        const juce::Point<float> centre (50.0f, 44.0f);
        const auto skirt = juce::Rectangle<float> (56.0f, 56.0f).withCentre (centre);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // The shadow is the same disc offset 2 right and 3 down. Drawn first, it shows only past
        // the knob's lower-right edge.
        g.fillEllipse (skirt.translated (2.0f, 3.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff2f3f5), skirt.getX(), skirt.getY(),
                                                 juce::Colour (0xff4a4c52), skirt.getX(), skirt.getBottom(), false));
        g.fillEllipse (skirt);
        // The cap is the skirt inset 9 units on each side: a 38-unit disc inside the 56-unit
        // skirt.
        const auto cap = skirt.reduced (9.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3a3c), cap.getX(), cap.getY(),
                                                 juce::Colour (0xff0c0c0d), cap.getX(), cap.getBottom(), false));
        g.fillEllipse (cap);
        g.setColour (juce::Colour (0xfff0eadb));
        const auto a = degToRad (-45.0f);
        // A -45° pointer runs 17 units towards 10:30, using the clockwise-from-12-o'clock
        // convention (x from sine, y from negative cosine).
        g.drawLine ({ centre, centre + juce::Point<float> (17.0f * std::sin (a), -17.0f * std::cos (a)) }, 3.5f);

        printText (g, makeFont (typefaces.title, 17.0f), "KT-650", { 50.0f, 84.0f }, juce::Colour (0xff221d18));
    });
}

juce::Image drawMakerIcon (int size)
{
    return iconImage (size, [] (juce::Graphics& g) {
        g.setColour (juce::Colour (0xff1c1c1e));
        g.fillRoundedRectangle (tile, 18.0f);
        // The emblem fills the tile less 16 units per side: a 56-unit square from 22 to 78.
        drawMakerEmblem (g, tile.reduced (16.0f));
    });
}

juce::Image drawFolderIcon (int size)
{
    return iconImage (size, [] (juce::Graphics& g) {
        juce::Path folder;
        folder.addRoundedRectangle (6.0f, 18.0f, 36.0f, 16.0f, 4.0f);
        // The tab overlaps the body's top by 8 units, so the two rounded rectangles fill as one
        // shape under a single gradient.
        folder.addRoundedRectangle (6.0f, 26.0f, 88.0f, 62.0f, 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4a4e), 0.0f, 18.0f, juce::Colour (0xff202022), 0.0f, 88.0f, false));
        g.fillPath (folder);
        // The emblem is centred on the folder body's middle (y 57, halfway between 26 and 88).
        drawMakerEmblem (g, juce::Rectangle<float> (38.0f, 38.0f).withCentre ({ 50.0f, 57.0f }));
    });
}

} // namespace artgen
