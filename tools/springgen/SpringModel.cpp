#include "springgen/SpringModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace springgen
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------
// The tank's parameters.
// ---------------------------------------------------------------------------------
struct SpringParameters
{
    double traversalDelay;      // s, one traversal's delay outside the dispersive cascade
    int sectionsPerTraversal;   // dispersive allpass sections per traversal
    double transitionFrequency; // Hz, fc: top of the chirps
    double dispersionQ;         // width of each section's group-delay bump
    double reflectionGain;      // amplitude kept per round trip (sign: end reflection)
    double dampingFrequency;    // Hz, low-pass of each traversal: highs decay faster
    double wanderDepth;         // s, peak deviation of the round-trip delay
    double wanderRate;          // Hz, rate of new random targets for that deviation
    double level;               // share of the output
    std::uint64_t seed;         // of the wander
};

constexpr std::array<SpringParameters, 3> springs { {
    { 0.0255, 60, 4300.0, 2.7, -0.80, 9000.0, 0.00030, 3.1, 1.00, 0x9e3779b97f4a7c15ull },
    { 0.0291, 63, 4150.0, 2.6, -0.81, 8700.0, 0.00034, 2.3, 0.85, 0xbf58476d1ce4e5b9ull },
    { 0.0223, 57, 4480.0, 2.8, -0.79, 9300.0, 0.00026, 3.7, 0.90, 0x94d049bb133111ebull },
} };

constexpr double transducerDelay = 0.0006;   // s, before anything reaches the output
constexpr double loopLowCut = 60.0;          // Hz, the coils barely sustain the lowest notes

// Scattering where the transducers hook into the coils: short allpass diffusers that
// spread the drive pulse over some 20 ms without colouring its spectrum (a coherent
// pulse would stand out far above the decay that follows it).
struct DiffuserParameters
{
    double delay; // s
    double gain;
};
constexpr std::array<DiffuserParameters, 5> diffusers { {
    { 0.00131, 0.65 }, { 0.00293, 0.65 }, { 0.00467, 0.65 }, { 0.00791, 0.65 }, { 0.01213, 0.65 } } };

constexpr double frameLeakLevel = 0.15;      // scattered drive reaching the output through the frame
constexpr double transducerLowCut = 70.0;    // Hz
constexpr double transducerHighCut = 5000.0; // Hz

constexpr double targetSumOfSquares44k = 138.7;
constexpr double fadeStart = 2.40; // s
constexpr double fadeEnd = 2.45;   // s
constexpr double noiseFloorRms = 3.0e-7; // -130 dB
constexpr double noiseFloorPeak = 9.0e-7; // below -120 dB
constexpr std::uint64_t noiseSeed = 0x2545f4914f6cdd1dull;

// ---------------------------------------------------------------------------------
// Building blocks.
// ---------------------------------------------------------------------------------

// Deterministic on every platform (unlike the standard distributions).
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed | 1u) {}

    // Uniform in [-1, 1).
    double next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double) (state >> 11) * 0x1p-52 - 1.0;
    }

private:
    std::uint64_t state;
};

// Second-order section in transposed direct form II; designs are the bilinear
// transforms of analog prototypes, pre-warped at f0, so they match at every rate.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double s1 = 0, s2 = 0;

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = flushTiny (b1 * x - a1 * y + s2);
        s2 = flushTiny (b2 * x - a2 * y);
        return y;
    }

    // States that ring out after the impulse would otherwise sink into denormal
    // numbers, which are many times slower; 1e-30 is far below anything audible.
    static double flushTiny (double v) { return std::abs (v) < 1e-30 ? 0.0 : v; }

    enum class Shape { allpass, lowpass, highpass };

    static Biquad design (Shape shape, double f0, double q, double sampleRate)
    {
        const double w = 2.0 * pi * f0 / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double c = std::cos (w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        switch (shape)
        {
            case Shape::allpass:
                f.b0 = f.a2;
                f.b1 = f.a1;
                f.b2 = 1.0;
                break;
            case Shape::lowpass:
                f.b0 = f.b2 = (1.0 - c) / (2.0 * a0);
                f.b1 = (1.0 - c) / a0;
                break;
            case Shape::highpass:
                f.b0 = f.b2 = (1.0 + c) / (2.0 * a0);
                f.b1 = -(1.0 + c) / a0;
                break;
        }
        return f;
    }
};

