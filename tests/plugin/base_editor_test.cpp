// The editor shell on its own, with a small processor whose engine reports chosen
// meter values: the meter poll, lamps, and bindings of a bare shell.

#include "gui_test_support.h"

#include "framework/base_processor/BaseProcessor.h"
#include "framework/gui/BaseEditor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Meter source for the editor tests: it ignores audio and parameters, and getMeterValue reads
// meterValues through at(), so an index outside 0 to 3 throws std::out_of_range and does not read
// past the array.
struct FixedMeterEngine : OVL::BaseDsp
{
    using OVL::BaseDsp::BaseDsp;

    void prepareToPlay (double, int, int, int) override {}
    void releaseResources() override {}
    void parameterChanged (int, float) override {}
    void processFloat (int, const float* const*, float* const*) override {}
    void processDouble (int, const double* const*, double* const*) override {}
    void processBypassedFloat (int, const float* const*, float* const*) override {}
    void processBypassedDouble (int, const double* const*, double* const*) override {}
    double getMeterValue (int index) override { return meterValues.at ((size_t) index); }

    // All four values start at zero. Tests assign the whole array before each timerCallback, and
    // the meter and lamp they add read slots 2 and 3.
    std::array<double, 4> meterValues {};
};

// Two parameters, registered in the opposite order of their indexes, so host index and
// parameter index differ.
struct TwoParameterProcessor : OVL::BaseProcessor
{
    TwoParameterProcessor()
        : OVL::BaseProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // The raw pointer is taken before std::move empties created; after the move the engine
        // member owns the object and meterEngine only observes it.
        auto created = std::make_unique<FixedMeterEngine> (*this);
        meterEngine = created.get();
        engine = std::move (created);
        createParameters();
        parameters.state = juce::ValueTree ("OK");
    }

    void createParameters() override
    {
        // Switch is registered before Level, so registration order (Switch 0, Level 1) is the
        // reverse of the parameter indexes (Level 0, Switch 1).
        // BindsByParameterIndexAndReportsHostIndex depends on this.
        createChoicesParameter (1, "Switch", { "Off", "On" }, 0);
        createFloatParameter (0, "Level", 0.25f, 0.0f, 100.0f, "dB");
    }

    // Non-owning and valid as long as the processor holds its engine.
    FixedMeterEngine* meterEngine = nullptr;
};

class BaseEditorTest : public ::testing::Test
{
protected:
    // Members are built top to bottom and destroyed in reverse. The editor, which takes the
    // processor by reference, is therefore created after it and destroyed before it.
    kt650test::ScopedHomeFolder home;
    TwoParameterProcessor processor;
    OVL::BaseEditor editor { processor };
};

TEST_F (BaseEditorTest, NoMeterNoTimer)
{
    // With no meter added there is nothing to poll, so the timer stays stopped, and the editor
    // still has the full 1280 × 883 size.
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1280, 883));
}

TEST_F (BaseEditorTest, PollPassesEngineValuesToMetersAndLamps)
{
    // Meters and lamps are handed over as raw pointers. ANewMeterReplacesTheOneAtItsIndex shows
    // that the editor deletes a meter it replaces.
    auto* needle = new OVL::ImageMeter ("VU_Needle_png", 128, { 0, 0, 184, 111 });
    auto* lamp = new OVL::ClipLamp();
    editor.addMeter (needle, 2);
    editor.addClipLamp (lamp, 3);
    EXPECT_TRUE (editor.isTimerRunning());
    // Adding the first meter starts the poll at 41 ms.
    EXPECT_EQ (editor.getTimerInterval(), 41);
    EXPECT_TRUE (needle->isVisible());

    processor.meterEngine->meterValues = { 0.0, 0.0, 0.5, 0.99 };
    editor.timerCallback();
    EXPECT_EQ (needle->getValue(), 0.5);
    // A value of 0.5 on a 128-frame strip is expected to show frame 63, the lower of the two
    // middle frames. The last frame is 127.
    EXPECT_EQ (needle->getFrameIndex(), 63);
    // 0.99 is below the clip threshold, so the lamp stays dark.
    EXPECT_FALSE (lamp->isLit());

    processor.meterEngine->meterValues = { 0.0, 0.0, 1.3, 1.0 };
    editor.timerCallback();
    // An engine value above full scale (1.3) is clamped to 1.0 before it reaches the needle.
    EXPECT_EQ (needle->getValue(), 1.0);
    // A value of exactly 1.0 lights the lamp, which puts the threshold between 0.99 and 1.0.
    EXPECT_TRUE (lamp->isLit()) << "lit at full scale";
}

