/*
 * Runs audio through the plug-in's processor as a host would and writes the result. render first
 * resolves the program and parameter texts against a fresh processor. It then opens a Source (the
 * demo buffer or a file reader) and a writer into a temporary file beside the output, sets the bus
 * layout, applies the settings and prepares the processor. It optionally runs discarded settle
 * silence, then processes the input and the tail in blocks: timed settings land on exact samples,
 * and the first latency samples are dropped. Only after the last block is written does the
 * temporary file replace the output. complain prints errors to stderr and returns the ExitStatus
 * to report.
 */
#include "Renderer.h"

#include "DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kt650render
{
namespace
{
//==============================================================================
// Settings: a program and parameter values as a host's user would give them.

struct ParameterSetting
{
    juce::RangedAudioParameter* parameter;
    // The value to set, already normalised to 0..1.
    float normalised;
};

std::unique_ptr<juce::AudioProcessor> createPlugin()
{
    // Wrapped in a unique_ptr so the processor is deleted on every return path of render.
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

juce::Array<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessor& processor)
{
    juce::Array<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.add (ranged);
    return result;
}

juce::String programList (juce::AudioProcessor& processor)
{
    juce::StringArray lines;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        lines.add ("  " + juce::String (i) + "  " + processor.getProgramName (i));
    return lines.joinIntoString ("\n");
}

juce::String parameterList (juce::AudioProcessor& processor)
{
    juce::StringArray lines;
    for (auto* p : parametersOf (processor))
    {
        auto line = "  \"" + p->paramID + "\" (default " + p->getText (p->getDefaultValue(), 1024);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            line << "; one of " << choice->choices.joinIntoString (", ");
        lines.add (line + ")");
    }
    return lines.joinIntoString ("\n");
}

std::optional<int> findProgram (juce::AudioProcessor& processor, const juce::String& nameOrNumber)
{
    const auto wanted = nameOrNumber.trim();

    // All-digit text is treated only as a number. "12" with ten programs gives no program, and a
    // program whose name is all digits is never matched by name.
    if (wanted.containsOnly ("0123456789") && wanted.isNotEmpty())
    {
        const auto number = wanted.getIntValue();
        return number < processor.getNumPrograms() ? std::optional<int> (number) : std::nullopt;
    }

    // Names match regardless of letter case; the first match wins.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i).equalsIgnoreCase (wanted))
            return i;

    return std::nullopt;
}

// A continuous parameter takes text that starts with a number (a side mark such as the
// pan's "L" may stand before it), or exactly a text the parameter shows itself (the
// pan's "C"). Anything else would silently read as 0.
bool isReadableNumber (juce::RangedAudioParameter& parameter, const juce::String& text)
{
    auto number = text.trim();
    // Strips one side letter, then one sign, then one leading dot, so "L75", "-3" and ".5" all
    // come down to a leading digit.
    if (number.startsWithChar ('L') || number.startsWithChar ('l') || number.startsWithChar ('R') || number.startsWithChar ('r'))
        number = number.substring (1).trimStart();
    if (number.startsWithChar ('+') || number.startsWithChar ('-'))
        number = number.substring (1);
    if (number.startsWithChar ('.'))
        number = number.substring (1);

    return juce::CharacterFunctions::isDigit (number[0])
        || parameter.getText (parameter.getValueForText (text), 1024) == text.trim();
}

std::optional<ParameterSetting> resolveSetting (juce::AudioProcessor& processor, const juce::String& setting, juce::String& error)
{
    const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();

    juce::RangedAudioParameter* parameter = nullptr;
    // IDs match regardless of letter case; if several match, the last one wins.
    for (auto* p : parametersOf (processor))
        if (p->paramID.equalsIgnoreCase (id))
            parameter = p;

    if (parameter == nullptr)
    {
        error = "no parameter \"" + id + "\". The parameters are:\n" + parameterList (processor);
        return std::nullopt;
    }

    if (value.startsWithIgnoreCase ("norm:"))
    {
        const auto number = value.substring (5).trim();
        const auto normalised = number.getDoubleValue();
        // Only digits and dots are allowed, which rejects negative numbers and trailing text;
        // values above 1 are refused.
        if (! number.containsOnly ("0123456789.") || number.isEmpty() || normalised > 1.0)
        {
            error = "\"" + parameter->paramID + "\": a normalised value is a number from 0 to 1, not \"" + number + "\"";
            return std::nullopt;
        }
        return ParameterSetting { parameter, (float) normalised };
    }

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (value))
                return ParameterSetting { parameter, choice->convertTo0to1 ((float) i) };

        error = "\"" + parameter->paramID + "\" is one of " + choice->choices.joinIntoString (", ") + ", not \"" + value + "\"";
        return std::nullopt;
    }

    if (! isReadableNumber (*parameter, value))
    {
        error = "\"" + parameter->paramID + "\" takes a value as its display shows it (default "
              + parameter->getText (parameter->getDefaultValue(), 1024) + "), not \"" + value + "\"";
        return std::nullopt;
    }

    // getValueForText returns the normalised value that the setting stores.
    return ParameterSetting { parameter, parameter->getValueForText (value) };
}

