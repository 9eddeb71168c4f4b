#include "framework/gui/BaseEditor.h"

#include "framework/base_processor/BaseProcessor.h"
#include "framework/base_processor/PluginMessageThread.h"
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

    // Clicks on the photograph and the bar come to mouseUp, so a right-click anywhere
    // opens the menu.
    addAndMakeVisible (content);
    content.setBounds (0, 0, baseWidth, baseHeight);
    content.addMouseListener (this, false);

    content.addAndMakeVisible (backgroundImage);
    backgroundImage.addMouseListener (this, false);
    backgroundImage.setImage (photograph);

    const auto panelHeight = baseHeight - barHeight;
    backgroundImage.setBounds (0, 0, baseWidth, panelHeight);
    about.setBounds (0, 0, baseWidth, panelHeight);
    bannerButton.setBounds (2, baseHeight - 27, 171, 27);
    settingsButton.setBounds (baseWidth - 46, baseHeight - 28, 23, 27);

    content.addAndMakeVisible (bannerButton);
    bannerButton.setImage (loadImage (CommonBinaryData::banner_png, CommonBinaryData::banner_pngSize), 2);
    bannerButton.onClick = [] { PluginInfo::openHomePage(); };

    content.addAndMakeVisible (settingsButton);
    settingsButton.setImage (loadImage (CommonBinaryData::settings_png, CommonBinaryData::settings_pngSize), 2);
    settingsButton.onClick = [this] { menu.show(); };

    // Placed once here; a product panel may move it over its own photograph.
    content.addAndMakeVisible (aboutButton);
    aboutButton.setBounds (115, 105, 75, 75);
    aboutButton.onClick = [this] { showAbout(); };

    // Always shown, but hidden behind the photograph until something brings it forward.
    content.addAndMakeVisible (about);
    about.toBack();

    // Read once: the desktop's settings hardly change while a window is open, and each
    // reading is a round trip to the X server.
    desktop = DesktopScale::readDesktopFacts();

    // An LV2 host built on GTK 3 multiplies the size the editor asks for by its own
    // scale. JUCE's global scale is the same multiplication for the editor's window, so
    // window and host agree; the content's scale makes up the rest.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        if (const auto hostUnits = DesktopScale::hostToolkitScale())
            juce::Desktop::getInstance().setGlobalScaleFactor ((float) *hostUnits);

    updateScale();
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

    // The host served this editor's events; JUCE's own message thread takes over again.
    relaxPluginMessageThread();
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
    // the GUI size setting instead.
    setBounds (scaledBounds());
}

void BaseEditor::setScaleFactor (float newScale)
{
    // The host scales the editor itself (its own HiDPI setting): the desktop's scale is
    // then the host's business.
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    hostScale = newScale;
    updateScale();
}

void BaseEditor::setGuiSize (double newGuiSize)
{
    guiSize = newGuiSize;
    updateScale();
}

void BaseEditor::updateScale()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();

    DesktopScale::EditorScaleInputs inputs;
    inputs.guiSize = guiSize;
    inputs.hostScale = hostScale;
    inputs.desktopScale = desktop.statedScale;
    inputs.globalScale = juce::Desktop::getInstance().getGlobalScaleFactor();
    inputs.displayScale = inputs.globalScale;
    inputs.logicalSize = { baseWidth, baseHeight };

    // Without a screen (a host rendering offline) nothing limits the size.
    if (display != nullptr)
    {
        // JUCE takes the whole screen for usable on Linux; the window manager knows
        // where its panels are.
        const auto workArea = desktop.workArea.has_value()
                                ? display->userArea.getIntersection (displays.physicalToLogical (*desktop.workArea, display))
                                : juce::Rectangle<int>();
        inputs.displayScale = display->scale;
        inputs.usableArea = workArea.isEmpty() ? display->userArea : workArea;
    }

    drawnScale = DesktopScale::editorScale (inputs);
    content.setTransform (juce::AffineTransform::scale ((float) drawnScale));
    setSize (scaledBounds().getWidth(), scaledBounds().getHeight());
    fitHostWindow();
}

