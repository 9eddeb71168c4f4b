// kt650-render as a user runs it: every run starts the built program in a scratch
// folder and looks at its exit status, its messages and the files it leaves.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <unistd.h>

namespace
{
// exitCode stays -1 when the program could not be started, since run sets it only after a
// successful start.
struct RunResult
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Each test gets its own empty folder, which is removed afterwards. run executes the tool with
// that folder as its working directory.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This gets a new name in the temporary folder and makes it a directory. The setup fails
        // if the directory cannot be created.
        folder = juce::File::createTempFile ("kt650-render-test");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Deletes everything the tool and the test wrote.
    void TearDown() override { folder.deleteRecursively(); }

    RunResult run (const juce::StringArray& args) const
    {
        // The program runs in the scratch folder, so relative names land there.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        // The working directory is process-wide. The child inherits it, and the previous one is
        // restored before run returns.
        folder.setAsCurrentWorkingDirectory();

        // The tool's path is fixed when the tests are built, and the given arguments follow it.
        juce::StringArray command { KT650_RENDER_TOOL };
        command.addArray (args);
        juce::ChildProcess process;
        RunResult result;

        // Both streams are captured together. If the start fails, output stays empty and exitCode
        // stays -1.
        if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            // Reads until the child closes its output, then waits up to 60 seconds for it to exit.
            result.output = process.readAllProcessOutput();
            process.waitForProcessToFinish (60000);
            result.exitCode = (int) process.getExitCode();
        }

        previous.setAsCurrentWorkingDirectory();
        return result;
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A test signal: a decaying tone, different on each channel.
    void writeWav (const juce::String& name, int numChannels, double rate, int numSamples) const
    {
        // Amplitude 0.5, a step of 0.03 × (channel + 1) radians per sample, and a decay to e^-2 ≈
        // 0.135 by the last sample. At 44100 Hz, channel 0 is about 0.03 × 44100 / 2π ≈ 211 Hz and
        // channel 1 twice that.
        juce::AudioBuffer<float> signal (numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                signal.setSample (ch, i, (float) (0.5 * std::sin (0.03 * (ch + 1) * i) * std::exp (-2.0 * i / numSamples)));

        auto stream = file (name).createOutputStream();
        ASSERT_NE (stream, nullptr);
        // Writes 32-bit WAV. On success the writer owns the stream, so ownership is released only
        // after the writer is known to exist; otherwise the unique_ptr still deletes the stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) numChannels, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        // The file is completed when the writer is destroyed at the end of this function.
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, numSamples));
    }

    struct Audio
    {
        juce::AudioBuffer<float> samples;
        double rate = 0.0;
    };

    // A file that cannot be read yields an empty buffer and rate 0, so the checks fail on their
    // values instead of on a null reader.
    Audio read (const juce::String& name) const
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        Audio audio;
        if (reader != nullptr)
        {
            audio.rate = reader->sampleRate;
            audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            // Both "use channel" flags are set, so mono files fill their single channel too.
            reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        }
        return audio;
    }

    juce::File folder;
};

// The square root of the mean of the per-channel mean squares. For example, channels at 0.3 and
// 0.4 give √((0.09 + 0.16) / 2) ≈ 0.354. The max guards a buffer with no channels, which gives 0.
float rms (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sum += std::pow (buffer.getRMSLevel (ch, 0, buffer.getNumSamples()), 2.0);
    return (float) std::sqrt (sum / std::max (1, buffer.getNumChannels()));
}
} // namespace