//==============================================================================
// Audio in and out.

// Where the audio to render comes from: the demo in memory or a file, read in blocks.
struct Source
{
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0;
    // Fills channels 0.. of the buffer with numSamples samples from the source position start. The
    // caller keeps start + numSamples within length.
    std::function<void (juce::AudioBuffer<float>&, juce::int64 start, int numSamples)> read;
};

struct OutputFormat
{
    std::unique_ptr<juce::AudioFormat> format;
    // 32 marks the float WAV output, which keeps levels above full scale. render counts clipped
    // samples only for the other formats.
    int bitsPerSample;
};

// WAV keeps every level as 32-bit float; AIFF and FLAC store 24-bit integers.
std::optional<OutputFormat> outputFormatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")
        return OutputFormat { std::make_unique<juce::WavAudioFormat>(), 32 };
    if (extension == ".aif" || extension == ".aiff")
        return OutputFormat { std::make_unique<juce::AiffAudioFormat>(), 24 };
    if (extension == ".flac")
        return OutputFormat { std::make_unique<juce::FlacAudioFormat>(), 24 };

    return std::nullopt;
}

// True when both names lead to one file, whatever the path (links, "..", hard links).
bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat statA {}, statB {};
    // If either file is missing, stat fails and the answer is false, so a new output file never
    // counts as the input.
    return stat (a.getFullPathName().toRawUTF8(), &statA) == 0
        && stat (b.getFullPathName().toRawUTF8(), &statB) == 0
        && statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}

//==============================================================================
// A progress bar on a terminal; silent when stderr goes to a file or a pipe.
class ProgressBar
{
public:
    // total is at least 1, so update never divides by zero for an empty render. The bar is drawn
    // only when stderr is a terminal.
    explicit ProgressBar (juce::int64 numSamples) : total (std::max<juce::int64> (1, numSamples)), shown (isatty (STDERR_FILENO) != 0) {}

    void update (juce::int64 done)
    {
        // For example, 500 of 1000 samples gives 50%, drawn as 20 '#' and 20 '.'. The bar is
        // redrawn only when the percentage changes.
        const auto percent = (int) (100 * done / total);
        if (! shown || percent == lastPercent)
            return;

        lastPercent = percent;
        constexpr int width = 40;
        const auto filled = width * percent / 100;
        // The leading "\r" returns to the start of the line, so each update overwrites the
        // previous bar.
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '.') << "] "
                  << percent << "%" << std::flush;
    }

    void finish()
    {
        if (shown)
            std::cerr << "\n";
    }

private:
    juce::int64 total;
    bool shown;
    int lastPercent = -1;
};

ExitStatus complain (const juce::String& message, ExitStatus status)
{
    // Returns the status it is given, so callers can write "return complain (...)".
    std::cerr << "kt650-render: " << message << "\n";
    return status;
}
} // namespace

//==============================================================================
ExitStatus listProgramsAndParameters()
{
    auto processor = createPlugin();
    std::cout << "programs:\n" << programList (*processor) << "\n\nparameters:\n" << parameterList (*processor) << "\n";
    return done;
}