// The dispersion of one traversal. An allpass section turns the phase by a full turn
// around its centre frequency, so the group delay at f is the number of sections
// centred per hertz there. Centres spaced so that N (f) = N (f / fc)^2 give a delay
// rising in proportion to f up to fc: low notes arrive first, then the chirp sweeps up
// to fc; above fc the delay falls again (the fainter descending chirp).
class Cascade
{
public:
    Cascade (int sections, double transitionFrequency, double q, double sampleRate)
    {
        for (int i = 0; i < sections; ++i)
        {
            const double centre = transitionFrequency * std::sqrt ((i + 0.5) / sections);
            stages.push_back (Biquad::design (Biquad::Shape::allpass, centre, q, sampleRate));
        }
    }

    double process (double x)
    {
        for (Biquad& stage : stages)
            x = stage.process (x);
        return x;
    }

private:
    std::vector<Biquad> stages;
};

// A delay line read at fractional delays (in samples, at least 2) by cubic Lagrange
// interpolation. Read first, then write the new sample.
class DelayLine
{
public:
    explicit DelayLine (double maxDelaySamples)
    {
        size_t size = 4;
        while ((double) size < maxDelaySamples + 4.0)
            size *= 2;
        buffer.assign (size, 0.0);
        mask = size - 1;
    }

    double read (double delay) const
    {
        const auto whole = (size_t) delay;
        const double f = delay - (double) whole;
        const double xm1 = at (whole - 1), x0 = at (whole), x1 = at (whole + 1), x2 = at (whole + 2);
        return -f * (f - 1.0) * (f - 2.0) / 6.0 * xm1 + (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0 * x0
               - (f + 1.0) * f * (f - 2.0) / 2.0 * x1 + (f + 1.0) * f * (f - 1.0) / 6.0 * x2;
    }

    void write (double x)
    {
        buffer[position] = x;
        position = (position + 1) & mask;
    }

private:
    // The sample written `delay` writes ago (1 = the last one).
    double at (size_t delay) const { return buffer[(position - delay) & mask]; }

    std::vector<double> buffer;
    size_t mask = 0;
    size_t position = 0;
};

// A slow random wander in [-1, 1]: random targets at a fixed rate, joined by
// raised-cosine segments. A function of time, so every rate sees the same curve.
class Wander
{
public:
    Wander (double pointsPerSecond, std::uint64_t seed, double duration) : rate (pointsPerSecond)
    {
        Random random (seed);
        points.resize ((size_t) (duration * rate) + 2);
        for (double& p : points)
            p = random.next();
    }

    double at (double seconds) const
    {
        const double position = seconds * rate;
        const auto i = std::min ((size_t) position, points.size() - 2);
        const double blend = 0.5 - 0.5 * std::cos (pi * (position - (double) i));
        return points[i] + (points[i + 1] - points[i]) * blend;
    }

private:
    double rate;
    std::vector<double> points;
};

// Schroeder allpass around a fractional delay: v = x + g v(t - D), y = v(t - D) - g v.
class Diffuser
{
public:
    Diffuser (const DiffuserParameters& p, double sampleRate)
        : delaySamples (p.delay * sampleRate), gain (p.gain), line (delaySamples + 4.0)
    {
    }

    double process (double x)
    {
        const double delayed = line.read (delaySamples);
        const double v = x + gain * delayed;
        line.write (v);
        return delayed - gain * v;
    }

private:
    double delaySamples;
    double gain;
    DelayLine line;
};

// One spring: the first traversal, then a loop of one round trip.
class Spring
{
public:
    Spring (const SpringParameters& p, double sampleRate, double duration)
        : params (p),
          fs (sampleRate),
          firstTraversal (p.sectionsPerTraversal, p.transitionFrequency, p.dispersionQ, sampleRate),
          roundTrip (2 * p.sectionsPerTraversal, p.transitionFrequency, p.dispersionQ, sampleRate),
          firstDamping (Biquad::design (Biquad::Shape::lowpass, p.dampingFrequency, 0.5, sampleRate)),
          returnDamping (firstDamping),
          outwardDamping (firstDamping),
          lowLoss (Biquad::design (Biquad::Shape::highpass, loopLowCut, 0.5, sampleRate)),
          traversalLine (p.traversalDelay * sampleRate + 4.0),
          loopLine ((2.0 * p.traversalDelay + p.wanderDepth) * sampleRate + 4.0),
          wander (p.wanderRate, p.seed, duration)
    {
    }