TEST_F (RenderTool, RefusesBadArgumentsWithAClearMessage)
{
    // A real input exists, so each case fails on its arguments rather than on a missing file.
    writeWav ("in.wav", 1, 44100.0, 4410);

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };

    // Usage errors exit with 2 and file errors with 1. The "--at 9" case expects 1.100 s: the
    // 4410-sample input at 44100 Hz is 0.1 s, plus the 1 s tail.
    const Case cases[] = {
        { {}, 2, "give an input and an output file" },
        { { "in.wav" }, 2, "give an input and an output file" },
        { { "--demo" }, 2, "--demo takes exactly one file" },
        { { "--frobnicate", "in.wav", "out.wav" }, 2, "unknown option --frobnicate" },
        { { "--tail" }, 2, "--tail needs a value" },
        { { "--tail", "-1", "in.wav", "out.wav" }, 2, "--tail takes seconds" },
        { { "--tail", "4s", "in.wav", "out.wav" }, 2, "--tail takes seconds" },
        { { "--settle", "nan", "in.wav", "out.wav" }, 2, "--settle takes seconds" },
        { { "--block", "0", "in.wav", "out.wav" }, 2, "--block takes a whole number" },
        { { "--block", "1.5", "in.wav", "out.wav" }, 2, "--block takes a whole number" },
        { { "--rate", "44100", "in.wav", "out.wav" }, 2, "--rate sets the rate of the demo" },
        { { "--rate", "100", "--demo", "out.wav" }, 2, "--rate takes a sample rate" },
        { { "--set", "Feedback", "in.wav", "out.wav" }, 2, "--set takes \"Parameter ID=value\"" },
        { { "--set", "Volume=3", "in.wav", "out.wav" }, 2, "no parameter \"Volume\". The parameters are:" },
        { { "--set", "Feedback=loud", "in.wav", "out.wav" }, 2, "\"Feedback\" takes a value as its display shows it" },
        { { "--set", "Feedback=", "in.wav", "out.wav" }, 2, "\"Feedback\" takes a value" },
        { { "--set", "Mode=H4", "in.wav", "out.wav" }, 2, "\"Mode\" is one of H1, H2, H3, H2+H3" },
        { { "--set", "Feedback=norm:1.5", "in.wav", "out.wav" }, 2, "a normalised value is a number from 0 to 1" },
        { { "--set", "Feedback=norm:-0.5", "in.wav", "out.wav" }, 2, "a normalised value is a number from 0 to 1" },
        { { "--at", "1" }, 2, "--at needs a time and a setting" },
        { { "--at", "soon", "Feedback=10dB", "in.wav", "out.wav" }, 2, "--at takes seconds" },
        { { "--at", "0.01", "Feedback", "in.wav", "out.wav" }, 2, "--at takes a time and \"Parameter ID=value\"" },
        { { "--at", "0.01", "Volume=3", "in.wav", "out.wav" }, 2, "--at 0.01: no parameter \"Volume\"" },
        { { "--at", "9", "Feedback=10dB", "--tail", "1", "in.wav", "out.wav" }, 2, "--at 9: the render ends at 1.100 s" },
        { { "--program", "Nope", "in.wav", "out.wav" }, 2, "no program \"Nope\". The programs are:" },
        { { "--program", "10", "in.wav", "out.wav" }, 2, "no program \"10\"" },
        { { "in.wav", "out.mp3" }, 2, "cannot write \".mp3\" files; name the output .wav, .aiff or .flac" },
        { { "in.wav", "out" }, 2, "name the output .wav, .aiff or .flac" },
        { { "missing.wav", "out.wav" }, 1, "no such file" },
        { { "in.wav", "no-such-folder/out.wav" }, 1, "cannot write" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        const auto result = run (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // No refused run may leave an output file behind.
        EXPECT_FALSE (file ("out.wav").exists());
    }

    // The lists name what is valid.
    EXPECT_TRUE (run ({ "--set", "Volume=3", "in.wav", "out.wav" }).output.contains ("\"Tape Treble\""));
    // The program list shows each program's number, two spaces and its name.
    EXPECT_TRUE (run ({ "--program", "Nope", "in.wav", "out.wav" }).output.contains ("9  Pre Old Tape"));
}

TEST_F (RenderTool, RefusesInputsItCannotRender)
{
    writeWav ("three.wav", 3, 44100.0, 1000);
    // A text file with a .wav name, a file that must survive, and a folder with a .wav name.
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("these are not samples"));
    ASSERT_TRUE (file ("existing.wav").replaceWithText ("keep me"));
    ASSERT_TRUE (file ("folder.wav").createDirectory());
    writeWav ("in.wav", 1, 44100.0, 1000);

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };

    const Case cases[] = {
        { { "three.wav", "existing.wav" }, 1, "three.wav has 3 channels; the KT-650 takes mono or stereo" },
        { { "notes.wav", "existing.wav" }, 1, "not an audio file" },
        { { "in.wav", "folder.wav" }, 1, "it is a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        const auto result = run (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // Every failure must leave the existing file's text unchanged.
        EXPECT_EQ (file ("existing.wav").loadFileAsString(), "keep me") << "a failed render leaves files alone";
    }
}

