/*
 * Draws the painted front panel in three stages: a raster surface, vector printing on it, then one
 * copy per power state. makeFrontSurface shades every pixel of the case, the recessed panel, the
 * green head band and the black nameplate on a Canvas at artScale, then adds rim highlights and
 * screws in panel units. makePanelPictures prints the nameplate, knob scales, mode legends, switch
 * legends, head-group titles, a rule and the peak legend onto that surface once. It then copies
 * the surface for each power state and adds the VU face, with the pilot glow only on the powered
 * copy. Positions come from PanelLayout in panel units, and each Graphics context is scaled by
 * artScale before drawing.
 */
#include "Panel.h"

#include "BarButtons.h"
#include "Knobs.h"
#include "PanelLayout.h"
#include "VuMeter.h"

namespace artgen
{
namespace
{
    // The head band, in panel units. inkAt uses it to switch legends anchored inside it to
    // bandInk.
    const juce::Rectangle<float> headBand { 46.0f, 652.0f, 1188.0f, 158.0f };
    constexpr float caseCorner = 16.0f;

    const juce::Colour printInk { 0xff221d18 };
    const juce::Colour bandInk { 0xffeee4c8 };

    /** Signed distance from (x, y) to a rounded rectangle, negative inside. */
    float roundedBoxDistance (float x, float y, juce::Rectangle<float> box, float corner)
    {
        // Folds the point into one quadrant and shrinks the box by the corner radius; q is the
        // point's offset past the shrunk box's sides.
        const auto qx = std::abs (x - box.getCentreX()) - 0.5f * box.getWidth() + corner;
        const auto qy = std::abs (y - box.getCentreY()) - 0.5f * box.getHeight() + corner;
        // Outside the box this is the distance to the shrunk box, and inside it is the smaller gap
        // to a side taken negative; subtracting corner restores the rounding. For example, a point
        // 3 units inside a straight edge gives −3.
        return std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f)) + std::min (std::max (qx, qy), 0.0f) - corner;
    }

    /** Hammered paint: a bumpy height field lit by the key light. */
    Rgb hammertone (float px, float py, Rgb paint, uint32_t seed)
    {
        constexpr float cell = 20.0f;
        // Three-octave noise with 20-unit cells on pixel coordinates, so bump size follows output
        // pixels rather than panel units.
        auto height = [&] (float x, float y) { return fractalNoise (x / cell, y / cell, 3, seed); };
        const auto h = height (px, py);
        // Forward differences one pixel apart, scaled by 5, give the surface slope.
        const auto slopeX = (height (px + 1.0f, py) - h) * 5.0f;
        const auto slopeY = (height (px, py + 1.0f) - h) * 5.0f;
        const auto n = Vec3::normalised (-slopeX, -slopeY, 1.0f);
        const auto flat = keyLight().z;
        // Diffuse light is taken relative to the key light's z component, so shading swings around
        // 0.95 of the paint colour.
        return paint * (0.95f + 0.5f * (diffuse (n) - flat)) + rgb (255, 255, 255) * (0.04f * specular (n, 40.0f));
    }

    /** Black crinkle finish of the case. */
    Rgb crinkle (float px, float py)
    {
        const auto h = fractalNoise (px / 2.2f, py / 2.2f, 2, 41u);
        const auto hx = fractalNoise ((px + 1.0f) / 2.2f, py / 2.2f, 2, 41u);
        const auto hy = fractalNoise (px / 2.2f, (py + 1.0f) / 2.2f, 2, 41u);
        // The same noise is sampled at the pixel and one pixel right and down; the differences
        // tilt the crinkle's normal.
        const auto n = Vec3::normalised ((h - hx) * 3.0f, (h - hy) * 3.0f, 1.0f);
        return rgb (34, 34, 35) * (0.8f + 0.3f * diffuse (n)) + rgb (255, 255, 255) * (0.06f * specular (n, 12.0f));
    }

    /** Brushed black anodised aluminium: fine horizontal streaks. */
    Rgb brushedBlack (float px, float py)
    {
        // x is divided by 180 and 23 while y is multiplied, so the noise changes slowly across and
        // fast downward, drawing horizontal streaks.
        const auto streak = valueNoise (px / 180.0f, py * 1.3f, 77u) * 0.6f + valueNoise (px / 23.0f, py * 2.1f, 78u) * 0.4f;
        return rgb (30, 30, 32) * (0.82f + 0.36f * streak);
    }

    void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
    {
        const auto head = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
        juce::Path outline;
        outline.addEllipse (head);
        // The shadow is drawn before the head is filled, so the head covers its middle.
        castShadow (g, outline, 0.6f * radius, { 1.0f, 2.0f }, 0.55f);
        juce::ColourGradient dome (juce::Colour (0xfff4f4f2), centre.x - 0.45f * radius, centre.y - 0.5f * radius,
                                   juce::Colour (0xff55565a), centre.x + 0.6f * radius, centre.y + 0.8f * radius, true);
        g.setGradientFill (dome);
        g.fillEllipse (head);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (head, 0.6f);
        // Cross recess, a little darker at its bottom-right walls.
        for (const auto angle : { slotAngle, slotAngle + pi * 0.5f })
        {
            // Two arms at right angles, each reaching 0.62 radius either side of the centre.
            const juce::Point<float> arm (0.62f * radius * std::cos (angle), 0.62f * radius * std::sin (angle));
            g.setColour (juce::Colour (0xff202124));
            g.drawLine ({ centre - arm, centre + arm }, 0.3f * radius);
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            // A thin pale line offset (0.4, 0.5) is drawn over each dark slot.
            g.drawLine ({ centre - arm + juce::Point<float> (0.4f, 0.5f), centre + arm + juce::Point<float> (0.4f, 0.5f) }, 0.08f * radius);
        }
    }

    /** The switches share a row of legends with the small knobs beside them. */
    constexpr float switchRowLegendY = 544.0f;

    /** Legend centred at a point, in the panel's printing ink for that area. */
    juce::Colour inkAt (juce::Point<float> p)
    {
        // Only the anchor point decides, so a legend anchored inside the band is printed in band
        // ink even where its text crosses the band's edge.
        return headBand.contains (p) ? bandInk : printInk;
    }

    void drawKnobScale (juce::Graphics& g, const Typefaces& typefaces, const KnobPlace& knob)
    {
        const auto centre = knob.centre.toFloat();
        const auto size = static_cast<float> (knob.size);
        const auto ink = inkAt (centre);
        // Knobs larger than 64 units use the bigger fonts and offsets.
        const auto big = knob.size > 64;
        // Ticks start 3 units outside the skirt radius, so they clear the knob art.
        const auto inner = knobRadius * size + 3.0f;
        const auto numberFont = makeFont (typefaces.legend, big ? 13.5f : 11.5f);
        const auto signFont = makeFont (typefaces.legend, big ? 20.0f : 17.0f);
        // 11 marks over the 300° sweep, 30° apart; marks 0, 5 and 10 fall at −150°, 0° and +150°.
        constexpr int marks = 11;

        auto at = [&] (float radius, float angle) {
            const auto a = degToRad (angle);
            return centre + juce::Point<float> (radius * std::sin (a), -radius * std::cos (a));
        };

        g.setColour (ink);
        for (int mark = 0; mark < marks; ++mark)
        {
            const auto angle = knobAngle (mark, marks);
            // On a 0-to-10 scale every mark is major. Other scales have majors, and labels, only
            // at the two ends and the centre.
            const auto major = knob.scale == Scale::zeroToTen || mark % 5 == 0;
            g.drawLine ({ at (inner, angle), at (inner + (major ? 6.0f : 4.0f), angle) }, major ? 1.5f : 1.0f);
            const auto labelAt = at (inner + (big ? 13.0f : 11.0f), angle);
            if (knob.scale == Scale::zeroToTen)
                printText (g, numberFont, juce::String (mark), labelAt, ink);
            else if (knob.scale == Scale::plusMinus && mark % 5 == 0)
                printText (g, mark == 5 ? numberFont : signFont, mark == 0 ? "-" : (mark == 5 ? "0" : "+"), labelAt, ink);
            else if (knob.scale == Scale::leftRight && mark % 5 == 0)
                printText (g, numberFont, mark == 0 ? "L" : (mark == 5 ? "C" : "R"), labelAt, ink);
        }

        const auto legendFont = makeFont (typefaces.legend, big ? 16.5f : 14.0f, 0.08f);
        // The legend sits 68 units above a big knob's centre and 50 above a small one.
        const auto legendY = centre.y - (big ? 68.0f : 50.0f);
        printText (g, legendFont, knob.legend, { centre.x, legendY }, ink);
    }

    void drawModeLegends (juce::Graphics& g, const Typefaces& typefaces, const KnobPlace& selector)
    {
        static constexpr const char* positions[] { "H1", "H2", "H3", "H2+H3", "H1+Rvb", "H2+Rvb", "H3+Rvb",
                                                   "H1+H2+Rvb", "H2+H3+Rvb", "H1+H3+Rvb", "All+Rvb", "Rvb" };
        // 12 positions over the same sweep as a knob, so knobAngle(i, 12) steps about 27.3°.
        constexpr int count = static_cast<int> (std::size (positions));
        const auto centre = selector.centre.toFloat();
        const auto reach = modePointerReach * static_cast<float> (selector.size);
        const auto font = makeFont (typefaces.narrow, 14.0f);

        for (int position = 0; position < count; ++position)
        {
            const auto a = degToRad (knobAngle (position, count));
            const juce::Point<float> direction (std::sin (a), -std::cos (a));
            g.setColour (printInk);
            // The dots sit 7 units past the pointer's reach.
            g.fillEllipse (juce::Rectangle<float> (3.4f, 3.4f).withCentre (centre + direction * (reach + 7.0f)));

            // Each legend sits just outside its dot, pushed outwards along the pointer's direction.
            auto text = textOutline (font, positions[position]);
            const auto box = text.getBounds();
            const auto anchor = centre + direction * (reach + 18.0f);
            // Shifting the centre half the box width along the direction keeps side legends clear
            // of their dots on the left and right. Vertically it shifts by half a cap height.
            const juce::Point<float> boxCentre (anchor.x + direction.x * 0.5f * box.getWidth(),
                                                anchor.y + direction.y * 0.5f * capHeight (font));
            // Puts the outline's horizontal centre on boxCentre and its baseline half a cap height
            // below it.
            text.applyTransform (juce::AffineTransform::translation (boxCentre.x - box.getCentreX(), boxCentre.y + 0.5f * capHeight (font)));
            g.fillPath (text);
        }
        // The selector's own legend sits below it, 52 units past the pointer's reach.
        printText (g, makeFont (typefaces.legend, 16.5f, 0.08f), selector.legend, centre.translated (0.0f, reach + 52.0f), printInk);
    }

    void drawSwitchLegends (juce::Graphics& g, const Typefaces& typefaces, const SwitchPlace& place)
    {
        const auto box = place.bounds.toFloat();
        const auto legendFont = makeFont (typefaces.legend, 14.0f, 0.08f);
        const auto stateFont = makeFont (typefaces.legend, 11.5f, 0.08f);
        switch (place.kind)
        {
            case SwitchKind::lamp:
                // Lamp legends print inside the bottom of the switch's bounds.
                printText (g, legendFont, place.legend, { box.getCentreX(), box.getBottom() - 3.0f }, printInk);
                break;
            case SwitchKind::slide:
                printText (g, legendFont, place.legend, { box.getCentreX(), box.getY() - 10.0f }, printInk);
                // Slide switches print their legend above the switch and their state names to its
                // left and right.
                printText (g, stateFont, place.upperState, { box.getX() - 24.0f, box.getCentreY() }, printInk);
                printText (g, stateFont, place.lowerState, { box.getRight() + 20.0f, box.getCentreY() }, printInk);
                break;
            case SwitchKind::push:
                printText (g, legendFont, place.legend, { box.getCentreX(), switchRowLegendY }, printInk);
                break;
            case SwitchKind::toggle:
                printText (g, legendFont, place.legend, { box.getCentreX(), switchRowLegendY }, printInk);
                // Toggle states print just above and below the switch, while the legend goes on
                // the shared row.
                printText (g, stateFont, place.upperState, { box.getCentreX(), box.getY() - 4.0f }, printInk);
                printText (g, stateFont, place.lowerState, { box.getCentreX(), box.getBottom() + 5.0f }, printInk);
                break;
        }
    }

    void drawHeadGroupTitles (juce::Graphics& g, const Typefaces& typefaces)
    {
        const auto font = makeFont (typefaces.legend, 16.0f, 0.12f);
        // Titles sit 74 units above the head knobs' row.
        constexpr float titleY = headRowY - 74.0f;
        for (const auto& group : headGroups)
        {
            // Each bracket reaches 34 units past its first and last knob centres.
            const auto left = static_cast<float> (group.firstKnobX) - 34.0f;
            const auto right = static_cast<float> (group.lastKnobX) + 34.0f;
            const auto middle = 0.5f * (left + right);
            const auto title = centredText (font, group.title, { middle, titleY });
            // The rule breaks 8 units either side of the title text.
            const auto gap = 0.5f * title.getBounds().getWidth() + 8.0f;
            g.setColour (bandInk);
            g.fillPath (title);
            g.drawLine (left, titleY, middle - gap, titleY, 1.2f);
            g.drawLine (middle + gap, titleY, right, titleY, 1.2f);
            // Short downward ticks at both ends turn the rule into a bracket.
            g.drawLine (left, titleY, left, titleY + 6.0f, 1.2f);
            g.drawLine (right, titleY, right, titleY + 6.0f, 1.2f);
        }
    }

    /** The pilot lamp's warm light on the paint around it. */
    void drawPilotGlow (juce::Graphics& g)
    {
        // The first entry of switchPlaces is taken as the pilot lamp, so that entry's position in
        // PanelLayout matters.
        const auto lamp = switchPlaces[0].bounds.toFloat();
        const auto centre = lamp.getCentre();
        constexpr float reach = 48.0f; // stops short of the nameplate above
        // A radial gradient fades from a translucent warm colour at the lamp to fully transparent
        // at 48 units, matching the ellipse drawn next.
        juce::ColourGradient glow (juce::Colour (0x40ffa030), centre, juce::Colour (0x00ffa030), centre.translated (reach, 0.0f), true);
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (centre));
    }
} // namespace

