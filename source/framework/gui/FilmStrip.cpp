/*
 * Cuts a control's positions out of a stacked film-strip image and loads product images from the
 * embedded resources, decoded once through JUCE's image cache.
 */
#include "framework/gui/FilmStrip.h"

#include <PluginBinaryData.h>

namespace OVL
{
// A frame count below 1 becomes 1; frames are whole rows, so a 1000-pixel strip of 64 frames gives
// 15-pixel frames and leaves the last 40 rows undrawn.
FilmStrip::FilmStrip (juce::Image strip, int frameCount)
    : image (std::move (strip)),
      numFrames (std::max (1, frameCount)),
      frameWidth (image.getWidth()),
      frameHeight (image.getHeight() / numFrames)
{
}

void FilmStrip::drawFrame (juce::Graphics& g, int index, juce::Rectangle<int> destination) const
{
    if (! image.isValid() || frameHeight <= 0 || index < 0 || index >= numFrames)
        return;

    // Frame `index` starts index * frameHeight rows down and is stretched or shrunk into the
    // destination.
    g.drawImage (image,
                 destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 0, index * frameHeight, frameWidth, frameHeight);
}

juce::Image loadImage (const void* data, int numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, numBytes);
}

juce::Image loadProductImage (const juce::String& resourceName)
{
    int numBytes = 0;
    // getNamedResource fills numBytes beside the data it returns; loadImage rejects a null pointer
    // or a size of zero.
    const auto* data = PluginBinaryData::getNamedResource (resourceName.toRawUTF8(), numBytes);
    return loadImage (data, numBytes);
}
} // namespace OVL