TEST_F (RenderTool, NeverOverwritesItsInput)
{
    writeWav ("in.wav", 2, 48000.0, 2000);
    const auto original = file ("in.wav").loadFileAsString();
    ASSERT_TRUE (file ("sub").createDirectory());
    // Creates link.wav as a symbolic link pointing to in.wav.
    ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("link.wav"), true));
    // POSIX link makes hard.wav a second name for the same file and returns 0 on success.
    ASSERT_EQ (link (file ("in.wav").getFullPathName().toRawUTF8(), file ("hard.wav").getFullPathName().toRawUTF8()), 0);

    // Five spellings of the input: the plain name, a path through "..", a path through "./", a
    // symbolic link and a hard link. The tool is expected to recognise each one as the same file.
    for (const auto* output : { "in.wav", "sub/../in.wav", "./in.wav", "link.wav", "hard.wav" })
    {
        SCOPED_TRACE (output);
        const auto result = run ({ "in.wav", output });
        EXPECT_EQ (result.exitCode, 2) << result.output;
        EXPECT_TRUE (result.output.contains ("is the input file; it is never overwritten")) << result.output;
        // The input's bytes must match the original after every attempt.
        EXPECT_EQ (file ("in.wav").loadFileAsString(), original);
    }
}

TEST_F (RenderTool, ListsProgramsAndParameters)
{
    const auto result = run ({ "--list" });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("0  Default"));
    EXPECT_TRUE (result.output.contains ("9  Pre Old Tape"));
    EXPECT_TRUE (result.output.contains ("\"Mode\" (default H1; one of H1, H2"));
    // Parameters are listed with their default as their display shows it.
    EXPECT_TRUE (result.output.contains ("\"Tape Bass\" (default 1105.00)"));

    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("usage: kt650-render"));
}

