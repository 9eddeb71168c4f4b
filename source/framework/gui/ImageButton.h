#pragma once

#include "framework/gui/FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace OVL
{
// A push button drawn from a film strip: one frame while up (hovered or not), another
// while drawn pressed. Its owner sets what a click or a state change does.
class ImageButton : public juce::Button
{
public:
    // bounds: top-left corner and size in the parent.
    ImageButton (juce::Image strip, int numFrames, juce::Rectangle<int> bounds);
    ~ImageButton() override;

    // Replaces the strip; the frame size follows the new image.
    void setImage (juce::Image strip, int numFrames);
    const FilmStrip& getFilmStrip() const { return filmStrip; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Frame shown while up, and while drawn pressed.
    std::array<int, 2> frameForState { 0, 1 };

private:
    FilmStrip filmStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};

// An invisible click area laid over the photograph.
class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& name) : juce::Button (name) {}

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};
} // namespace OVL
