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
    double launchDelay;      // s, along the coupling from the input transducer to the coils
    double traversalDelay;   // s, one traversal at the lowest frequencies
    double chirpTop;         // Hz, fc: the low chirps rise to it, the high chirps fall to it
    double lowChirpDelay;    // s, what one traversal's dispersion adds at fc
    double reflectionGain;   // amplitude kept per round trip (sign: end reflection)
    double wanderDepth;      // s, peak deviation of the round-trip delay
    double wanderRate;       // Hz, rate of new random targets for that deviation
    double level;            // share of the output
    std::uint64_t seed;      // of the wander
};

// One main spring, whose chirps carry the sound, and two more heavily damped ones of
// about its length that thicken the first few round trips. Their couplings are longer,
// so the three first arrivals follow one another instead of piling up.
constexpr std::array<SpringParameters, 3> springs { {
    { 0.0000, 0.0220, 4300.0, 0.040, -0.815, 0.00010, 3.1, 1.00, 0x9e3779b97f4a7c15ull },
    { 0.0090, 0.0227, 4150.0, 0.041, -0.600, 0.00012, 2.3, 0.85, 0xbf58476d1ce4e5b9ull },
    { 0.0170, 0.0214, 4450.0, 0.039, -0.600, 0.00009, 3.7, 0.70, 0x94d049bb133111ebull },
} };

// Each spring carries two kinds of wave. Below fc the group delay grows with frequency,
// so a low chirp rises through the low notes and bends over towards fc. Above fc a
// fainter kind is slowest just above fc and faster higher up, so its chirps fall
// towards fc.
struct WaveFamily
{
    double bandLow;    // Hz relative to fc
    double bandHigh;   // Hz relative to fc
    bool delayRises;   // group delay largest at bandHigh (else at bandLow)
    double delayScale; // of the spring's lowChirpDelay, reached at the slow end of the band
    double level;
    double damping;    // Hz, low-pass per traversal: highs decay faster
};
constexpr WaveFamily lowChirps { 0.0, 1.0, true, 1.0, 1.0, 7000.0 };
constexpr WaveFamily highChirps { 1.0, 2.6, false, 0.35, 0.2, 5000.0 };

// Shape of the dispersion: 0 makes the group delay grow in proportion to frequency
// (straight chirps), larger values bend the chirps over more sharply near fc.
constexpr double dispersionBend = 1.0;
// Neighbouring allpass sections overlap this many spacings, so their group delays
// join into a smooth curve instead of a row of bumps.
constexpr double sectionOverlap = 2.0;

constexpr double loopLowCut = 60.0; // Hz, the coils barely sustain the lowest notes

struct DiffuserParameters
{
    double delay; // s
    double gain;
};
// Irregular coils scatter a little of each wave on every round trip: weak allpass
// diffusers in the loop, so each family of chirps smears further as it decays.
constexpr std::array<DiffuserParameters, 3> coilScatter { { { 0.00113, 0.12 }, { 0.00271, 0.12 }, { 0.00419, 0.12 } } };

// Most of what the coils scatter never lines up again: a diffuse bed under the chirps
// that follows their decay.
constexpr std::array<DiffuserParameters, 4> bedDiffusion { { { 0.00531, 0.65 }, { 0.00877, 0.65 }, { 0.01373, 0.65 }, { 0.02113, 0.65 } } };
constexpr double bedLevel = 0.2;

constexpr double transducerDelay = 0.00066; // s, before anything reaches the output

// The drive also shakes the tank frame, which reaches the output first, scattered by
// the frame's own short echoes.
constexpr std::array<DiffuserParameters, 3> frameEchoes { { { 0.00131, 0.6 }, { 0.00293, 0.6 }, { 0.00467, 0.6 } } };
constexpr double frameLeakLevel = 0.05;

constexpr double transducerLowCut = 200.0;   // Hz
constexpr double transducerHighCut = 9000.0; // Hz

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

