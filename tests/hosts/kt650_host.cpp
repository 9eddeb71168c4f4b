// kt650-host: loads a built KT-650 plug-in through JUCE's own VST3 or LV2 hosting, the
// way a real host does, and reports or checks what the host sees, or opens its editor.
//
//   kt650-host describe --format VST3|LV2 PLUGIN
//       prints name, latency, tail, parameters and programs as the host sees them
//   kt650-host check --format VST3|LV2 --expect EXPECTED.txt PLUGIN
//       checks name, latency, parameters, programs and the pass-through of audio
//   kt650-host editor --format VST3|LV2 [--seconds N] PLUGIN
//       opens the editor in a window and plays silence through the plug-in meanwhile
//
// PLUGIN is the .vst3 or .lv2 bundle folder. `describe` and `check` run without a display.
// EXPECTED.txt holds lines "name X", "latency N", "parameter X" and "program X".
// `check` prints one line per check and a closing "N passed, N failed" line, and exits
// with 1 when a check fails (2 when the plug-in cannot be loaded at all).
// `editor` prints "editor WIDTH HEIGHT" once the window shows, then one line per change
// the plug-in reports: "gesture NAME begin|end" and "parameter NAME VALUE" (VALUE is the
// host's normalised 0..1 value). It quits after N seconds (default 600) or on SIGTERM.

#include "PluginBundle.h"
#include "product/DspTables.h"
#include "support/Expectations.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

namespace
{
constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 256;

struct Options
{
    juce::String command, format, plugin, expectationsFile;
    int seconds = 600;
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const Options& options, juce::String& error)
{
    const auto format = kt650hosts::createPluginFormat (options.format);
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (options.plugin));

    if (format == nullptr)
        error = "unknown format \"" + options.format + "\" (VST3 or LV2)";
    else if (! bundle.isDirectory())
        error = "no plug-in bundle at " + bundle.getFullPathName();

    if (error.isNotEmpty())
        return {};

    const auto descriptions = kt650hosts::findPluginsInBundle (*format, bundle);

    if (descriptions.isEmpty())
    {
        error = "no " + options.format + " plug-in found in " + bundle.getFullPathName();
        return {};
    }

    return format->createInstanceFromDescription (*descriptions[0], hostSampleRate, hostBlockSize, error);
}

//==============================================================================
void playSilentBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> silence (plugin.getTotalNumOutputChannels(), hostBlockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
}

// Prepares the plug-in and runs one silent block, as a host does when playback starts.
// (An LV2 host learns the latency from the plug-in's latency port, after a block.)
void startPlaying (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (hostSampleRate, hostBlockSize);
    playSilentBlock (plugin);
}

int describe (juce::AudioPluginInstance& plugin, const Options&)
{
    startPlaying (plugin);

    std::cout << "name: " << plugin.getName() << "\n"
              << "latency: " << plugin.getLatencySamples() << "\n"
              << "tail: " << plugin.getTailLengthSeconds() << " s\n"
              << "parameters: " << plugin.getParameters().size() << "\n";

    for (auto* parameter : plugin.getParameters())
        std::cout << "  " << parameter->getParameterIndex() << " " << parameter->getName (100)
                  << " = " << parameter->getCurrentValueAsText() << "\n";

    std::cout << "programs: " << plugin.getNumPrograms() << "\n";

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::cout << "  " << i << " " << plugin.getProgramName (i) << "\n";

    plugin.releaseResources();
    return 0;
}

//==============================================================================
class CheckReport
{
public:
    void expect (bool passed, const juce::String& what, const juce::String& detail = {})
    {
        std::cout << (passed ? "PASS " : "FAIL ") << what << (passed || detail.isEmpty() ? "" : ": " + detail) << "\n";
        (passed ? numPassed : numFailed)++;
    }

    int finish() const
    {
        std::cout << numPassed << " passed, " << numFailed << " failed\n";
        return numFailed == 0 ? 0 : 1;
    }

private:
    int numPassed = 0, numFailed = 0;
};

// Parameters a format wrapper adds by itself.
const juce::StringArray formatParameterNames { "Bypass", "Program" };

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// Each format lists the parameters in its own order and may add parameters of its own:
// a bypass, and (VST3) a program selector. Every product parameter must be there exactly
// once, and nothing else.
void checkParameters (juce::AudioPluginInstance& plugin, const juce::StringArray& parameterNames, CheckReport& report)
{
    std::map<juce::String, int> seen;
    juce::StringArray unexpected;

    for (auto* parameter : plugin.getParameters())
    {
        const auto name = parameter->getName (100);

        if (parameterNames.contains (name))
            ++seen[name];
        else if (parameter != plugin.getBypassParameter() && ! formatParameterNames.contains (name))
            unexpected.add (name);
    }

    juce::StringArray missing;
    for (const auto& name : parameterNames)
        if (seen[name] != 1)
            missing.add (name);

    report.expect (missing.isEmpty(), "every product parameter listed once", "missing or repeated: " + missing.joinIntoString (", "));
    report.expect (unexpected.isEmpty(), "no parameters besides the product's and a bypass", "unexpected: " + unexpected.joinIntoString (", "));
}

