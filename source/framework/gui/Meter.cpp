/*
 * Implements the meter displays: a base that limits, stores and shows a 0..1 value, a film-strip
 * meter that maps it to a frame, and a red lamp. Each type repaints only when its shown state
 * changes, and the optional label text is refreshed with the value.
 */
#include "framework/gui/Meter.h"

#include "framework/gui/ApproximatelyEqual.h"

#include <algorithm>
#include <cmath>

namespace OVL
{
namespace
{
// Meters show silence to full scale; a value that is not a number shows silence.
double limitToUnitRange (double v)
{
    return std::isnan (v) ? 0.0 : std::clamp (v, 0.0, 1.0);
}
} // namespace

Meter::Meter() = default;
Meter::~Meter() = default;

void Meter::setValue (double v)
{
    const auto limited = limitToUnitRange (v);

    // Skipping near-equal values keeps a timer feeding a steady level from repainting every tick.
    if (approximatelyEqual (limited, value))
        return;

    value = limited;

    if (valueLabel != nullptr)
        valueLabel->setText (textFormatter ? textFormatter (value) : juce::String (value), juce::dontSendNotification);

    repaint();
}

void Meter::attachValueLabel (juce::Label* label, std::function<juce::String (double)> formatter)
{
    valueLabel = label;
    textFormatter = std::move (formatter);
}

ImageMeter::ImageMeter (const juce::String& resourceName, int numFrames, juce::Rectangle<int> bounds)
    : filmStrip (loadProductImage (resourceName), numFrames)
{
    setBounds (bounds);
    setValue (0.0);
}

ImageMeter::~ImageMeter() = default;

int ImageMeter::frameForValue (int numFrames, double value, bool inverted)
{
    const auto lastFrame = std::max (0, numFrames - 1);
    // Example: 128 frames at 0.5 gives 127 × 0.5 = 63.5, so frame 63; inverted it becomes 127 − 63
    // = 64.
    const auto index = (int) ((double) (float) lastFrame * limitToUnitRange (value));
    return inverted ? lastFrame - index : index;
}

void ImageMeter::paint (juce::Graphics& g)
{
    filmStrip.drawFrame (g, getFrameIndex(), getLocalBounds());
}

void ClipLamp::setLit (bool shouldBeLit)
{
    // A repeated state is ignored, so no repaint is queued.
    if (lit == shouldBeLit)
        return;

    lit = shouldBeLit;
    repaint();
}

void ClipLamp::paint (juce::Graphics& g)
{
    g.setColour (lit ? juce::Colours::red : juce::Colours::darkred.darker());
    g.fillEllipse (getLocalBounds().toFloat().reduced (1.0f));
}
} // namespace OVL
