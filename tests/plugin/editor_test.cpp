// The KT-650 panel: window size, bindings between controls and parameters, the tap
// button, the two Power controls and the photograph that follows Power, the About
// panel, and the parameter index hosts ask for.

#include "editor_test_fixture.h"

#include <PluginBinaryData.h>

namespace
{
using kt650test::EditorTest;

// Host positions (1-based) of the parameters as the host lists them.
int hostIndex (const char* id)
{
    // Parameter IDs in the order the host lists them. The function returns the zero-based
    // position, for example 0 for Power and 7 for Mode, or -1 for an unknown ID.
    const char* const hostOrder[] = { "Power", "In vol", "Out vol", "Dry Level", "H1 lvl", "H2 lvl", "H3 lvl", "Mode",
                                      "Reverb Volume", "Feedback", "Echo Vol", "Floor", "Dropouts", "Headroom",
                                      "Wow Flutter", "Motor Acc", "Dry Mute", "Send", "Sync", "Dry Pre", "H1 Pan",
                                      "H2 Pan", "H3 Pan", "Tape Bass", "Tape Treble", "Bass", "Treble", "Repeat R",
                                      "H1 Pos", "H2 Pos", "H3 Pos", "Tap Tempo" };

    for (int i = 0; i < (int) std::size (hostOrder); ++i)
        if (juce::String (hostOrder[i]) == id)
            return i;

    return -1;
}

TEST_F (EditorTest, FixedWindowOfPhotographPlusBar)
{
    openEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1280, 883));

    // Both setSize and setBounds are undone, including the requested 10, 20 position, so the
    // window always stays at the origin with the fixed size.
    editor->setSize (600, 400);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1280, 883)) << "a host resize is undone";

    editor->setBounds (10, 20, 1000, 1000);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1280, 883));
}

TEST_F (EditorTest, RegistersEveryControlOfThePanel)
{
    openEditor();

    // This is the order in which the editor registers its knobs, and getKnobs() must return them
    // in this same order.
    const char* const knobIds[] = { "Mode", "In vol", "Out vol", "Feedback", "Repeat R", "Echo Vol", "Bass", "Treble",
                                    "Reverb Volume", "Dry Level", "Floor", "Dropouts", "Headroom", "Wow Flutter",
                                    "Motor Acc", "H1 Pos", "H1 lvl", "H1 Pan", "H2 Pos", "H2 lvl", "H2 Pan", "H3 Pos",
                                    "H3 lvl", "H3 Pan", "Tape Bass", "Tape Treble" };
    // Power appears twice, as the lamp at index 0 and the switch at index 4. Dry Pre is the only
    // toggle that is not inverted.
    const char* const toggleIds[] = { "Power", "Dry Pre", "Send", "Sync", "Power", "Dry Mute" };
    const bool toggleInverted[] = { true, false, true, true, true, true };

    ASSERT_EQ (editor->getKnobs().size(), (int) std::size (knobIds));
    ASSERT_EQ (editor->getToggles().size(), (int) std::size (toggleIds));

    for (int i = 0; i < (int) std::size (knobIds); ++i)
        EXPECT_EQ (editor->getKnobs()[i]->getComponentID(), knobIds[i]) << "knob " << i;

    for (int i = 0; i < (int) std::size (toggleIds); ++i)
    {
        EXPECT_EQ (toggleAt (i).getComponentID(), toggleIds[i]) << "toggle " << i;
        EXPECT_EQ (toggleAt (i).inverted, toggleInverted[i]) << "toggle " << i;
    }

    EXPECT_EQ (knobFor ("In vol").getBounds(), juce::Rectangle<int> (83, 353, 96, 96));
    EXPECT_EQ (knobFor ("Mode").getBounds(), juce::Rectangle<int> (281, 269, 128, 128));
    EXPECT_EQ (editor->getTapButton().getBounds(), juce::Rectangle<int> (283, 569, 51, 50));
}