// VST3 keeps the programs' order; LV2 has presets, which a host lists in any order.
void checkPrograms (juce::AudioPluginInstance& plugin, const juce::StringArray& programNames, bool inOrder, CheckReport& report)
{
    juce::StringArray names, expected (programNames);
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        names.add (plugin.getProgramName (i));

    const auto got = "got [" + names.joinIntoString (", ") + "]";

    if (! inOrder)
    {
        names.sort (false);
        expected.sort (false);
    }

    report.expect (names == expected, "the " + juce::String (expected.size()) + " factory programs" + (inOrder ? " in order" : ""), got);
}

// VST3 hosts read how long the echoes ring on (LV2 has no such report); the figure
// follows the settings once the plug-in has processed them.
void checkTail (juce::AudioPluginInstance& plugin, CheckReport& report)
{
    constexpr double longestTail = OVL::KT650Tables::maximumTailSeconds;
    const auto atStart = plugin.getTailLengthSeconds();
    report.expect (atStart > 0.0 && atStart <= longestTail, "the host reads an echo tail", juce::String (atStart) + " s");

    auto* feedback = findParameter (plugin, "Feedback");
    if (feedback == nullptr)
        return;

    const auto before = feedback->getValue();
    feedback->setValueNotifyingHost (1.0f);
    playSilentBlock (plugin);
    const auto atMostFeedback = plugin.getTailLengthSeconds();
    report.expect (atMostFeedback > atStart && atMostFeedback <= longestTail, "the tail grows with the feedback",
                   juce::String (atStart) + " s, then " + juce::String (atMostFeedback) + " s");

    feedback->setValueNotifyingHost (before);
    playSilentBlock (plugin);
}

// With Power off the plug-in passes its input delayed by exactly its latency, whatever
// the engine sounds like; the first second lets the power switch's fade settle.
void checkPassThrough (juce::AudioPluginInstance& plugin, int latency, CheckReport& report)
{
    constexpr int blockSize = hostBlockSize;
    constexpr int settleSamples = (int) hostSampleRate;
    constexpr int numBlocks = 2 * settleSamples / blockSize;

    auto* power = findParameter (plugin, "Power");
    report.expect (power != nullptr, "a \"Power\" parameter to switch off");
    if (power == nullptr)
        return;

    power->setValue (0.0f);

    auto input = [] (int channel, int index) { return (float) (0.4 * std::sin (0.013 * index * (channel + 1)) + 0.05 * ((index / 7) % 3 - 1)); };

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double deviation = 0.0;
    double outputPower = 0.0;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, input (ch, block * blockSize + i));

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto index = block * blockSize + i;
                if (index < settleSamples)
                    continue;
                const auto out = (double) buffer.getSample (ch, i);
                deviation = std::max (deviation, std::abs (out - input (ch, index - latency)));
                outputPower += out * out;
            }
    }

    report.expect (outputPower > 1.0, "with Power off the input comes out", "silent output");
    report.expect (deviation < 1.0e-5, "with Power off the output is the input delayed by " + juce::String (latency) + " samples",
                   "largest difference " + juce::String (deviation));
}

int check (juce::AudioPluginInstance& plugin, const Options& options)
{
    CheckReport report;
    testsupport::Expectations expected;

    try
    {
        expected = testsupport::readExpectations (juce::File::getCurrentWorkingDirectory().getChildFile (options.expectationsFile).getFullPathName().toStdString());
    }
    catch (const std::exception& error)
    {
        report.expect (false, "expectations read from " + options.expectationsFile, error.what());
        return report.finish();
    }

    juce::StringArray parameterNames, programNames;
    for (const auto& parameter : expected.parameters)
        parameterNames.add (parameter.id);
    for (const auto& program : expected.programNames)
        programNames.add (program);

    report.expect (! expected.name.empty() && expected.latency >= 0, "expectations read from " + options.expectationsFile);
    report.expect (plugin.getName() == juce::String (expected.name), "name is " + juce::String (expected.name), "got \"" + plugin.getName() + "\"");

    const auto layout = plugin.getBusesLayout();
    report.expect (layout.inputBuses.size() == 1 && layout.outputBuses.size() == 1, "one input and one output bus");
    report.expect (layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
                       && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo(),
                   "stereo in and out by default");

    startPlaying (plugin);
    report.expect (plugin.getLatencySamples() == expected.latency, "latency is " + juce::String (expected.latency) + " samples",
                   "got " + juce::String (plugin.getLatencySamples()));

    checkParameters (plugin, parameterNames, report);
    checkPrograms (plugin, programNames, options.format == "VST3", report);

    if (options.format == "VST3")
        checkTail (plugin, report);

    checkPassThrough (plugin, expected.latency, report);

    plugin.releaseResources();
    return report.finish();
}

