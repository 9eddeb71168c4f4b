// The embedded art, typefaces and icons: lookup by resource name, the geometry and
// frame layout the editor relies on, and that the film strips actually show their
// states (a knob turns, a lamp brightens, a needle swings).

#include <CommonBinaryData.h>
#include <PluginBinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace
{
enum class Group { plugin, common };

// Decides which of the two generated resource tables a lookup goes to; the plugin table and the
// common table can hold the same name, such as the icon, with different data.
const char* lookUp (Group group, const char* name, int& size)
{
    // Passes the name and size straight to the chosen table. As the lookup tests below check, a
    // miss returns nullptr and writes 0 into size.
    return group == Group::plugin ? PluginBinaryData::getNamedResource (name, size)
                                  : CommonBinaryData::getNamedResource (name, size);
}

// Decodes a named resource as an image. It returns an invalid image when the name is missing, so
// callers test isValid() instead of getting a null pointer.
juce::Image decode (Group group, const char* name)
{
    // Starts at zero, so a miss gives a zero-length read even if the lookup left size unchanged.
    int size = 0;
    const auto* data = lookUp (group, name, size);
    // The data must be found before it is handed to the image cache; a miss yields an empty,
    // invalid image.
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

/** A decoded film strip, cut into its frames. */
struct Strip
{
    // The whole strip, with its frames stacked top to bottom at full width.
    juce::Image image;
    // Must divide the image height exactly, or frameHeight() rounds down and the last rows are
    // never shown.
    int numFrames;

    // Integer division. For example, Knob_Big's 24576 rows over 128 frames gives 192.
    int frameHeight() const { return image.getHeight() / numFrames; }
    juce::Image frame (int index) const
    {
        // Frame 0 is the top band. The index should lie in 0..numFrames-1; frame 3 of a 192-high
        // strip starts at row 576.
        return image.getClippedImage ({ 0, index * frameHeight(), image.getWidth(), frameHeight() });
    }
};

// Only decodes from the plugin group. The common strips below are built as Strip values directly.
Strip strip (const char* name, int numFrames) { return { decode (Group::plugin, name), numFrames }; }

float luminance (juce::Colour c)
{
    // Weights the colour channels with the Rec. 709 luma factors, giving 0 for black and 1 for
    // white.
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

/** Mean luminance of an image composited over black: what a lamp adds to a dark panel. */
double meanLight (const juce::Image& image)
{
    // Reads the pixels one at a time; only reading is needed, so the bitmap is opened read-only.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            // Multiplying by alpha treats transparent pixels as black, so a bright but
            // half-transparent pixel adds half its luminance.
            sum += luminance (c) * c.getFloatAlpha();
        }
    // Divides by the pixel count, so the result stays in 0..1. A fully opaque white image gives
    // 1.0. The image must not be empty.
    return sum / (image.getWidth() * image.getHeight());
}

/** Largest per-channel difference between two images of the same size over an area. */
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Both images must cover the whole area, since every pixel in it is read from both.
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            // Channels are on the 0..255 scale, and alpha counts as a channel too. A result of 0
            // means the two images are identical over the area.
            largest = std::max ({ largest, std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                                  std::abs (ca.getBlue() - cb.getBlue()), std::abs (ca.getAlpha() - cb.getAlpha()) });
        }
    // For example, pixels (10,20,30,255) and (10,60,30,200) differ by at most max(0,40,0,55) = 55.
    return largest;
}

/** Share of the pixels of two same-sized images that differ by more than `threshold`
    in some channel: how much of a control visibly changes between two frames. */
double changedShare (const juce::Image& a, const juce::Image& b, int threshold)
{
    // The loop runs over the size of a, so b must be at least that large.
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            // A pixel counts as changed when any one channel moves by more than the threshold.
            // Smaller shifts, such as small compression or shading noise, are ignored.
            if (std::max ({ std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                            std::abs (ca.getBlue() - cb.getBlue()), std::abs (ca.getAlpha() - cb.getAlpha()) }) > threshold)
                ++changed;
        }
    // Gives a fraction from 0 to 1. The tests' 0.03 means three pixels in every hundred changed.
    return static_cast<double> (changed) / (a.getWidth() * a.getHeight());
}

/** The middle of a lamp frame: the glass, without the chrome bezel around it. */
juce::Image lampGlass (const juce::Image& frame)
{
    // Keeps a centred rectangle a quarter of the width and height of the frame. For a 180x180 lamp
    // frame that is the middle 45x45.
    return frame.getClippedImage (frame.getBounds().withSizeKeepingCentre (frame.getWidth() / 4, frame.getHeight() / 4));
}

