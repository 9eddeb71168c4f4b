#pragma once

// Signals, a direct convolution reference and input chunking shared by the
// convolver tests.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace convolutiontest
{
// Uniform noise in [-1, 1), the same for the same seed.
inline std::vector<float> noise (size_t length, uint32_t seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples (length);
    for (float& s : samples)
        s = distribution (generator);
    return samples;
}

// Noise whose envelope falls to about 5% at the end, like a reverb's response; every
// part of it still matters to the output.
inline std::vector<float> decayingNoise (size_t length, uint32_t seed)
{
    std::vector<float> samples = noise (length, seed);
    for (size_t i = 0; i < length; ++i)
        samples[i] *= float (std::exp (-3.0 * double (i) / double (length)));
    return samples;
}

// y[n] = sum h[k] x[n - k], accumulated in double, for n below x.size().
inline std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const size_t taps = std::min (h.size(), n + 1);
        double sum = 0.0;
        for (size_t k = 0; k < taps; ++k)
            sum += double (h[k]) * double (x[n - k]);
        y[n] = sum;
    }
    return y;
}

// The same sample of the direct convolution, for spot checks of long responses.
inline double directConvolutionAt (const std::vector<float>& x, const std::vector<float>& h, size_t n)
{
    double sum = 0.0;
    for (size_t k = 0; k < std::min (h.size(), n + 1); ++k)
        sum += double (h[k]) * double (x[n - k]);
    return sum;
}

// Chunk sizes repeated cyclically until the input is used up.
using Chunking = std::vector<size_t>;

// A chunking with the name a failing case reports.
struct NamedChunking
{
    const char* name;
    Chunking sizes;
};

// Sizes from 1 to maxSize, the same for the same seed.
inline Chunking randomChunking (size_t maxSize, uint32_t seed)
{
    std::mt19937 generator (seed);
    std::uniform_int_distribution<size_t> distribution (1, maxSize);
    Chunking sizes (64);
    for (size_t& s : sizes)
        s = distribution (generator);
    return sizes;
}

enum class Buffers
{
    separate,
    inPlace // the output array is passed as the input too
};

// Feeds the input through convolver.process in chunks, returning the whole output.
template <typename Convolver>
std::vector<float> processInChunks (Convolver& convolver, const std::vector<float>& input, const Chunking& chunking,
                                    Buffers buffers = Buffers::separate)
{
    std::vector<float> output = buffers == Buffers::inPlace ? input : std::vector<float> (input.size(), 0.0f);
    const float* source = buffers == Buffers::inPlace ? output.data() : input.data();
    size_t done = 0;
    for (size_t chunk = 0; done < input.size(); ++chunk)
    {
        const size_t n = std::min (chunking[chunk % chunking.size()], input.size() - done);
        convolver.process (source + done, output.data() + done, n);
        done += n;
    }
    return output;
}

// The largest magnitude of a signal.
template <typename Sample>
double maxAbs (const std::vector<Sample>& v)
{
    double m = 0.0;
    for (Sample s : v)
        m = std::max (m, std::abs ((double) s));
    return m;
}

// Largest difference between output and reference, and where it occurs.
struct Deviation
{
    double error = 0.0;
    size_t index = 0;
};

inline Deviation largestDeviation (const std::vector<float>& output, const std::vector<double>& reference)
{
    Deviation d;
    for (size_t i = 0; i < output.size(); ++i)
    {
        const double e = std::abs (double (output[i]) - reference[i]);
        if (e > d.error)
            d = { e, i };
    }
    return d;
}

// Float rounding of a transform-domain convolution stays within a few parts per
// million of the output's scale; any misplaced or missing partition is far larger.
inline double roundingTolerance (const std::vector<double>& reference) { return 1e-5 * std::max (1.0, maxAbs (reference)); }

} // namespace convolutiontest