FrontLayout editorFront()
{
    // Panel, nameplate and band rectangles, in panel units.
    return { { 22.0f, 20.0f, 1236.0f, 814.0f }, nameplateBounds.toFloat(), headBand };
}

juce::Image makeFrontSurface (int height, const FrontLayout& layout)
{
    const auto& paintedPanel = layout.panel;
    const auto& plate = layout.nameplate;
    const auto& band = layout.band;
    // Output width is fixed by panelWidth × artScale; height comes in pixels and is converted back
    // to panel units for the case box.
    const auto width = static_cast<int> (panelWidth * artScale);
    const auto caseBox = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (panelWidth), static_cast<float> (height) / artScale);
    const auto paint = rgb (226, 215, 186);
    const auto green = rgb (46, 70, 56);

    Canvas canvas (width, height);
    canvas.shade ([&] (float px, float py, Rgb& c, float& alpha) {
        // Shading works in panel units. Distances are multiplied by artScale before coverage, so
        // edges antialias over about one output pixel.
        const auto x = px / artScale, y = py / artScale;
        // Every pixel is opaque, matching the RGB image made below.
        alpha = 1.0f;

        const auto inPanel = coverage (roundedBoxDistance (x, y, paintedPanel, 5.0f) * artScale);
        const auto inBand = coverage (roundedBoxDistance (x, y, band, 6.0f) * artScale);
        const auto inPlate = coverage (roundedBoxDistance (x, y, plate, 4.0f) * artScale);
        const auto inCase = coverage (roundedBoxDistance (x, y, caseBox, caseCorner) * artScale);

        c = crinkle (px, py);
        if (inPanel > 0.0f)
        {
            // The case's rim throws a shadow onto the recessed panel; raised plates throw theirs onto the paint.
            const auto rimShadow = smoothstep (-4.0f, 1.5f, roundedBoxDistance (x - 3.0f, y - 5.0f, paintedPanel, 5.0f));
            // Each term is 1 inside the band or plate moved 2 right and 3.5 down, and fades over 4
            // units past it. Since the raised parts are painted over it, the shadow shows only
            // below and right of them.
            const auto plateShadow = std::max (1.0f - smoothstep (-2.0f, 4.0f, roundedBoxDistance (x - 2.0f, y - 3.5f, band, 6.0f)),
                                               1.0f - smoothstep (-2.0f, 4.0f, roundedBoxDistance (x - 2.0f, y - 3.5f, plate, 4.0f)));
            // Shadows darken the paint by at most half.
            auto surface = hammertone (px, py, paint, 11u) * (1.0f - 0.5f * std::max (rimShadow, plateShadow));
            surface = mix (surface, hammertone (px, py, green, 23u), inBand);
            // Band, then plate, replace the paint by coverage, so the plate wins where the two
            // overlap.
            surface = mix (surface, brushedBlack (px, py), inPlate);
            c = mix (c, surface, inPanel);
        }

        // Studio light: brighter towards the upper left, falling off into the corners.
        const auto u = x / panelWidth - 0.42f, v = y / (static_cast<float> (height) / artScale) - 0.4f;
        const auto light = 1.06f - 0.1f * (x / panelWidth + y / panelHeight) * 0.5f - 0.38f * (u * u + v * v);
        // Outside the case's rounded corners the colour blends to near black.
        c = mix (rgb (8, 8, 9), c * light, inCase);
    });

    auto image = canvas.toImage (juce::Image::RGB);
    juce::Graphics g (image);
    // All drawing from here on is in panel units.
    g.addTransform (juce::AffineTransform::scale (artScale));

    // Edges catching the light: the rim's inner lip below and right of the panel, the plates' chamfers.
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // A faint highlight one unit outside the panel edge, on the case rim.
    g.drawRoundedRectangle (paintedPanel.expanded (1.0f), 6.0f, 1.2f);
    for (const auto& raised : { band, plate })
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.45f), raised.getX(), raised.getY(),
                                                 juce::Colours::black.withAlpha (0.4f), raised.getRight(), raised.getBottom(), false));
        // The gradient runs from light at the top-left corner to dark at the bottom-right, so the
        // chamfer looks lit from above left.
        g.drawRoundedRectangle (raised.reduced (0.6f), 5.0f, 1.2f);
    }

    // Screws: the panel's corners and the ends of the nameplate.
    const auto inset = 13.0f;
    int turn = 0;
    for (const auto corner : { paintedPanel.getTopLeft(), paintedPanel.getTopRight(), paintedPanel.getBottomLeft(), paintedPanel.getBottomRight() })
    {
        // Each corner screw sits 13 units inwards on both axes; the direction depends on which
        // half of the panel the corner lies in.
        const auto toInside = juce::Point<float> (corner.x < panelWidth / 2 ? inset : -inset, corner.y < panelHeight / 2 ? inset : -inset);
        // Slot angles of 0.3, 1.0, 1.7 and 2.4 radians make each corner screw sit differently.
        drawScrew (g, corner + toInside, 6.5f, 0.3f + 0.7f * static_cast<float> (turn++));
    }
    drawScrew (g, { plate.getX() + 14.0f, plate.getCentreY() }, 5.5f, 0.9f);
    drawScrew (g, { plate.getRight() - 14.0f, plate.getCentreY() }, 5.5f, 2.1f);
    return image;
}