/** Centroid, relative to the frame's centre, of the opaque pixels that pass a test,
    within a ring around the centre (radii as fractions of the frame's shorter side). */
template <typename PixelTest>
juce::Point<double> centroid (const juce::Image& frame, double innerRadius, double outerRadius, PixelTest passes)
{
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
    // Offsets are measured from the frame's exact centre, which can fall between pixels for odd
    // sizes.
    const auto cx = frame.getWidth() * 0.5, cy = frame.getHeight() * 0.5;
    // Radii are scaled by the shorter side. For a 193x192 knob frame, 0.08..0.19 is a ring of
    // about 15 to 36 pixels.
    const auto side = static_cast<double> (std::min (frame.getWidth(), frame.getHeight()));
    double sx = 0, sy = 0, count = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            // The +0.5 measures from each pixel's centre, so a symmetric shape centred in the
            // frame averages to (0,0).
            const auto dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const auto r = std::hypot (dx, dy) / side;
            const auto c = pixels.getPixelColour (x, y);
            // The alpha > 0.9 test drops soft, antialiased edges and transparent background, so
            // only solid paint decides the direction.
            if (r >= innerRadius && r <= outerRadius && c.getFloatAlpha() > 0.9f && passes (c))
            {
                sx += dx;
                sy += dy;
                count += 1;
            }
        }
    // When nothing passes, the result is (0,0). clockAngle turns that into atan2(0, -0.0), which
    // is 180 degrees, the 6 o'clock direction.
    return count > 0 ? juce::Point<double> (sx / count, sy / count) : juce::Point<double>();
}

/** Angle of a direction, in degrees clockwise from 12 o'clock. */
double clockAngle (juce::Point<double> direction)
{
    // Image y grows downward, so -y points up; the x coordinate is passed first so that 0 degrees
    // means up. For example, (1,0) gives 90, (-1,0) gives -90, and (-1,1), down and to the left,
    // gives -135. Results fall in -180..180.
    return std::atan2 (direction.x, -direction.y) * 180.0 / juce::MathConstants<double>::pi;
}

/** Where a knob's white index line points, in degrees clockwise from 12 o'clock. */
double pointerAngle (const juce::Image& frame, double innerRadius, double outerRadius)
{
    // Only pixels brighter than 0.7 count, which selects the light index line and not the darker
    // cap around it.
    return clockAngle (centroid (frame, innerRadius, outerRadius, [] (juce::Colour c) { return luminance (c) > 0.7f; }));
}

//==============================================================================
struct ImageCase
{
    // Says which table the name is looked up in.
    Group group;
    const char* name;
    // The decoded size of the whole image, then the number of frames and the size of one frame.
    int width, height, numFrames, frameWidth, frameHeight;
};

// The geometry the editor is built around: each control shows its frames at half size.
const ImageCase imageCases[] = {
    { Group::plugin, "Background_png", 2560, 1709, 1, 2560, 1709 },
    { Group::plugin, "BackgroundOff_png", 2560, 1709, 1, 2560, 1709 },
    { Group::plugin, "About_png", 2560, 1710, 1, 2560, 1710 },
    { Group::plugin, "Knob_Big_Left_png", 193, 24576, 128, 193, 192 },
    { Group::plugin, "Knob_Big_Center_png", 193, 24576, 128, 193, 192 },
    { Group::plugin, "Knob_Big_Right_png", 193, 24576, 128, 193, 192 },
    { Group::plugin, "Knob_Small_Left_png", 128, 16384, 128, 128, 128 },
    { Group::plugin, "Knob_Small_Center_png", 128, 16384, 128, 128, 128 },
    { Group::plugin, "Knob_Small_Right_png", 122, 15616, 128, 122, 122 },
    { Group::plugin, "Knob_Mode_png", 256, 3072, 12, 256, 256 },
    { Group::plugin, "VU_Needle_png", 368, 28416, 128, 368, 222 },
    { Group::plugin, "LED_Peak_png", 180, 2160, 12, 180, 180 },
    { Group::plugin, "LED_Power_png", 180, 360, 2, 180, 180 },
    { Group::plugin, "Switch_Left_png", 145, 202, 2, 145, 101 },
    { Group::plugin, "Switch_Right_png", 144, 202, 2, 144, 101 },
    { Group::plugin, "Switch_DryPreamp_png", 90, 80, 2, 90, 40 },
    { Group::plugin, "Switch_Tap_png", 102, 202, 2, 102, 101 },
    { Group::common, "banner_png", 342, 108, 2, 342, 54 },
    { Group::common, "settings_png", 46, 108, 2, 46, 54 },
};

