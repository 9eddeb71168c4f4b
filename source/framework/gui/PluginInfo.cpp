/*
 * Builds the plug-in's version and information texts and opens the manual and the maker's pages.
 * The processor's live values are first copied into a Facts record, and infoText formats that
 * record without touching the host. showInfoBox joins the two and shows the result in an
 * asynchronous box that needs no reply. The manual is taken from disk when it is installed and
 * from the web otherwise.
 */
#include "framework/gui/PluginInfo.h"

#include "framework/base_processor/BaseProcessor.h"
#include "product/ProductInfo.h"

#include <cmath>

namespace OVL::PluginInfo
{
namespace
{
// JUCE names wrapper types 0 to 8; any other number is left unnamed.
juce::String formatName (int wrapperType)
{
    // The range check comes before the cast, so an unknown number from the processor never reaches
    // the enum lookup.
    if (wrapperType < juce::AudioProcessor::wrapperType_Undefined || wrapperType > juce::AudioProcessor::wrapperType_LV2)
        return {};

    return juce::AudioProcessor::getWrapperTypeDescription ((juce::AudioProcessor::WrapperType) wrapperType);
}

juce::int64 wholeHertz (double sampleRate)
{
    // Truncates, e.g. 44100.7 gives 44100; infinity or not-a-number prints 0.
    return std::isfinite (sampleRate) ? (juce::int64) sampleRate : 0;
}
} // namespace

juce::String versionText()
{
    return juce::String ("VERSION ") + ProductInfo::version + " BUILD " + juce::String (ProductInfo::build);
}

juce::String infoText (const Facts& facts)
{
    juce::String text;
    // The format, channel, block and rate lines print whatever the Facts hold, so an unprepared
    // processor shows 0 counts and 0 Hz.
    text << "Plugin: " << ProductInfo::name
         << "\nVersion: " << ProductInfo::version << " BUILD " << ProductInfo::build
         << "\nFormat: " << formatName (facts.wrapperType)
         << "\n\nOS: " << facts.operatingSystem
         << " (" << facts.cpuModel << " " << facts.cpuVendor << ")"
         << "\n\nHost: " << facts.hostName
         << "\n\nChannel Config: " << facts.numInputChannels << "-" << facts.numOutputChannels
         << "\nBlocksize: " << facts.blockSize << " Samples"
         << "\nSamplerate: " << wholeHertz (facts.sampleRate) << " Hz";
    return text;
}

Facts collectFacts (const BaseProcessor& processor)
{
    Facts facts;
    facts.wrapperType = (int) processor.wrapperType;
    facts.operatingSystem = juce::SystemStats::getOperatingSystemName();
    facts.cpuModel = juce::SystemStats::getCpuModel();
    facts.cpuVendor = juce::SystemStats::getCpuVendor();
    facts.hostName = juce::PluginHostType().getHostDescription();
    // Each value from the processor's last preparation is read with load(), once, when the box is
    // requested.
    facts.numInputChannels = processor.lastNumInputChannels.load();
    facts.numOutputChannels = processor.lastNumOutputChannels.load();
    facts.blockSize = processor.lastBlockSize.load();
    facts.sampleRate = processor.lastSampleRate.load();
    return facts;
}

void showInfoBox (const BaseProcessor& processor, juce::Component* associatedComponent)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::NoIcon)
                             .withTitle (ProductInfo::name)
                             .withMessage (infoText (collectFacts (processor)))
                             .withButton ("OK")
                             .withAssociatedComponent (associatedComponent);
    // A null callback means the OK press is not reported anywhere.
    juce::NativeMessageBox::showAsync (options, static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}

juce::File localManualFile()
{
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
        .getChildFile (ProductInfo::maker)
        .getChildFile ("Manuals")
        .getChildFile (juce::String (ProductInfo::name) + ".pdf");
}

juce::URL onlineManualAddress()
{
    // The address is the base address joined directly to the product name, so the base must end
    // with its own separator.
    return juce::URL (juce::String (ProductInfo::manualsBaseAddress) + ProductInfo::name + "_Manual.pdf");
}

void openManual()
{
    const auto manual = localManualFile();

    // The installed PDF wins; only when it is absent is the online copy opened in the browser.
    if (manual.exists())
        manual.startAsProcess();
    else
        onlineManualAddress().launchInDefaultBrowser();
}

void openHomePage()
{
    juce::URL (ProductInfo::homePage).launchInDefaultBrowser();
}

void openAccountPage()
{
    juce::URL (ProductInfo::accountPage).launchInDefaultBrowser();
}
} // namespace OVL::PluginInfo
