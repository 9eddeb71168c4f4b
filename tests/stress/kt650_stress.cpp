// kt650-stress: short, bounded runs of the built KT-650 through JUCE's VST3 or LV2
// hosting, the way a plug-in validator and a long studio day treat it.
//
//   kt650-stress RUN --format VST3|LV2 --expect EXPECTED.txt [--case TEXT] PLUGIN_BUNDLE
//
// RUN is one of the names in `runs` below. EXPECTED.txt is the hosts' expectations file
// (its "parameter" lines name the product's parameters). --case limits the hostile states
// and settings files to those whose names contain TEXT. Prints one line per check and per
// figure, then "N passed, N failed"; exits 1 when a check failed, 2 when the plug-in
// cannot be loaded, 77 when the run needs a display and there is none.

#include "HostileInputs.h"
#include "StressHost.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <thread>

using namespace kt650stress;

namespace
{
constexpr int skipExitCode = 77;

struct Context
{
    Context (const PluginUnderTest& p, const juce::StringArray& names, const juce::String& only)
        : plugin (p), parameterNames (names), onlyCases (only)
    {
    }

    const PluginUnderTest& plugin;
    const juce::StringArray parameterNames;
    const juce::String onlyCases;
    Report report;
    juce::Random random { 650 };
    bool skipped = false;
};

void sleepFor (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

std::function<int()> fixedBlocks (int size)
{
    return [size] { return size; };
}

Instance createOrReport (Context& c, double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = c.plugin.create (sampleRate, blockSize, error);

    if (instance == nullptr)
        c.report.expect (false, "an instance at " + juce::String (sampleRate) + " Hz", error);

    return instance;
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int maximumBlockSize)
{
    onMessageThread ([&]
    {
        instance.releaseResources();
        instance.prepareToPlay (sampleRate, maximumBlockSize);
    });
}

// A new instance prepared for the rate and block size it was created with.
Instance createPreparedOrReport (Context& c, double sampleRate, int blockSize)
{
    auto instance = createOrReport (c, sampleRate, blockSize);

    if (instance != nullptr)
        prepare (*instance, sampleRate, blockSize);

    return instance;
}

juce::MemoryBlock save (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    onMessageThread ([&] { instance.getStateInformation (state); });
    return state;
}

// The time the restore took, in milliseconds.
double restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    double elapsed = 0.0;
    onMessageThread ([&]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.setStateInformation (state.getData(), (int) state.getSize());
        elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    });
    return elapsed;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// Each engine seeds its noise from the clock when it is created, so two instances never
// sound alike to the last bit. With these at 0 (hiss, wow and flutter, dropouts) they
// differ by less than soundTolerance; a value lost on the way would differ by far more.
const juce::StringArray randomSoundSources { "Floor", "Wow Flutter", "Dropouts" };
constexpr double soundTolerance = 1.0e-6;

// Random values for every product parameter, on its steps when it has few, with the
// noise sources off.
std::vector<float> randomValues (Context& c, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;

    for (auto* parameter : parameters)
    {
        const auto steps = parameter->getNumSteps();
        const auto value = randomSoundSources.contains (parameter->getName (100)) ? 0.0f : c.random.nextFloat();
        values.push_back (steps > 1 && steps < 1000 ? std::round (value * (float) (steps - 1)) / (float) (steps - 1) : value);
    }

    return values;
}

void setValues (const juce::Array<juce::AudioProcessorParameter*>& parameters, const std::vector<float>& values)
{
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValue (values[(size_t) i]);
}

std::vector<float> valuesOf (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());
    return values;
}

// Names of the parameters whose values differ by more than a rounding error.
juce::StringArray differingParameters (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                       const std::vector<float>& expected, const std::vector<float>& actual)
{
    juce::StringArray names;
    for (int i = 0; i < parameters.size(); ++i)
        if (std::abs (expected[(size_t) i] - actual[(size_t) i]) > 1.0e-5f)
            names.add (parameters[i]->getName (100));
    return names;
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();

    double difference = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        difference = std::max (difference, (double) std::abs (a[i] - b[i]));
    return difference;
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// The editor in a window, as a host shows it.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    onMessageThread ([&]
    {
        editor.reset (instance.createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
    });

    return editor;
}

// JUCE 7.0.5's LV2 hosting embeds the plug-in's window in an XEmbedComponent, which
// answers the window's configure events with asynchronous calls holding a plain pointer to
// itself: deleted before they run, it crashes the host. So the embedded windows are let go
// first, after which no such call is queued, and the deletion queues behind those waiting.
void letEmbeddedWindowsGo (juce::Component& component)
{
    if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (&component))
        embedding->removeClient();

    for (auto* child : component.getChildren())
        letEmbeddedWindowsGo (*child);
}

