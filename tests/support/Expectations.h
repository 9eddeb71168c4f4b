#pragma once

// What the built plug-in must show, from tests/hosts/kt650_expected.txt: the file the
// host checks read too, so the parameter table and the factory programs are written once.

#include <string>
#include <vector>

namespace testsupport
{
struct ExpectedParameter
{
    std::string id;
    float defaultValue = 0.0f;        // plain: 0..1, or the choice's index
    int engineIndex = -1;
    std::vector<std::string> choices; // empty for a continuous parameter

    bool isChoice() const { return ! choices.empty(); }
    float normalisedDefault() const;
};

struct ExpectedProgramValues
{
    std::string id;
    std::vector<float> values; // normalised, one per factory program in order
};

struct Expectations
{
    std::string name;
    int latency = -1;
    std::vector<ExpectedParameter> parameters; // in host order
    std::vector<std::string> programNames;     // in order
    std::vector<ExpectedProgramValues> programValues;

    const ExpectedParameter& parameter (const std::string& id) const;
    int hostIndex (const std::string& id) const;

    // The order a saved state lists the parameters in: by ID, code point by code point.
    std::vector<ExpectedParameter> savedOrder() const;
};

// Parses the file; throws std::runtime_error naming the line when it is incomplete or
// does not read, so a broken file fails the tests that use it instead of passing them
// with an empty table.
Expectations readExpectations (const std::string& path);

// The repository's kt650_expected.txt, read once.
const Expectations& expectations();
} // namespace testsupport