// Checks each listed image against its expected width, height and frame size. The frames stack
// vertically, so frame width equals image width.
TEST (EmbeddedImages, DecodeWithTheirGeometryAndFrameLayout)
{
    for (const auto& expected : imageCases)
    {
        SCOPED_TRACE (expected.name);
        const auto image = decode (expected.group, expected.name);
        // Stops the test here on a decode failure, because the size checks would be meaningless on
        // an invalid image.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        // The height must split evenly into frames, or Strip::frame would drift against the real
        // frame boundaries.
        EXPECT_EQ (image.getHeight() % expected.numFrames, 0);
        EXPECT_EQ (image.getHeight() / expected.numFrames, expected.frameHeight);
        EXPECT_EQ (image.getWidth(), expected.frameWidth);
    }
}

// Checks only the first and last frame of each strip, which are the two ends of its range.
TEST (EmbeddedImages, ControlStripsLetThePanelShowAroundTheControl)
{
    // Every control strip is laid over the panel photograph: its frame corners must be
    // see-through, and the control itself opaque.
    const struct { const char* name; int numFrames; } strips[] = {
        { "Knob_Big_Left_png", 128 }, { "Knob_Big_Center_png", 128 }, { "Knob_Big_Right_png", 128 },
        { "Knob_Small_Left_png", 128 }, { "Knob_Small_Center_png", 128 }, { "Knob_Small_Right_png", 128 },
        { "Knob_Mode_png", 12 }, { "LED_Peak_png", 12 }, { "LED_Power_png", 2 },
        { "Switch_Left_png", 2 }, { "Switch_Right_png", 2 }, { "Switch_Tap_png", 2 },
    };
    for (const auto& s : strips)
    {
        SCOPED_TRACE (s.name);
        const auto film = strip (s.name, s.numFrames);
        // Without an alpha channel the corner checks could not pass. The ASSERT ends the whole
        // test at the first strip that lacks one.
        ASSERT_TRUE (film.image.hasAlphaChannel());
        for (const auto index : { 0, s.numFrames - 1 })
        {
            const auto frame = film.frame (index);
            const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
            // The two top corners of the frame must be fully transparent.
            EXPECT_EQ (pixels.getPixelColour (0, 0).getAlpha(), 0);
            EXPECT_EQ (pixels.getPixelColour (frame.getWidth() - 1, 0).getAlpha(), 0);
            // The centre pixel must be fully opaque.
            EXPECT_EQ (pixels.getPixelColour (frame.getWidth() / 2, frame.getHeight() / 2).getAlpha(), 255);
        }
    }
}

TEST (EmbeddedImages, KnobsTurnClockwiseFromSevenToFiveOClock)
{
    // The index line sits on the cap between 8 % and 19 % of the frame size from the centre.
    const char* knobs[] = { "Knob_Big_Left_png", "Knob_Big_Center_png", "Knob_Big_Right_png",
                            "Knob_Small_Left_png", "Knob_Small_Center_png", "Knob_Small_Right_png" };
    for (const auto* name : knobs)
    {
        SCOPED_TRACE (name);
        const auto film = strip (name, 128);
        // A difference over 100 between the first and last frames shows that the knob visibly
        // turns.
        EXPECT_GT (largestDifference (film.frame (0), film.frame (127), film.frame (0).getBounds()), 100);
        // On the clock scale, -150 is 7 o'clock and +150 is 5 o'clock. The tolerance is 8 degrees
        // either way.
        EXPECT_NEAR (pointerAngle (film.frame (0), 0.08, 0.19), -150.0, 8.0);
        EXPECT_NEAR (pointerAngle (film.frame (127), 0.08, 0.19), 150.0, 8.0);
        // Frame 63 of 0...127 is just short of the top: 300 * 63 / 127 - 150 = -1.2 degrees.
        EXPECT_NEAR (pointerAngle (film.frame (63), 0.08, 0.19), -1.2, 8.0);
    }
}

// Checks every position's pointer using a wider ring, 0.1..0.3, than the knobs use.
TEST (EmbeddedImages, ModeSelectorPointsAtItsTwelvePositions)
{
    // Twelve positions spread evenly over the same 300-degree sweep as the knobs.
    const auto film = strip ("Knob_Mode_png", 12);
    for (int position = 0; position < 12; ++position)
    {
        SCOPED_TRACE (position);
        // Position 0 gives -150, position 1 gives about -122.7, and position 11 gives +150: eleven
        // steps of 300/11 degrees.
        EXPECT_NEAR (pointerAngle (film.frame (position), 0.1, 0.3), -150.0 + 300.0 * position / 11.0, 8.0);
    }
}