TEST_F (EditorTest, ControlParameterIndexIsTheHostIndex)
{
    openEditor();

    // Unlike the bare shell, every bound control here reports its position in hostOrder.
    for (auto* knob : editor->getKnobs())
        EXPECT_EQ (editor->getControlParameterIndex (*knob), hostIndex (knob->getComponentID().toRawUTF8()))
            << knob->getComponentID();

    for (auto* toggle : editor->getToggles())
        EXPECT_EQ (editor->getControlParameterIndex (*toggle), hostIndex (toggle->getComponentID().toRawUTF8()))
            << toggle->getComponentID();

    EXPECT_EQ (editor->getControlParameterIndex (knobFor ("Mode")), 7);
    EXPECT_EQ (editor->getControlParameterIndex (toggleAt (0)), 0);

    // Everything that is not a bound knob or switch: buttons, meters, photograph, About.
    int unboundChildren = 0;

    // Knobs and toggles are skipped. Every other child must report -1, and exactly eight such
    // children are expected.
    for (auto* child : editor->getContent().getChildren())
    {
        if (dynamic_cast<OVL::Knob*> (child) != nullptr || dynamic_cast<OVL::Toggle*> (child) != nullptr)
            continue;

        ++unboundChildren;
        EXPECT_EQ (editor->getControlParameterIndex (*child), -1) << child->getName();
    }

    EXPECT_EQ (unboundChildren, 8) << "photograph, banner, settings, About strip, About, tap button, two meters";
}

TEST_F (EditorTest, KnobValueMovesItsParameter)
{
    openEditor();

    // Knob values are plain parameter values, not normalised ones, so 0.75 on the knob becomes
    // 0.75 on Feedback.
    knobFor ("Feedback").setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue ("Feedback"), 0.75f);

    // The choice text is produced by the parameter from the plain index 4.
    knobFor ("Mode").setValue (4.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue ("Mode"), 4.0f);
    EXPECT_EQ (parameter ("Mode").getCurrentValueAsText(), "H1+Rvb");
}

TEST_F (EditorTest, ParameterMovesItsKnob)
{
    openEditor();

    // The host writes normalised values. convertTo0to1 maps plain 3 to its normalised form, and
    // the knob shows plain 3 on frame 3.
    parameter ("Mode").setValueNotifyingHost (parameter ("Mode").convertTo0to1 (3.0f));
    EXPECT_EQ (knobFor ("Mode").getValue(), 3.0);
    EXPECT_EQ (knobFor ("Mode").getFrameIndex(), 3);

    // A normalised 1.0 puts Echo Vol on the last of its 128 frames.
    parameter ("Echo Vol").setValueNotifyingHost (1.0f);
    EXPECT_EQ (knobFor ("Echo Vol").getFrameIndex(), 127);
}

TEST_F (EditorTest, DraggingAKnobUpTurnsItsParameterUp)
{
    openEditor();
    auto& knob = knobFor ("In vol");
    // Asserted rather than expected, because the drag arithmetic below assumes a start of 0.5.
    ASSERT_FLOAT_EQ (plainValue ("In vol"), 0.5f);

    // Normal sensitivity: 215 pixels for the whole range, so 43 pixels up is +0.2.
    kt650test::dragWithMouse (knob, { 48.0f, 60.0f }, { 48.0f, 17.0f });
    // The drag runs from y = 60 to y = 17, which is 43 pixels up: 0.5 + 43 / 215 = 0.7.
    EXPECT_NEAR (plainValue ("In vol"), 0.7f, 1.0e-5f);

    // And 43 pixels to the left takes it back.
    kt650test::dragWithMouse (knob, { 60.0f, 48.0f }, { 17.0f, 48.0f });
    EXPECT_NEAR (plainValue ("In vol"), 0.5f, 1.0e-5f);
}

TEST_F (EditorTest, DoubleClickValueIsTheParameterDefault)
{
    openEditor();
    EXPECT_TRUE (knobFor ("Tape Bass").isDoubleClickReturnEnabled());
    // The double-click target is the parameter's default in plain units: 0.5 for Tape Bass and 0.0
    // for Reverb Volume.
    EXPECT_DOUBLE_EQ (knobFor ("Tape Bass").getDoubleClickReturnValue(), 0.5);
    EXPECT_DOUBLE_EQ (knobFor ("Reverb Volume").getDoubleClickReturnValue(), 0.0);
}

TEST_F (EditorTest, SwitchClickMovesItsParameter)
{
    openEditor();
    // Index 2 is Send in the registration order checked in RegistersEveryControlOfThePanel.
    auto& send = toggleAt (2);
    ASSERT_EQ (send.getComponentID(), "Send");

    send.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue ("Send"), 1.0f);
    EXPECT_EQ (send.getFrameIndex(), 1) << "inverted: the bottom frame shows Echo";

    // A host write of 0 must clear the switch without a click.
    parameter ("Send").setValueNotifyingHost (0.0f);
    EXPECT_FALSE (send.getToggleState());
}

