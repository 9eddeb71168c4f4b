#pragma once

#include "framework/gui/FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace OVL
{
// A rotary control drawn from a film strip: the frame follows the slider's value
// linearly between the ends of its range. The editor binds it to a parameter, which
// sets the range, the double-click reset and the value texts.
class Knob : public juce::Slider
{
public:
    // centreAndSize: the position is the knob's centre in its parent, the size its
    // displayed size.
    Knob (const juce::String& resourceName, int numFrames, juce::Rectangle<int> centreAndSize);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    double snapValue (double attemptedValue, DragMode) override;

    // Frame shown for `value` in the range start..end: truncated, never rounded, so a
    // value just below the end shows the frame before the last.
    static int frameForValue (int numFrames, double value, double start, double end);
    int getFrameIndex() const;

    // While dragging, a value is replaced by the target paired with the first threshold
    // not below it (0 when there are fewer targets), or by 1 above the last threshold.
    void setSnapTable (std::vector<double> targets, std::vector<double> thresholds);

    // Optional: run before the slider's own handling of a right-button press or release.
    std::function<void()> onRightPress, onRightRelease;

    const juce::Rectangle<int> area;
    const FilmStrip filmStrip;

private:
    bool snapEnabled = false;
    std::vector<double> snapTargets, snapThresholds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace OVL