TEST (EmbeddedImages, VuNeedleSwingsFromRestOnTheLeftToFullScaleOnTheRight)
{
    const auto film = strip ("VU_Needle_png", 128);
    // Gives the horizontal offset of the needle from the middle of the window in frame i, in
    // picture pixels.
    const auto needleX = [&] (int index) {
        // The needle is the dark opaque line above the pivot hood at the bottom of the window.
        const auto frame = film.frame (index).getClippedImage ({ 0, 0, film.image.getWidth(), film.frameHeight() * 3 / 4 });
        // An outer radius of 10 shorter sides covers the whole clipped frame, so the ring places
        // no limit. The clipping cuts the frame to 222*3/4 = 166 rows and drops the dark hood at
        // the bottom.
        return centroid (frame, 0.0, 10.0, [] (juce::Colour c) { return luminance (c) < 0.2f; }).x;
    };
    auto previous = needleX (0);
    // At rest the needle's dark pixels must sit more than 20 pixels left of centre.
    EXPECT_LT (previous, -20.0);
    // Checks that the needle moves strictly rightward across frames spread over the strip, so it
    // never runs backward.
    for (const auto index : { 16, 32, 63, 95, 127 })
    {
        const auto x = needleX (index);
        EXPECT_GT (x, previous) << "frame " << index;
        previous = x;
    }
    EXPECT_GT (previous, 20.0);
    // The middle frame must be within 12 pixels of centre, which keeps the swing roughly even.
    EXPECT_NEAR (needleX (63), 0.0, 12.0);
}

TEST (EmbeddedImages, PeakLampBrightensStepByStep)
{
    const auto film = strip ("LED_Peak_png", 12);
    // Starts from the darkest frame; every later frame must add light, with no step flat or
    // dimmer.
    auto previous = meanLight (film.frame (0));
    for (int index = 1; index < 12; ++index)
    {
        const auto light = meanLight (film.frame (index));
        EXPECT_GT (light, previous) << "frame " << index;
        previous = light;
    }
    // Compares only the glass, so the unchanging bezel cannot hide how much brighter the lit lamp
    // is.
    EXPECT_GT (meanLight (lampGlass (film.frame (11))), 3.0 * meanLight (lampGlass (film.frame (0))));
}

TEST (EmbeddedImages, PowerLampIsLitInItsBottomFrame)
{
    // Power's toggle is inverted: the bottom frame shows the unit switched on.
    const auto film = strip ("LED_Power_png", 2);
    // Frame 1 must give more light overall than frame 0.
    EXPECT_GT (meanLight (film.frame (1)), meanLight (film.frame (0)));
    // Inside the glass the lit frame must be more than three times as bright.
    EXPECT_GT (meanLight (lampGlass (film.frame (1))), 3.0 * meanLight (lampGlass (film.frame (0))));
}

TEST (EmbeddedImages, TwoStateStripsShowTwoDifferentStates)
{
    // These are the plugin-group switches, including DryPreamp, which the transparency test did
    // not cover.
    const char* switches[] = { "Switch_Left_png", "Switch_Right_png", "Switch_DryPreamp_png", "Switch_Tap_png" };
    for (const auto* name : switches)
    {
        SCOPED_TRACE (name);
        const auto film = strip (name, 2);
        // At least 3% of the pixels must change by more than 24 levels between the two states.
        EXPECT_GT (changedShare (film.frame (0), film.frame (1), 24), 0.03);
    }
    for (const auto* name : { "banner_png", "settings_png" })
    {
        SCOPED_TRACE (name);
        // Built by hand because strip() only decodes from the plugin group.
        const Strip film { decode (Group::common, name), 2 };
        EXPECT_TRUE (film.image.hasAlphaChannel());
        EXPECT_GT (changedShare (film.frame (0), film.frame (1), 24), 0.03);
    }
}