// Second-order section in transposed direct form II. The band edges are bilinear
// transforms of analog prototypes, pre-warped at f0; the filters inside the springs'
// loops, where small differences would add up over many round trips, take their poles
// from continuous-time ones, so both rates render the same tank.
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

    // Allpass whose poles are those of a continuous-time resonance at `centre` with a
    // -3 dB bandwidth of `bandwidth` (both Hz), sampled at the given rate: every rate
    // gets the same group delay in seconds, a peak of about 2 / (pi bandwidth).
    static Biquad allpass (double centre, double bandwidth, double sampleRate)
    {
        const double radius = std::exp (-pi * bandwidth / sampleRate);
        Biquad f;
        f.a1 = -2.0 * radius * std::cos (2.0 * pi * centre / sampleRate);
        f.a2 = radius * radius;
        f.b0 = f.a2;
        f.b1 = f.a1;
        f.b2 = 1.0;
        return f;
    }

    // First-order low-pass with its pole sampled from the continuous one at `cutoff`,
    // unity gain at 0 Hz: well below the Nyquist frequency every rate loses the same.
    static Biquad onePoleLowpass (double cutoff, double sampleRate)
    {
        const double pole = std::exp (-2.0 * pi * cutoff / sampleRate);
        Biquad f;
        f.b0 = 1.0 - pole;
        f.a1 = -pole;
        return f;
    }

    enum class Shape { lowpass, highpass };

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

// The dispersion of one or more traversals of one wave family. A second-order allpass
// section turns the phase by a full turn around its centre, so where sections overlap
// the group delay at f is the number of sections per hertz there. With u the distance
// from the band's fast end as a fraction of the band, the group delay grows as
// u (1 + b u) / (1 + b), reaching `delay` at the slow end: nearly in proportion at
// first, so the fast end's notes spread out instead of arriving together as a click,
// then more steeply, so the chirps bend over as they approach the slow end.
class Cascade
{
public:
    Cascade (double fastEnd, double slowEnd, double delay, int traversals, double sampleRate)
    {
        const double b = dispersionBend;
        const double width = std::abs (slowEnd - fastEnd);
        const double area = 0.5 + b / 3.0; // integral of u (1 + b u) over the band
        const int sections = std::max (1, (int) std::lround (delay * width * area / (1.0 + b)));
        for (int i = 0; i < sections; ++i)
        {
            const double u = fractionBelow ((i + 0.5) / sections);
            const double centre = fastEnd + (slowEnd - fastEnd) * u;
            const double spacing = width * area / (sections * u * (1.0 + b * u));
            const Biquad section = Biquad::allpass (centre, sectionOverlap * spacing, sampleRate);
            for (int t = 0; t < traversals; ++t)
                stages.push_back (section);
        }
    }

    double process (double x)
    {
        for (Biquad& stage : stages)
            x = stage.process (x);
        return x;
    }

private:
    // The u below which the given share of the sections lies: inverts
    // (u^2 / 2 + b u^3 / 3) / area by bisection.
    static double fractionBelow (double share)
    {
        const double b = dispersionBend;
        const double area = 0.5 + b / 3.0;
        double low = 0.0, high = 1.0;
        for (int step = 0; step < 60; ++step)
        {
            const double u = 0.5 * (low + high);
            if (u * u * (0.5 + b * u / 3.0) < share * area)
                low = u;
            else
                high = u;
        }
        return 0.5 * (low + high);
    }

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

// One wave family on one spring: band-limited at the input transducer, then the first
// traversal, then a loop of one round trip, losing a little on each.
class Waveguide
{
public:
    Waveguide (const SpringParameters& spring, const WaveFamily& family, double sampleRate)
        : fc (spring.chirpTop),
          level (family.level),
          reflectionGain (spring.reflectionGain),
          fastEnd ((family.delayRises ? family.bandLow : family.bandHigh) * fc),
          slowEnd ((family.delayRises ? family.bandHigh : family.bandLow) * fc),
          delay (family.delayScale * spring.lowChirpDelay),
          firstTraversal (fastEnd, slowEnd, delay, 1, sampleRate),
          roundTrip (fastEnd, slowEnd, delay, 2, sampleRate),
          firstDamping (Biquad::onePoleLowpass (family.damping, sampleRate)),
          returnDamping (firstDamping),
          outwardDamping (firstDamping),
          lowLoss (Biquad::design (Biquad::Shape::highpass, loopLowCut, 0.5, sampleRate)),
          traversalLine ((spring.launchDelay + spring.traversalDelay) * sampleRate + 4.0),
          loopLine ((2.0 * spring.traversalDelay + spring.wanderDepth) * sampleRate + 4.0)
    {
        // Fourth-order Butterworth band edges.
        for (double q : { 0.5412, 1.3066 })
        {
            if (family.bandLow > 0.0)
                band.push_back (Biquad::design (Biquad::Shape::highpass, family.bandLow * fc, q, sampleRate));
            band.push_back (Biquad::design (Biquad::Shape::lowpass, family.bandHigh * fc, q, sampleRate));
        }
        for (const DiffuserParameters& p : coilScatter)
            scatter.emplace_back (p, sampleRate);
    }

