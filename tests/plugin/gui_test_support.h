#pragma once

// Helpers for the editor tests: a private home folder, pixel comparison against film
// strip frames, synthetic mouse events and repaint counting. Everything runs headless:
// components are rendered into images, never onto a screen.

#include "framework/gui/FilmStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <sys/types.h>

namespace kt650test
{
// Points HOME (and with it JUCE's application-data and documents folders) at a fresh
// temporary folder for the lifetime of the object, so tests never touch the user's
// settings.
class ScopedHomeFolder
{
public:
    ScopedHomeFolder();
    ~ScopedHomeFolder();

    const juce::File& folder() const { return home; }
    juce::File settingsFile() const;

private:
    juce::String previousHome;
    juce::File home;
};

// Sets an environment variable (or, given nullptr, removes it) while alive.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const char* value);
    ~ScopedEnvironmentVariable();

private:
    juce::String name;
    std::optional<juce::String> previous;
};

// Drops the effective user id to "nobody" while alive when the tests run as root, so
// file permissions apply (root ignores them). Does nothing for other users.
class ScopedUnprivilegedUser
{
public:
    ScopedUnprivilegedUser();
    ~ScopedUnprivilegedUser();

private:
    bool dropped = false;
};

// Renders a component (and its children) into an image, as it would appear on screen.
juce::Image render (juce::Component& component);

// Frame `index` of a strip drawn into an image of the given size and format, by the
// plain graphics call, independent of any control's logic.
juce::Image drawStripFrame (const OVL::FilmStrip& strip, int index, int width, int height, juce::Image::PixelFormat format);

// Mean absolute difference per colour channel (0..255) of two images of equal size.
double meanDifference (const juce::Image& a, const juce::Image& b);

// The frame of `strip` that `rendered` shows, found by comparing it with every frame.
int matchingFrame (const juce::Image& rendered, const OVL::FilmStrip& strip);

// A synthetic mouse event for `target`, positions in its local coordinates.
juce::MouseEvent mouseEvent (juce::Component& target,
                             juce::Point<float> position,
                             juce::Point<float> mouseDownPosition,
                             juce::ModifierKeys modifiers,
                             bool wasDragged);

// A full press-drag-release with the left button from `from` to `to`.
void dragWithMouse (juce::Component& target, juce::Point<float> from, juce::Point<float> to);

// Counts a component's repaint requests. Install with countRepaints: the component
// owns it (JUCE's cached-image slot), so it lives as long as the component.
struct RepaintCounter : public juce::CachedComponentImage
{
    int count = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
};

RepaintCounter& countRepaints (juce::Component& component);

// The whole content of a file as raw bytes, so line ends can be checked.
std::string readBytes (const juce::File& file);
} // namespace kt650test
