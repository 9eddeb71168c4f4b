#pragma once

#include <juce_graphics/juce_graphics.h>

namespace OVL
{
// One image holding every position of a control as equal frames stacked vertically,
// frame 0 at the top, each frame as wide as the image. The art is stored at twice the
// size it is shown at, so a frame is always drawn scaled into the control's bounds.
struct FilmStrip
{
    FilmStrip() = default;
    FilmStrip (juce::Image strip, int frameCount);

    // Draws frame `index` scaled into `destination`. An empty strip or an index outside
    // the strip draws nothing.
    void drawFrame (juce::Graphics& g, int index, juce::Rectangle<int> destination) const;

    juce::Image image;
    int numFrames = 1;
    int frameWidth = 0;
    int frameHeight = 0;
};

// Decodes embedded image data once and shares it through JUCE's image cache.
juce::Image loadImage (const void* data, int numBytes);

// A product image looked up by resource name ("Knob_Mode_png"). An unknown name gives
// an invalid image, which draws nothing.
juce::Image loadProductImage (const juce::String& resourceName);
} // namespace OVL
