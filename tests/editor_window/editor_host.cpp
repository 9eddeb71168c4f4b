// kt650-editor-host: opens a built KT-650 plug-in's editor in a window through JUCE's
// VST3 or LV2 hosting, as a host would, and logs what the host sees while a user (or
// xdotool) works the panel.
//
//   kt650-editor-host --format VST3|LV2 [--seconds N] PLUGIN_BUNDLE
//
// Plays silence through the plug-in meanwhile. Prints "editor WIDTH HEIGHT" once the
// window shows, then one line per change the plug-in reports: "gesture NAME begin|end"
// and "parameter NAME VALUE" (VALUE is the host's normalised 0..1 value). Quits after
// N seconds (default 600) or on SIGTERM.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
std::atomic<bool> quitRequested { false };

// Without a window manager an X server answers some window requests with errors; Xlib's
// default handler would end the process, JUCE's standalone apps install a lenient one.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

std::unique_ptr<juce::AudioPluginFormat> createFormat (const juce::String& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
    if (name == "LV2")
        return std::make_unique<juce::LV2PluginFormat>();
    return {};
}

// VST3 bundles load by path; JUCE knows LV2 plug-ins by URI, so the bundle's folder is
// searched and the first plug-in URI of its manifest is taken.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::File& bundle, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (format.getName() == "VST3")
    {
        format.findAllTypesForFile (found, bundle.getFullPathName());
    }
    else
    {
        const auto known = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();

        for (const auto& uri : known)
            if (manifest.contains ("<" + uri + ">"))
                format.findAllTypesForFile (found, uri);
    }

    if (found.isEmpty())
    {
        error = "no " + format.getName() + " plug-in in " + bundle.getFullPathName();
        return {};
    }

    return format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
}

// Logs every parameter change and gesture the plug-in reports to its host.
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

// Runs the plug-in on silence, as a playing host would. LV2 plug-ins receive their UI's
// parameter changes with the audio, so the host hears of them only while it processes.
class SilentPlayback : private juce::Timer
{
public:
    static constexpr int blockSize = 256;

    explicit SilentPlayback (juce::AudioPluginInstance& p) : plugin (p), buffer (2, blockSize) { startTimer (5); }

private:
    void timerCallback() override
    {
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> buffer;
};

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
} // namespace

int main (int argc, char* argv[])
{
    XSetErrorHandler (ignoreXError);
    std::signal (SIGTERM, [] (int) { quitRequested = true; });

    juce::String formatName, bundlePath;
    int seconds = 600;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--format" && i + 1 < argc)
            formatName = argv[++i];
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getIntValue();
        else
            bundlePath = arg;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto format = createFormat (formatName);

    if (format == nullptr || bundlePath.isEmpty())
    {
        std::cerr << "usage: kt650-editor-host --format VST3|LV2 [--seconds N] PLUGIN_BUNDLE\n";
        return 2;
    }

    juce::String error;
    auto plugin = loadPlugin (*format, juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath), error);

    if (plugin == nullptr)
    {
        std::cerr << "kt650-editor-host: cannot load the plug-in: " << error << "\n";
        return 2;
    }

    plugin->prepareToPlay (48000.0, SilentPlayback::blockSize);

    {
        ParameterLog log (*plugin);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "kt650-editor-host: the plug-in has no editor\n";
            return 2;
        }

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        std::cout << "editor " << editor->getWidth() << " " << editor->getHeight() << std::endl;

        SilentPlayback playback (*plugin);
        QuitWatcher quitWatcher (seconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    plugin->releaseResources();
    return 0;
}
