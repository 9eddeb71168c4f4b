#include "framework/gui/Toggle.h"

namespace OVL
{
Toggle::Toggle (const juce::String& resourceName, juce::Rectangle<int> bounds)
    : filmStrip (loadProductImage (resourceName), 2)
{
    setBounds (bounds);
}

Toggle::~Toggle() = default;

void Toggle::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onDoubleClick)
        onDoubleClick();

    // The second click of a double-click flips the switch like any other click.
    juce::Button::mouseDown (e);
}

void Toggle::paintButton (juce::Graphics& g, bool, bool)
{
    filmStrip.drawFrame (g, getFrameIndex(), getLocalBounds());
}
} // namespace OVL