TEST_F (RenderTool, RendersTheDemoThroughAProgram)
{
    const auto result = run ({ "--demo", "demo.wav", "--program", "ping pong", "--tail", "1.5", "--settle", "0.5" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // "ping pong" is matched regardless of case and reported by number and name.
    EXPECT_TRUE (result.output.contains ("program: 3 Ping Pong"));

    const auto demo = read ("demo.wav");
    EXPECT_EQ (demo.rate, 48000.0);
    EXPECT_EQ (demo.samples.getNumChannels(), 2);
    // 4 × 48000 = 192000 samples of demo plus a 1.5 s tail of 72000. The settle time adds nothing
    // to the file.
    EXPECT_EQ (demo.samples.getNumSamples(), 4 * 48000 + 72000) << "four seconds of demo and the tail";
    EXPECT_GT (rms (demo.samples), 0.01f);
}

TEST_F (RenderTool, RendersAFileWithSettingsIntoEachFormat)
{
    writeWav ("mono.wav", 1, 44100.0, 22050);

    for (const auto* output : { "out.wav", "out.aiff", "out.flac" })
    {
        SCOPED_TRACE (output);
        // The lower-case "mode" is accepted, and the values use display text, a pan side with its
        // amount, a centre, and a normalised value.
        const auto result = run ({ "mono.wav", output, "--tail", "0.5", "--settle", "0.2", "--block", "300",
                                   "--set", "mode=All+Rvb", "--set", "Feedback=50dB", "--set", "Tape Bass=1105",
                                   "--set", "H2 Pan=L75.25", "--set", "H3 Pan=C", "--set", "Reverb Volume=norm:0.25" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        // The tool echoes each setting as its display shows it; norm:0.25 on Reverb Volume shows
        // as 25.00dB.
        for (const auto* shown : { "Mode = All+Rvb", "Feedback = 50.00dB", "Tape Bass = 1105.00", "H2 Pan = 75.25",
                                   "H3 Pan = C", "Reverb Volume = 25.00dB" })
            EXPECT_TRUE (result.output.contains (shown)) << shown << " in " << result.output;

        const auto rendered = read (output);
        EXPECT_EQ (rendered.rate, 44100.0);
        EXPECT_EQ (rendered.samples.getNumChannels(), 1);
        // 22050 input samples plus a 0.5 s tail at 44100, which is 22050 more.
        EXPECT_EQ (rendered.samples.getNumSamples(), 22050 + 22050);
        EXPECT_GT (rms (rendered.samples), 0.01f);
    }
}

TEST_F (RenderTool, WithPowerOffTheOutputIsTheInputInTime)
{
    // The plug-in's latency is compensated, so with the unit switched off from the start
    // the output is the input itself.
    writeWav ("in.wav", 2, 48000.0, 9600);
    // An earlier file with the output's name is expected to be replaced.
    ASSERT_TRUE (file ("out.wav").replaceWithText ("an older render"));

    const auto result = run ({ "in.wav", "out.wav", "--set", "Power=Off", "--tail", "0.1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto input = read ("in.wav");
    const auto output = read ("out.wav");
    ASSERT_EQ (output.samples.getNumChannels(), 2);
    // The 0.1 s tail at 48000 adds 4800 samples.
    ASSERT_EQ (output.samples.getNumSamples(), 9600 + 4800);

    double deviation = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.samples.getNumSamples(); ++i)
        {
            // Past the end of the input, the output must be silence.
            const auto expected = i < 9600 ? input.samples.getSample (ch, i) : 0.0f;
            deviation = std::max (deviation, (double) std::abs (output.samples.getSample (ch, i) - expected));
        }

    EXPECT_LT (deviation, 1.0e-5);
}

TEST_F (RenderTool, AutomationActsFromItsSampleWhateverTheBlockSize)
{
    // "Power" off at 0.25 s: the unit processes input sample 12,000 on with the switch
    // moving, which the output shows from the sample processed with it, 32 samples of
    // latency before the input's own 0.25 s in the aligned output. No hiss: its noise
    // differs from run to run.
    writeWav ("in.wav", 1, 48000.0, 24000);
    // 0.25 s × 48000 = 12000, the sample at which the switch starts moving.
    const int changeAt = 12000, latency = 32;

    auto render = [&] (const juce::String& name, const juce::StringArray& extra) {
        // Every render shares the same input, tail and Floor setting, and differs only in the
        // extra options.
        juce::StringArray args { "in.wav", name, "--tail", "0.1", "--set", "Floor=0dB" };
        args.addArray (extra);
        const auto result = run (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return read (name).samples;
    };
    const auto plain = render ("plain.wav", {});
    const auto automated = render ("automated.wav", { "--at", "0.25", "Power=Off", "--block", "512" });
    // This uses a different option order and block size, 100 instead of 512.
    const auto otherBlocks = render ("blocks.wav", { "--block", "100", "--at", "0.25", "Power=Off" });

    ASSERT_EQ (automated.getNumSamples(), plain.getNumSamples());
    int firstDifference = -1;
    for (int i = 0; i < plain.getNumSamples() && firstDifference < 0; ++i)
        if (automated.getSample (0, i) != plain.getSample (0, i))
            firstDifference = i;
    // 12000 - 32 = 11968 in the aligned output.
    EXPECT_EQ (firstDifference, changeAt - latency);

    ASSERT_EQ (otherBlocks.getNumSamples(), automated.getNumSamples());
    // The output must match the 512-sample render sample for sample, so the block size must not
    // move the change.
    for (int i = 0; i < automated.getNumSamples(); ++i)
        ASSERT_EQ (otherBlocks.getSample (0, i), automated.getSample (0, i)) << i;
}

TEST_F (RenderTool, TimingReportsTheRealTimeFactorAndTheWorstBlock)
{
    writeWav ("in.wav", 2, 48000.0, 4800);
    const auto result = run ({ "in.wav", "out.wav", "--tail", "0.2", "--timing" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The factor is printed with one decimal and the worst block with two.
    EXPECT_TRUE (std::regex_search (result.output.toStdString(),
                                    std::regex ("timing: real-time factor [0-9]+\\.[0-9]x, worst block [0-9]+\\.[0-9]{2} of its duration")))
        << result.output;
    // Without --timing, no timing line is printed.
    EXPECT_FALSE (run ({ "in.wav", "again.wav", "--tail", "0.2" }).output.contains ("timing:"));
}
