#include "framework/gui/BaseEditor.h"

#include "framework/base_processor/BaseProcessor.h"
#include "framework/gui/PluginInfo.h"

#include <CommonBinaryData.h>
#include <PluginBinaryData.h>

namespace OVL
{
BaseEditor::BaseEditor (BaseProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      menu (*this),
      settingsButton ({}, 1, {}),
      bannerButton ({}, 1, {})
{
    setOpaque (true);

    const auto photograph = loadImage (PluginBinaryData::Background_png, PluginBinaryData::Background_pngSize);
    baseWidth = photograph.getWidth() / 2;
    baseHeight = photograph.getHeight() / 2 + barHeight;
    setBounds (0, 0, baseWidth, baseHeight);

    // Clicks on the photograph come to mouseUp, so a right-click anywhere opens the menu.
    addAndMakeVisible (backgroundImage);
    backgroundImage.addMouseListener (this, false);
    backgroundImage.setImage (photograph);

    addAndMakeVisible (bannerButton);
    bannerButton.setImage (loadImage (CommonBinaryData::banner_png, CommonBinaryData::banner_pngSize), 2);
    bannerButton.onClick = [] { PluginInfo::openHomePage(); };

    addAndMakeVisible (settingsButton);
    settingsButton.setImage (loadImage (CommonBinaryData::settings_png, CommonBinaryData::settings_pngSize), 2);
    settingsButton.onClick = [this] { menu.show(); };

    // Placed once here; a product panel may move it over its own photograph.
    addAndMakeVisible (aboutButton);
    aboutButton.setBounds (115, 105, 75, 75);
    aboutButton.onClick = [this] { showAbout(); };

    // Always shown, but hidden behind the photograph until something brings it forward.
    addAndMakeVisible (about);
    about.toBack();
}

BaseEditor::~BaseEditor()
{
    stopTimer();
    meters.clear();
    clipLamps.clear();

    // No binding may outlive the control it drives.
    parameterAttachments.clear();
    buttonAttachments.clear();
    toggles.clear();
    sliderAttachments.clear();
    knobs.clear();
}

void BaseEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        menu.show();
}

void BaseEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void BaseEditor::resized()
{
    // The window keeps its size whatever a host asks for: the interface is scaled by
    // the global GUI size setting instead.
    setBounds (0, 0, baseWidth, baseHeight);

    const auto panelHeight = baseHeight - barHeight;
    backgroundImage.setBounds (0, 0, baseWidth, panelHeight);
    about.setBounds (0, 0, baseWidth, panelHeight);
    bannerButton.setBounds (2, baseHeight - 27, 171, 27);
    settingsButton.setBounds (baseWidth - 46, baseHeight - 28, 23, 27);
}

int BaseEditor::getControlParameterIndex (juce::Component& control)
{
    const auto id = control.getComponentID();

    if (id.isNotEmpty())
        if (auto* parameter = processor.parameters.getParameter (id))
            return parameter->getParameterIndex();

    return -1;
}

void BaseEditor::timerCallback()
{
    if (processor.engine == nullptr)
        return;

    for (auto& [index, meter] : meters)
        meter->setValue (processor.engine->getMeterValue (index));

    for (auto& [index, lamp] : clipLamps)
        lamp->setLit (processor.engine->getMeterValue (index) >= 1.0);
}

const juce::String& BaseEditor::parameterIdAt (int parameterIndex) const
{
    jassert (juce::isPositiveAndBelow (parameterIndex, processor.numParameters));
    static const juce::String none;
    return juce::isPositiveAndBelow (parameterIndex, BaseProcessor::maxParameters) ? processor.parameterIds[(size_t) parameterIndex] : none;
}

void BaseEditor::addKnob (Knob* knob, int parameterIndex)
{
    knobs.add (knob);
    addAndMakeVisible (knob);
    knob->setComponentID (parameterIdAt (parameterIndex));
    sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (processor.parameters, knob->getComponentID(), *knob));
}

void BaseEditor::addToggle (Toggle* toggle, int parameterIndex)
{
    toggles.add (toggle);
    addAndMakeVisible (toggle);
    toggle->setComponentID (parameterIdAt (parameterIndex));
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (processor.parameters, toggle->getComponentID(), *toggle));
}

void BaseEditor::addMeter (Meter* meter, int meterIndex)
{
    auto& slot = meters[meterIndex];

    if (slot.get() != meter)
        slot.reset (meter);

    addAndMakeVisible (meter);
    startMeterPoll();
}

void BaseEditor::addClipLamp (ClipLamp* lamp, int meterIndex)
{
    auto& slot = clipLamps[meterIndex];

    if (slot.get() != lamp)
        slot.reset (lamp);

    addAndMakeVisible (lamp);
    startMeterPoll();
}

void BaseEditor::startMeterPoll()
{
    if (! isTimerRunning())
        startTimer (meterPollMilliseconds);
}

void BaseEditor::showAbout()
{
    about.toFront (true);
}
} // namespace OVL
