/*
 * Paints two-frame film strips for the panel's bat-lever toggles, the slide switch and the push
 * button. Each public maker hands a painter to twoFrames. twoFrames asks makeFilmStrip for two
 * frames and draws each one with that painter at the full frame size, passing true for frame 0.
 * The painters share chromeGradient for their metal parts and scale every dimension from the frame
 * size, so the same code serves any strip size.
 */
#include "Switches.h"

namespace artgen
{
namespace
{
    /** A vertical chrome gradient: bright ceiling above, dark floor below, across `area`. */
    juce::ColourGradient chromeGradient (juce::Rectangle<float> area, bool vertical)
    {
        // When vertical is false the gradient runs left to right along the top edge instead, as
        // the nut and lever use it.
        const auto start = area.getTopLeft();
        const auto end = vertical ? area.getBottomLeft() : area.getTopRight();
        juce::ColourGradient gradient (rgb (236, 238, 242).toColour(), start, rgb (40, 41, 44).toColour(), end, false);
        // The stops jump from bright grey at 0.42 to near-black at 0.5, a hard dark break across
        // the middle that reads as a chrome reflection.
        gradient.addColour (0.42, rgb (168, 172, 180).toColour());
        gradient.addColour (0.5, rgb (70, 72, 78).toColour());
        gradient.addColour (0.78, rgb (120, 122, 128).toColour());
        return gradient;
    }

    /** Soft shadow of a round part mounted on the panel, cast down and to the right. */
    void dropShadowUnder (juce::Graphics& g, juce::Rectangle<float> round, float unit)
    {
        juce::Path outline;
        outline.addEllipse (round);
        // Blur and offset are fractions of unit, so the shadow keeps its proportions at any strip
        // size.
        castShadow (g, outline, 0.06f * unit, { 0.02f * unit, 0.04f * unit }, 0.55f);
    }

    void drawToggle (juce::Graphics& g, float w, float h, bool leverUp)
    {
        const juce::Point<float> pivot (w * 0.5f, h * 0.5f);
        // Every size below is a fraction of the frame height; the width only places the pivot.
        // With h = 100 the washer is 58 pixels across, the nut's corners lie 22 from the pivot and
        // the lever tip lies 37 above or below it.
        const auto unit = h;

        // Chrome washer and hexagon nut holding the switch to the panel.
        const auto washer = juce::Rectangle<float> (0.58f * unit, 0.58f * unit).withCentre (pivot);
        dropShadowUnder (g, washer, unit);
        g.setGradientFill (chromeGradient (washer, true));
        g.fillEllipse (washer);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (washer.reduced (0.5f), 1.0f);

        juce::Path nut;
        // Six corners with a start angle of pi/6, which turns the hexagon by 30 degrees.
        nut.addPolygon (pivot, 6, 0.22f * unit, pi / 6.0f);
        g.setGradientFill (chromeGradient (nut.getBounds(), false));
        g.fillPath (nut);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (nut, juce::PathStrokeType (1.0f));
        g.setColour (rgb (18, 18, 20).toColour());
        // Dark hole, 0.16 of the height across, in the nut's centre where the lever rises.
        g.fillEllipse (juce::Rectangle<float> (0.16f * unit, 0.16f * unit).withCentre (pivot));

        // The bat lever, leaning towards the viewer, thicker at its ball end.
        const auto direction = leverUp ? -1.0f : 1.0f;
        // Lever up gives direction -1, putting the tip at smaller y, above the pivot in the image.
        const juce::Point<float> tip (pivot.x, pivot.y + direction * 0.37f * unit);
        juce::Path lever;
        // A trapezoid 0.09 unit wide at the pivot, widening to 0.13 at the tip, then closed and
        // capped by a ball 0.2 unit across.
        lever.startNewSubPath (pivot.x - 0.045f * unit, pivot.y);
        lever.lineTo (pivot.x + 0.045f * unit, pivot.y);
        lever.lineTo (tip.x + 0.065f * unit, tip.y);
        lever.lineTo (tip.x - 0.065f * unit, tip.y);
        lever.closeSubPath();
        const auto ball = juce::Rectangle<float> (0.2f * unit, 0.2f * unit).withCentre (tip);
        lever.addEllipse (ball);

        // The shadow is cast before the lever is filled so the lever covers its own shadow; the
        // nut, drawn earlier, sits under both.
        castShadow (g, lever, 0.07f * unit, { 0.05f * unit, 0.09f * unit }, 0.55f);
        g.setGradientFill (chromeGradient (lever.getBounds(), false));
        g.fillPath (lever);
        // Radial highlight centred 35% across and 30% down the ball, fading to clear by the ball's
        // bottom centre.
        juce::ColourGradient ballShine (juce::Colours::white, ball.getX() + 0.35f * ball.getWidth(), ball.getY() + 0.3f * ball.getHeight(),
                                        juce::Colours::white.withAlpha (0.0f), ball.getCentreX(), ball.getBottom(), true);
        g.setGradientFill (ballShine);
        g.fillEllipse (ball);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawEllipse (ball, 1.0f);
    }