void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    onMessageThread ([&] { letEmbeddedWindowsGo (*editor); });
    onMessageThread ([&] { editor.reset(); });
}

// Processes noise on its own thread, in real-time sized blocks, until destroyed.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instance)
        : thread ([this, &instance]
          {
              juce::Random random (1);
              while (! stopRequested)
              {
                  stats.add (processNoise (instance, 256, fixedBlocks (256), random));
                  sleepFor (2);
              }
          })
    {
    }

    ~AudioThread() { stop(); }

    const SignalStats& stop()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();
        return stats;
    }

private:
    std::atomic<bool> stopRequested { false };
    SignalStats stats;
    std::thread thread;
};

//==============================================================================
void openAndClose (Context& c)
{
    constexpr int cycles = 8;
    SignalStats stats;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto instance = createOrReport (c, 48000.0, 256);
        if (instance == nullptr)
            return;

        // Every other instance is deleted without ever playing, as when a host scans.
        if (cycle % 2 == 1)
        {
            prepare (*instance, 48000.0, 256);
            stats.add (processNoise (*instance, 4096, fixedBlocks (256), c.random));
        }
    }

    c.report.expect (stats.isClean(), "audio from every opened instance is clean", stats.describe());
}

void ratesAndBlockSizes (Context& c)
{
    auto instance = createOrReport (c, 44100.0, 1024);
    if (instance == nullptr)
        return;

    // Every pair has its own preparation, as when a host's settings change. Single-sample
    // blocks cost the most per sample, so fewer of them are played.
    constexpr int randomSizes = 0;

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockSize : { 1, 17, 333, randomSizes })
        {
            const auto sizeName = blockSize == randomSizes ? juce::String ("random 1-1024") : juce::String (blockSize);
            prepare (*instance, sampleRate, blockSize == randomSizes ? 1024 : blockSize);

            const auto sizes = blockSize == randomSizes ? std::function<int()> ([&c] { return 1 + c.random.nextInt (1024); })
                                                        : fixedBlocks (blockSize);
            const auto stats = processNoise (*instance, blockSize == 1 ? 1024 : (int) sampleRate / 10, sizes, c.random);

            c.report.expect (stats.isClean() && stats.peak > 1.0e-3,
                             juce::String (sampleRate / 1000.0, 1) + " kHz, blocks of " + sizeName + ": clean sound", stats.describe());
        }
    }
}

void automation (Context& c)
{
    auto instance = createPreparedOrReport (c, 48000.0, 512);
    if (instance == nullptr)
        return;

    const auto parameters = productParameters (*instance, c.parameterNames);

    const auto stats = processNoise (*instance, 2 * 48000, fixedBlocks (32), c.random, [&]
    {
        for (auto* parameter : parameters)
            parameter->setValue (c.random.nextFloat());
    });

    c.report.expect (parameters.size() == c.parameterNames.size(), "every product parameter automated");
    c.report.expect (stats.isClean(), "every parameter moved every 32 samples: clean sound", stats.describe());
}

// A saved state restores the same values and the same sound as setting them by hand,
// and saves again as the same bytes.
void stateRoundTrip (Context& c)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int numSamples = 24000;
    constexpr juce::int64 audioSeed = 4711;

    juce::MemoryBlock firstSave;

    // Plays a fresh instance after `setUp`, returning its output and then its state.
    auto playFresh = [&] (const std::function<void (juce::AudioPluginInstance&)>& setUp, juce::MemoryBlock& savedAfter)
    {
        std::vector<float> output;
        auto instance = createPreparedOrReport (c, sampleRate, blockSize);
        if (instance == nullptr)
            return output;

        setUp (*instance);
        juce::Random audioRandom (audioSeed);
        processNoise (*instance, numSamples, fixedBlocks (blockSize), audioRandom, {}, &output);
        savedAfter = save (*instance);
        return output;
    };

    const auto setByHost = playFresh ([&] (juce::AudioPluginInstance& instance)
    {
        // On the message thread, as a host's own controls: from any other thread JUCE's VST3
        // hosting also hands the values to the plug-in's controller later, from a timer, and
        // that late copy may undo what the engine wrote back (Repeat R under Sync) meanwhile.
        const auto parameters = productParameters (instance, c.parameterNames);
        onMessageThread ([&] { setValues (parameters, randomValues (c, parameters)); });
    }, firstSave);

    juce::MemoryBlock secondSave, thirdSave;
    const auto restored = playFresh ([&] (juce::AudioPluginInstance& instance) { restore (instance, firstSave); }, secondSave);
    const auto restoredAgain = playFresh ([&] (juce::AudioPluginInstance& instance) { restore (instance, secondSave); }, thirdSave);

    c.report.expect (! firstSave.isEmpty() && secondSave == firstSave && thirdSave == firstSave,
                     "save, restore, save: the same bytes", juce::String (firstSave.getSize()) + " / " + juce::String (secondSave.getSize()) + " bytes");
    c.report.figure ("largest difference between restored and set by hand", largestDifference (restored, setByHost), "");
    c.report.expect (! setByHost.empty() && largestDifference (restored, setByHost) <= soundTolerance,
                     "a restored instance sounds like one set by hand");
    c.report.expect (largestDifference (restoredAgain, restored) <= soundTolerance, "restoring the second save sounds the same");
}

