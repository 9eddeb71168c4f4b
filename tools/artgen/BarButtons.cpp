/*
 * Draws the two-frame film strips for the editor's bottom-bar buttons, plus the maker's emblem
 * that other art also uses. Both strip builders give makeFilmStrip a lambda that paints one frame
 * through drawImage. Frame 0 is the up state and frame 1 the pressed state, and barInk picks the
 * ink from that. The emblem is a filled disc with a white ring inset by 12% of the area's width,
 * so it scales with whatever rectangle it is given.
 */
#include "BarButtons.h"

namespace artgen
{
namespace
{
    // Up: quiet grey on the black bar; pressed: lit white.
    juce::Colour barInk (bool pressed) { return pressed ? juce::Colours::white : juce::Colour (0xffa8a8aa); }
} // namespace

void drawMakerEmblem (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xffc23a28));
    g.fillEllipse (area);
    // The ring's inset and its stroke both scale with the width alone, so a non-square area gets a
    // ring sized by its width.
    const auto ring = area.reduced (0.12f * area.getWidth());
    g.setColour (juce::Colours::white);
    g.drawEllipse (ring, 0.11f * area.getWidth());
}

juce::Image makeBannerStrip (const Typefaces& typefaces, int width, int frameHeight)
{
    return makeFilmStrip (width, frameHeight, 2, [&] (int frame) {
        return drawImage (width, frameHeight, [&] (juce::Graphics& g) {
            const auto pressed = frame == 1;
            const auto h = static_cast<float> (frameHeight);
            // The emblem is a square 0.68 of the frame height, inset 0.1h from the left and 0.16h
            // from the top. Since 0.16 + 0.68 + 0.16 = 1, it is centred vertically. For a 40-pixel
            // frame that is a 27.2-pixel disc at (4, 6.4).
            const auto emblem = juce::Rectangle<float> (0.1f * h, 0.16f * h, 0.68f * h, 0.68f * h);
            drawMakerEmblem (g, emblem);
            // In the up frame a 25% black wash dims the emblem, so only the pressed frame shows it
            // at full colour.
            if (! pressed)
            {
                g.setColour (juce::Colours::black.withAlpha (0.25f));
                g.fillEllipse (emblem);
            }
            const auto word = makeFont (typefaces.title, 0.62f * h, 0.02f);
            auto text = textOutline (word, "Orvalen");
            // Places the word 0.22h right of the emblem and half a cap height below the frame's
            // middle, which centres the capitals vertically.
            text.applyTransform (juce::AffineTransform::translation (emblem.getRight() + 0.22f * h, 0.5f * h + 0.5f * capHeight (word)));
            g.setColour (barInk (pressed));
            g.fillPath (text);
        });
    });
}

juce::Image makeSettingsStrip (int width, int frameHeight)
{
    return makeFilmStrip (width, frameHeight, 2, [&] (int frame) {
        return drawImage (width, frameHeight, [&] (juce::Graphics& g) {
            const juce::Point<float> centre (0.5f * static_cast<float> (width), 0.5f * static_cast<float> (frameHeight));
            const auto outer = 0.42f * static_cast<float> (width);
            const auto inner = 0.31f * static_cast<float> (width);
            constexpr int teeth = 8;
            juce::Path gear;
            // 32 steps make 8 teeth of four vertices each. Steps 1 and 2 of each group lie on the
            // outer radius (the tooth top) and steps 0 and 3 on the inner radius, so the straight
            // lines between them form the flanks.
            for (int step = 0; step < teeth * 4; ++step)
            {
                // Each tooth: rise, top, fall, gap; a quarter of a tooth pitch each.
                const auto angle = 2.0f * pi * (static_cast<float> (step) - 0.5f) / (teeth * 4.0f);
                const auto radius = (step % 4 == 1 || step % 4 == 2) ? outer : inner;
                // Angles run clockwise from 12 o'clock: sine gives x and negative cosine gives y,
                // because screen y grows downwards.
                const juce::Point<float> p (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle));
                if (step == 0)
                    gear.startNewSubPath (p);
                else
                    gear.lineTo (p);
            }
            gear.closeSubPath();
            // The hole's diameter of 0.32 width is well under the root circle's 0.62 width, so the
            // hole lies wholly inside the gear body.
            gear.addEllipse (juce::Rectangle<float> (0.32f * static_cast<float> (width), 0.32f * static_cast<float> (width)).withCentre (centre));
            // Even-odd filling turns the added circle into a hole whatever its winding direction.
            gear.setUsingNonZeroWinding (false);
            g.setColour (barInk (frame == 1));
            g.fillPath (gear);
        });
    });
}

} // namespace artgen
