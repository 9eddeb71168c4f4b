/*
 * Turns kt650-render's command line into RenderOptions and holds its usage text. parseArguments
 * walks the arguments once. Options that take values consume the entries after them, numbers pass
 * through readNumber and a range check, and anything not starting with "-" is collected as a
 * positional argument. After the loop, the positional count and --demo decide between demo and
 * file mode. The first error returns a message with no options, -h or --help returns neither, and
 * --list returns options without any file checks.
 */
#include "RenderOptions.h"

#include <cmath>

namespace kt650render
{
namespace
{
constexpr int largestBlockSize = 65536;
// Range accepted for --rate; it only applies to the demo, because a file is rendered at its own
// rate.
constexpr double lowestDemoRate = 8000.0;
constexpr double highestDemoRate = 384000.0;
// Upper bound, one hour, for --at, --tail and --settle.
constexpr double longestSeconds = 3600.0;

// A whole number or decimal, nothing else ("4", "0.5"); JUCE's own reader would take
// "4s" or "x" as 4 and 0 without complaint.
std::optional<double> readNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The character filter turns away "4s" or "x" before getDoubleValue can read them as 4 or 0.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return std::nullopt;

    const auto value = trimmed.getDoubleValue();
    // Rejects text that passes the filter but reads as an infinite or NaN value.
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

juce::File fileFromArgument (const juce::String& path)
{
    // Relative paths are resolved against the working directory; absolute paths are taken as they
    // are.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

juce::String usageText()
{
    return "usage: kt650-render [options] IN OUT\n"
           "       kt650-render [options] --demo OUT\n"
           "       kt650-render --list\n"
           "\n"
           "Runs IN (WAV, AIFF, FLAC, mono or stereo) through the KT-650 and writes OUT in the\n"
           "format its extension names (.wav as 32-bit float, .aif/.aiff and .flac as 24-bit).\n"
           "--demo renders a built-in demo of plucked strings and a drum instead of IN.\n"
           "\n"
           "options:\n"
           "  --program NAME|NUMBER  factory program, by name (any letter case) or number 0-9\n"
           "  --set \"ID=VALUE\"        set a parameter after the program; repeatable. VALUE is what a\n"
           "                         host's text field takes: \"Mode=All+Rvb\", \"Feedback=50dB\",\n"
           "                         \"Tape Bass=1105\", \"H2 Pan=L75\", \"Power=Off\". \"ID=norm:0.25\"\n"
           "                         sets the normalised 0..1 value instead.\n"
           "  --at SECONDS \"ID=VALUE\" set a parameter at that moment of IN's timeline (0 = its first\n"
           "                         sample), as a host's automation does; repeatable\n"
           "  --tail SECONDS         silence appended so echoes and reverb ring out (default 4)\n"
           "  --settle SECONDS       silence run through the unit and dropped before IN, so hiss and\n"
           "                         hum are already on the tape (default 0: the unit starts at its\n"
           "                         settings from IN's first sample)\n"
           "  --block N              samples per processing block (default 512)\n"
           "  --rate HZ              sample rate of the demo (default 48000)\n"
           "  --timing               print the real-time factor and the slowest block's share of\n"
           "                         its own duration\n"
           "  --list                 list the programs and parameters, then exit\n"
           "  -h, --help             this text\n"
           "\n"
           "The output is aligned with the input: the plug-in's latency is compensated.\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n";
}

ParsedArguments parseArguments (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray positional;
    bool demo = false, rateGiven = false;

    auto fail = [] (const juce::String& message) { return ParsedArguments { std::nullopt, message }; };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Options that take values are checked here, before dispatch, so every args[++i] below is
        // in range.
        const auto takesValue = arg == "--program" || arg == "--set" || arg == "--tail" || arg == "--settle"
                             || arg == "--block" || arg == "--rate";

        if (takesValue && i + 1 >= args.size())
            return fail (arg + " needs a value");
        if (arg == "--at" && i + 2 >= args.size())
            return fail ("--at needs a time and a setting: --at SECONDS \"ID=VALUE\"");

        // Help ends parsing at once and ignores the arguments after it; the caller reads no
        // options and no error as a request for help.
        if (arg == "-h" || arg == "--help")
            return {};
        if (arg == "--list")
            options.listOnly = true;
        else if (arg == "--demo")
            demo = true;
        else if (arg == "--program")
            options.program = args[++i];
        else if (arg == "--set")
        {
            const auto setting = args[++i];
            // Only the "=" is checked here; the parameter ID and the value are resolved against
            // the plug-in later, when rendering.
            if (! setting.containsChar ('='))
                return fail ("--set takes \"Parameter ID=value\", not \"" + setting + "\"");
            options.settings.add (setting);
        }
        else if (arg == "--at")
        {
            const auto seconds = readNumber (args[++i]);
            if (! seconds || *seconds < 0.0 || *seconds > longestSeconds)
                return fail ("--at takes seconds from 0 to " + juce::String (longestSeconds, 0) + ", not \"" + args[i] + "\"");
            const auto setting = args[++i];
            if (! setting.containsChar ('='))
                return fail ("--at takes a time and \"Parameter ID=value\", not \"" + setting + "\"");
            // Kept in command-line order; sorting by time happens when rendering.
            options.automation.push_back ({ *seconds, setting });
        }
        else if (arg == "--timing")
            options.printTiming = true;
        else if (arg == "--tail" || arg == "--settle")
        {
            const auto seconds = readNumber (args[++i]);
            if (! seconds || *seconds < 0.0 || *seconds > longestSeconds)
                return fail (arg + " takes seconds from 0 to " + juce::String (longestSeconds, 0) + ", not \"" + args[i] + "\"");
            (arg == "--tail" ? options.tailSeconds : options.settleSeconds) = *seconds;
        }
        else if (arg == "--block")
        {
            const auto size = readNumber (args[++i]);
            // The floor test rejects "512.5". Exponent forms such as "1e3" pass as 1000.
            if (! size || *size < 1.0 || *size > largestBlockSize || *size != std::floor (*size))
                return fail ("--block takes a whole number of samples from 1 to " + juce::String (largestBlockSize) + ", not \"" + args[i] + "\"");
            options.blockSize = (int) *size;
        }
        else if (arg == "--rate")
        {
            const auto rate = readNumber (args[++i]);
            if (! rate || *rate < lowestDemoRate || *rate > highestDemoRate)
                return fail ("--rate takes a sample rate from 8000 to 384000 Hz, not \"" + args[i] + "\"");
            options.demoSampleRate = *rate;
            // Remembered so that --rate with an input file is refused once the mode is known.
            rateGiven = true;
        }
        else if (arg.startsWith ("-") && arg != "-")
            return fail ("unknown option " + arg);
        else
            positional.add (arg);
    }

    // With --list, positional arguments and --demo are not checked at all.
    if (options.listOnly)
        return { options, {} };

    if (demo)
    {
        if (positional.size() != 1)
            return fail ("--demo takes exactly one file: the output");
        options.output = fileFromArgument (positional[0]);
    }
    else
    {
        if (positional.size() != 2)
            return fail ("give an input and an output file (or --demo and an output file)");
        if (rateGiven)
            return fail ("--rate sets the rate of the demo; a file is rendered at its own rate");
        // input is set only in file mode, because rendersDemo() tests for an empty input.
        options.input = fileFromArgument (positional[0]);
        options.output = fileFromArgument (positional[1]);
    }

    return { options, {} };
}

} // namespace kt650render
