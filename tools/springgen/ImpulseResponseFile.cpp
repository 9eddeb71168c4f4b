/*
 * Converts between float vectors and headerless files of little-endian 32-bit patterns, building
 * and splitting each pattern with shifts so host byte order never matters. Reading loads the whole
 * file, then copies each assembled pattern into a float with memcpy. Writing builds the complete
 * byte image first, writes it to a ".tmp" file beside the target, and renames that over the
 * target.
 */
#include "springgen/ImpulseResponseFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace springgen
{
std::optional<std::vector<float>> readImpulseResponseFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;
    // The whole file is read at once. A length that is not a multiple of four would leave a
    // partial float, so it is rejected. An empty file yields an empty vector rather than nothing.
    const std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size() % 4 != 0)
        return std::nullopt;

    std::vector<float> samples (bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const unsigned char* b = &bytes[4 * i];
        // Byte 0 is the least significant. For example, bytes 00 00 80 3F assemble to 0x3F800000,
        // which memcpy turns into 1.0f.
        const std::uint32_t bits = (std::uint32_t) b[0] | (std::uint32_t) b[1] << 8 | (std::uint32_t) b[2] << 16
                                   | (std::uint32_t) b[3] << 24;
        std::memcpy (&samples[i], &bits, 4);
    }
    return samples;
}

bool writeImpulseResponseFile (const std::string& path, const std::vector<float>& samples)
{
    std::vector<unsigned char> bytes (samples.size() * 4);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &samples[i], 4);
        for (int k = 0; k < 4; ++k)
            bytes[4 * i + (size_t) k] = (unsigned char) (bits >> (8 * k));
    }

    const std::string temporary = path + ".tmp";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        out.close();
        // The stream is checked after close, so errors raised while flushing count as failures
        // too.
        if (! out)
        {
            std::remove (temporary.c_str());
            return false;
        }
    }
    // The result is false when the rename fails, even though the write succeeded.
    return std::rename (temporary.c_str(), path.c_str()) == 0;
}

} // namespace springgen
