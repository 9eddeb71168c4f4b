/*
 * Draws a rotary juce::Slider from a film strip and maps its value to a frame. Right-button
 * presses and releases fire optional callbacks before the slider handles them. While dragging, an
 * optional snap table replaces each attempted value. The constructor centres the bounds on the
 * given point before the strip is loaded.
 */
#include "framework/gui/Knob.h"

#include <algorithm>
#include <cmath>

namespace OVL
{
namespace
{
juce::Rectangle<int> boundsAroundCentre (juce::Rectangle<int> centreAndSize)
{
    // Shifts the origin back by half the size, e.g. centre (100, 50) with size 40×20 gives x 80, y
    // 40.
    return { centreAndSize.getX() - centreAndSize.getWidth() / 2,
             centreAndSize.getY() - centreAndSize.getHeight() / 2,
             centreAndSize.getWidth(),
             centreAndSize.getHeight() };
}
} // namespace

Knob::Knob (const juce::String& resourceName, int numFrames, juce::Rectangle<int> centreAndSize)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      area (boundsAroundCentre (centreAndSize)),
      filmStrip (loadProductImage (resourceName), numFrames)
{
    setBounds (area);
}

Knob::~Knob() = default;

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightPress)
        onRightPress();

    juce::Slider::mouseDown (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightRelease)
        onRightRelease();

    juce::Slider::mouseUp (e);
}

int Knob::frameForValue (int numFrames, double value, double start, double end)
{
    const auto lastFrame = numFrames - 1;
    // Worked example: 128 frames over 0..1 at value 0.5 gives 127 × 0.5 = 63.5, truncated to frame
    // 63.
    const auto position = (double) lastFrame / (end - start) * (value - start);

    // One frame, an empty or reversed range, or a not-a-number result all fall back to frame 0
    // before the clamp.
    if (lastFrame <= 0 || ! (end > start) || std::isnan (position))
        return 0;

    return (int) std::clamp (position, 0.0, (double) lastFrame);
}

int Knob::getFrameIndex() const
{
    return frameForValue (filmStrip.numFrames, getValue(), getMinimum(), getMaximum());
}

void Knob::paint (juce::Graphics& g)
{
    filmStrip.drawFrame (g, getFrameIndex(), getLocalBounds());
}

void Knob::setSnapTable (std::vector<double> targets, std::vector<double> thresholds)
{
    snapTargets = std::move (targets);
    snapThresholds = std::move (thresholds);
    snapEnabled = true;
}

double Knob::snapValue (double attemptedValue, DragMode)
{
    if (! snapEnabled)
        return attemptedValue;

    // Thresholds are scanned in stored order, so they must ascend for the first match to be the
    // nearest one.
    for (size_t i = 0; i < snapThresholds.size(); ++i)
        if (snapThresholds[i] >= attemptedValue)
            return i < snapTargets.size() ? snapTargets[i] : 0.0;

    return 1.0;
}
} // namespace OVL
