/*
 * Implements the host-side helpers of the stress runs: a blocking hop onto the JUCE message
 * thread, PASS/FAIL and figure reporting, sample statistics, and feeding noise through an instance
 * block by block. Instance creation, deletion and state calls go through onMessageThread, so the
 * calling thread waits while the message loop does the work. PluginUnderTest looks up the plug-in
 * description once, in its constructor. create dereferences that description and the format, so
 * isLoadable must be true before it is called. wrapPluginState turns the plug-in's own state bytes
 * into what the VST3 or LV2 host restores.
 */
#include "StressHost.h"

#include "PluginBundle.h"
#include "support/Expectations.h"

#include <cmath>
#include <iostream>
#include <unistd.h>

namespace kt650stress
{
void onMessageThread (const std::function<void()>& task)
{
    // On the message thread the task runs inline. Queuing it and then waiting would block the loop
    // that has to run it.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        task();
        return;
    }

    // The wait keeps `done` and the captured task alive until the callback has signalled.
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&]
    {
        task();
        done.signal();
    });
    done.wait();
}

//==============================================================================
void Report::expect (bool passed, const juce::String& what, const juce::String& detail)
{
    std::cout << (passed ? "PASS " : "FAIL ") << what << (passed || detail.isEmpty() ? "" : ": " + detail) << std::endl;
    (passed ? numPassed : numFailed)++;
}

void Report::figure (const juce::String& what, double value, const juce::String& unit)
{
    // Picks the decimals: 0.004 is small and gets 2 decimals in scientific notation, 42.0 is whole
    // and gets none, and 3.14159 prints as 3.1.
    const auto small = value != 0.0 && std::abs (value) < 0.01;
    const auto whole = value == std::round (value) && std::abs (value) < 1.0e9;
    std::cout << "FIGURE " << what << ": " << juce::String (value, whole ? 0 : (small ? 2 : 1), small) << " " << unit << std::endl;
}

int Report::finish() const
{
    std::cout << numPassed << " passed, " << numFailed << " failed" << std::endl;
    // Becomes the process's exit code: 1 when any check failed.
    return numFailed == 0 ? 0 : 1;
}

//==============================================================================
void SignalStats::add (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (ch, i);

            // NaN, infinite and subnormal samples are counted but kept out of the peak. Zeros fall
            // through to the peak branch without changing it.
            if (! std::isfinite (sample))
                ++numNotFinite;
            else if (std::fpclassify (sample) == FP_SUBNORMAL)
                ++numSubnormal;
            else
                peak = std::max (peak, (double) std::abs (sample));
        }
    }

    // Counts every channel, e.g. 2 channels of 256 samples add 512.
    numSamples += (juce::int64) buffer.getNumChannels() * buffer.getNumSamples();
}

void SignalStats::add (const SignalStats& other)
{
    numSamples += other.numSamples;
    numNotFinite += other.numNotFinite;
    numSubnormal += other.numSubnormal;
    peak = std::max (peak, other.peak);
}

juce::String SignalStats::describe() const
{
    return juce::String (numSamples) + " samples, " + juce::String (numNotFinite) + " not finite, "
         + juce::String (numSubnormal) + " subnormal, peak " + juce::String (peak, 3);
}

//==============================================================================
void DeleteOnMessageThread::operator() (juce::AudioPluginInstance* instance) const
{
    // The deleter may run on a run thread. The deletion is handed to the message thread, and the
    // caller waits for it to finish.
    onMessageThread ([instance] { delete instance; });
}

PluginUnderTest::PluginUnderTest (const juce::String& formatName, const juce::File& bundle)
    : format (formatName), pluginFormat (kt650hosts::createPluginFormat (formatName))
{
    // In this case description stays null, so isLoadable is false.
    if (pluginFormat == nullptr || ! bundle.isDirectory())
        return;

    onMessageThread ([&]
    {
        const auto found = kt650hosts::findPluginsInBundle (*pluginFormat, bundle);

        if (! found.isEmpty())
            description = std::make_unique<juce::PluginDescription> (*found[0]);
    });
}