ExitStatus render (const RenderOptions& options)
{
    auto processor = createPlugin();

    // Settings first: a typing error is reported before any file is touched.
    std::optional<int> program;
    // The program is looked up inside the condition. An empty --program leaves the processor's own
    // program and parameter values untouched.
    if (options.program.isNotEmpty() && ! (program = findProgram (*processor, options.program)))
        return complain ("no program \"" + options.program + "\". The programs are:\n" + programList (*processor), badArguments);

    std::vector<ParameterSetting> settings;
    for (const auto& text : options.settings)
    {
        juce::String error;
        const auto setting = resolveSetting (*processor, text, error);
        if (! setting)
            return complain (error, badArguments);
        settings.push_back (*setting);
    }

    struct TimedParameterSetting
    {
        double seconds;
        ParameterSetting setting;
    };
    std::vector<TimedParameterSetting> automation;
    for (const auto& timed : options.automation)
    {
        juce::String error;
        const auto setting = resolveSetting (*processor, timed.setting, error);
        if (! setting)
            return complain ("--at " + juce::String (timed.seconds) + ": " + error, badArguments);
        automation.push_back ({ timed.seconds, *setting });
    }
    // A stable sort keeps settings for the same moment in command-line order. They are applied in
    // that order, so for one parameter the last one given wins.
    std::stable_sort (automation.begin(), automation.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });

    // The audio to render.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    Source source;

    if (options.rendersDemo())
    {
        // Shared so that the lambda's copy keeps the demo buffer alive after this block ends.
        auto demo = std::make_shared<juce::AudioBuffer<float>> (makeDemoSignal (options.demoSampleRate));
        source = { options.demoSampleRate, demo->getNumChannels(), demo->getNumSamples(),
                   [demo] (juce::AudioBuffer<float>& buffer, juce::int64 start, int numSamples)
                   {
                       for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                           buffer.copyFrom (ch, 0, *demo, ch, (int) start, numSamples);
                   } };
    }
    else
    {
        if (! options.input.existsAsFile())
            return complain ("cannot read " + options.input.getFullPathName() + ": no such file", fileFailure);

        reader.reset (formats.createReaderFor (options.input));
        if (reader == nullptr)
            return complain ("cannot read " + options.input.getFullPathName() + ": not an audio file in a format read here ("
                             + formats.getWildcardForAllFormats() + ")", fileFailure);
        if (reader->numChannels < 1 || reader->numChannels > 2)
            return complain (options.input.getFileName() + " has " + juce::String (reader->numChannels)
                             + " channels; the KT-650 takes mono or stereo", fileFailure);
        if (! (reader->sampleRate > 0.0))
            return complain (options.input.getFileName() + " has no valid sample rate", fileFailure);

        source = { reader->sampleRate, (int) reader->numChannels, reader->lengthInSamples,
                   [&reader] (juce::AudioBuffer<float>& buffer, juce::int64 start, int numSamples)
                   { reader->read (&buffer, 0, numSamples, start, true, true); } };
    }

    // Where it goes: a temporary file next to the output, moved into place at the end, so
    // a failed render leaves an existing output as it was.
    auto outputFormat = outputFormatFor (options.output);
    if (! outputFormat)
        return complain ("cannot write \"" + options.output.getFileExtension() + "\" files; name the output .wav, .aiff or .flac", badArguments);
    // Refuses to render a file onto itself, which isSameFile detects through links and ".." as
    // well.
    if (! options.rendersDemo() && isSameFile (options.input, options.output))
        return complain ("the output " + options.output.getFullPathName() + " is the input file; it is never overwritten", badArguments);
    if (options.output.isDirectory())
        return complain ("cannot write " + options.output.getFullPathName() + ": it is a folder", fileFailure);

    // A temporary file beside the output; the real output is replaced only at the end.
    juce::TemporaryFile temporary (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream != nullptr)
            writer.reset (outputFormat->format->createWriterFor (stream.get(), source.sampleRate, (unsigned int) source.numChannels,
                                                                 outputFormat->bitsPerSample, {}, 0));
        if (writer == nullptr)
            return complain ("cannot write " + options.output.getFullPathName(), fileFailure);
        stream.release(); // now owned by the writer
    }

    // The processor, set up as a host sets it up.
    const auto channels = source.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    if (! processor->setBusesLayout (layout))
        return complain ("the plug-in refused a " + channels.getDescription() + " layout", fileFailure);

    // The program and settings first, then the preparation: like a host opening a project,
    // the unit starts at its settings from the first sample.
    if (program)
    {
        processor->setCurrentProgram (*program);
        // Reads the program back and prints the program actually applied, not only the one asked
        // for.
        const auto applied = processor->getCurrentProgram();
        std::cout << "program: " << applied << " " << processor->getProgramName (applied) << "\n";
    }

    for (const auto& setting : settings)
    {
        // Set before prepareToPlay, so the processor is prepared with these values already in
        // place.
        setting.parameter->setValueNotifyingHost (setting.normalised);
        std::cout << setting.parameter->paramID << " = " << setting.parameter->getCurrentValueAsText() << "\n";
    }

    const auto blockSize = options.blockSize;
    processor->setRateAndBufferSizeDetails (source.sampleRate, blockSize);
    processor->prepareToPlay (source.sampleRate, blockSize);

    // One working buffer for the whole render. Each block below is a view onto its first
    // numSamples samples, with no copying.
    juce::AudioBuffer<float> buffer (source.numChannels, blockSize);
    juce::MidiBuffer midi;

    // Silence before the input, dropped: hiss and hum build up on the tape.
    for (auto settle = (juce::int64) std::llround (options.settleSeconds * source.sampleRate); settle > 0; settle -= blockSize)
    {
        buffer.clear();
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), source.numChannels, (int) std::min<juce::int64> (settle, blockSize));
        processor->processBlock (block, midi);
    }

    // The input, then the tail; the first `latency` samples out are dropped so the output
    // lines up with the input, as a host's delay compensation does.
    const auto latency = processor->getLatencySamples();
    const auto tailLength = (juce::int64) std::llround (options.tailSeconds * source.sampleRate);
    const auto outputLength = source.length + tailLength;
    // Latency samples are processed on top of the output length to flush the last output through.
    // For example, 48000 input samples, a 4 s tail at 48 kHz (192000) and a latency of 64 give
    // 240064 processed and 240000 written.
    const auto total = outputLength + latency;
    ProgressBar progress (total);
    juce::int64 clippedSamples = 0;

    // Automation: each setting applies from its sample of the input's timeline on, which
    // is the sample processed at that position; a block that would straddle it is split.
    auto sampleOf = [&] (double seconds) { return (juce::int64) std::llround (seconds * source.sampleRate); };
    for (const auto& timed : automation)
    {
        // A setting at or past the end of the output could never apply, so it is refused before
        // any audio is processed.
        if (sampleOf (timed.seconds) >= outputLength)
            return complain ("--at " + juce::String (timed.seconds) + ": the render ends at "
                             + juce::String ((double) outputLength / source.sampleRate, 3) + " s", badArguments);
        std::cout << "at " << timed.seconds << " s: " << timed.setting.parameter->paramID << " = "
                  << timed.setting.parameter->getText (timed.setting.normalised, 1024) << "\n";
    }
    auto nextTimed = automation.begin();

    double processingSeconds = 0.0, worstShare = 0.0;

    for (juce::int64 position = 0; position < total;)
    {
        // Applies every setting due at or before this position, in the sorted order.
        for (; nextTimed != automation.end() && sampleOf (nextTimed->seconds) <= position; ++nextTimed)
            nextTimed->setting.parameter->setValueNotifyingHost (nextTimed->setting.normalised);

        auto numSamples = (int) std::min<juce::int64> (blockSize, total - position);
        // Shortens the block so the next setting starts a block of its own. At position 1000 with
        // a setting due at sample 1200, the block has 200 samples. The loop above has already
        // applied every setting at or before position, so the block is never empty.
        if (nextTimed != automation.end())
            numSamples = (int) std::min<juce::int64> (numSamples, sampleOf (nextTimed->seconds) - position);

        buffer.clear();
        // Past the end of the input, the cleared buffer feeds silence as the tail; the last input
        // block may be only partly filled.
        if (position < source.length)
            source.read (buffer, position, (int) std::min<juce::int64> (numSamples, source.length - position));

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), source.numChannels, numSamples);
        const auto started = juce::Time::getHighResolutionTicks();
        processor->processBlock (block, midi);
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started);
        processingSeconds += seconds;
        // Processing time as a share of the block's own duration. For example, 0.5 ms for 512
        // samples at 48 kHz (10.67 ms) is about 0.047.
        worstShare = std::max (worstShare, seconds * source.sampleRate / numSamples);

        // The number of leading samples of this block that still fall within the latency. With a
        // latency of 64, the first block skips 64; once position reaches the latency, nothing is
        // skipped.
        const auto skip = (int) juce::jlimit<juce::int64> (0, numSamples, latency - position);
        // Clipping is counted only for 24-bit outputs, because the float WAV output keeps levels
        // above 1.
        if (outputFormat->bitsPerSample != 32)
            for (int ch = 0; ch < source.numChannels; ++ch)
                for (int i = skip; i < numSamples; ++i)
                    clippedSamples += std::abs (block.getSample (ch, i)) > 1.0f ? 1 : 0;

        if (! writer->writeFromAudioSampleBuffer (block, skip, numSamples - skip))
            return complain ("cannot write " + options.output.getFullPathName() + " (disk full?)", fileFailure);

        position += numSamples;
        progress.update (position);
    }

    progress.finish();
    processor->releaseResources();
    // Resetting the writer finishes and closes the temporary file before it replaces the output.
    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return complain ("cannot write " + options.output.getFullPathName(), fileFailure);

    if (clippedSamples > 0)
        std::cerr << "kt650-render: note: " << clippedSamples << " samples went beyond full scale and were clipped; "
                  << "a .wav output keeps them\n";

    std::cout << "wrote " << options.output.getFullPathName() << ": " << source.numChannels << " channel(s), "
              << juce::String ((double) outputLength / source.sampleRate, 2) << " s at " << source.sampleRate << " Hz\n";
    if (options.printTiming)
        std::cout << "timing: real-time factor " << juce::String ((double) total / source.sampleRate / std::max (processingSeconds, 1.0e-9), 1)
                  << "x, worst block " << juce::String (worstShare, 2) << " of its duration\n";
    return done;
}

} // namespace kt650render