//==============================================================================
class PowerTest : public EditorTest
{
protected:
    // Reports whether the powered-off photograph is shown. It fails the test if the shown image is
    // neither photograph.
    bool showsPoweredOff()
    {
        const auto off = OVL::loadImage (PluginBinaryData::BackgroundOff_png, PluginBinaryData::BackgroundOff_pngSize);
        const auto on = OVL::loadImage (PluginBinaryData::Background_png, PluginBinaryData::Background_pngSize);
        const auto& shown = editor->getShownBackground();
        EXPECT_TRUE (shown == off || shown == on);
        return shown == off;
    }
};

TEST_F (PowerTest, BothPowerControlsAndThePhotographFollowThePowerParameter)
{
    openEditor();
    auto& lamp = toggleAt (0);
    auto& rightSwitch = toggleAt (4);
    ASSERT_EQ (lamp.getComponentID(), "Power");
    ASSERT_EQ (rightSwitch.getComponentID(), "Power");

    EXPECT_TRUE (lamp.getToggleState());
    EXPECT_TRUE (rightSwitch.getToggleState());
    EXPECT_FALSE (showsPoweredOff());

    // A change to either Power control goes through the shared parameter, which moves the other
    // control and swaps the photograph.
    lamp.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue ("Power"), 0.0f);
    EXPECT_FALSE (rightSwitch.getToggleState()) << "the other Power control follows";
    EXPECT_TRUE (showsPoweredOff());

    rightSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue ("Power"), 1.0f);
    EXPECT_TRUE (lamp.getToggleState());
    EXPECT_FALSE (showsPoweredOff());

    // Automation from the host, as from a program change.
    parameter ("Power").setValueNotifyingHost (0.0f);
    EXPECT_FALSE (lamp.getToggleState());
    EXPECT_FALSE (rightSwitch.getToggleState());
    EXPECT_TRUE (showsPoweredOff());
}

TEST_F (PowerTest, WindowOpenedWithPowerOffShowsThePoweredOffPhotograph)
{
    // Power is switched off before the editor exists, so the editor must read the current state
    // when it is built, not only when the parameter changes.
    parameter ("Power").setValueNotifyingHost (0.0f);
    openEditor();
    EXPECT_TRUE (showsPoweredOff());
    EXPECT_EQ (toggleAt (0).getFrameIndex(), 0) << "inverted lamp: top frame while off";
}

TEST_F (PowerTest, PoweredOffPhotographIsWhatTheWindowShows)
{
    openEditor();
    // The window is rendered once with Power on and once with it off, to compare the two halves
    // separately.
    const auto onImage = kt650test::render (*editor);
    parameter ("Power").setValueNotifyingHost (0.0f);
    const auto offImage = kt650test::render (*editor);

    // The bottom bar is the same either way; the panel above it is not.
    const juce::Rectangle<int> bar (0, 854, 1280, 29), panel (0, 0, 1280, 854);
    EXPECT_EQ (kt650test::meanDifference (onImage.getClippedImage (bar), offImage.getClippedImage (bar)), 0.0);
    // The panel must differ by a mean of more than 0.5, while the bar must not differ at all.
    EXPECT_GT (kt650test::meanDifference (onImage.getClippedImage (panel), offImage.getClippedImage (panel)), 0.5);
}

//==============================================================================
// Counts the gestures and values a parameter receives.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // The recorder adds itself as a listener on construction and removes itself on destruction, so
    // it must not outlive its parameter.
    explicit GestureRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    // Counts the start and the end of gestures separately, so that an unmatched begin or end shows
    // up.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    int begins = 0, ends = 0;
};

TEST_F (EditorTest, TapButtonIsOnWhileHeldAndOffOnRelease)
{
    openEditor();
    auto& tap = editor->getTapButton();
    // Calling through a juce::Component reference dispatches to the button's override, with access
    // checked against Component, where the mouse handlers are public.
    juce::Component& mouseTarget = tap;
    tap.setVisible (true);
    GestureRecorder recorder (parameter ("Tap Tempo"));
    const juce::Point<float> centre (25.0f, 25.0f);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // Pressing writes 1.0 at once and draws the pressed frame (frame 1).
    mouseTarget.mouseDown (kt650test::mouseEvent (tap, centre, centre, left, false));
    EXPECT_FLOAT_EQ (plainValue ("Tap Tempo"), 1.0f);
    EXPECT_EQ (kt650test::matchingFrame (kt650test::render (tap), tap.getFilmStrip()), 1) << "drawn pressed";

    // Returning the button to its normal state stands in for the release, and it writes 0.0.
    tap.setState (juce::Button::buttonNormal); // the mouse button comes up
    EXPECT_FLOAT_EQ (plainValue ("Tap Tempo"), 0.0f);
    EXPECT_EQ ((std::vector<float> { 1.0f, 0.0f }), recorder.values);
    EXPECT_EQ (recorder.begins, 2);
    // Press and release each form their own begin/end pair, which gives two of each.
    EXPECT_EQ (recorder.ends, 2) << "each change is one complete gesture";
}

