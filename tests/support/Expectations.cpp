/*
 * Loads the shared expectations text file into an Expectations table and checks that the table is
 * complete before any test uses it. readExpectations splits each line into a kind, and for keyed
 * kinds into an ID and a value string, then fills the fields. "index" and "choices" lines look up
 * parameters already read through hostIndex, and "values" lines are checked against the programs
 * read so far, so the file's line order matters. expectations() parses the repository copy once
 * and returns that same table on every call.
 */
#include "support/Expectations.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport
{
namespace
{
// Every parse error is thrown as std::runtime_error with the file name in front.
[[noreturn]] void fail (const std::string& what) { throw std::runtime_error ("kt650_expected.txt: " + what); }

// strtof skips leading whitespace, so " 0.5" is accepted, but empty text and trailing characters
// such as "0.5x" are rejected.
float number (const std::string& text, const std::string& line)
{
    char* end = nullptr;
    const auto value = std::strtof (text.c_str(), &end);
    if (text.empty() || *end != '\0')
        fail ("not a number \"" + text + "\" in \"" + line + "\"");
    return value;
}

// Splits on runs of whitespace; empty text gives an empty vector.
std::vector<std::string> words (const std::string& text)
{
    std::istringstream stream (text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        result.push_back (word);
    return result;
}
} // namespace

float ExpectedParameter::normalisedDefault() const
{
    // A choice default is an index, so dividing by count minus one maps the first choice to 0 and
    // the last to 1: with 3 choices, index 1 gives 0.5. readExpectations ensures at least two
    // choices, so the divisor is never zero.
    return isChoice() ? defaultValue / (float) (choices.size() - 1) : defaultValue;
}

const ExpectedParameter& Expectations::parameter (const std::string& id) const
{
    return parameters[(size_t) hostIndex (id)];
}

int Expectations::hostIndex (const std::string& id) const
{
    // Linear search; if IDs repeat, the first one wins.
    const auto found = std::find_if (parameters.begin(), parameters.end(), [&] (const auto& p) { return p.id == id; });
    if (found == parameters.end())
        fail ("no parameter \"" + id + "\"");
    return (int) (found - parameters.begin());
}

std::vector<ExpectedParameter> Expectations::savedOrder() const
{
    // Sorts a copy so that parameters keeps the host order that hostIndex depends on.
    auto sorted = parameters;
    std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.id < b.id; });
    return sorted;
}

// Lines are "KIND REST" and, for the kinds keyed by parameter, "KIND ID = VALUES". Kinds
// this reader does not use are skipped: the host checks have lines of their own.
Expectations readExpectations (const std::string& path)
{
    std::ifstream file (path);
    if (! file)
        fail ("cannot read " + path);

    Expectations read;
    std::string line;
    // For "index gain = 3", kind is "index", rest is "gain = 3", id is "gain" and value is "3".
    // Without " = ", value is empty, so number() rejects keyed lines.
    while (std::getline (file, line))
    {
        const auto space = line.find (' ');
        const auto kind = line.substr (0, space);
        const auto rest = space == std::string::npos ? std::string() : line.substr (space + 1);
        const auto equals = rest.find (" = ");
        const auto id = rest.substr (0, equals);
        const auto value = equals == std::string::npos ? std::string() : rest.substr (equals + 3);

        if (kind == "name")
            read.name = rest;
        else if (kind == "latency")
            read.latency = (int) number (rest, line);
        else if (kind == "program")
            read.programNames.push_back (rest);
        else if (kind == "parameter")
            read.parameters.push_back ({ id, number (value, line), -1, {} });
        else if (kind == "index")
            read.parameters[(size_t) read.hostIndex (id)].engineIndex = (int) number (value, line);
        else if (kind == "choices")
            read.parameters[(size_t) read.hostIndex (id)].choices = words (value);
        else if (kind == "values")
        {
            read.hostIndex (id); // a known parameter
            ExpectedProgramValues values { id, {} };
            for (const auto& word : words (value))
                values.values.push_back (number (word, line));
            // All "program" lines must come first: with 3 programs, each "values" line needs
            // exactly 3 numbers.
            if (values.values.size() != read.programNames.size())
                fail ("not one value per program in \"" + line + "\"");
            read.programValues.push_back (values);
        }
    }

    if (read.parameters.empty() || read.programNames.empty())
        fail ("no parameters or no programs");
    for (const auto& p : read.parameters)
    {
        if (p.engineIndex < 0)
            fail ("no engine index for \"" + p.id + "\"");
        // With 3 choices, only defaults 0 to 2 pass.
        if (p.isChoice() && (p.choices.size() < 2 || p.defaultValue >= (float) p.choices.size()))
            fail ("the choices of \"" + p.id + "\" do not hold its default");
    }

    return read;
}

const Expectations& expectations()
{
    // If parsing throws, the static is left uninitialised, so the next call reads the file again.
    static const auto read = readExpectations (KT650_SOURCE_DIR "/tests/hosts/kt650_expected.txt");
    return read;
}
} // namespace testsupport