void drawNameplateLettering (juce::Graphics& g, const Typefaces& typefaces, juce::Rectangle<float> plate)
{
    // Engraved and filled: light letters with a dark cut along their upper-left edges.
    auto engrave = [&] (const juce::Path& letters, juce::Colour fill) {
        juce::Path cut (letters);
        // A dark copy shifted up and left is drawn first and the fill on top, so only a sliver
        // shows along the upper-left edges.
        cut.applyTransform (juce::AffineTransform::translation (-0.6f, -0.8f));
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.fillPath (cut);
        g.setColour (fill);
        g.fillPath (letters);
    };
    const auto silver = juce::Colour (0xffe6e4de);
    const auto y = plate.getCentreY();

    // Every item's position is a fixed offset from the plate's left or right end, so resizing the
    // plate moves them with its ends.
    engrave (centredText (makeFont (typefaces.title, 54.0f, 0.02f), "KT-650", { plate.getX() + 140.0f, y }), silver);
    engrave (centredText (makeFont (typefaces.legend, 20.0f, 0.4f), "TAPE  ECHO", { plate.getX() + 330.0f, y - 9.0f }), juce::Colour (0xffe0543c));
    engrave (centredText (makeFont (typefaces.legend, 12.5f, 0.25f), juce::String::fromUTF8 ("THREE HEADS  \xc2\xb7  SPRING REVERB"),
                          { plate.getX() + 330.0f, y + 11.0f }), silver.withAlpha (0.8f));

    // The maker's emblem and name on the right.
    const juce::Point<float> emblem (plate.getRight() - 236.0f, y);
    drawMakerEmblem (g, juce::Rectangle<float> (36.0f, 36.0f).withCentre (emblem));
    engrave (centredText (makeFont (typefaces.title, 40.0f, 0.01f), "Orvalen", { plate.getRight() - 130.0f, y }), silver);
}

