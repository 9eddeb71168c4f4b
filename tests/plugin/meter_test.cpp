// Meters: clamping, the repaint rule and the frame shown for a value.

#include "gui_test_support.h"

#include "framework/gui/Meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using kt650test::matchingFrame;
using kt650test::render;

class VuNeedle : public ::testing::Test
{
protected:
    VuNeedle() { needle.setVisible (true); }

    // A 128-frame strip placed at 999,203 with a size of 184 by 111. The first test finds its
    // frames are 368 by 222, which is twice the placed size.
    OVL::ImageMeter needle { "VU_Needle_png", 128, { 999, 203, 184, 111 } };
};

TEST_F (VuNeedle, NewMeterRestsOnFrameZero)
{
    EXPECT_EQ (needle.getValue(), 0.0);
    EXPECT_EQ (needle.getBounds(), juce::Rectangle<int> (999, 203, 184, 111));
    EXPECT_EQ (needle.filmStrip.frameWidth, 368);
    EXPECT_EQ (needle.filmStrip.frameHeight, 222);
    EXPECT_EQ (matchingFrame (render (needle), needle.filmStrip), 0);
}

TEST_F (VuNeedle, ValuesAreLimitedToFullScale)
{
    struct Case
    {
        double value, stored;
        int frame;
    };

    // The frame is trunc(127 * stored value). For example, 0.999 gives 126.873, so frame 126, and
    // one step times 0.99 gives 0.99, so frame 0. Infinity is clamped to 1 and NaN to 0 before the
    // frame is chosen.
    const Case cases[] = {
        { 0.5, 0.5, 63 },  // trunc (127 * 0.5)
        { 1.7, 1.0, 127 },
        { -0.2, 0.0, 0 },
        { 1.0, 1.0, 127 },
        { 0.999, 0.999, 126 },
        { 1.0 / 127.0 * 0.99, 1.0 / 127.0 * 0.99, 0 }, // below one step: rest position
        { std::numeric_limits<double>::infinity(), 1.0, 127 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 0 },
    };

    for (const auto& c : cases)
    {
        needle.setValue (c.value);
        EXPECT_EQ (needle.getValue(), c.stored) << "value " << c.value;
        EXPECT_EQ (needle.getFrameIndex(), c.frame) << "value " << c.value;
        // This checks the drawn pixels as well as the index, by finding which strip frame the
        // render matches.
        EXPECT_EQ (matchingFrame (render (needle), needle.filmStrip), c.frame) << "value " << c.value;
    }
}

TEST_F (VuNeedle, RepaintsOnlyWhenTheValueChanges)
{
    auto& repaints = kt650test::countRepaints (needle);

    needle.setValue (0.3);
    needle.setValue (0.3);
    EXPECT_EQ (repaints.count, 1) << "the same value twice repaints once";

    // A relative change of one epsilon counts as equal, so it causes no repaint.
    needle.setValue (0.3 * (1.0 + std::numeric_limits<double>::epsilon()));
    EXPECT_EQ (repaints.count, 1) << "a change within rounding error is no change";

    needle.setValue (0.31);
    EXPECT_EQ (repaints.count, 2);

    // Both 2.0 and 3.0 store 1.0, so only the first one repaints and the count goes from 2 to 3.
    needle.setValue (2.0);
    needle.setValue (3.0);
    EXPECT_EQ (repaints.count, 3) << "a meter pinned at full scale stays still";
}

TEST_F (VuNeedle, ValueLabelShowsTheStoredValue)
{
    juce::Label label;
    needle.attachValueLabel (&label);
    // 1.5 is clamped to 1, and the default label text shows the stored 1, not the 1.5 that was
    // passed in.
    needle.setValue (1.5);
    EXPECT_EQ (label.getText(), "1");

    // Attaching again with a formatter replaces the default text: round(0.25 * 100) gives "25 %".
    needle.attachValueLabel (&label, [] (double v) { return juce::String (juce::roundToInt (v * 100)) + " %"; });
    needle.setValue (0.25);
    EXPECT_EQ (label.getText(), "25 %");
}

TEST (PeakLamp, TwelveBrightnessSteps)
{
    OVL::ImageMeter lamp ("LED_Peak_png", 12, { 976, 356, 90, 90 });

    // Twelve frames give trunc(11 * value). So 0.5 gives 5.5, which is frame 5, and 0.95 gives
    // 10.45, which is frame 10.
    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.5, 5 }, { 0.95, 10 }, { 1.0, 11 } };

    for (const auto& [value, frame] : cases)
    {
        lamp.setValue (value);
        EXPECT_EQ (matchingFrame (render (lamp), lamp.filmStrip), frame) << "value " << value;
    }
}

TEST (ImageMeterFrames, InvertedReversesTheOrder)
{
    // An inverted meter counts down from the last frame after truncation: 12 frames at 0.5 give 11
    // - 5 = 6. A one-frame strip gives frame 0.
    const std::tuple<int, double, bool, int> cases[] = {
        { 128, 0.0, true, 127 },
        { 128, 1.0, true, 0 },
        { 12, 0.5, true, 6 },
        { 12, 0.5, false, 5 },
        { 1, 0.7, false, 0 },
    };

    for (const auto& [frames, value, inverted, expected] : cases)
        EXPECT_EQ (OVL::ImageMeter::frameForValue (frames, value, inverted), expected)
            << frames << " frames, value " << value << ", inverted " << inverted;
}

TEST (ClipLampState, RepaintsOnlyWhenItFlips)
{
    OVL::ClipLamp lamp;
    lamp.setVisible (true);
    auto& repaints = kt650test::countRepaints (lamp);

    // Clearing a lamp that is already unlit is not a flip and draws nothing. The second
    // setLit(true) repeats the state, so there is one repaint in all.
    lamp.setLit (false);
    EXPECT_EQ (repaints.count, 0);
    lamp.setLit (true);
    lamp.setLit (true);
    EXPECT_TRUE (lamp.isLit());
    EXPECT_EQ (repaints.count, 1);
}
} // namespace