    double process (double input, double seconds)
    {
        // The first traversal loses what every traversal loses: half a round trip.
        const double arriving = traversalLine.read (params.traversalDelay * fs);
        traversalLine.write (firstTraversalGain * firstDamping.process (firstTraversal.process (input)));

        const double loopDelay = (2.0 * params.traversalDelay + params.wanderDepth * wander.at (seconds)) * fs;
        const double travelled = outwardDamping.process (returnDamping.process (roundTrip.process (loopLine.read (loopDelay))));
        const double returning = params.reflectionGain * lowLoss.process (travelled);

        const double y = arriving + returning;
        loopLine.write (y);
        return params.level * y;
    }

private:
    SpringParameters params;
    double fs;
    Cascade firstTraversal;
    Cascade roundTrip;
    double firstTraversalGain = std::sqrt (std::abs (params.reflectionGain));
    Biquad firstDamping, returnDamping, outwardDamping;
    Biquad lowLoss;
    DelayLine traversalLine;
    DelayLine loopLine;
    Wander wander;
};

void applyFadeAndNoiseFloor (std::vector<float>& table, double sampleRate, std::uint64_t seed)
{
    Random random (seed);
    for (size_t n = 0; n < table.size(); ++n)
    {
        const double t = (double) n / sampleRate;
        if (t < fadeStart)
            continue;
        if (t < fadeEnd)
        {
            table[n] = (float) (table[n] * (0.5 + 0.5 * std::cos (pi * (t - fadeStart) / (fadeEnd - fadeStart))));
            continue;
        }
        // Sum of three uniforms: bell-shaped, bounded.
        const double noise = (random.next() + random.next() + random.next()) * noiseFloorRms;
        table[n] = (float) std::clamp (noise, -noiseFloorPeak, noiseFloorPeak);
    }
}
} // namespace

std::vector<double> renderTankResponse (double sampleRate, size_t length)
{
    const double duration = (double) length / sampleRate;
    std::vector<Spring> tank;
    for (const SpringParameters& p : springs)
        tank.emplace_back (p, sampleRate, duration);

    DelayLine transducer (transducerDelay * sampleRate + 4.0);
    std::vector<Diffuser> coupling;
    for (const DiffuserParameters& p : diffusers)
        coupling.emplace_back (p, sampleRate);
    Biquad lowCut = Biquad::design (Biquad::Shape::highpass, transducerLowCut, 0.707, sampleRate);
    Biquad highCut = Biquad::design (Biquad::Shape::lowpass, transducerHighCut, 0.707, sampleRate);

    // A unit sample is an impulse of area 1 / fs: scaling it by fs (relative to 44.1 kHz)
    // makes both rates sample the same continuous response at the same level.
    const double impulse = sampleRate / tableRate44k;

    std::vector<double> response (length);
    for (size_t n = 0; n < length; ++n)
    {
        const double seconds = (double) n / sampleRate;
        const double drive = transducer.read (transducerDelay * sampleRate);
        transducer.write (n == 0 ? impulse : 0.0);

        double scattered = drive;
        for (Diffuser& diffuser : coupling)
            scattered = diffuser.process (scattered);

        double sum = frameLeakLevel * scattered;
        for (Spring& spring : tank)
            sum += spring.process (scattered, seconds);
        response[n] = highCut.process (lowCut.process (sum));
    }
    return response;
}

SpringTables renderSpringTables()
{
    const std::vector<double> raw44 = renderTankResponse (tableRate44k, tableLength44k);
    const std::vector<double> raw48 = renderTankResponse (tableRate48k, tableLength48k);

    double sumOfSquares = 0.0;
    for (double x : raw44)
        sumOfSquares += x * x;
    const double gain = std::sqrt (targetSumOfSquares44k / sumOfSquares);

    SpringTables tables;
    for (double x : raw44)
        tables.at44k.push_back ((float) (gain * x));
    for (double x : raw48)
        tables.at48k.push_back ((float) (gain * x));
    applyFadeAndNoiseFloor (tables.at44k, tableRate44k, noiseSeed);
    applyFadeAndNoiseFloor (tables.at48k, tableRate48k, noiseSeed);
    return tables;
}

} // namespace springgen
