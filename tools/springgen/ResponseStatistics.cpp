/*
 * Measures an impulse response in several passes. One pass finds the peak and the energy, and a
 * second finds the onset. A third fits a line to the backward-integrated energy curve, which also
 * yields the -60 dB time. A last pass scans the tail for its peak. Empty input returns with only
 * sampleRate and length set.
 */
#include "springgen/ResponseStatistics.h"

#include <cmath>

namespace springgen
{
std::vector<double> energyDecayCurve (const std::vector<float>& samples)
{
    std::vector<double> curve (samples.size());
    double remaining = 0.0;
    // Summing from the end gives each index the energy from there to the end. curve[0] holds the
    // total, so it becomes 0 dB.
    for (size_t n = samples.size(); n-- > 0;)
    {
        remaining += (double) samples[n] * samples[n];
        curve[n] = remaining;
    }
    const double total = remaining;
    for (double& e : curve)
        e = total > 0.0 && e > 0.0 ? 10.0 * std::log10 (e / total) : -1000.0;
    return curve;
}

ResponseStatistics measureResponse (const std::vector<float>& samples, double sampleRate, double tailStart)
{
    ResponseStatistics s;
    s.sampleRate = sampleRate;
    s.length = samples.size();
    if (samples.empty())
        return s;
    s.firstSample = samples[0];

    for (size_t n = 0; n < samples.size(); ++n)
    {
        const double magnitude = std::abs ((double) samples[n]);
        s.sumOfSquares += magnitude * magnitude;
        if (magnitude > s.peak)
        {
            s.peak = magnitude;
            s.peakIndex = n;
        }
    }
    // The onset is the first sample within a factor of 1000 (60 dB) of the peak.
    for (size_t n = 0; n < samples.size(); ++n)
        if (std::abs ((double) samples[n]) >= s.peak * 1e-3)
        {
            s.onset = n;
            break;
        }

    // Least-squares line through the decay curve between -5 and -35 dB.
    const std::vector<double> curve = energyDecayCurve (samples);
    double n0 = 0, sumT = 0, sumE = 0, sumTT = 0, sumTE = 0;
    for (size_t n = 0; n < curve.size(); ++n)
    {
        // This records the first index where the curve reaches -60 dB. It stays 0 if the curve
        // never gets there.
        if (curve[n] <= -60.0 && s.timeTo60Db == 0.0)
            s.timeTo60Db = (double) n / sampleRate;
        if (curve[n] > -5.0 || curve[n] < -35.0)
            continue;
        const double t = (double) n / sampleRate;
        n0 += 1;
        sumT += t;
        sumE += curve[n];
        sumTT += t * t;
        sumTE += t * curve[n];
    }
    if (n0 > 1)
        s.decayDbPerSecond = -(n0 * sumTE - sumT * sumE) / (n0 * sumTT - sumT * sumT);

    double tailPeak = 0.0;
    // If tailStart lies past the end, the loop does not run and tailPeakDb stays at -1000.
    for (size_t n = (size_t) std::ceil (tailStart * sampleRate); n < samples.size(); ++n)
        tailPeak = std::max (tailPeak, std::abs ((double) samples[n]));
    if (tailPeak > 0.0)
        s.tailPeakDb = 20.0 * std::log10 (tailPeak);
    return s;
}

} // namespace springgen
