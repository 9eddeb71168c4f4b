/*
 * Builds check images of the whole editor from a finished ArtSet. composeEditor lays the panel
 * background at twice size, then one film-strip frame of each knob, switch, lamp and meter at its
 * PanelLayout rectangle, then the bottom bar's banner and settings icons. writePreviews composes a
 * powered and an unpowered editor and lays the About picture over a copy of the powered one. It
 * then writes half-size copies and three 2x crops of the powered image as PNG siblings of the
 * given file. Every position comes from PanelLayout, so the previews move whenever that table
 * does.
 */
#include "Preview.h"

#include "PanelLayout.h"

namespace artgen
{
namespace
{
    // Logical height with the bottom bar: 854 + 29 = 883, so the composite is 2560 x 1766 image
    // pixels.
    constexpr int editorHeight = panelHeight + barHeight;

    /** Draws frame `frame` of a strip into a logical rectangle of the 2x composite. */
    void drawFrame (juce::Graphics& g, const juce::Image& strip, int numFrames, int frame, juce::Rectangle<int> bounds)
    {
        // Frames are stacked top to bottom in equal bands; the source band for frame n starts at n
        // * frameHeight.
        const auto frameHeight = strip.getHeight() / numFrames;
        // Logical bounds are doubled and rounded, e.g. a 96-pixel knob covers 192 image pixels.
        const auto dest = (bounds.toFloat() * artScale).toNearestInt();
        g.drawImage (strip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(),
                     0, frame * frameHeight, strip.getWidth(), frameHeight);
    }

    juce::Image composeEditor (const ArtSet& art, bool powered)
    {
        const auto scale = static_cast<int> (artScale);
        juce::Image editor (juce::Image::RGB, panelWidth * scale, editorHeight * scale, true);
        juce::Graphics g (editor);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (art.image (powered ? "product/Background.png" : "product/BackgroundOff.png"), 0, 0);

        // Counts knobs in table order: index 0 shows frame 7, index 1 frame 44, and the mode
        // selector at index 25 gets (925 + 7) % 12 = 8.
        int index = 0;
        for (const auto& knob : knobPlaces)
        {
            // Spread the knobs over their range so the preview shows many positions.
            const auto frame = (index * 37 + 7) % knob.numFrames;
            const auto bounds = juce::Rectangle<int> (knob.size, knob.size).withCentre (knob.centre);
            drawFrame (g, art.image (juce::String ("product/") + knob.strip), knob.numFrames, frame, bounds);
            ++index;
        }

        for (const auto& place : switchPlaces)
        {
            // Frame 1 shows: a lit power lamp, a lever down, PREAMP, a pressed tap button.
            const auto isPower = juce::String (place.legend) == "POWER";
            // The power lamp and the power toggle both carry the legend POWER, so both show frame
            // 1 only when powered. The push button stays at frame 0 (up), SEND shows frame 1
            // (lever down), and every other switch, the slide switch included, shows frame 0.
            const auto frame = isPower ? (powered ? 1 : 0) : (place.kind == SwitchKind::push ? 0 : (juce::String (place.legend) == "SEND" ? 1 : 0));
            drawFrame (g, art.image (juce::String ("product/") + place.strip), 2, frame, place.bounds);
        }
        // Powered, the peak lamp shows frame 5 of 12 and the needle frame 63 of 128; unpowered,
        // frame 0 of each.
        drawFrame (g, art.image ("product/LED_Peak.png"), 12, powered ? 5 : 0, peakLampBounds);
        drawFrame (g, art.image ("product/VU_Needle.png"), 128, powered ? 63 : 0, vuNeedleBounds);

        // Bar icons sit in the 29-pixel strip below the panel, each at its first frame; the
        // banner's top is at 883 - 27 = 856 logical.
        drawFrame (g, art.image ("common/banner.png"), 2, 0, { 2, editorHeight - 27, 171, 27 });
        drawFrame (g, art.image ("common/settings.png"), 2, 0, { panelWidth - 46, editorHeight - 28, 23, 27 });
        return editor;
    }

    juce::Image halfSize (const juce::Image& image)
    {
        // Integer halving: 2560 x 1766 becomes 1280 x 883, the editor's logical size.
        juce::Image half (juce::Image::RGB, image.getWidth() / 2, image.getHeight() / 2, true);
        juce::Graphics g (half);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, 0, 0, half.getWidth(), half.getHeight(), 0, 0, image.getWidth(), image.getHeight());
        return half;
    }

    juce::File sibling (const juce::File& file, const juce::String& suffix)
    {
        // E.g. preview.png with suffix "_off" gives preview_off.png in the same folder.
        return file.getSiblingFile (file.getFileNameWithoutExtension() + suffix + ".png");
    }
} // namespace

bool writePreviews (const ArtSet& art, const juce::File& file)
{
    const auto on = composeEditor (art, true);
    const auto off = composeEditor (art, false);

    // A separate image, so the About overlay leaves the powered composite untouched for the crops
    // below.
    juce::Image about (juce::Image::RGB, on.getWidth(), on.getHeight(), true);
    {
        juce::Graphics g (about);
        g.drawImageAt (on, 0, 0);
        g.drawImageAt (art.image ("product/About.png"), 0, 0);
    }

    // 2x crops: the mode selector with the big knobs, the switches with the heads, the meter.
    auto crop = [&] (juce::Rectangle<int> logical) { return on.getClippedImage ((logical.toFloat() * artScale).toNearestInt()); };
    // The && chain stops at the first failed write and returns false, leaving the later files
    // unwritten. Each crop doubles its logical rectangle, e.g. {240, 140, 720, 330} takes pixels
    // {480, 280, 1440, 660}.
    return writePng (halfSize (on), file)
        && writePng (halfSize (off), sibling (file, "_off"))
        && writePng (crop ({ 240, 140, 720, 330 }), sibling (file, "_detail"))
        && writePng (crop ({ 30, 520, 720, 330 }), sibling (file, "_detail2"))
        && writePng (crop ({ 900, 150, 370, 330 }), sibling (file, "_detail3"))
        && writePng (halfSize (about), sibling (file, "_about"));
}

} // namespace artgen
