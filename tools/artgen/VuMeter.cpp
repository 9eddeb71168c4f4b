/*
 * Draws the VU meter in two layers: the printed face in the panel picture, and a film strip of the
 * needle that moves over it. Both use the same pivot below the middle of vuNeedleBounds. Both also
 * map a VU level to an angle through vuDeflection and vuNeedleAngle, so the printed marks and the
 * needle frames agree. The face is drawn in logical panel coordinates, and the needle strip maps
 * those same coordinates into each frame.
 */
#include "VuMeter.h"

#include "PanelLayout.h"

namespace artgen
{
namespace
{
    // Needle angles are in degrees from straight up, positive to the right; rest and full scale
    // are symmetric about the vertical.
    constexpr float restAngle = -48.0f;
    constexpr float fullAngle = 48.0f;
    // The pivot sits below the window, so the needle's base and most of the hood fall outside it.
    constexpr float pivotBelowWindow = 14.0f; // logical pixels
    constexpr float needleLength = 98.0f;
    constexpr float scaleRadius = 84.0f;
    constexpr float hoodRadius = 26.0f;

    juce::Point<float> pivot()
    {
        const auto window = vuNeedleBounds.toFloat();
        // With the window at {999, 203, 184, 111}, the pivot is at (1091, 328).
        return { window.getCentreX(), window.getBottom() + pivotBelowWindow };
    }

    juce::Point<float> onArc (float radius, float angleDegrees)
    {
        const auto a = degToRad (angleDegrees);
        // Zero degrees points straight up from the pivot and positive angles turn clockwise,
        // matching the convention addCentredArc uses, so arcs and tick marks line up.
        return pivot() + juce::Point<float> (radius * std::sin (a), -radius * std::cos (a));
    }

    struct ScaleMark
    {
        float vu;
        const char* label; // empty for a minor mark
    };
    constexpr ScaleMark scaleMarks[] {
        { -20, "20" }, { -15, "" }, { -10, "10" }, { -8, "" }, { -7, "7" }, { -6, "" }, { -5, "5" }, { -4, "" },
        { -3, "3" }, { -2, "2" }, { -1, "1" }, { -0.5f, "" }, { 0, "0" }, { 0.5f, "" }, { 1, "1" }, { 2, "2" }, { 3, "3" },
    };
} // namespace

float vuDeflection (float vu) { return std::pow (10.0f, (vu - 3.0f) / 20.0f); }

float vuNeedleAngle (float deflection) { return mix (restAngle, fullAngle, deflection); }

void drawVuFace (juce::Graphics& g, const Typefaces& typefaces, bool lit)
{
    const auto window = vuNeedleBounds.toFloat();

    // Black bezel with a chamfered edge, the face sunk a little behind the glass.
    const auto bezel = window.expanded (10.0f, 9.0f);
    juce::Path outline;
    outline.addRoundedRectangle (bezel, 7.0f);
    // The shadow goes down first so the bezel covers its own footprint.
    castShadow (g, outline, 8.0f, { 2.0f, 4.0f }, 0.5f);
    g.setGradientFill (juce::ColourGradient (rgb (62, 62, 64).toColour(), bezel.getX(), bezel.getY(),
                                             rgb (10, 10, 11).toColour(), bezel.getX(), bezel.getBottom(), false));
    g.fillRoundedRectangle (bezel, 7.0f);
    g.setColour (rgb (20, 20, 21).toColour());
    // Inset by 2 pixels, leaving a lighter graded rim as the chamfer.
    g.fillRoundedRectangle (bezel.reduced (2.0f), 6.0f);

    // The face, lit from behind by a warm lamp below the scale when the unit is on.
    const auto paper = lit ? rgb (248, 228, 170) : rgb (150, 142, 118);
    const auto corner = lit ? rgb (214, 176, 104) : rgb (104, 98, 82);
    const auto lampCentre = pivot().translated (0.0f, -40.0f);
    // Radial gradient from a lamp spot 40 pixels above the pivot out to the window's top-left
    // corner; the unlit colours are dimmer.
    g.setGradientFill (juce::ColourGradient (paper.toColour(), lampCentre, corner.toColour(), window.getTopLeft(), true));
    g.fillRoundedRectangle (window, 3.0f);

    const auto ink = juce::Colour (lit ? 0xff1d1a16 : 0xff2a2723);
    const auto red = juce::Colour (lit ? 0xffc4231a : 0xff7c2a22);

    // Red zone from 0 to +3 VU, and the scale arc.
    juce::Path redZone;
    // Red band at radius 87, running from the 0 VU angle to full scale beneath the thinner scale
    // arc.
    redZone.addCentredArc (pivot().x, pivot().y, scaleRadius + 3.0f, scaleRadius + 3.0f, 0.0f,
                           degToRad (vuNeedleAngle (vuDeflection (0.0f))), degToRad (fullAngle), true);
    g.setColour (red);
    g.strokePath (redZone, juce::PathStrokeType (5.0f));
    juce::Path arc;
    // The scale arc starts 3 degrees past rest.
    arc.addCentredArc (pivot().x, pivot().y, scaleRadius, scaleRadius, 0.0f, degToRad (restAngle + 3.0f), degToRad (fullAngle), true);
    g.setColour (ink);
    g.strokePath (arc, juce::PathStrokeType (1.0f));

    const auto numberFont = makeFont (typefaces.legend, 13.0f);
    for (const auto& mark : scaleMarks)
    {
        const auto angle = vuNeedleAngle (vuDeflection (mark.vu));
        // A mark with an empty label is minor and gets a 5-pixel tick and no number; major ticks
        // are 9 pixels long, with the number 16 pixels out.
        const auto major = mark.label[0] != 0;
        // Only marks above 0 VU are red; the 0 mark itself stays in ink.
        const auto colour = mark.vu > 0.0f ? red : ink;
        g.setColour (colour);
        g.drawLine ({ onArc (scaleRadius, angle), onArc (scaleRadius + (major ? 9.0f : 5.0f), angle) }, major ? 1.4f : 1.0f);
        if (major)
            printText (g, numberFont, mark.label, onArc (scaleRadius + 16.0f, angle), colour);
    }
    // The sign legends sit 4 degrees beyond each end of the scale.
    printText (g, makeFont (typefaces.legend, 13.0f), "-", onArc (scaleRadius + 16.0f, restAngle - 4.0f), ink);
    printText (g, makeFont (typefaces.legend, 13.0f), "+", onArc (scaleRadius + 16.0f, fullAngle + 4.0f), red);
    printText (g, makeFont (typefaces.title, 26.0f, 0.06f), "VU", pivot().translated (0.0f, -50.0f), ink);
    printText (g, makeFont (typefaces.legend, 8.5f, 0.2f), "ORVALEN", pivot().translated (0.0f, -34.0f), ink.withAlpha (0.75f));

    // Depth: the bezel's shadow falls on the top of the face; the glass catches a sheen.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), window.getX(), window.getY(),
                                             juce::Colours::black.withAlpha (0.0f), window.getX(), window.getY() + 12.0f, false));
    g.fillRect (window);
    juce::Path sheen;
    // The sheen is a wedge over the left of the glass: 55% of the width at the top, narrowing to
    // 25% at the bottom.
    sheen.startNewSubPath (window.getX(), window.getY());
    sheen.lineTo (window.getX() + 0.55f * window.getWidth(), window.getY());
    sheen.lineTo (window.getX() + 0.25f * window.getWidth(), window.getBottom());
    sheen.lineTo (window.getX(), window.getBottom());
    sheen.closeSubPath();
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.07f : 0.1f));
    g.fillPath (sheen);
}

