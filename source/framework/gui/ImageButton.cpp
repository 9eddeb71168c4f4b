/*
 * Draws a juce::Button from a film strip, picking the frame by the pressed state, while the owner
 * supplies click and state-change behaviour.
 */
#include "framework/gui/ImageButton.h"

namespace OVL
{
ImageButton::ImageButton (juce::Image strip, int numFrames, juce::Rectangle<int> bounds)
    : juce::Button ("ImageButton"),
      filmStrip (std::move (strip), numFrames)
{
    setBounds (bounds);
}

ImageButton::~ImageButton() = default;

void ImageButton::setImage (juce::Image strip, int numFrames)
{
    filmStrip = FilmStrip (std::move (strip), numFrames);
    repaint();
}

void ImageButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // The highlighted flag is ignored, so hovering alone never changes the frame: index 0 while
    // up, index 1 while drawn pressed.
    filmStrip.drawFrame (g, frameForState[shouldDrawButtonAsDown ? 1 : 0], getLocalBounds());
}
} // namespace OVL