TEST (EmbeddedImages, PoweredOffPanelDiffersOnlyWhereLampsAndMeterAre)
{
    // The two panel photographs must share a size, since the same rectangles are read from both.
    const auto on = decode (Group::plugin, "Background_png");
    const auto off = decode (Group::plugin, "BackgroundOff_png");
    // The meter's face (its needle window at logical (999, 203, 184, 111), twice that in
    // the picture) goes dark with the unit.
    EXPECT_GT (largestDifference (on, off, { 1998, 406, 368, 222 }), 40);
    // The rectangle is the logical window doubled: 999*2 = 1998, 203*2 = 406, 184*2 = 368, 111*2 =
    // 222. The lit face must also be brighter on average.
    EXPECT_GT (meanLight (on.getClippedImage ({ 1998, 406, 368, 222 })), meanLight (off.getClippedImage ({ 1998, 406, 368, 222 })));
    // The rest of the photograph is the same unit: the nameplate and the head knobs' area.
    EXPECT_EQ (largestDifference (on, off, { 96, 100, 2370, 150 }), 0);
    EXPECT_EQ (largestDifference (on, off, { 100, 1300, 2300, 300 }), 0);
}

/** Spread of luminance along a radial segment from a centre, in picture pixels. */
float radialContrast (const juce::Image& picture, juce::Point<float> centre, float angleDegrees, float from, float to)
{
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    // Angles use the clock scale of clockAngle: 0 is up and positive turns clockwise.
    const auto a = angleDegrees * juce::MathConstants<float>::pi / 180.0f;
    float lowest = 1.0f, highest = 0.0f;
    // Samples every half pixel from radius 'from' to radius 'to'. If from exceeds to, no samples
    // are taken and the result is 0 - 1 = -1.
    for (auto r = from; r <= to; r += 0.5f)
    {
        // Uses sin for x and minus cos for y, so the ray points the way clockAngle measures. Each
        // sample is rounded to the nearest pixel, and every one must lie inside the picture.
        const auto c = pixels.getPixelColour (juce::roundToInt (centre.x + r * std::sin (a)), juce::roundToInt (centre.y - r * std::cos (a)));
        lowest = std::min (lowest, luminance (c));
        highest = std::max (highest, luminance (c));
    }
    // Gives 0 on a plain run of paint, and near 1 where a black-to-white mark is crossed.
    return highest - lowest;
}

TEST (EmbeddedImages, PanelPrintsEachKnobsScaleAroundItsCentre)
{
    // Knob centres and sizes of the editor's panel, in logical pixels.
    const struct { int x, y, size; } knobs[] = {
        { 131, 401, 96 }, { 1145, 401, 96 }, { 581, 401, 96 }, { 722, 401, 96 }, { 866, 401, 96 },
        { 581, 224, 96 }, { 722, 224, 96 }, { 866, 224, 96 },
        { 430, 594, 64 }, { 533, 594, 64 }, { 636, 594, 64 }, { 738, 594, 64 }, { 842, 594, 64 }, { 945, 594, 64 },
        { 112, 742, 64 }, { 210, 742, 64 }, { 308, 742, 64 }, { 430, 742, 64 }, { 528, 742, 64 }, { 626, 742, 64 },
        { 749, 742, 64 }, { 847, 742, 64 }, { 945, 742, 64 }, { 1066, 742, 64 }, { 1168, 742, 64 },
    };
    // The picture is twice the logical size, so every logical position and size below is doubled.
    const auto panel = decode (Group::plugin, "Background_png");
    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (juce::String (knob.x) + ", " + juce::String (knob.y));
        const juce::Point<float> centre (2.0f * knob.x, 2.0f * knob.y);
        // The band lies just outside the knob's edge. For a 96-pixel knob it runs from 82.56 to
        // 105.6 picture pixels out from the centre.
        const auto from = 2.0f * 0.43f * knob.size, to = 2.0f * 0.55f * knob.size;
        // Marks just outside the knob where its frames point (every 30 degrees from
        // 7 o'clock to 5 o'clock), bare paint halfway between them.
        for (int mark = 0; mark <= 10; ++mark)
        {
            // Marks 0 through 10 run from -150 to +150 in 30-degree steps, which are the angles
            // the knob frames were checked to point at.
            const auto angle = -150.0f + 30.0f * static_cast<float> (mark);
            // A printed mark must cross more than 0.45 in luminance along the band.
            EXPECT_GT (radialContrast (panel, centre, angle, from, to), 0.45f) << "mark " << mark;
            // No midpoint is checked after the last mark, because 165 degrees already lies in the
            // gap at the bottom.
            if (mark < 10)
            {
                EXPECT_LT (radialContrast (panel, centre, angle + 15.0f, from, to), 0.3f) << "after mark " << mark;
            }
        }
        // Nothing printed below the knob, where the sweep leaves its gap.
        EXPECT_LT (radialContrast (panel, centre, 180.0f, from, to), 0.3f);
    }
}

