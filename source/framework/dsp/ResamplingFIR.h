#pragma once

namespace OVL::DSP
{
// Windowed-sinc low-pass filters for rational resampling by a factor F (interpolation
// by L or decimation by M): order N = 32 F, cut-off 0.95 pi / F (pi when F = 1, where
// the filter is a windowed unit impulse), Dolph-Chebyshev window with 72 dB side lobes.
// The engine's oversampling and the spring response's rate conversion share them.

constexpr int firOrderPerFactor = 32;
constexpr int firTapsPerPhase = firOrderPerFactor + 1;

// Largest factor the engine's fixed coefficient tables are sized for:
// 640 x 33 interpolation entries and 32 x 640 + 1 decimation taps.
constexpr int maxResamplingFactor = 640;

constexpr int upsamplingTableSize (int L) { return L * firTapsPerPhase; }
constexpr int downsamplingTableSize (int M) { return firOrderPerFactor * M + 1; }

// Fills upsamplingTableSize (L) entries, stored by phase: entry i * 33 + j is point
// j * L + i of the prototype (L wc / pi) sinc (wc (n - N/2)) W(n), zero beyond N, so
// phase i of the interpolated output is the 33-tap filter of row i over the newest
// input samples (newest on tap 0). Does nothing when L < 1.
void upsamplingFIR (double* table, int L);

// Fills the downsamplingTableSize (M) taps (wc / pi) sinc (wc (n - N/2)) W(n).
// Does nothing when M < 1.
void downsamplingFIR (double* table, int M);

// The Dolph-Chebyshev window of order + 1 points (order even) with 72 dB side lobes,
// exactly 1 at its centre and exactly symmetric. Does nothing for an odd or negative
// order.
void dolphChebyshevWindow (double* window, int order);

} // namespace OVL::DSP