void parametersFromAnotherThread (Context& c)
{
    auto instance = createPreparedOrReport (c, 48000.0, 256);
    if (instance == nullptr)
        return;

    const auto parameters = productParameters (*instance, c.parameterNames);
    std::atomic<bool> stop { false };
    int numChanges = 0;

    AudioThread audio (*instance);
    std::thread automationThread ([&]
    {
        juce::Random random (99);
        while (! stop)
        {
            for (auto* parameter : parameters)
                parameter->setValue (random.nextFloat());
            numChanges += parameters.size();
            sleepFor (1);
        }
    });

    // Meanwhile the host saves, as autosave does.
    for (int i = 0; i < 20; ++i)
    {
        save (*instance);
        sleepFor (50);
    }

    stop = true;
    automationThread.join();
    const auto stats = audio.stop();

    c.report.expect (numChanges > 1000, "parameters changed from a second thread", juce::String (numChanges) + " changes");
    c.report.expect (stats.isClean(), "clean sound meanwhile", stats.describe());
}

// Every block restores quickly, and the state saves quickly after it; within the bounds it
// restores "Bass", beyond them it changes nothing. The instance plays on.
void hostileStates (Context& c)
{
    auto instance = createPreparedOrReport (c, 48000.0, 256);
    if (instance == nullptr)
        return;

    auto* bass = findParameter (*instance, "Bass");
    c.report.expect (bass != nullptr, "a \"Bass\" parameter");
    if (bass == nullptr)
        return;

    constexpr float bassBefore = 0.625f;
    const auto playBlock = [&] { return processNoise (*instance, 256, fixedBlocks (256), c.random); };

    for (const auto& stateCase : kt650test::stateCases())
    {
        if (! juce::String (stateCase.name).contains (c.onlyCases))
            continue;

        bass->setValue (bassBefore);
        playBlock();
        const auto hostState = c.plugin.wrapPluginState (save (*instance), stateCase.block);

        const auto restoreTime = restore (*instance, hostState);
        const auto stats = playBlock();
        const auto expected = stateCase.restores ? kt650test::restoredBass : bassBefore;

        // The host saves what it restored, as in an autosave.
        const auto saveStart = juce::Time::getMillisecondCounterHiRes();
        save (*instance);
        const auto saveTime = juce::Time::getMillisecondCounterHiRes() - saveStart;

        c.report.figure (juce::String ("restore of ") + stateCase.name, restoreTime, "ms");
        c.report.figure (juce::String ("save after ") + stateCase.name, saveTime, "ms");
        c.report.expect (restoreTime < 1000.0 && saveTime < 1000.0, juce::String (stateCase.name) + ": restored and saved within a second");
        c.report.expect (std::abs (bass->getValue() - expected) < 1.0e-5f,
                         juce::String (stateCase.name) + (stateCase.restores ? ": restored" : ": refused"),
                         "Bass is " + juce::String (bass->getValue()));
        c.report.expect (stats.isClean(), juce::String (stateCase.name) + ": clean sound after it", stats.describe());
    }
}