    // Delays in samples: from the drive to the first arrival, and of one round trip now.
    double process (double input, double firstArrivalSamples, double loopSamples)
    {
        for (Biquad& edge : band)
            input = edge.process (input);

        // Losses are counted per round trip; the tables' normalisation sets the level.
        const double arriving = traversalLine.read (firstArrivalSamples);
        traversalLine.write (firstDamping.process (firstTraversal.process (input)));

        double travelled = outwardDamping.process (returnDamping.process (roundTrip.process (loopLine.read (loopSamples))));
        for (Diffuser& d : scatter)
            travelled = d.process (travelled);
        const double returning = reflectionGain * lowLoss.process (travelled);

        const double y = arriving + returning;
        loopLine.write (y);
        return level * y;
    }

private:
    double fc, level, reflectionGain;
    double fastEnd, slowEnd, delay;
    std::vector<Biquad> band;
    Cascade firstTraversal, roundTrip;
    Biquad firstDamping, returnDamping, outwardDamping;
    Biquad lowLoss;
    std::vector<Diffuser> scatter;
    DelayLine traversalLine;
    DelayLine loopLine;
};

// A spring: its two wave families share its length, which sways slowly.
class Spring
{
public:
    Spring (const SpringParameters& p, double sampleRate, double duration)
        : params (p),
          fs (sampleRate),
          low (p, lowChirps, sampleRate),
          high (p, highChirps, sampleRate),
          wander (p.wanderRate, p.seed, duration)
    {
    }

    double process (double input, double seconds)
    {
        const double firstArrival = (params.launchDelay + params.traversalDelay) * fs;
        const double loop = (2.0 * params.traversalDelay + params.wanderDepth * wander.at (seconds)) * fs;
        return params.level * (low.process (input, firstArrival, loop) + high.process (input, firstArrival, loop));
    }

private:
    SpringParameters params;
    double fs;
    Waveguide low, high;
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

// Scaled to the same level per sample at every rate: a sum of squares that grows with
// the rate from the 44.1 kHz table's.
std::vector<float> normalise (const std::vector<double>& response, double sampleRate)
{
    double sumOfSquares = 0.0;
    for (double x : response)
        sumOfSquares += x * x;
    const double gain = std::sqrt (targetSumOfSquares44k * sampleRate / tableRate44k / sumOfSquares);

    std::vector<float> table;
    table.reserve (response.size());
    for (double x : response)
        table.push_back ((float) (gain * x));
    return table;
}

} // namespace

std::vector<double> renderTankResponse (double sampleRate, size_t length)
{
    const double duration = (double) length / sampleRate;
    std::vector<Spring> tank;
    for (const SpringParameters& p : springs)
        tank.emplace_back (p, sampleRate, duration);

    DelayLine transducer (transducerDelay * sampleRate + 4.0);
    std::vector<Diffuser> frame;
    for (const DiffuserParameters& p : frameEchoes)
        frame.emplace_back (p, sampleRate);
    std::vector<Diffuser> bed;
    for (const DiffuserParameters& p : bedDiffusion)
        bed.emplace_back (p, sampleRate);
    Biquad lowCut = Biquad::design (Biquad::Shape::highpass, transducerLowCut, 0.707, sampleRate);
    Biquad highCut = Biquad::design (Biquad::Shape::lowpass, transducerHighCut, 0.707, sampleRate);

    std::vector<double> response (length);
    for (size_t n = 0; n < length; ++n)
    {
        const double seconds = (double) n / sampleRate;
        const double drive = transducer.read (transducerDelay * sampleRate);
        transducer.write (n == 0 ? 1.0 : 0.0);

        double leak = drive;
        for (Diffuser& echo : frame)
            leak = echo.process (leak);

        double springSum = 0.0;
        for (Spring& spring : tank)
            springSum += spring.process (drive, seconds);
        double diffuse = springSum;
        for (Diffuser& d : bed)
            diffuse = d.process (diffuse);

        const double sum = frameLeakLevel * leak + springSum + bedLevel * diffuse;
        response[n] = highCut.process (lowCut.process (sum));
    }
    return response;
}

SpringTables renderSpringTables()
{
    SpringTables tables;
    tables.at44k = normalise (renderTankResponse (tableRate44k, tableLength44k), tableRate44k);
    tables.at48k = normalise (renderTankResponse (tableRate48k, tableLength48k), tableRate48k);
    applyFadeAndNoiseFloor (tables.at44k, tableRate44k, noiseSeed);
    applyFadeAndNoiseFloor (tables.at48k, tableRate48k, noiseSeed);
    return tables;
}

} // namespace springgen
