/*
 * Creates the processor through the plugin's exported factory function, as a host would, and
 * checks its reported name.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
TEST (Skeleton, CreatesProcessor)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    EXPECT_EQ (p->getName(), "KT-650");
}