TEST_F (BaseEditorTest, ANewMeterReplacesTheOneAtItsIndex)
{
    // A SafePointer becomes null when its component is deleted. This lets the test see the
    // deletion without touching freed memory.
    juce::Component::SafePointer<OVL::Meter> first (new OVL::ImageMeter ("LED_Peak_png", 12, { 0, 0, 90, 90 }));
    editor.addMeter (first.getComponent(), 1);
    editor.addMeter (new OVL::ImageMeter ("LED_Peak_png", 12, { 0, 0, 90, 90 }), 1);
    EXPECT_EQ (first.getComponent(), nullptr) << "the replaced meter is deleted";
}

TEST_F (BaseEditorTest, BindsByParameterIndexAndReportsHostIndex)
{
    auto* level = new OVL::Knob ("Knob_Small_Center_png", 128, { 100, 100, 64, 64 });
    auto* onOff = new OVL::Toggle ("Switch_Left_png", { 200, 100, 72, 50 });
    editor.addKnob (level, 0);
    editor.addToggle (onOff, 1);

    EXPECT_EQ (level->getComponentID(), "Level");
    EXPECT_EQ (onOff->getComponentID(), "Switch");
    EXPECT_EQ (level->getParentComponent(), &editor.getContent());
    EXPECT_DOUBLE_EQ (level->getValue(), 0.25);

    // getControlParameterIndex gives the position in registration order, not the parameter index
    // that the control was bound with.
    EXPECT_EQ (editor.getControlParameterIndex (*level), 1) << "registered second";
    EXPECT_EQ (editor.getControlParameterIndex (*onOff), 0) << "registered first";

    juce::Component unbound;
    // A component with no ID, and one whose ID names no parameter, both give -1.
    EXPECT_EQ (editor.getControlParameterIndex (unbound), -1);
    unbound.setComponentID ("No such parameter");
    EXPECT_EQ (editor.getControlParameterIndex (unbound), -1);
}

TEST_F (BaseEditorTest, BarShowsBannerAndSettingsButtons)
{
    const auto image = kt650test::render (editor);

    // Above the bar: the photograph. In the bar: black, except for the two buttons.
    const juce::Rectangle<int> emptyBar (400, 860, 400, 20);
    // Pixel (10, 10) of the clipped region is editor point (410, 870), which lies in the bar and
    // between the two buttons.
    EXPECT_EQ (image.getClippedImage (emptyBar).getPixelAt (10, 10), juce::Colours::black);

    int bannerButtons = 0, settingsButtons = 0;

    for (auto* child : editor.getContent().getChildren())
    {
        if (auto* button = dynamic_cast<OVL::ImageButton*> (child))
        {
            if (button->getBounds() == juce::Rectangle<int> (2, 856, 171, 27))
                ++bannerButtons;
            else if (button->getBounds() == juce::Rectangle<int> (1234, 855, 23, 27))
                ++settingsButtons;

            EXPECT_EQ (button->getFilmStrip().numFrames, 2);
            // Both buttons must draw their first frame, the unpressed one, when nobody is touching
            // them.
            EXPECT_EQ (kt650test::matchingFrame (kt650test::render (*button), button->getFilmStrip()), 0);
        }
    }

    EXPECT_EQ (bannerButtons, 1);
    EXPECT_EQ (settingsButtons, 1);
}
} // namespace
