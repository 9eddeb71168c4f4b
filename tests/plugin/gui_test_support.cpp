/*
 * Test helpers for the editor tests. A scoped class points HOME at a fresh temporary folder,
 * another sets or removes an environment variable, and a third drops root to an unprivileged user,
 * each undoing its change in its destructor. The image helpers compare a rendered component pixel
 * by pixel with film strip frames. The mouse helpers build synthetic events and call a component's
 * handlers directly. countRepaints and readBytes let tests check repaint requests and a file's
 * exact bytes.
 */
#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace kt650test
{
// mkdtemp, so test programs running in parallel never share a home folder.
static juce::File makeUniqueTemporaryFolder()
{
    // mkdtemp replaces the trailing XXXXXX of the pattern in place, so the buffer must be writable
    // and then holds the created path. On failure an empty File comes back, which is not a
    // directory, so the constructor's EXPECT_TRUE reports it.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("kt650-home-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (pattern);
}

// Members are initialised in declaration order, so the old HOME is read before the new folder
// exists and before setenv replaces it.
ScopedHomeFolder::ScopedHomeFolder()
    : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
      home (makeUniqueTemporaryFolder())
{
    EXPECT_TRUE (home.isDirectory()) << "cannot create a temporary home folder";
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

ScopedHomeFolder::~ScopedHomeFolder()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    // Restores write permission through the whole tree first, because tests chmod the settings
    // file to 0 or make its folder read-only, and deleteRecursively would otherwise leave them
    // behind.
    home.setReadOnly (false, true);
    home.deleteRecursively();
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variableName, const char* value)
    : name (variableName)
{
    // getenv returns nullptr for an unset variable, which leaves previous empty so the destructor
    // unsets it again rather than setting it to an empty string. The text is copied because a
    // later setenv may invalidate getenv's pointer.
    if (const auto* old = getenv (variableName))
        previous = juce::String (old);

    if (value != nullptr)
        setenv (variableName, value, 1);
    else
        unsetenv (variableName);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (previous.has_value())
        setenv (name.toRawUTF8(), previous->toRawUTF8(), 1);
    else
        unsetenv (name.toRawUTF8());
}

juce::File ScopedHomeFolder::settingsFile() const
{
    return home.getChildFile (".config/Orvalen/settings.json");
}

ScopedUnprivilegedUser::ScopedUnprivilegedUser()
{
    constexpr uid_t nobody = 65534;

    // Only root may switch to an arbitrary effective id. Because the real and saved ids stay 0,
    // the destructor can switch back with seteuid (0). dropped records success, so a non-root run
    // never tries to restore.
    if (geteuid() == 0)
        dropped = seteuid (nobody) == 0;
}

ScopedUnprivilegedUser::~ScopedUnprivilegedUser()
{
    if (dropped)
        [[maybe_unused]] auto restored = seteuid (0);
}

juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds());
}

juce::Image drawStripFrame (const OVL::FilmStrip& strip, int index, int width, int height, juce::Image::PixelFormat format)
{
    juce::Image image (format, width, height, true);
    juce::Graphics g (image);
    // Frames are stacked vertically, so frame index starts at y = index * frameHeight. With
    // frameHeight 96, frame 3 is read from y 288, and it is scaled to width by height.
    g.drawImage (strip.image, 0, 0, width, height, 0, index * strip.frameHeight, strip.frameWidth, strip.frameHeight);
    return image;
}

double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // Different sizes return the largest double, so matchingFrame never picks such a frame.
    if (a.getBounds() != b.getBounds())
        return std::numeric_limits<double>::max();

    double total = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
        }
    }

    // Sums four channels per pixel, then divides by 4 * pixels. In a 2x1 image whose only
    // difference is 255 in one red value, the result is 255 / 8 = 31.875.
    return total / (4.0 * a.getWidth() * a.getHeight());
}

int matchingFrame (const juce::Image& rendered, const OVL::FilmStrip& strip)
{
    // Stays -1 when the strip has no frames. bestDifference then stays at the maximum and the
    // expectation below fails.
    int best = -1;
    double bestDifference = std::numeric_limits<double>::max();

    for (int frame = 0; frame < strip.numFrames; ++frame)
    {
        const auto expected = drawStripFrame (strip, frame, rendered.getWidth(), rendered.getHeight(), rendered.getFormat());
        const auto difference = meanDifference (rendered, expected);

        // A strict comparison keeps the earliest of equally good frames.
        if (difference < bestDifference)
        {
            bestDifference = difference;
            best = frame;
        }
    }

    // The control draws exactly one frame of its strip, so the match must be exact.
    EXPECT_LT (bestDifference, 0.5) << "the rendered control shows none of its strip's frames";
    return best;
}

juce::MouseEvent mouseEvent (juce::Component& target,
                             juce::Point<float> position,
                             juce::Point<float> mouseDownPosition,
                             juce::ModifierKeys modifiers,
                             bool wasDragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The target is both event component and originator. The down time equals the event time, with
    // one click.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &target,
                             &target,
                             now,
                             mouseDownPosition,
                             now,
                             1,
                             wasDragged);
}

void dragWithMouse (juce::Component& target, juce::Point<float> from, juce::Point<float> to)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // The down position stays `from` in all three events, so the drag distance the control sees is
    // to - from.
    target.mouseDown (mouseEvent (target, from, from, left, false));
    target.mouseDrag (mouseEvent (target, to, from, left, true));
    target.mouseUp (mouseEvent (target, to, from, left, true));
}

RepaintCounter& countRepaints (juce::Component& component)
{
    // Allocated here and handed to the component by setCachedComponentImage, which owns it from
    // then on.
    auto* counter = new RepaintCounter();
    component.setCachedComponentImage (counter);
    counter->count = 0; // installing it asks for a repaint
    return *counter;
}

std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    // Bytes are kept unchanged so CR LF pairs can be compared. A missing file leaves the block
    // empty and yields an empty string.
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace kt650test
