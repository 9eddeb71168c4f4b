#pragma once

namespace OVL::DSP
{
// FIR sums over a delay line's contiguous history (oldest sample first), with the
// coefficients stored in the same order.

// Sum of a[k] * b[k] for k = 0..n - 1, as eight partial sums (over k mod 8, the last
// n mod 8 terms in a ninth) added pairwise at the end: the same order for every
// instruction set, so the AVX2 clone gives the baseline's result bit for bit.
double dotProduct (const double* a, const double* b, int n) noexcept;

// out[w] = dotProduct (windows[w], b, n) for w = 0..count - 1, bit for bit: two windows
// run side by side, so that each coefficient is loaded once for both.
void dotProducts (const double* const* windows, int count, const double* b, int n, double* out) noexcept;

// A bank of four FIRs over each of `histories` histories: for f = 0..3, out[4 h + f] = the
// sum over j = 0..taps - 1 of coefficients[4 j + f] * newest[h][-j], the newest sample on
// tap 0, summed in tap order. Each tap is one multiply-add across the four filters; two
// histories run side by side, so that their sums' chains of additions overlap.
void firBank4 (const double* const* newest, int histories, const double* coefficients, int taps, double* out) noexcept;

} // namespace OVL::DSP