juce::Image makeVuNeedleStrip (int width, int frameHeight, int numFrames)
{
    // Frames cover the needle window at twice its logical size.
    const auto scale = static_cast<float> (width) / vuNeedleBounds.toFloat().getWidth();
    // Moves the window's top-left corner to the frame origin and then scales, so the needle is
    // drawn in the same logical coordinates as the face.
    const auto toFrame = juce::AffineTransform::translation (-vuNeedleBounds.toFloat().getPosition()).scaled (scale);

    return makeFilmStrip (width, frameHeight, numFrames, [&] (int frame) {
        return drawImage (width, frameHeight, [&] (juce::Graphics& g) {
            g.addTransform (toFrame);
            // Frames spread evenly, with deflection 0 at frame 0 and 1 at the last frame; with 128
            // frames, frame 63 gets 63/127 ≈ 0.496.
            const auto angle = vuNeedleAngle (static_cast<float> (frame) / static_cast<float> (numFrames - 1));
            juce::Path needle;
            // Built pointing straight up from the origin: a triangle 2 wide at its base tapering
            // to the tip 98 above, plus a 0.9-wide bar running 14 back from the tip. The rotation
            // then carries it to the pivot.
            needle.addTriangle (-1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -needleLength);
            needle.addRectangle (-0.45f, -needleLength, 0.9f, 14.0f);
            needle.applyTransform (juce::AffineTransform::rotation (degToRad (angle)).translated (pivot()));

            // The needle floats a few millimetres above the face: a soft shadow below it.
            juce::Path shadow (needle);
            // The shadow is offset 1.5 right and 3 down and drawn first, so the needle sits on top
            // of it.
            shadow.applyTransform (juce::AffineTransform::translation (1.5f, 3.0f));
            g.setColour (juce::Colours::black.withAlpha (0.22f));
            g.fillPath (shadow);
            g.setColour (rgb (18, 16, 14).toColour());
            g.fillPath (needle);

            // Black hood over the needle's pivot.
            const auto hood = juce::Rectangle<float> (2.0f * hoodRadius, 2.0f * hoodRadius).withCentre (pivot());
            g.setGradientFill (juce::ColourGradient (rgb (58, 58, 60).toColour(), hood.getCentreX(), hood.getY(),
                                                     rgb (12, 12, 13).toColour(), hood.getCentreX(), hood.getY() + 14.0f, false));
            g.fillEllipse (hood);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.drawEllipse (hood.reduced (0.5f), 0.8f);
        });
    });
}

} // namespace artgen
