#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace OVL
{
// The About picture with the version, covering the panel above the bottom bar. The
// editor keeps it behind the panel photograph and brings it to the front on request;
// any click on it sends it back.
class About : public juce::Component
{
public:
    About();
    ~About() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label& getVersionLabel() { return versionLabel; }

private:
    juce::Label versionLabel;
    juce::ImageComponent background { "AboutBackground" };
    const juce::String versionText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
} // namespace OVL
