#pragma once

#include "framework/gui/About.h"
#include "framework/gui/DesktopScale.h"
#include "framework/gui/ImageButton.h"
#include "framework/gui/Knob.h"
#include "framework/gui/Menu.h"
#include "framework/gui/Meter.h"
#include "framework/gui/Toggle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace OVL
{
class BaseProcessor;

// The frame of every product editor: a window showing the product's panel photograph,
// a bottom bar with the maker's banner and the settings button, the settings menu and
// the About panel. A product panel adds its film-strip controls and meters through
// addKnob, addToggle and addMeter, which bind them to the processor's parameters and to
// the engine's meters.
//
// Everything lives in `content`, laid out at a fixed logical size and drawn scaled; the
// editor itself takes the scaled size, so every host sizes its window to the editor
// like that of any plug-in, whatever its format.
class BaseEditor : public juce::AudioProcessorEditor,
                   public juce::Timer
{
public:
    static constexpr int barHeight = 29;
    static constexpr int meterPollMilliseconds = 41;

    explicit BaseEditor (BaseProcessor& processor);
    ~BaseEditor() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void setScaleFactor (float newScale) override;
    void parentSizeChanged() override;
    int getControlParameterIndex (juce::Component&) override;
    void timerCallback() override;

    // The editor takes ownership of every control and binds it to the parameter at
    // parameterIndex (its component ID becomes the parameter's ID).
    void addKnob (Knob* knob, int parameterIndex);
    void addToggle (Toggle* toggle, int parameterIndex);

    // The editor takes ownership and polls the engine's meter meterIndex every 41 ms,
    // replacing the one already registered under that index.
    void addMeter (Meter* meter, int meterIndex);
    void addClipLamp (ClipLamp* lamp, int meterIndex);

    // Brings the About panel in front of everything above the bar.
    void showAbout();

    // Draws the interface at `guiSize` times its logical size (the GUI size setting),
    // times the desktop's scale where neither host nor window system applies it, and
    // never larger than the usable area of the screen.
    void setGuiSize (double guiSize);

    // The scale the content is drawn at, and the content at its logical size.
    double getDrawnScale() const { return drawnScale; }
    juce::Component& getContent() { return content; }

    BaseProcessor& getProcessor() const { return processor; }
    Menu& getMenu() { return menu; }
    About& getAbout() { return about; }
    const juce::OwnedArray<Knob>& getKnobs() const { return knobs; }
    const juce::OwnedArray<Toggle>& getToggles() const { return toggles; }

protected:
    BaseProcessor& processor;
    Menu menu;

    // The logical size, set by the panel photograph (stored at twice its displayed
    // size) plus the bar.
    int baseWidth = 0;
    int baseHeight = 0;

    // Parent of every control, at the logical size; the editor scales it.
    juce::Component content;
    juce::ImageComponent backgroundImage;
    ImageButton settingsButton;
    TransparentButton aboutButton { "TransparentButton" };
    ImageButton bannerButton;
    About about;

    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<Toggle> toggles;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    std::map<int, std::unique_ptr<Meter>> meters;
    std::map<int, std::unique_ptr<ClipLamp>> clipLamps;

    // Further bindings a product panel adds for its own purposes.
    juce::OwnedArray<juce::ParameterAttachment> parameterAttachments;

private:
    const juce::String& parameterIdAt (int parameterIndex) const;
    void startMeterPoll();
    void updateScale();
    juce::Rectangle<int> scaledBounds() const;
    void fitHostWindow();
    void catchUpEmbeddingWindow();

    DesktopScale::DesktopFacts desktop;
    double guiSize = 1.0;
    double hostScale = 1.0;
    double drawnScale = 1.0;
    juce::Point<int> publishedBaseSize;

    // The LV2 host's window is checked twice a second for its first ten seconds.
    static constexpr juce::uint32 embeddingCheckMilliseconds = 10000;
    static constexpr int embeddingCheckTicks = 500 / meterPollMilliseconds;
    enum class EmbeddingCheck { notStarted, running, done };
    EmbeddingCheck embeddingCheck = EmbeddingCheck::notStarted;
    juce::uint32 embeddingCheckDeadline = 0;
    int ticksToEmbeddingCheck = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseEditor)
};
} // namespace OVL
