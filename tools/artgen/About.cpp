/*
 * Draws the About picture on the unit front, built with the aboutFront layout and scaled by
 * artScale, then letters it with three Column blocks: a story column with a tape-path drawing
 * beneath it, a specifications column to its right, and credits in the layout's band. Each Column
 * keeps a running top edge, so its paragraphs must be printed in reading order. After the scale
 * transform, every coordinate is in layout units, not output pixels.
 */
#include "About.h"

#include "Panel.h"
#include "PanelLayout.h"

namespace artgen
{
namespace
{
    // A deeper case rim at the top leaves the plug-in's version label on black.
    const FrontLayout aboutFront { { 22.0f, 44.0f, 1236.0f, 790.0f }, { 48.0f, 70.0f, 1185.0f, 78.0f }, { 40.0f, 628.0f, 1200.0f, 188.0f } };

    /** Prints text in a column, top-down: each paragraph starts below the previous one. */
    class Column
    {
    public:
        // Keeps only the area's left, top and width; its height is never used, so nothing clips
        // text that runs past the bottom.
        Column (juce::Graphics& graphics, juce::Rectangle<float> area) : g (graphics), left (area.getX()), top (area.getY()), width (area.getWidth()) {}

        void print (const juce::Font& font, const juce::String& text, juce::Colour ink, float spaceAfter)
        {
            juce::GlyphArrangement glyphs;
            // The baseline goes one ascent below top, so the tallest glyphs of the first line
            // start at top; lines wrap at width.
            glyphs.addJustifiedText (font, text, left, top + font.getAscent(), width, juce::Justification::left, 1.3f);
            juce::Path outline;
            glyphs.createPath (outline);
            g.setColour (ink);
            g.fillPath (outline);
            // The next paragraph starts below the bottom of every glyph just laid out, whitespace
            // included, plus spaceAfter.
            top = glyphs.getBoundingBox (0, -1, true).getBottom() + spaceAfter;
        }

    private:
        juce::Graphics& g;
        float left, top, width;
    };

    /** Line drawing of the tape path: the loop, its guide rollers and capstan, the
        record head and the three playback heads along its lower run. */
    void drawTapePath (juce::Graphics& g, const Typefaces& typefaces, juce::Rectangle<float> area, juce::Colour ink)
    {
        // Insets the loop 10 across and 24 down, leaving room below for heads and labels; the
        // About call's 660 x 150 area gives a 640 x 102 loop with radius 51, so its ends are full
        // semicircles.
        const auto loop = area.reduced (10.0f, 24.0f);
        const auto radius = 0.5f * loop.getHeight();
        g.setColour (ink.withAlpha (0.85f));
        g.drawRoundedRectangle (loop, radius, 3.0f);
        for (const auto x : { loop.getX() + radius, loop.getRight() - radius })
        {
            // Each roller is 1.3 times the end radius across, centred on the centre of its end's
            // arc.
            const auto roller = juce::Rectangle<float> (1.3f * radius, 1.3f * radius).withCentre ({ x, loop.getCentreY() });
            g.drawEllipse (roller, 1.5f);
            g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (roller.getCentre()));
        }

        const auto font = makeFont (typefaces.legend, 15.0f, 0.1f);
        const char* heads[] { "REC", "H1", "H2", "H3" };
        // Length of the straight runs between the two arcs: 640 - 102 = 538 in the About call.
        const auto run = loop.getWidth() - 2.0f * radius;
        for (int i = 0; i < 4; ++i)
        {
            // Heads sit at 12, 37, 62 and 87 percent of the run; head 0 in the About call lands at
            // 110 + 51 + 538 * 0.12, about 225.6.
            const auto x = loop.getX() + radius + run * (0.12f + 0.25f * static_cast<float> (i));
            // Each 16-high head is centred 9 below the loop's bottom edge, so its top sits just
            // under the lower run.
            const auto head = juce::Rectangle<float> (26.0f, 16.0f).withCentre ({ x, loop.getBottom() + 9.0f });
            // The record head takes the same colour as red in makeAboutPicture; the playback heads
            // use ink.
            g.setColour (i == 0 ? juce::Colour (0xffa3261c) : ink);
            g.fillRoundedRectangle (head, 3.0f);
            printText (g, font, heads[i], { x, head.getBottom() + 14.0f }, ink);
        }
    }
} // namespace

juce::Image makeAboutPicture (const Typefaces& typefaces)
{
    auto picture = makeFrontSurface (1710, aboutFront);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (artScale));
    drawNameplateLettering (g, typefaces, aboutFront.nameplate);

    const juce::Colour ink (0xff221d18), red (0xffa3261c), cream (0xffeee4c8);
    const auto body = makeFont (typefaces.legend, 22.0f);
    const auto heading = makeFont (typefaces.legend, 17.0f, 0.15f);

    Column story (g, { 100.0f, 200.0f, 660.0f, 400.0f });
    story.print (makeFont (typefaces.title, 46.0f), "Three heads. One loop of tape.", ink, 22.0f);
    story.print (body, "KT-650 recreates a classic multi-head tape echo with a spring reverb tank: three playback heads "
                       "on a moving tape loop, a preamp with its own colour, tape saturation with adjustable headroom, "
                       "hiss and hum, wow and flutter, dropouts, and a motor that glides between speeds.",
                 ink, 16.0f);
    story.print (body, "Choose heads and reverb with the twelve-position mode selector, set the repeat rate by hand, "
                       "by tap or from the host's tempo, and shape the repeats with the tape bass and treble filters.",
                 ink, 0.0f);

    // Placed at a fixed position rather than at the story column's running top, so it does not
    // move if the text above changes length.
    drawTapePath (g, typefaces, { 100.0f, 430.0f, 660.0f, 150.0f }, ink);

    Column facts (g, { 840.0f, 214.0f, 360.0f, 400.0f });
    facts.print (heading, "SPECIFICATIONS", red, 12.0f);
    facts.print (makeFont (typefaces.legend, 20.0f),
                 "Three playback heads, each with position, level and pan\n"
                 "Twelve head and reverb combinations\n"
                 "Convolution spring reverb\n"
                 "Tap tempo and host sync\n"
                 "Oversampled tape model\n"
                 "VU meter and peak lamp",
                 ink, 0.0f);

    // The credits go in the layout's band, inset 60 across and 30 down.
    Column credits (g, aboutFront.band.reduced (60.0f, 30.0f));
    credits.print (heading, "DESIGNED AND BUILT BY ORVALEN", cream, 12.0f);
    credits.print (makeFont (typefaces.legend, 20.0f),
                   "Signal processing, tape model and spring reverb: the Orvalen DSP team\n"
                   "Panel, controls and artwork: the Orvalen design team\n"
                   "Typefaces: Source Sans Pro and Liberation Mono (SIL Open Font License), Open Sans (Apache License 2.0)",
                   cream.withAlpha (0.92f), 14.0f);
    credits.print (makeFont (typefaces.legend, 16.0f), "Click anywhere to return to the panel.", cream.withAlpha (0.6f), 0.0f);
    return picture;
}

} // namespace artgen