Instance PluginUnderTest::create (double sampleRate, int blockSize, juce::String& error) const
{
    Instance instance;

    onMessageThread ([&]
    {
        // JUCE sets `error` when creation fails. The pointer is moved into Instance so that
        // deletion goes through DeleteOnMessageThread.
        instance.reset (pluginFormat->createInstanceFromDescription (*description, sampleRate, blockSize, error).release());
    });

    return instance;
}

juce::MemoryBlock PluginUnderTest::wrapPluginState (const juce::MemoryBlock& someHostState, const std::string& pluginBlock) const
{
    const auto encoded = juce::MemoryBlock (pluginBlock.data(), pluginBlock.size()).toBase64Encoding();
    juce::MemoryBlock wrapped;

    // JUCE's VST3 host keeps the component's state as base64 text in its own XML.
    if (format == "VST3")
    {
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (encoded);
        // For VST3, someHostState is not read: the wrapper is built from nothing.
        juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
        return wrapped;
    }

    // JUCE's LV2 host keeps a Turtle document, in which JUCE's LV2 plug-in keeps its state
    // as a base64 string property; the value replaced here.
    const auto text = someHostState.toString();
    // The value is found as the first quoted string after "StateString>". Given `StateString>
    // "abc"`, open is the first quote and close the second. Both quotes are kept around the new
    // base64 text.
    const auto property = text.indexOf ("StateString>");
    const auto open = text.indexOfChar (property, '"');
    const auto close = text.indexOfChar (open + 1, '"');

    // When the marker or either quote is missing, the result is an empty block.
    if (property < 0 || open < 0 || close < 0)
        return {};

    const auto replaced = text.substring (0, open + 1) + encoded + text.substring (close);
    wrapped.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return wrapped;
}

//==============================================================================
juce::StringArray expectedParameterNames (const juce::File& expectationsFile)
{
    juce::StringArray names;

    try
    {
        // A throw from readExpectations leaves the list empty, and productParameters then matches
        // nothing.
        for (const auto& parameter : testsupport::readExpectations (expectationsFile.getFullPathName().toStdString()).parameters)
            names.add (parameter.id);
    }
    catch (const std::exception& error)
    {
        std::cerr << "kt650-stress: " << error.what() << "\n";
    }

    return names;
}

juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& instance, const juce::StringArray& names)
{
    juce::Array<juce::AudioProcessorParameter*> found;

    for (auto* parameter : instance.getParameters())
        if (names.contains (parameter->getName (100)))
            found.add (parameter);

    return found;
}

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, int numSamples)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
}

SignalStats processNoise (juce::AudioPluginInstance& instance, int numSamples, const std::function<int()>& nextBlockSize,
                          juce::Random& random, const std::function<void()>& beforeBlock, std::vector<float>* output)
{
    SignalStats stats;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    // The buffer needs room for both inputs and outputs, since processing happens in place.
    const auto numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());

    for (int done = 0; done < numSamples;)
    {
        // The last block is shortened: 1000 samples in blocks of 333 gives 333, 333, 333 and 1.
        const auto blockSize = juce::jmin (nextBlockSize(), numSamples - done);
        buffer.setSize (numChannels, blockSize, false, false, true);
        fillWithNoise (buffer, random, blockSize);

        if (beforeBlock)
            beforeBlock();

        instance.processBlock (buffer, midi);
        // Events left in the MIDI buffer after processing are cleared so they are not fed into the
        // next block.
        midi.clear();
        stats.add (buffer);
        done += blockSize;

        if (output != nullptr)
            for (int ch = 0; ch < numChannels; ++ch)
                output->insert (output->end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }

    return stats;
}

double residentMegabytes()
{
    long totalPages = 0, residentPages = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        // The second field of statm is the resident page count. If it cannot be parsed, the
        // function reports 0 MB.
        if (std::fscanf (statm, "%ld %ld", &totalPages, &residentPages) != 2)
            residentPages = 0;
        std::fclose (statm);
    }

    // Pages times page size, e.g. 10,000 pages of 4096 bytes is about 39.1 MB.
    return (double) residentPages * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

bool isBuiltWithAddressSanitizer()
{
   #if defined(__SANITIZE_ADDRESS__)
    return true;
   #elif defined(__has_feature)
    #if __has_feature(address_sanitizer)
    return true;
    #else
    return false;
    #endif
   #else
    return false;
   #endif
}
} // namespace kt650stress
