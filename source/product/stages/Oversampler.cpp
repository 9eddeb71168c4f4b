#include "product/stages/Oversampler.h"

#include "framework/dsp/Fir.h"
#include "framework/dsp/simd/TargetClones.h"

namespace OVL::KT650Stages
{
static_assert (maxOversampling == 4, "the interpolation runs its phases as one bank of four FIRs");

void Oversampler::prepare (int newFactor, int numChannels)
{
    factor = newFactor;

    // Designed by phase, newest sample on tap 0; stored in the history's order.
    std::array<double, maxOversampling * interpolationTaps> byPhase {};
    DSP::upsamplingFIR (byPhase.data(), factor);
    interpolationTable.fill (0.0);
    for (int phase = 0; phase < factor; ++phase)
        for (int k = 0; k < interpolationTaps; ++k)
            interpolationTable[(size_t) ((interpolationTaps - 1 - k) * maxOversampling + phase)] = byPhase[(size_t) (phase * interpolationTaps + k)];

    // Decimation reads the history before the push: tap 0 meets the oldest sample (the
    // one the push overwrites), tap j the sample pushed j pushes earlier.
    std::array<double, DSP::firOrderPerFactor * maxOversampling + 1> taps {};
    DSP::downsamplingFIR (taps.data(), factor);
    const int n = DSP::downsamplingTableSize (factor);
    decimationTable.fill (0.0);
    decimationTable[0] = taps[0];
    for (int k = 1; k < n; ++k)
        decimationTable[(size_t) k] = taps[(size_t) (n - k)];

    interpolationHistory.realloc (numChannels, interpolationTaps * DSP::firBankSampleCopies, baseSamplesPerSlide * DSP::firBankSampleCopies);
    decimationHistory.realloc (numChannels, n, baseSamplesPerSlide * factor);
}

void Oversampler::reset() noexcept
{
    interpolationHistory.clear();
    decimationHistory.clear();
}

OVL_AVX2_CLONES void Oversampler::upsample (const double* input, int numChannels, PhaseValues& out) noexcept
{
    // Each sample as one whole vector, which the FIR bank's first load then takes
    // straight from the store.
    using V = DSP::simd::Lanes;
    static_assert (DSP::firBankSampleCopies == DSP::simd::lanesOf<V>);
    interpolationHistory.push (numChannels, DSP::firBankSampleCopies, [input] (double* next, int ch) {
        DSP::simd::store (next, DSP::simd::broadcast<V> (input[ch]));
    });
    const double* windows[maxChannels];
    for (int ch = 0; ch < numChannels; ++ch)
        windows[ch] = interpolationHistory.window (ch);
    // Two channels side by side, then one alone.
    double phases[maxChannels][maxOversampling];
    int pair = 0;
    for (; pair + 2 <= numChannels; pair += 2)
        DSP::firBank4<V, 2> (windows + pair, interpolationTable.data(), interpolationTaps, phases[pair]);
    if (pair < numChannels)
        DSP::firBank4<V, 1> (windows + pair, interpolationTable.data(), interpolationTaps, phases[pair]);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int phase = 0; phase < factor; ++phase)
            out[(size_t) phase][(size_t) ch] = phases[ch][phase];
}

OVL_AVX2_CLONES void Oversampler::decimate (const PhaseValues& processed, int numChannels, double* out) noexcept
{
    const double* windows[maxChannels];
    for (int ch = 0; ch < numChannels; ++ch)
        windows[ch] = decimationHistory.window (ch);
    // Two channels side by side, then one alone.
    using V = DSP::simd::Lanes;
    const int n = decimationHistory.getLength();
    int pair = 0;
    for (; pair + 2 <= numChannels; pair += 2)
        DSP::dotProducts<V, 2> (windows + pair, decimationTable.data(), n, out + pair);
    if (pair < numChannels)
        DSP::dotProducts<V, 1> (windows + pair, decimationTable.data(), n, out + pair);
    decimationHistory.push (numChannels, factor, [this, &processed] (double* next, int ch) {
        for (int phase = 0; phase < factor; ++phase)
            next[phase] = processed[(size_t) phase][(size_t) ch];
    });
}

} // namespace OVL::KT650Stages
