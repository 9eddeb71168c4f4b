// Film-strip knobs, switches and buttons: which frame they pick for a state, and that
// what they draw is exactly that frame of their strip.

#include "gui_test_support.h"

#include "framework/gui/ImageButton.h"
#include "framework/gui/Knob.h"
#include "framework/gui/Toggle.h"

#include <PluginBinaryData.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kt650test::matchingFrame;
using kt650test::render;

//==============================================================================
struct KnobFrameCase
{
    // Fields in table order; frameForValue takes them as (numFrames, value, start, end).
    int numFrames;
    double start, end, value;
    int expectedFrame;
};

// Expected frames worked out by hand: trunc((frames - 1) / (end - start) * (value - start)).
const KnobFrameCase knobFrameCases[] = {
    { 128, 0.0, 1.0, 0.0, 0 },
    { 128, 0.0, 1.0, 1.0, 127 },
    { 128, 0.0, 1.0, 0.5, 63 },                              // 63.5 truncates
    { 128, 0.0, 1.0, std::nextafter (1.0, 0.0), 126 },       // just below the end: not rounded up
    { 128, 0.0, 1.0, 0.999, 126 },
    { 128, 0.0, 1.0, 1.0 / 127.0 - 1.0e-9, 0 },
    { 128, 0.0, 1.0, 0.25, 31 },                             // 31.75
    { 12, 0.0, 11.0, 0.0, 0 },
    { 12, 0.0, 11.0, 3.0, 3 },                               // "H2+H3"
    { 12, 0.0, 11.0, 7.0, 7 },
    { 12, 0.0, 11.0, 11.0, 11 },
    { 128, 10.0, 20.0, 15.0, 63 },                           // a range not starting at 0
    { 128, 0.0, 1.0, -0.5, 0 },                              // outside the range: held at the ends
    { 128, 0.0, 1.0, 1.5, 127 },
    { 128, 1.0, 1.0, 1.0, 0 },                               // an empty range has only frame 0
};

// Example: 128 frames, range 10..20, value 15 gives 127 / 10 × 5 = 63.5, which truncates to 63.
TEST (KnobFrames, FollowTheValueLinearlyAndTruncate)
{
    for (const auto& c : knobFrameCases)
        EXPECT_EQ (OVL::Knob::frameForValue (c.numFrames, c.value, c.start, c.end), c.expectedFrame)
            << c.numFrames << " frames, range " << c.start << ".." << c.end << ", value " << c.value;
}

TEST (KnobFrames, ModeSelectorShowsEveryPosition)
{
    // The rectangle is the knob's centre and size; KnobGeometry shows it turns into bounds 281,
    // 269, 128, 128.
    OVL::Knob knob ("Knob_Mode_png", 12, { 345, 333, 128, 128 });
    knob.setRange (0.0, 11.0, 1.0);

    // Both the frame index the knob computes and the frame found in its rendering must equal the
    // position, for each of the 12 positions.
    for (int position = 0; position <= 11; ++position)
    {
        knob.setValue (position);
        EXPECT_EQ (knob.getFrameIndex(), position);
        EXPECT_EQ (matchingFrame (render (knob), knob.filmStrip), position) << "position " << position;
    }
}

TEST (KnobFrames, DrawnFrameIsTheStripFrameForTheValue)
{
    OVL::Knob knob ("Knob_Big_Center_png", 128, { 581, 401, 96, 96 });
    knob.setRange (0.0, 1.0);

    // 0.999 gives 126.87 and 1.0 gives 127: only the exact end reaches the last frame.
    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.5, 63 }, { 0.999, 126 }, { 1.0, 127 } };

    for (const auto& [value, frame] : cases)
    {
        knob.setValue (value);
        EXPECT_EQ (matchingFrame (render (knob), knob.filmStrip), frame) << "value " << value;
    }
}

TEST (KnobGeometry, PlacedAroundItsCentre)
{
    struct Case
    {
        juce::Rectangle<int> centreAndSize, expectedBounds;
    };

    // Bounds are the centre minus half the size: 131 − 48 = 83. For odd sizes 5 / 2 = 2 and 7 / 2
    // = 3, giving 8 and 17.
    const Case cases[] = {
        { { 131, 401, 96, 96 }, { 83, 353, 96, 96 } },
        { { 345, 333, 128, 128 }, { 281, 269, 128, 128 } },
        { { 1168, 742, 64, 64 }, { 1136, 710, 64, 64 } },
        { { 10, 20, 5, 7 }, { 8, 17, 5, 7 } }, // odd sizes: halves truncate
    };

    for (const auto& c : cases)
    {
        OVL::Knob knob ("Knob_Small_Center_png", 128, c.centreAndSize);
        EXPECT_EQ (knob.getBounds(), c.expectedBounds);
        // area is expected to stay equal to the component bounds.
        EXPECT_EQ (knob.area, c.expectedBounds);
    }
}