void BaseEditor::parentSizeChanged()
{
    fitHostWindow();
}

void BaseEditor::fitHostWindow()
{
    // The LV2 wrapper's window on the desktop, embedded in the host's.
    auto* window = getParentComponent();

    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2 || window == nullptr || window->getPeer() == nullptr)
        return;

    // A host built on suil lays its window out in its toolkit's units and sizes the
    // editor's window to the result as if those were pixels, which they are not at a
    // toolkit scale above 1x: the editor's size stands.
    const auto extent = getBoundsInParent().getBottomRight();
    const auto windowResized = window->getWidth() != extent.x || window->getHeight() != extent.y;

    if (windowResized)
        window->setSize (extent.x, extent.y);

    // JUCE rewrites the window's size hints whenever it resizes it.
    if (windowResized || extent != publishedBaseSize)
    {
        publishedBaseSize = extent;
        DesktopScale::publishBaseSize (window->getPeer()->getNativeHandle(), extent);
    }

    if (embeddingCheck == EmbeddingCheck::notStarted)
    {
        embeddingCheck = EmbeddingCheck::running;
        embeddingCheckDeadline = juce::Time::getMillisecondCounter() + embeddingCheckMilliseconds;

        if (! isTimerRunning())
            startTimer (meterPollMilliseconds);
    }
}

void BaseEditor::catchUpEmbeddingWindow()
{
    // JUCE's LV2 hosting (7.0.5) sizes the window it embeds ours in from our window's
    // resize events alone, and listens for them only once it has seen our window created:
    // a window that reached its size before then stays clipped by the host's first 1 x 1
    // window, and the editor shows black. Resizing ours once more while the host's window
    // is that small lets the host catch up.
    if (--ticksToEmbeddingCheck > 0)
        return;

    ticksToEmbeddingCheck = embeddingCheckTicks;
    auto* window = getParentComponent();

    if (window == nullptr || window->getPeer() == nullptr || juce::Time::getMillisecondCounter() > embeddingCheckDeadline)
    {
        embeddingCheck = EmbeddingCheck::done;
        return;
    }

    const auto hostWindow = DesktopScale::embeddingWindowSize (window->getPeer()->getNativeHandle());

    if (! hostWindow.has_value() || (hostWindow->x > 1 && hostWindow->y > 1))
    {
        embeddingCheck = EmbeddingCheck::done;
        return;
    }

    const auto size = window->getBounds();
    window->setSize (size.getWidth() + 1, size.getHeight());
    window->setSize (size.getWidth(), size.getHeight());
}

juce::Rectangle<int> BaseEditor::scaledBounds() const
{
    // Rounded up, so the scaled content is never clipped.
    const auto scaledLength = [this] (int length) { return (int) std::ceil (length * drawnScale - 1.0e-6); };
    return { scaledLength (baseWidth), scaledLength (baseHeight) };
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
    if (embeddingCheck == EmbeddingCheck::running)
        catchUpEmbeddingWindow();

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
    content.addAndMakeVisible (knob);
    knob->setComponentID (parameterIdAt (parameterIndex));
    sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (processor.parameters, knob->getComponentID(), *knob));
}

void BaseEditor::addToggle (Toggle* toggle, int parameterIndex)
{
    toggles.add (toggle);
    content.addAndMakeVisible (toggle);
    toggle->setComponentID (parameterIdAt (parameterIndex));
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (processor.parameters, toggle->getComponentID(), *toggle));
}

void BaseEditor::addMeter (Meter* meter, int meterIndex)
{
    auto& slot = meters[meterIndex];

    if (slot.get() != meter)
        slot.reset (meter);

    content.addAndMakeVisible (meter);
    startMeterPoll();
}

void BaseEditor::addClipLamp (ClipLamp* lamp, int meterIndex)
{
    auto& slot = clipLamps[meterIndex];

    if (slot.get() != lamp)
        slot.reset (lamp);

    content.addAndMakeVisible (lamp);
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