TEST_F (EditorTest, TapButtonDraggedOffWritesZeroWhenThePointerLeaves)
{
    openEditor();
    auto& tap = editor->getTapButton();
    juce::Component& mouseTarget = tap;
    tap.setVisible (true);
    GestureRecorder recorder (parameter ("Tap Tempo"));
    const juce::Point<float> centre (25.0f, 25.0f), outside (200.0f, 25.0f);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    mouseTarget.mouseDown (kt650test::mouseEvent (tap, centre, centre, left, false));
    // Dragging outside the bounds writes 0.0 at the moment the pointer leaves, while the button is
    // still held.
    mouseTarget.mouseDrag (kt650test::mouseEvent (tap, outside, centre, left, true));
    EXPECT_FLOAT_EQ (plainValue ("Tap Tempo"), 0.0f) << "written as the pointer left";

    mouseTarget.mouseUp (kt650test::mouseEvent (tap, outside, centre, left, true));
    EXPECT_FLOAT_EQ (plainValue ("Tap Tempo"), 0.0f);
    EXPECT_EQ ((std::vector<float> { 1.0f, 0.0f }), recorder.values) << "the release off the button writes nothing more";
}

TEST_F (EditorTest, TapButtonHoverWritesNothing)
{
    openEditor();
    auto& tap = editor->getTapButton();
    tap.setVisible (true);
    GestureRecorder recorder (parameter ("Tap Tempo"));

    // Entering and leaving the hover state must not write the parameter or open a gesture.
    tap.setState (juce::Button::buttonOver);
    tap.setState (juce::Button::buttonNormal);
    EXPECT_TRUE (recorder.values.empty());
    EXPECT_EQ (recorder.begins, 0);
}

//==============================================================================
TEST_F (EditorTest, AboutStripBringsTheAboutPanelForwardAndAClickSendsItBack)
{
    openEditor();
    editor->setVisible (true); // hit-testing only finds visible components
    auto& about = editor->getAbout();
    auto& content = editor->getContent();
    // Child index 0 is the back of the z-order, so About starts behind the photograph and every
    // control.
    ASSERT_EQ (content.getIndexOfChildComponent (&about), 0) << "hidden behind the photograph";
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 1280, 854));
    EXPECT_EQ (about.getVersionLabel().getPosition(), juce::Point<int> (1140, 15));

    // The strip (48, 48)-(1233, 133) is the About button's.
    auto* strip = editor->getComponentAt (640, 90);
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getName(), "TransparentButton");
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (48, 48, 1185, 85));
    EXPECT_EQ (editor->getComponentAt (49, 49), strip);
    EXPECT_EQ (editor->getComponentAt (1232, 132), strip);
    EXPECT_NE (editor->getComponentAt (640, 140), strip);

    // onClick is called directly, which skips mouse simulation for the strip.
    dynamic_cast<juce::Button&> (*strip).onClick();
    // Being the last child puts About at the front of the z-order.
    EXPECT_EQ (content.getChildren().getLast(), &about) << "in front of every control";
    auto* hit = editor->getComponentAt (640, 500);
    EXPECT_TRUE (hit == &about || about.isParentOf (hit)) << "the picture covers the panel";
    // About is 854 pixels high, so point (1240, 870) in the bar must still reach a component
    // outside About.
    EXPECT_NE (editor->getComponentAt (1240, 870), nullptr);
    EXPECT_EQ (editor->getComponentAt (1240, 870)->findParentComponentOfClass<OVL::About>(), nullptr)
        << "the bar stays usable";

    const juce::Point<float> somewhere (300.0f, 300.0f);
    // A right-button release is enough to send About back to index 0.
    about.mouseUp (kt650test::mouseEvent (about, somewhere, somewhere, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), false));
    EXPECT_EQ (content.getIndexOfChildComponent (&about), 0) << "any click sends it back";
}

TEST_F (EditorTest, MetersArePolledEvery41Milliseconds)
{
    openEditor();
    EXPECT_TRUE (editor->isTimerRunning());
    // The full editor starts its meter poll on opening, at the same 41 ms as the shell.
    EXPECT_EQ (editor->getTimerInterval(), 41);
}

} // namespace