//==============================================================================
TEST (ResourceLookup, FindsNamesOnlyInTheirOwnGroup)
{
    // The -1 start shows that the lookup writes size itself, both on a hit and on a miss.
    int size = -1;
    const auto* tap = PluginBinaryData::getNamedResource ("Switch_Tap_png", size);
    // The lookup returns the generated array itself, not a copy, so the pointers must be equal.
    EXPECT_EQ (tap, PluginBinaryData::Switch_Tap_png);
    EXPECT_EQ (size, PluginBinaryData::Switch_Tap_pngSize);
    EXPECT_GT (size, 0);

    size = -1;
    EXPECT_EQ (CommonBinaryData::getNamedResource ("Switch_Tap_png", size), nullptr);
    // A name found only in the other group still counts as a miss here: nullptr, with the size
    // reset to 0.
    EXPECT_EQ (size, 0);

    size = -1;
    EXPECT_EQ (CommonBinaryData::getNamedResource ("banner_png", size), CommonBinaryData::banner_png);
    EXPECT_EQ (size, CommonBinaryData::banner_pngSize);
    size = -1;
    EXPECT_EQ (PluginBinaryData::getNamedResource ("banner_png", size), nullptr);
    EXPECT_EQ (size, 0);

    // Each group has its own icon under the same name.
    int pluginIconSize = 0, commonIconSize = 0;
    EXPECT_EQ (PluginBinaryData::getNamedResource ("OVIcon_ico", pluginIconSize), PluginBinaryData::OVIcon_ico);
    EXPECT_EQ (CommonBinaryData::getNamedResource ("OVIcon_ico", commonIconSize), CommonBinaryData::OVIcon_ico);
    // The two groups' icons are separate arrays, even though the names match.
    EXPECT_NE (PluginBinaryData::OVIcon_ico, CommonBinaryData::OVIcon_ico);
}