// A host that saves right after the user set up the plug-in, before it ever played: the
// state holds every value, and the restored instance shows them at once.
void stateBeforeFirstBlock (Context& c)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    auto original = createOrReport (c, sampleRate, blockSize);
    auto restored = createOrReport (c, sampleRate, blockSize);
    if (original == nullptr || restored == nullptr)
        return;

    const auto originalParameters = productParameters (*original, c.parameterNames);
    const auto restoredParameters = productParameters (*restored, c.parameterNames);
    setValues (originalParameters, randomValues (c, originalParameters));
    const auto set = valuesOf (originalParameters);
    restore (*restored, save (*original));

    auto checkValues = [&] (const juce::String& when)
    {
        const auto differing = differingParameters (restoredParameters, set, valuesOf (restoredParameters));
        c.report.figure ("values the host sees " + when, (double) (restoredParameters.size() - differing.size()),
                         "of " + juce::String (c.parameterNames.size()));
        c.report.expect (restoredParameters.size() == c.parameterNames.size() && differing.isEmpty(),
                         "the host sees every restored value " + when, "differing: " + differing.joinIntoString (", "));
    };

    checkValues ("before the first block");

    std::vector<float> originalOutput, restoredOutput;
    for (auto* instance : { original.get(), restored.get() })
    {
        prepare (*instance, sampleRate, blockSize);
        juce::Random audioRandom (17);
        processNoise (*instance, 12000, fixedBlocks (blockSize), audioRandom, {}, instance == original.get() ? &originalOutput : &restoredOutput);
    }

    checkValues ("after the first blocks");
    const auto difference = largestDifference (originalOutput, restoredOutput);
    c.report.figure ("largest difference of the restored instance's sound", difference, "");
    c.report.expect (difference <= soundTolerance, "the restored instance sounds like the original");
}

void editorCycles (Context& c)
{
    if (! hasDisplay())
    {
        c.skipped = true;
        return;
    }

    auto instance = createPreparedOrReport (c, 48000.0, 256);
    if (instance == nullptr)
        return;

    AudioThread audio (*instance);
    int numOpened = 0;

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        auto editor = openEditor (*instance);
        if (editor == nullptr)
            continue;
        numOpened += editor->getWidth() > 0 && editor->getHeight() > 0 ? 1 : 0;
        sleepFor (150); // paints, meter timer ticks
        closeEditor (editor);
    }

    const auto stats = audio.stop();
    c.report.expect (numOpened == 20, "the editor opened and closed 20 times", juce::String (numOpened) + " opened");
    c.report.expect (stats.isClean(), "clean sound meanwhile", stats.describe());
}

// The settings file every editor reads when it opens: one we would not write gives the
// defaults and is left as it is.
void hostileSettingsFiles (Context& c)
{
    if (! hasDisplay())
    {
        c.skipped = true;
        return;
    }

    // A private home folder: the settings file lives in it.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    const auto settingsFile = home.getChildFile (".config/Orvalen/settings.json");
    settingsFile.getParentDirectory().createDirectory();

    auto instance = createPreparedOrReport (c, 48000.0, 256);
    if (instance != nullptr)
    {
        AudioThread audio (*instance);

        for (const auto& settingsCase : kt650test::settingsCases())
        {
            if (! juce::String (settingsCase.name).contains (c.onlyCases))
                continue;

            settingsFile.replaceWithText (settingsCase.text);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            auto editor = openEditor (*instance);
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            const auto opened = editor != nullptr;
            sleepFor (150);
            if (opened)
                closeEditor (editor);

            c.report.figure (juce::String ("editor open with ") + settingsCase.name, elapsed, "ms");
            c.report.expect (opened, juce::String ("the editor opens with ") + settingsCase.name);
            c.report.expect (settingsFile.loadFileAsString().toStdString() == settingsCase.text,
                             juce::String (settingsCase.name) + ": the file is left alone");
        }

        c.report.expect (audio.stop().isClean(), "clean sound meanwhile");
    }

    home.deleteRecursively();
}

//==============================================================================
// Resident memory comes back when instances go. An instance created, played and deleted
// first loads the plug-in's module and everything loaded once per process.
void warmUp (Context& c)
{
    auto instance = createPreparedOrReport (c, 44100.0, 512);
    if (instance != nullptr)
    {
        processNoise (*instance, 512, fixedBlocks (512), c.random);
    }
}

// The memory bounds hold for the process's own allocator; AddressSanitizer's keeps freed
// memory in quarantine, so under it the runs only check that nothing fails.
bool boundsApply (Context& c)
{
    if (isBuiltWithAddressSanitizer())
        c.report.expect (true, "memory figures are not compared under AddressSanitizer");
    return ! isBuiltWithAddressSanitizer();
}

