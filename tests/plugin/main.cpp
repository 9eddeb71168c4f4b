#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The plug-in's code expects JUCE's message manager and singletons to exist, as
// they do inside a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
