#pragma once

#include <optional>
#include <string>
#include <vector>

namespace springgen
{
// Impulse response files: 32-bit IEEE-754 floats, little-endian, one after another,
// no header. Byte order is handled explicitly, so any host reads and writes the same.

// Nothing when the file cannot be read or its size is not a multiple of four bytes.
std::optional<std::vector<float>> readImpulseResponseFile (const std::string& path);

// Writes to a temporary file beside `path` and renames it, so a failed write never
// leaves a truncated file behind. False on failure.
bool writeImpulseResponseFile (const std::string& path, const std::vector<float>& samples);

} // namespace springgen