PanelPictures makePanelPictures (const Typefaces& typefaces)
{
    // The output is 1709 pixels high; its width comes from panelWidth × artScale inside
    // makeFrontSurface.
    auto surface = makeFrontSurface (1709, editorFront());
    {
        juce::Graphics g (surface);
        g.addTransform (juce::AffineTransform::scale (artScale));
        drawNameplateLettering (g, typefaces, nameplateBounds.toFloat());
        for (const auto& knob : knobPlaces)
        {
            // The mode selector gets position legends instead of a numbered scale.
            if (knob.scale == Scale::modes)
                drawModeLegends (g, typefaces, knob);
            else
                drawKnobScale (g, typefaces, knob);
        }
        for (const auto& place : switchPlaces)
            drawSwitchLegends (g, typefaces, place);
        drawHeadGroupTitles (g, typefaces);
        // A printed rule between the echo controls above and the tape transport below.
        g.setColour (printInk.withAlpha (0.75f));
        // A rule at y = 500 panel units, spanning most of the panel's width.
        g.drawLine (60.0f, 500.0f, 1220.0f, 500.0f, 1.2f);
        const auto peak = peakLampBounds.toFloat();
        printText (g, makeFont (typefaces.legend, 14.0f, 0.08f), "PEAK", { peak.getCentreX(), peak.getBottom() - 3.0f }, printInk);
    }

    PanelPictures pictures;
    for (const auto powered : { true, false })
    {
        // createCopy gives each state its own pixels, so the VU face and glow drawn for one state
        // never appear on the other or on the shared surface.
        auto picture = surface.createCopy();
        juce::Graphics g (picture);
        g.addTransform (juce::AffineTransform::scale (artScale));
        drawVuFace (g, typefaces, powered);
        if (powered)
            drawPilotGlow (g);
        (powered ? pictures.poweredOn : pictures.poweredOff) = picture;
    }
    return pictures;
}

} // namespace artgen
