#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The plug-in's code expects JUCE's message manager and singletons to exist, as
// they do inside a host. Headless whatever the shell: the editor sizes itself to the
// screen and the desktop's scale, and the tests state those themselves.
int main (int argc, char** argv)
{
    unsetenv ("DISPLAY");
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
