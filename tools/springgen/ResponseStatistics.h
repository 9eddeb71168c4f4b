#pragma once

#include <cstddef>
#include <vector>

namespace springgen
{
// What an impulse response looks like in numbers: level, onset, decay and tail.
struct ResponseStatistics
{
    double sampleRate = 0.0;
    size_t length = 0;
    float firstSample = 0.0f;
    size_t onset = 0;               // first sample reaching 60 dB below the peak
    double peak = 0.0;              // largest magnitude
    size_t peakIndex = 0;
    double sumOfSquares = 0.0;
    double decayDbPerSecond = 0.0;  // slope of the energy decay curve from -5 to -35 dB
    double timeTo60Db = 0.0;        // s until the remaining energy is 60 dB below the total
    double tailPeakDb = -1000.0;    // largest magnitude from tailStart on, dB full scale
};

// Decay figures come from the backward-integrated energy (Schroeder's curve).
// tailStart: where the response is expected to have ended, in seconds.
ResponseStatistics measureResponse (const std::vector<float>& samples, double sampleRate, double tailStart = 2.45);

// Remaining energy from each sample to the end, in dB relative to the total.
std::vector<double> energyDecayCurve (const std::vector<float>& samples);

} // namespace springgen
