#include "framework/gui/About.h"

#include "framework/gui/FilmStrip.h"
#include "framework/gui/PluginInfo.h"

#include <CommonBinaryData.h>
#include <PluginBinaryData.h>

#include <cmath>

namespace OVL
{
namespace
{
juce::Font versionFont()
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (CommonBinaryData::source_sans_pro_otf,
                                                             (size_t) CommonBinaryData::source_sans_pro_otfSize);
    return juce::Font (typeface).withHeight (14.0f);
}
} // namespace

About::About()
    : juce::Component ("About"),
      versionText (PluginInfo::versionText())
{
    setOpaque (true);

    background.setImage (loadImage (PluginBinaryData::About_png, PluginBinaryData::About_pngSize));
    background.addMouseListener (this, false);
    addAndMakeVisible (background);

    const auto font = versionFont();
    versionLabel.setFont (font);
    // The label is exactly as wide as its text: without a border JUCE draws it unsquashed.
    versionLabel.setBorderSize ({});
    // A click on the version belongs to the picture: it sends the panel back too.
    versionLabel.setInterceptsMouseClicks (false, false);
    versionLabel.setSize ((int) std::ceil (font.getStringWidthFloat (versionText)), 14);
    versionLabel.setText (versionText, juce::dontSendNotification);
    addAndMakeVisible (versionLabel);
}

About::~About() = default;

void About::mouseUp (const juce::MouseEvent&)
{
    toBack();
}

void About::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void About::resized()
{
    background.setBounds (getLocalBounds());
    versionLabel.setTopLeftPosition (getWidth() - versionLabel.getWidth() - 115, 115);
}
} // namespace OVL