    void drawSlideSwitch (juce::Graphics& g, float w, float h, bool sliderRight)
    {
        // A recessed slot in a small chrome plate, with a ribbed metal slider in it.
        const juce::Rectangle<float> plate (0.0f, 0.0f, w, h);
        // Reduced by one pixel so the 1-pixel outline stays inside the image.
        g.setGradientFill (chromeGradient (plate.reduced (1.0f), true));
        g.fillRoundedRectangle (plate.reduced (1.0f), 0.2f * h);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawRoundedRectangle (plate.reduced (1.0f), 0.2f * h, 1.0f);

        // The slot leaves 12% of the width and 22% of the height on each side; w = 90 and h = 40
        // give a slot of 68.4 by 22.4.
        const auto slot = plate.reduced (0.12f * w, 0.22f * h);
        g.setColour (rgb (14, 14, 15).toColour());
        g.fillRoundedRectangle (slot, 0.12f * h);
        // Black at the slot's top edge and clear 35% of the way down, so the slot looks recessed.
        juce::ColourGradient innerShadow (juce::Colours::black, slot.getX(), slot.getY(),
                                          juce::Colours::black.withAlpha (0.0f), slot.getX(), slot.getY() + 0.35f * slot.getHeight(), false);
        g.setGradientFill (innerShadow);
        g.fillRoundedRectangle (slot, 0.12f * h);

        const auto sliderWidth = 0.5f * slot.getWidth();
        // The slider fills half the slot, flush with its right or left end, then shrinks a pixel
        // all round.
        const auto slider = (sliderRight ? slot.withTrimmedLeft (slot.getWidth() - sliderWidth) : slot.withWidth (sliderWidth)).reduced (1.0f);
        juce::ColourGradient body (rgb (236, 236, 232).toColour(), slider.getX(), slider.getY(),
                                   rgb (120, 120, 118).toColour(), slider.getX(), slider.getBottom(), false);
        g.setGradientFill (body);
        g.fillRoundedRectangle (slider, 0.08f * h);
        // Five ribs at 1/6 to 5/6 of the slider width, each a dark groove with a light edge just
        // to its right, stopping 2 pixels short of top and bottom.
        for (int rib = 1; rib < 6; ++rib)
        {
            const auto x = slider.getX() + slider.getWidth() * static_cast<float> (rib) / 6.0f;
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRect (juce::Rectangle<float> (x - 0.5f, slider.getY() + 2.0f, 1.2f, slider.getHeight() - 4.0f));
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.fillRect (juce::Rectangle<float> (x + 0.7f, slider.getY() + 2.0f, 0.8f, slider.getHeight() - 4.0f));
        }
    }

    void drawPushButton (juce::Graphics& g, float w, float h, bool pressed)
    {
        const juce::Point<float> centre (w * 0.5f, h * 0.5f);
        // Sized from the shorter side so the round collar fits a frame that isn't square.
        const auto unit = std::min (w, h);

        // Chrome collar around a black rubber cap that sinks when pressed.
        const auto collar = juce::Rectangle<float> (0.86f * unit, 0.86f * unit).withCentre (centre);
        dropShadowUnder (g, collar, unit);
        g.setGradientFill (chromeGradient (collar, true));
        g.fillEllipse (collar);
        g.setColour (rgb (10, 10, 11).toColour());
        const auto well = collar.reduced (0.09f * unit);
        g.fillEllipse (well);

        // Pressed, the cap drops by 2.5% of unit; released, it rises by 1%, and only then gets a
        // shadow, so the pressed cap looks flush with the well.
        const auto cap = well.reduced (0.035f * unit).translated (0.0f, pressed ? 0.025f * unit : -0.01f * unit);
        if (! pressed)
        {
            juce::Path capOutline;
            capOutline.addEllipse (cap);
            castShadow (g, capOutline, 0.05f * unit, { 0.0f, 0.03f * unit }, 1.0f);
        }
        // The pressed colours are darker, as if the cap sat deeper in the well.
        const auto top = pressed ? rgb (40, 40, 42) : rgb (92, 92, 96);
        const auto bottom = pressed ? rgb (12, 12, 13) : rgb (18, 18, 20);
        g.setGradientFill (juce::ColourGradient (top.toColour(), cap.getX(), cap.getY(), bottom.toColour(), cap.getX(), cap.getBottom(), false));
        g.fillEllipse (cap);
        // Soft sheen of the rubber, brighter when the cap stands proud.
        const auto sheen = cap.reduced (0.12f * cap.getWidth()).withHeight (0.4f * cap.getHeight()).translated (0.0f, -0.04f * cap.getHeight());
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (pressed ? 0.08f : 0.22f), sheen.getX(), sheen.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), sheen.getX(), sheen.getBottom(), false));
        g.fillEllipse (sheen);
    }

    juce::Image twoFrames (int width, int frameHeight, const std::function<void (juce::Graphics&, float, float, bool)>& draw)
    {
        // Frame 0 gets true and frame 1 false; each painter decides what true means.
        return makeFilmStrip (width, frameHeight, 2, [&] (int frame) {
            return drawImage (width, frameHeight, [&] (juce::Graphics& g) {
                draw (g, static_cast<float> (width), static_cast<float> (frameHeight), frame == 0);
            });
        });
    }
} // namespace

juce::Image makeToggleStrip (int width, int frameHeight)
{
    // Frame 0 has the lever up, frame 1 the lever down.
    return twoFrames (width, frameHeight, drawToggle);
}

juce::Image makeSlideSwitchStrip (int width, int frameHeight)
{
    // Frame 0 has the slider right, frame 1 the slider left.
    return twoFrames (width, frameHeight, drawSlideSwitch);
}

juce::Image makePushButtonStrip (int width, int frameHeight)
{
    // Inverts the flag, so frame 0 is the raised cap and frame 1 the pressed one.
    return twoFrames (width, frameHeight, [] (juce::Graphics& g, float w, float h, bool firstFrame) {
        drawPushButton (g, w, h, ! firstFrame);
    });
}

} // namespace artgen