// Frame size comes from the strip image, not from the on-screen size: a 96×96 knob has 193×192
// frames.
TEST (KnobGeometry, FrameSizeComesFromTheStrip)
{
    const OVL::Knob big ("Knob_Big_Left_png", 128, { 0, 0, 96, 96 });
    EXPECT_EQ (big.filmStrip.frameWidth, 193);
    EXPECT_EQ (big.filmStrip.frameHeight, 192);

    const OVL::Knob mode ("Knob_Mode_png", 12, { 0, 0, 128, 128 });
    EXPECT_EQ (mode.filmStrip.frameWidth, 256);
    EXPECT_EQ (mode.filmStrip.frameHeight, 256);
}

// A strip name that doesn't exist still builds a knob; the expected rendering is transparent at
// the centre.
TEST (KnobGeometry, UnknownStripDrawsNothing)
{
    OVL::Knob knob ("No_Such_Strip_png", 128, { 50, 50, 64, 64 });
    knob.setValue (0.5);

    const auto image = render (knob);
    EXPECT_EQ (image.getPixelAt (32, 32).getAlpha(), 0);
}

TEST (KnobBehaviour, StartsAsLinearDragKnobWithoutTextBox)
{
    const OVL::Knob knob ("Knob_Small_Left_png", 128, { 100, 100, 64, 64 });
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST (KnobBehaviour, SnapTableReplacesDraggedValues)
{
    OVL::Knob knob ("Knob_Small_Left_png", 128, { 100, 100, 64, 64 });
    // With no table set, the attempted value comes back unchanged.
    EXPECT_DOUBLE_EQ (knob.snapValue (0.37, juce::Slider::absoluteDrag), 0.37) << "no table: unchanged";

    // Per the cases, a value maps to the target of the first threshold not below it. 0.55 meets
    // 0.6, the second threshold, and gives 0.5; 0.7 meets 0.9, which has no target, and gives 0.0;
    // values above every threshold give 1.0.
    knob.setSnapTable ({ 0.0, 0.5 }, { 0.2, 0.6, 0.9 });

    const std::pair<double, double> cases[] = {
        { 0.1, 0.0 },  // first threshold 0.2 is not below it
        { 0.2, 0.0 },  // equal to a threshold
        { 0.55, 0.5 },
        { 0.7, 0.0 },  // third threshold has no target
        { 0.95, 1.0 }, // above every threshold
    };

    for (const auto& [attempted, snapped] : cases)
        EXPECT_DOUBLE_EQ (knob.snapValue (attempted, juce::Slider::absoluteDrag), snapped) << attempted;
}

TEST (KnobBehaviour, RightButtonHandlersRunOnPressAndRelease)
{
    OVL::Knob knob ("Knob_Small_Left_png", 128, { 100, 100, 64, 64 });
    int presses = 0, releases = 0;
    knob.onRightPress = [&] { ++presses; };
    knob.onRightRelease = [&] { ++releases; };

    const juce::Point<float> centre (32.0f, 32.0f);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // A left press and release must run neither handler.
    knob.mouseDown (kt650test::mouseEvent (knob, centre, centre, left, false));
    knob.mouseUp (kt650test::mouseEvent (knob, centre, centre, left, false));
    EXPECT_EQ (presses + releases, 0);

    // A right press and release must run each handler exactly once.
    knob.mouseDown (kt650test::mouseEvent (knob, centre, centre, right, false));
    knob.mouseUp (kt650test::mouseEvent (knob, centre, centre, right, false));
    EXPECT_EQ (presses, 1);
    EXPECT_EQ (releases, 1);
}

//==============================================================================
TEST (ToggleFrames, InvertedSwapsWhichFrameShowsOn)
{
    struct Case
    {
        bool on, inverted;
        int expectedFrame;
    };

    // Without inversion, on shows frame 0 and off shows frame 1; inversion swaps them.
    const Case cases[] = {
        { true, false, 0 },
        { false, false, 1 },
        { true, true, 1 },
        { false, true, 0 },
    };

    // Unlike Knob, a Toggle's rectangle is taken as its bounds directly (see StripHasTwoFrames).
    // One toggle is reused for all cases.
    OVL::Toggle toggle ("Switch_Left_png", { 72, 569, 72, 50 });

    for (const auto& c : cases)
    {
        toggle.inverted = c.inverted;
        // dontSendNotification changes the state without running any listeners.
        toggle.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (toggle.getFrameIndex(), c.expectedFrame);
        EXPECT_EQ (matchingFrame (render (toggle), toggle.filmStrip), c.expectedFrame)
            << "on " << c.on << ", inverted " << c.inverted;
    }
}

TEST (ToggleFrames, StripHasTwoFrames)
{
    const OVL::Toggle toggle ("LED_Power_png", { 86, 133, 90, 90 });
    EXPECT_EQ (toggle.filmStrip.numFrames, 2);
    EXPECT_EQ (toggle.filmStrip.frameWidth, 180);
    EXPECT_EQ (toggle.filmStrip.frameHeight, 180);
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (86, 133, 90, 90));
    EXPECT_FALSE (toggle.inverted);
}

