#include "product/stages/Oversampler.h"

#include "framework/dsp/Fir.h"

namespace OVL::KT650Stages
{
static_assert (maxOversampling == 4, "the interpolation runs its phases as one bank of four FIRs");

void Oversampler::prepare (int newFactor, int numChannels)
{
    factor = newFactor;

    // Designed by phase, newest sample on tap 0.
    std::array<double, maxOversampling * interpolationTaps> byPhase {};
    DSP::upsamplingFIR (byPhase.data(), factor);
    interpolationTable.fill (0.0);
    for (int phase = 0; phase < factor; ++phase)
        for (int k = 0; k < interpolationTaps; ++k)
            interpolationTable[(size_t) (k * maxOversampling + phase)] = byPhase[(size_t) (phase * interpolationTaps + k)];

    // Decimation reads the history before the push: tap 0 meets the oldest sample (the
    // one the push overwrites), tap j the sample pushed j pushes earlier.
    std::array<double, DSP::firOrderPerFactor * maxOversampling + 1> taps {};
    DSP::downsamplingFIR (taps.data(), factor);
    const int n = DSP::downsamplingTableSize (factor);
    decimationTable.fill (0.0);
    decimationTable[0] = taps[0];
    for (int k = 1; k < n; ++k)
        decimationTable[(size_t) k] = taps[(size_t) (n - k)];

    interpolationHistory.realloc (numChannels, interpolationTaps, baseSamplesPerSlide);
    decimationHistory.realloc (numChannels, n, baseSamplesPerSlide * factor);
}

void Oversampler::reset() noexcept
{
    interpolationHistory.clear();
    decimationHistory.clear();
}

void Oversampler::upsample (const double* input, int numChannels, PhaseValues& out) noexcept
{
    interpolationHistory.push (numChannels, 1, [input] (int, int ch) { return input[ch]; });
    const double* newest[maxChannels];
    for (int ch = 0; ch < numChannels; ++ch)
        newest[ch] = interpolationHistory.window (ch) + interpolationTaps - 1;
    double phases[maxChannels][maxOversampling];
    DSP::firBank4 (newest, numChannels, interpolationTable.data(), interpolationTaps, &phases[0][0]);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int phase = 0; phase < factor; ++phase)
            out[(size_t) phase][(size_t) ch] = phases[ch][phase];
}

void Oversampler::decimate (const PhaseValues& processed, int numChannels, double* out) noexcept
{
    const double* windows[maxChannels];
    for (int ch = 0; ch < numChannels; ++ch)
        windows[ch] = decimationHistory.window (ch);
    DSP::dotProducts (windows, numChannels, decimationTable.data(), decimationHistory.getLength(), out);
    decimationHistory.push (numChannels, factor, [&processed] (int phase, int ch) { return processed[(size_t) phase][(size_t) ch]; });
}

} // namespace OVL::KT650Stages
