#pragma once

#include "framework/gui/FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace OVL
{
// A two-state switch drawn from a two-frame film strip. Each click flips its state;
// the editor binds it to a two-choice parameter.
class Toggle : public juce::ToggleButton
{
public:
    // bounds: top-left corner and size in the parent.
    Toggle (const juce::String& resourceName, juce::Rectangle<int> bounds);
    ~Toggle() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Frame 0 (top) shows the on state, unless `inverted`, where the bottom frame does.
    static int frameFor (bool on, bool inverted) { return on != inverted ? 0 : 1; }
    int getFrameIndex() const { return frameFor (getToggleState(), inverted); }

    bool inverted = false;

    // Optional: runs on a double-click before it is handled as an ordinary press.
    std::function<void()> onDoubleClick;

    const FilmStrip filmStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace OVL