//==============================================================================
// Without a window manager an X server answers some window requests with errors; Xlib's
// default handler would end the process. JUCE installs a lenient one in its own apps only,
// so the host installs one before the plug-in or its editor opens a window.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

std::atomic<bool> quitRequested { false };

// Prints every parameter change and gesture the plug-in reports to its host.
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterLog (juce::AudioPluginInstance& p) : plugin (p)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->addListener (this);
    }

    ~ParameterLog() override
    {
        for (auto* parameter : plugin.getParameters())
            parameter->removeListener (this);
    }

private:
    void parameterValueChanged (int index, float value) override
    {
        print ("parameter " + nameOf (index) + " " + juce::String (value, 6));
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        print ("gesture " + nameOf (index) + (starting ? " begin" : " end"));
    }

    juce::String nameOf (int index) const { return plugin.getParameters()[index]->getName (100); }

    void print (const juce::String& line)
    {
        const juce::ScopedLock lock (printLock);
        std::cout << line << std::endl;
    }

    juce::AudioPluginInstance& plugin;
    juce::CriticalSection printLock;
};

// Keeps playing silence, as a playing host would. LV2 plug-ins receive their UI's
// parameter changes with the audio, so the host hears of them only while it processes.
class SilentPlayback : private juce::Timer
{
public:
    explicit SilentPlayback (juce::AudioPluginInstance& p) : plugin (p) { startTimer (5); }

private:
    void timerCallback() override { playSilentBlock (plugin); }

    juce::AudioPluginInstance& plugin;
};

// Ends the message loop on SIGTERM or once the time is up.
class QuitWatcher : private juce::Timer
{
public:
    explicit QuitWatcher (int seconds) : deadline (juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000u) { startTimer (50); }

private:
    void timerCallback() override
    {
        if (quitRequested || juce::Time::getMillisecondCounter() > deadline)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    const juce::uint32 deadline;
};

int openEditor (juce::AudioPluginInstance& plugin, const Options& options)
{
    std::signal (SIGTERM, [] (int) { quitRequested = true; });
    startPlaying (plugin);

    {
        ParameterLog log (plugin);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "kt650-host: the plug-in has no editor\n";
            return 2;
        }

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        std::cout << "editor " << editor->getWidth() << " " << editor->getHeight() << std::endl;

        SilentPlayback playback (plugin);
        QuitWatcher quitWatcher (options.seconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    plugin.releaseResources();
    return 0;
}

//==============================================================================
int usage()
{
    std::cerr << "usage: kt650-host describe --format VST3|LV2 PLUGIN_BUNDLE\n"
                 "       kt650-host check --format VST3|LV2 --expect EXPECTED.txt PLUGIN_BUNDLE\n"
                 "       kt650-host editor --format VST3|LV2 [--seconds N] PLUGIN_BUNDLE\n";
    return 2;
}

bool parseArguments (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--format" && i + 1 < args.size())
            options.format = args[++i];
        else if (args[i] == "--expect" && i + 1 < args.size())
            options.expectationsFile = args[++i];
        else if (args[i] == "--seconds" && i + 1 < args.size())
            options.seconds = args[++i].getIntValue();
        else if (options.command.isEmpty())
            options.command = args[i];
        else if (options.plugin.isEmpty())
            options.plugin = args[i];
        else
            return false;
    }

    return options.format.isNotEmpty() && options.plugin.isNotEmpty()
        && (options.command != "check" || options.expectationsFile.isNotEmpty());
}

// Each command works on a loaded plug-in.
const std::map<juce::String, std::function<int (juce::AudioPluginInstance&, const Options&)>> commands {
    { "describe", describe },
    { "check", check },
    { "editor", openEditor },
};
} // namespace

int main (int argc, char* argv[])
{
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    if (! parseArguments (args, options) || commands.count (options.command) == 0)
        return usage();

    juce::String error;
    auto plugin = loadPlugin (options, error);

    if (plugin == nullptr)
    {
        std::cerr << "kt650-host: cannot load the plug-in: " << error << "\n";
        return 2;
    }

    return commands.at (options.command) (*plugin, options);
}