TEST (ToggleBehaviour, DoubleClickRunsHandlerThenActsAsPress)
{
    OVL::Toggle toggle ("Switch_Left_png", { 0, 0, 72, 50 });
    toggle.setVisible (true); // buttons ignore presses while hidden
    int doubleClicks = 0;
    toggle.onDoubleClick = [&] { ++doubleClicks; };

    const juce::Point<float> centre (36.0f, 25.0f);
    // A left-button double-click at the toggle's centre; the test expects the handler count to
    // rise and the button to end up down.
    toggle.mouseDoubleClick (kt650test::mouseEvent (toggle, centre, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));

    EXPECT_EQ (doubleClicks, 1);
    EXPECT_TRUE (toggle.isDown()) << "the double-click is passed on as a press";
}

//==============================================================================
class ImageButtonFrames : public ::testing::Test
{
protected:
    // Both members are built for each test; the button is given the strip's 2 frames.
    const juce::Image strip = OVL::loadProductImage ("Switch_Tap_png");
    OVL::ImageButton button { strip, 2, { 283, 569, 51, 50 } };
};

TEST_F (ImageButtonFrames, SecondFrameOnlyWhileDrawnPressed)
{
    // Only buttonDown shows frame 1; normal and hover both show frame 0.
    const std::pair<juce::Button::ButtonState, int> cases[] = {
        { juce::Button::buttonNormal, 0 },
        { juce::Button::buttonOver, 0 }, // no hover frame
        { juce::Button::buttonDown, 1 },
    };

    for (const auto& [state, frame] : cases)
    {
        button.setState (state);
        EXPECT_EQ (matchingFrame (render (button), button.getFilmStrip()), frame) << "state " << (int) state;
    }
}

TEST_F (ImageButtonFrames, NewImageRecomputesFrameSize)
{
    EXPECT_EQ (button.getName(), "ImageButton");
    // 101 is the height of one of the two frames in the tap strip.
    EXPECT_EQ (button.getFilmStrip().frameHeight, 101);

    // After switching to a 12-frame strip, the frame size is 180×180 and the normal state still
    // draws frame 0.
    button.setImage (OVL::loadProductImage ("LED_Peak_png"), 12);
    EXPECT_EQ (button.getFilmStrip().frameWidth, 180);
    EXPECT_EQ (button.getFilmStrip().frameHeight, 180);
    EXPECT_EQ (matchingFrame (render (button), button.getFilmStrip()), 0);
}

TEST (TransparentButton, LeavesThePictureUnchangedButTakesTheClicks)
{
    struct Picture : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::navy, 200, 100, false));
            g.fillAll();
        }
    };

    Picture picture;
    picture.setBounds (0, 0, 200, 100);
    picture.setVisible (true); // hit-testing only finds visible components
    // This snapshot is taken before the button is added, as the baseline for comparison.
    const auto before = render (picture);

    OVL::TransparentButton button ("TransparentButton");
    picture.addAndMakeVisible (button);
    button.setBounds (40, 20, 100, 50);

    // A mean difference of 0 means the button adds nothing to the rendered picture.
    EXPECT_EQ (kt650test::meanDifference (render (picture), before), 0.0);
    // (60, 40) lies inside the button's 40..140 × 20..70 area, while (10, 10) lies outside it.
    EXPECT_EQ (picture.getComponentAt (60, 40), &button);
    EXPECT_EQ (picture.getComponentAt (10, 10), &picture);
}
} // namespace