TEST (ResourceLookup, UnknownNamesGiveNullAndZeroSize)
{
    // Each of these misses: different case, a dot in place of the underscore, a trailing space, an
    // empty name, and a name without its suffix.
    const char* unknown[] = { "switch_tap_png", "Switch_Tap.png", "Switch_Tap_png ", "", "Background" };
    for (const auto* name : unknown)
    {
        SCOPED_TRACE (name);
        int size = -1;
        EXPECT_EQ (PluginBinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
    int size = -1;
    // A null name must also give nullptr and size 0.
    EXPECT_EQ (PluginBinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

/** Hash of a name: h = 31 h + c over its bytes, in 32-bit arithmetic that wraps. */
int32_t nameHash (const char* name)
{
    // Unsigned arithmetic makes the wrap well defined; the result is then read back as a signed
    // 32-bit value.
    uint32_t h = 0;
    for (; *name != 0; ++name)
        h = 31u * h + static_cast<uint8_t> (*name);
    return static_cast<int32_t> (h);
}

// Shows that equal hashes are enough for a match, so the lookup returns the same resource for a
// different name.
TEST (ResourceLookup, SelectsByTheThirtyOneHashOfTheName)
{
    EXPECT_EQ (nameHash ("Knob_Mode_png"), 642968886);
    // Raising one byte by 1 and lowering the next by 31 keeps that hash: the lookup,
    // which compares hashes only, answers such a name with the same resource.
    const char* twin = "LOob_Mode_png"; // 'K' + 1, 'n' - 31
    // Worked through: 31*('K'+1) + ('n'-31) = 31*'K' + 31 + 'n' - 31 = 31*'K' + 'n'. Every later
    // step then starts from the same value.
    ASSERT_EQ (nameHash (twin), nameHash ("Knob_Mode_png"));
    int size = 0;
    // The lookup answers the twin name with Knob_Mode's data and its size.
    EXPECT_EQ (PluginBinaryData::getNamedResource (twin, size), PluginBinaryData::Knob_Mode_png);
    EXPECT_EQ (size, PluginBinaryData::Knob_Mode_pngSize);
}

TEST (ResourceLookup, ListsEveryResourceWithItsFileName)
{
    const struct { const char* name; const char* file; } plugin[] = {
        { "Background_png", "Background.png" }, { "BackgroundOff_png", "BackgroundOff.png" }, { "About_png", "About.png" },
        { "Knob_Big_Left_png", "Knob_Big_Left.png" }, { "Knob_Big_Center_png", "Knob_Big_Center.png" },
        { "Knob_Big_Right_png", "Knob_Big_Right.png" }, { "Knob_Small_Left_png", "Knob_Small_Left.png" },
        { "Knob_Small_Center_png", "Knob_Small_Center.png" }, { "Knob_Small_Right_png", "Knob_Small_Right.png" },
        { "Knob_Mode_png", "Knob_Mode.png" }, { "VU_Needle_png", "VU_Needle.png" }, { "LED_Peak_png", "LED_Peak.png" },
        { "LED_Power_png", "LED_Power.png" }, { "Switch_Left_png", "Switch_Left.png" }, { "Switch_Right_png", "Switch_Right.png" },
        { "Switch_DryPreamp_png", "Switch_DryPreamp.png" }, { "Switch_Tap_png", "Switch_Tap.png" },
        { "OVIcon_icns", "OVIcon.icns" }, { "OVIcon_ico", "OVIcon.ico" },
    };
    // The table count must equal the number of listed entries, so any added resource must also be
    // added to this list.
    ASSERT_EQ (static_cast<size_t> (PluginBinaryData::namedResourceListSize), std::size (plugin));
    for (const auto& r : plugin)
    {
        SCOPED_TRACE (r.name);
        // Maps each resource name back to its file name, with the extension's dot restored.
        EXPECT_STREQ (PluginBinaryData::getNamedResourceOriginalFilename (r.name), r.file);
    }

    const struct { const char* name; const char* file; } common[] = {
        { "banner_png", "banner.png" }, { "settings_png", "settings.png" }, { "source_sans_pro_otf", "source_sans_pro.otf" },
        { "font_regular_otf", "font_regular.otf" }, { "font_bold_otf", "font_bold.otf" }, { "courier_new_ttf", "courier_new.ttf" },
        { "courier_new_bold_ttf", "courier_new_bold.ttf" }, { "OVIcon_ico", "OVIcon.ico" }, { "OVFolderIcon_ico", "OVFolderIcon.ico" },
    };
    // The same count check, for the common group.
    ASSERT_EQ (static_cast<size_t> (CommonBinaryData::namedResourceListSize), std::size (common));
    for (const auto& r : common)
    {
        SCOPED_TRACE (r.name);
        EXPECT_STREQ (CommonBinaryData::getNamedResourceOriginalFilename (r.name), r.file);
    }
}

//==============================================================================
TEST (EmbeddedFonts, LoadAsTypefacesThatDrawText)
{
    // The monospaced flag picks which width test applies below.
    const struct { const char* name; bool monospaced; } fonts[] = {
        { "source_sans_pro_otf", false }, { "font_regular_otf", false }, { "font_bold_otf", false },
        { "courier_new_ttf", true }, { "courier_new_bold_ttf", true },
    };
    for (const auto& font : fonts)
    {
        SCOPED_TRACE (font.name);
        int size = 0;
        const auto* data = CommonBinaryData::getNamedResource (font.name, size);
        ASSERT_NE (data, nullptr);
        // Builds a typeface from the embedded bytes, without installing a font on the system.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
        ASSERT_NE (typeface, nullptr);

        auto width = [&] (const juce::String& text) {
            juce::GlyphArrangement glyphs;
            // Lays out one line of text at height 20 from the origin.
            glyphs.addLineOfText (juce::Font (typeface).withHeight (20.0f), text, 0.0f, 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            // An empty outline would mean the glyphs have no shapes to draw.
            EXPECT_FALSE (outline.isEmpty());
            // The boxes exclude whitespace, so the measured width is ink, not advance.
            return glyphs.getBoundingBox (0, -1, false).getWidth();
        };
        // A monospaced face gives "iiii" and "MMMM" the same advance; a proportional one does not.
        if (font.monospaced)
            EXPECT_NEAR (width ("iiii"), width ("MMMM"), 0.5f);
        else
            EXPECT_LT (width ("iiii"), 0.7f * width ("MMMM"));
    }

    int size = 0;
    const auto* sourceSans = CommonBinaryData::getNamedResource ("source_sans_pro_otf", size);
    // Checks the family name the typeface reports for the first embedded face.
    EXPECT_EQ (juce::Typeface::createSystemTypefaceFor (sourceSans, static_cast<size_t> (size))->getName(), "Source Sans Pro");
}

//==============================================================================
/** Reads a little- or big-endian unsigned integer of `bytes` bytes. */
uint32_t readUnsigned (const uint8_t* p, int bytes, bool bigEndian)
{
    // Handles up to 4 bytes. Example bytes {0x12, 0x34}: little-endian gives 0x3412 and big-endian
    // gives 0x1234.
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t> (p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
    return value;
}

juce::Image decodePng (const uint8_t* data, size_t size)
{
    // Reads the bytes in place, without copying them.
    juce::MemoryInputStream in (data, size, false);
    juce::PNGImageFormat png;
    // canUnderstand consumes the header, so the comma expression moves back to 0 before decoding.
    // Data that is not PNG gives an invalid image.
    return png.canUnderstand (in) ? (in.setPosition (0), png.decodeImage (in)) : juce::Image();
}

TEST (EmbeddedIcons, IcoFilesHoldSquarePngIconsOfTheirStatedSizes)
{
    const struct { Group group; const char* name; } icons[] = {
        { Group::plugin, "OVIcon_ico" }, { Group::common, "OVIcon_ico" }, { Group::common, "OVFolderIcon_ico" },
    };
    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.name);
        int size = 0;
        // Works on raw bytes, because the ICO header and directory are parsed by hand.
        const auto* data = reinterpret_cast<const uint8_t*> (lookUp (icon.group, icon.name, size));
        ASSERT_NE (data, nullptr);
        // Requires the 6-byte header of two reserved bytes, the type and the image count.
        ASSERT_GE (size, 6);
        EXPECT_EQ (readUnsigned (data, 2, false), 0u); // reserved
        EXPECT_EQ (readUnsigned (data + 2, 2, false), 1u); // icon
        const auto count = static_cast<int> (readUnsigned (data + 4, 2, false));
        ASSERT_GT (count, 0);
        // Each directory entry takes 16 bytes after the header, so count entries need 6 + 16*count
        // bytes.
        ASSERT_GE (size, 6 + 16 * count);
        for (int i = 0; i < count; ++i)
        {
            const auto* entry = data + 6 + 16 * i;
            // A stored edge of 0 means 256, since one byte cannot hold 256.
            const auto edge = entry[0] == 0 ? 256 : entry[0];
            const auto bytes = readUnsigned (entry + 8, 4, false);
            const auto offset = readUnsigned (entry + 12, 4, false);
            // Widens to 64 bits so that a large offset plus size cannot wrap past the check.
            ASSERT_LE (static_cast<int64_t> (offset) + bytes, size);
            // Every entry must hold PNG data, not a raw bitmap, or the decode fails.
            const auto image = decodePng (data + offset, bytes);
            ASSERT_TRUE (image.isValid()) << "entry " << i;
            EXPECT_EQ (image.getWidth(), edge);
            EXPECT_EQ (image.getHeight(), edge);
            // Width byte equals height byte, so the icon is square.
            EXPECT_EQ (entry[1], entry[0]);
        }
    }
}

TEST (EmbeddedIcons, IcnsFileHoldsPngElementsOfTheirTypesSizes)
{
    int size = 0;
    // ICNS fields are big-endian, unlike the little-endian fields of ICO.
    const auto* data = reinterpret_cast<const uint8_t*> (PluginBinaryData::getNamedResource ("OVIcon_icns", size));
    ASSERT_NE (data, nullptr);
    ASSERT_GE (size, 8);
    EXPECT_EQ (std::memcmp (data, "icns", 4), 0);
    // The second header field must equal the whole resource's size in bytes.
    EXPECT_EQ (readUnsigned (data + 4, 4, true), static_cast<uint32_t> (size));

    // Maps each accepted element type to the edge its PNG must have.
    const std::map<std::string, int> edges { { "icp4", 16 }, { "icp5", 32 }, { "icp6", 64 }, { "ic07", 128 },
                                             { "ic08", 256 }, { "ic09", 512 }, { "ic10", 1024 } };
    int elements = 0;
    // Walks the elements one after another from byte 8 until the data ends.
    for (int offset = 8; offset < size;)
    {
        ASSERT_LE (offset + 8, size);
        const std::string type (reinterpret_cast<const char*> (data + offset), 4);
        const auto length = static_cast<int> (readUnsigned (data + offset + 4, 4, true));
        // Each length counts its own 8-byte header. A length under 8 would stop the offset
        // advancing, so it ends the test.
        ASSERT_GE (length, 8);
        ASSERT_LE (offset + length, size);
        SCOPED_TRACE (type);
        // Any element type outside the map fails the test.
        ASSERT_EQ (edges.count (type), 1u);
        const auto image = decodePng (data + offset + 8, static_cast<size_t> (length - 8));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), edges.at (type));
        EXPECT_EQ (image.getHeight(), edges.at (type));
        // Jumps to the next element, which must begin exactly where this one ends.
        offset += length;
        ++elements;
    }
    // An ICNS file with no elements at all also fails.
    EXPECT_GT (elements, 0);
}

} // namespace
