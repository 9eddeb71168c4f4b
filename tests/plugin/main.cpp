#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The plug-in's code expects JUCE's message manager and singletons to exist, as
// they do inside a host. Headless whatever the shell: the editor sizes itself to the
// screen and the desktop's scale, and the tests state those themselves. Without a
// DISPLAY JUCE would try ":0", which may be a window test's X server running alongside,
// so the tests name a display that does not exist.
int main (int argc, char** argv)
{
    setenv ("DISPLAY", ":65535", 1);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