void memoryOfInstances (Context& c)
{
    constexpr int numInstances = 16;
    constexpr double allowedGrowthMegabytes = 48.0;

    warmUp (c);
    const auto before = residentMegabytes();
    double during = 0.0;

    {
        std::vector<Instance> instances;
        for (int i = 0; i < numInstances; ++i)
        {
            instances.push_back (createPreparedOrReport (c, 44100.0, 512));
            if (instances.back() == nullptr)
                return;
            processNoise (*instances.back(), 512, fixedBlocks (512), c.random);
        }

        during = residentMegabytes();
    }

    const auto after = residentMegabytes();
    c.report.figure ("resident before 16 instances", before, "MB");
    c.report.figure ("resident with 16 instances", during, "MB");
    c.report.figure ("resident after deleting them", after, "MB");

    if (boundsApply (c))
        c.report.expect (after - before <= allowedGrowthMegabytes,
                         "after deleting 16 instances the process is within " + juce::String (allowedGrowthMegabytes) + " MB of its start",
                         juce::String (after - before, 1) + " MB more");
}

void memoryOverRateChanges (Context& c)
{
    constexpr double allowedGrowthMegabytes = 32.0;

    warmUp (c);
    const auto before = residentMegabytes();
    auto instance = createOrReport (c, 44100.0, 512);
    if (instance == nullptr)
        return;

    auto instanceMemoryAt = [&] (double sampleRate)
    {
        prepare (*instance, sampleRate, 512);
        processNoise (*instance, 512, fixedBlocks (512), c.random);
        return residentMegabytes() - before;
    };

    const auto first = instanceMemoryAt (44100.0);
    instanceMemoryAt (96000.0);
    const auto afterHigherRate = instanceMemoryAt (44100.0);
    instanceMemoryAt (384000.0);
    const auto afterHighestRate = instanceMemoryAt (44100.0);

    c.report.figure ("instance at 44.1 kHz", first, "MB");
    c.report.figure ("instance at 44.1 kHz after 96 kHz", afterHigherRate, "MB");
    c.report.figure ("instance at 44.1 kHz after 384 kHz", afterHighestRate, "MB");

    if (boundsApply (c))
    {
        c.report.expect (afterHigherRate - first <= allowedGrowthMegabytes,
                         "44.1 -> 96 -> 44.1 kHz: within " + juce::String (allowedGrowthMegabytes) + " MB of the first 44.1 kHz figure");
        c.report.expect (afterHighestRate - first <= allowedGrowthMegabytes,
                         "after a visit to 384 kHz: within " + juce::String (allowedGrowthMegabytes) + " MB of the first 44.1 kHz figure");
    }
}

const std::map<juce::String, std::function<void (Context&)>> runs {
    { "open_close", openAndClose },
    { "rates_and_blocks", ratesAndBlockSizes },
    { "automation", automation },
    { "state_round_trip", stateRoundTrip },
    { "parameter_thread", parametersFromAnotherThread },
    { "hostile_states", hostileStates },
    { "state_before_first_block", stateBeforeFirstBlock },
    { "editor_cycles", editorCycles },
    { "hostile_settings", hostileSettingsFiles },
    { "memory_instances", memoryOfInstances },
    { "memory_rate_changes", memoryOverRateChanges },
};

// Without a window manager an X server answers some window requests with errors; Xlib's
// default handler would end the process.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int usage()
{
    std::cerr << "usage: kt650-stress RUN --format VST3|LV2 --expect EXPECTED.txt [--case TEXT] PLUGIN_BUNDLE\nruns:";
    for (const auto& [name, _] : runs)
        std::cerr << " " << name;
    std::cerr << "\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::String runName, formatName, expectationsFile, onlyCases, bundlePath;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--format" && i + 1 < argc)
            formatName = argv[++i];
        else if (arg == "--expect" && i + 1 < argc)
            expectationsFile = argv[++i];
        else if (arg == "--case" && i + 1 < argc)
            onlyCases = argv[++i];
        else if (runName.isEmpty())
            runName = arg;
        else if (bundlePath.isEmpty())
            bundlePath = arg;
        else
            return usage();
    }

    if (runs.count (runName) == 0 || formatName.isEmpty() || expectationsFile.isEmpty() || bundlePath.isEmpty())
        return usage();

    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    int exitCode = 2;

    // The run works on its own thread while this one runs the message loop, as a host's
    // message thread does.
    std::thread script ([&]
    {
        const PluginUnderTest plugin (formatName, cwd.getChildFile (bundlePath));

        if (! plugin.isLoadable())
        {
            std::cerr << "kt650-stress: no " << formatName << " plug-in in " << bundlePath << "\n";
        }
        else
        {
            Context context { plugin, expectedParameterNames (cwd.getChildFile (expectationsFile)), onlyCases };
            runs.at (runName) (context);
            exitCode = context.skipped ? skipExitCode : context.report.finish();

            if (context.skipped)
                std::cout << "SKIP: " << runName << " needs a display" << std::endl;
        }

        juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    script.join();
    return exitCode;
}
