#include "audiofft/OouraFFT.h"

#include "framework/dsp/LaneBlock.h"
#include "framework/dsp/TargetClones.h"

#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace audiofft
{
namespace
{
// Complex values are stored interleaved: a[2k] is the real part, a[2k + 1] the
// imaginary part of value k.
//
// The complex FFT computes Y[k] = sum y[n] exp(s 2 pi i k n / M) with s = +1 for the
// forward and s = -1 for the backward direction, as Ooura's routines do; the split
// steps of fft and ifft turn that into the standard sign. It runs in place on
// bit-reversed input, with radix-4 passes of growing span and a final radix-2 pass
// when log2 M is odd. Every group of a pass uses one set of twiddle factors: group g
// rotates by powers of w^bitrev(g), w = exp(2 pi i / M), from the first quarter circle.
//
// The bit reversal is no pass of its own: fft reads its samples in bit-reversed order,
// and ifft writes the output of its split step in that order.

bool isPowerOfTwo (size_t n) { return n != 0 && (n & (n - 1)) == 0; }

template <typename T>
void release (std::vector<T>& v) { std::vector<T>().swap (v); }

// Butterflies work on GNU vectors of complex values in the interleaved layout: two
// values (one AVX register), or one in the 4-point complex FFT, whose only pass has
// runs of one value. Their arithmetic is lane by lane, the same operations as on
// scalars, so both clones of a kernel give the same results.
using ComplexPair = double __attribute__ ((vector_size (4 * sizeof (double))));
using ComplexSingle = double __attribute__ ((vector_size (2 * sizeof (double))));
using PairIndices = int64_t __attribute__ ((vector_size (4 * sizeof (int64_t))));
using SingleIndices = int64_t __attribute__ ((vector_size (2 * sizeof (int64_t))));

template <typename V>
constexpr size_t valuesPerVector = sizeof (V) / (2 * sizeof (double));

template <typename V>
OVL_LANE_INLINE V load (const double* p)
{
    V v;
    std::memcpy (&v, p, sizeof (V));
    return v;
}

template <typename V>
OVL_LANE_INLINE void store (double* p, V v) { std::memcpy (p, &v, sizeof (V)); }

OVL_LANE_INLINE ComplexPair swapParts (ComplexPair v) { return __builtin_shuffle (v, PairIndices { 1, 0, 3, 2 }); }
OVL_LANE_INLINE ComplexSingle swapParts (ComplexSingle v) { return __builtin_shuffle (v, SingleIndices { 1, 0 }); }

// -1 on real parts, +1 on imaginary parts: i t = negateReal * swapParts (t).
template <typename V>
OVL_LANE_INLINE V negateReal()
{
    if constexpr (std::is_same_v<V, ComplexPair>)
        return ComplexPair { -1.0, 1.0, -1.0, 1.0 };
    else
        return ComplexSingle { -1.0, 1.0 };
}

// A twiddle factor w = wr + i wi: `re` holds wr and `im` holds wi negated on the real
// parts, so that w t = re t + im swapParts (t), the scalar w t rounded the same way.
// The backward direction conjugates w.
template <typename V>
struct Twiddle
{
    V re, im;
};

template <bool backward, typename V>
OVL_LANE_INLINE Twiddle<V> twiddle (V realParts, V imaginaryParts)
{
    return { realParts, imaginaryParts * (backward ? -negateReal<V>() : negateReal<V>()) };
}

template <typename V>
OVL_LANE_INLINE V rotate (V t, Twiddle<V> w) { return w.re * t + w.im * swapParts (t); }

// Radix-4 butterfly on x0..x3: x0 + x1 + x2 + x3, x0 - x1 + s i (x2 - x3),
// x0 + x1 - x2 - x3, x0 - x1 - s i (x2 - x3), before any twiddles.
template <bool backward, typename V>
OVL_LANE_INLINE void butterfly (V& x0, V& x1, V& x2, V& x3)
{
    const V s01 = x0 + x1, d01 = x0 - x1;
    const V s23 = x2 + x3, d23 = x2 - x3;
    const V iD23 = negateReal<V>() * swapParts (d23);
    const V plus = d01 + iD23, minus = d01 - iD23;
    x0 = s01 + s23;
    x1 = backward ? minus : plus;
    x2 = s01 - s23;
    x3 = backward ? plus : minus;
}

// Group g of a radix-4 pass rotates its outputs 1..3 by w1 = w^bitrev(g), w2 = w1^2 and
// w3 = w1^3, kept in three tables of (re, im) pairs indexed by group, so the passes
// need no arithmetic on twiddles.
struct GroupTwiddles
{
    const double* w1;
    const double* w2;
    const double* w3;
};

// One radix-4 pass over groups of 4 * span values, `span` a multiple of the vector's
// values. The last pass of a transform has a single group whose twiddles are 1.
template <typename V, bool backward, bool rotated>
OVL_AVX2_CLONES void radix4Pass (double* a, size_t count, size_t span, GroupTwiddles twiddles)
{
    const size_t groupLength = 4 * span;
    for (size_t group = 0; group * groupLength < count; ++group)
    {
        const auto broadcast = [group] (const double* table) {
            return twiddle<backward> (V {} + table[2 * group], V {} + table[2 * group + 1]);
        };
        const Twiddle<V> w1 = broadcast (twiddles.w1), w2 = broadcast (twiddles.w2), w3 = broadcast (twiddles.w3);
        double* p0 = a + 2 * group * groupLength;
        double* p1 = p0 + 2 * span;
        double* p2 = p1 + 2 * span;
        double* p3 = p2 + 2 * span;
        for (size_t j = 0; j < 2 * span; j += 2 * valuesPerVector<V>)
        {
            V x0 = load<V> (p0 + j), x1 = load<V> (p1 + j), x2 = load<V> (p2 + j), x3 = load<V> (p3 + j);
            butterfly<backward> (x0, x1, x2, x3);
            if (rotated)
            {
                x1 = rotate (x1, w1);
                x2 = rotate (x2, w2);
                x3 = rotate (x3, w3);
            }
            store (p0 + j, x0);
            store (p1 + j, x1);
            store (p2 + j, x2);
            store (p3 + j, x3);
        }
    }
}

// The first pass, span 1, when it is not the last: every group is four adjacent values
// with its own twiddles, so two groups go through the butterfly side by side, each
// vector holding the same input of both.
template <bool backward>
OVL_AVX2_CLONES void radix4FirstPass (double* a, size_t count, GroupTwiddles twiddles)
{
    constexpr PairIndices firstHalves { 0, 1, 4, 5 }, secondHalves { 2, 3, 6, 7 };
    constexpr PairIndices realParts { 0, 0, 2, 2 }, imaginaryParts { 1, 1, 3, 3 };
    const auto groupPair = [&] (const double* table, size_t group) {
        const ComplexPair w = load<ComplexPair> (table + 2 * group);
        return twiddle<backward> (__builtin_shuffle (w, realParts), __builtin_shuffle (w, imaginaryParts));
    };
    for (size_t group = 0; group < count / 4; group += 2)
    {
        double* p = a + 8 * group;
        const ComplexPair a01 = load<ComplexPair> (p), a23 = load<ComplexPair> (p + 4);
        const ComplexPair b01 = load<ComplexPair> (p + 8), b23 = load<ComplexPair> (p + 12);
        ComplexPair x0 = __builtin_shuffle (a01, b01, firstHalves), x1 = __builtin_shuffle (a01, b01, secondHalves);
        ComplexPair x2 = __builtin_shuffle (a23, b23, firstHalves), x3 = __builtin_shuffle (a23, b23, secondHalves);
        butterfly<backward> (x0, x1, x2, x3);
        x1 = rotate (x1, groupPair (twiddles.w1, group));
        x2 = rotate (x2, groupPair (twiddles.w2, group));
        x3 = rotate (x3, groupPair (twiddles.w3, group));
        store (p, __builtin_shuffle (x0, x1, firstHalves));
        store (p + 4, __builtin_shuffle (x2, x3, firstHalves));
        store (p + 8, __builtin_shuffle (x0, x1, secondHalves));
        store (p + 12, __builtin_shuffle (x2, x3, secondHalves));
    }
}

// The last pass when log2 M is odd: one group of two halves, no twiddles.
OVL_AVX2_CLONES void radix2LastPass (double* a, size_t span)
{
    double* p0 = a;
    double* p1 = a + 2 * span;
    for (size_t j = 0; j < 2 * span; ++j)
    {
        const double difference = p0[j] - p1[j];
        p0[j] += p1[j];
        p1[j] = difference;
    }
}

// Complex FFT of `count` values that are already in bit-reversed order; `table` holds
// the w1, w2 and w3 tables of count / 4 groups each, one after the other.
template <bool backward>
void complexTransform (double* a, size_t count, const double* table)
{
    const size_t groups = count / 4;
    const GroupTwiddles twiddles { table, table + 2 * groups, table + 4 * groups };
    size_t span = 1;
    if (4 < count)
    {
        radix4FirstPass<backward> (a, count, twiddles);
        span = 4;
    }
    for (; 4 * span < count; span *= 4)
        radix4Pass<ComplexPair, backward, true> (a, count, span, twiddles);
    if (count == 4)
        radix4Pass<ComplexSingle, backward, false> (a, count, span, twiddles);
    else if (4 * span == count)
        radix4Pass<ComplexPair, backward, false> (a, count, span, twiddles);
    else if (2 * span == count)
        radix2LastPass (a, span);
}

// Split step between the complex FFT Z of the sample pairs z[n] = x[2n] + i x[2n+1]
// and the packed real spectrum X, bins k and N/2 - k together. With
// Y = (1 - sin t) / 2 + i cos t / 2, t = 2 pi k / N:
//   forward:  X[k] = Z[k] - Y D,        X[N/2-k] = Z[N/2-k] + conj (Y D),  D = Z[k] - conj (Z[N/2-k])
//   inverse:  Z[k] = X[k] - conj (Y) D, Z[N/2-k] = X[N/2-k] + conj (conj (Y) D), D = X[k] - conj (X[N/2-k])
// so the inverse is the forward step with the sign of the imaginary part of Y flipped.
// Bin N/4 needs nothing (Y = 0 there). `cosines` holds 0.5 cos (2 pi m / N) at m and
// 0.5 sin (2 pi m / N) at N/4 - m. `ySign` is +1 forward, -1 inverse.
//
// Values of bin k (kr, ki) and of bin m = N/2 - k (mr, mi).
struct BinPair
{
    double kr, ki, mr, mi;
};

OVL_LANE_INLINE BinPair splitStep (BinPair v, size_t k, size_t quarter, const double* cosines, double ySign)
{
    const double yr = 0.5 - cosines[quarter - k];
    const double yi = ySign * cosines[k];
    const double dr = v.kr - v.mr;
    const double di = v.ki + v.mi;
    const double pr = yr * dr - yi * di;
    const double pi = yr * di + yi * dr;
    return { v.kr - pr, v.ki - pi, v.mr + pr, v.mi - pi };
}

// Forward: the split step from Z (`a`, N/2 interleaved values) straight into the
// standard spectrum. Ooura's sine sums are the negated imaginary parts of the
// standard forward DFT; bin N/2 comes from Z[0] like bin 0.
OVL_AVX2_CLONES void splitIntoSpectrum (const double* a, size_t n, const double* cosines, float* re, float* im)
{
    const size_t half = n / 2, quarter = n / 4;
    re[0] = float (a[0] + a[1]);
    im[0] = 0.0f;
    re[half] = float (a[0] - a[1]);
    im[half] = 0.0f;
    if (half < 2)
        return;
    re[quarter] = float (a[half]);
    im[quarter] = float (-a[half + 1]);
    for (size_t k = 1; k < quarter; ++k)
    {
        const size_t m = half - k;
        const BinPair x = splitStep ({ a[2 * k], a[2 * k + 1], a[2 * m], a[2 * m + 1] }, k, quarter, cosines, 1.0);
        re[k] = float (x.kr);
        im[k] = float (-x.ki);
        re[m] = float (x.mr);
        im[m] = float (-x.mi);
    }
}

// Inverse: the split step from the standard spectrum into Z (`a`), each value written
// to its bit-reversed place, ready for the complex FFT. Z[0] takes bins 0 and N/2.
OVL_AVX2_CLONES void splitFromSpectrum (const float* re, const float* im, size_t n, const double* cosines,
                                        const uint32_t* bitReversed, double* a)
{
    const size_t half = n / 2, quarter = n / 4;
    const double nyquistPart = 0.5 * (double (re[0]) - double (re[half]));
    a[0] = double (re[0]) - nyquistPart;
    a[1] = nyquistPart;
    if (half < 2)
        return;
    // bin N/4 is value N/4 of Z, at bit-reversed place 1
    a[2] = double (re[quarter]);
    a[3] = -double (im[quarter]);
    for (size_t k = 1; k < quarter; ++k)
    {
        const size_t m = half - k;
        const BinPair z = splitStep ({ double (re[k]), -double (im[k]), double (re[m]), -double (im[m]) }, k, quarter, cosines, -1.0);
        double* zk = a + 2 * bitReversed[k];
        double* zm = a + 2 * bitReversed[m];
        zk[0] = z.kr;
        zk[1] = z.ki;
        zm[0] = z.mr;
        zm[1] = z.mi;
    }
}

// Reversal of the bits of each index below `count` (a power of two).
void makeBitReversal (uint32_t* reversed, size_t count)
{
    reversed[0] = 0;
    for (size_t k = 1; k < count; ++k)
        reversed[k] = (reversed[k >> 1] >> 1) | uint32_t ((k & 1) * (count >> 1));
}

// Twiddles of the complex FFT of M = N/2 points, for its M/4 groups: w1 = exp(2 pi i m / M)
// for m below M/4, in bit-reversed order (`bitReversed` reverses log2 M bits, two more
// than the groups need); then w2 = w1^2 and w3 = w1^3 for each. w2 is itself a w1 value:
// entry g/2, times i when g is odd.
void makeTwiddles (double* w, size_t groups, const uint32_t* bitReversed)
{
    const double delta = 2.0 * std::atan (1.0) / double (groups);
    double* w1 = w;
    for (size_t g = 0; g < groups; ++g)
    {
        const size_t m = bitReversed[g] >> 2;
        w1[2 * g] = std::cos (delta * double (m));
        w1[2 * g + 1] = std::sin (delta * double (m));
    }

    double* w2 = w1 + 2 * groups;
    double* w3 = w2 + 2 * groups;
    for (size_t g = 0; g < groups; ++g)
    {
        const double r1 = w1[2 * g], i1 = w1[2 * g + 1];
        double r2 = w1[2 * (g / 2)], i2 = w1[2 * (g / 2) + 1];
        if (g & 1)
            std::tie (r2, i2) = std::make_pair (-i2, r2);
        w2[2 * g] = r2;
        w2[2 * g + 1] = i2;
        w3[2 * g] = r1 * r2 - i1 * i2;
        w3[2 * g + 1] = r1 * i2 + i1 * r2;
    }
}

// The cosine table of the split step; `length` = N/4 entries.
void makeCosines (double* c, size_t length)
{
    if (length <= 1)
        return;
    const size_t half = length / 2;
    const double delta = std::atan (1.0) / double (half);
    c[0] = std::cos (delta * double (half));
    c[half] = 0.5 * c[0];
    for (size_t j = 1; j < half; ++j)
    {
        c[j] = 0.5 * std::cos (delta * double (j));
        c[length - j] = 0.5 * std::sin (delta * double (j));
    }
}

} // namespace

void OouraFFT::init (size_t newSize)
{
    if (! isPowerOfTwo (newSize))
        newSize = 0;
    if (newSize == size)
        return;

    size = newSize;
    if (size == 0)
    {
        release (bitReversed);
        release (twiddles);
        release (cosines);
        release (buffer);
        return;
    }

    bitReversed.assign (size / 2, 0);
    twiddles.assign (6 * (size / 8), 0.0);
    cosines.assign (size / 4, 0.0);
    buffer.assign (size, 0.0);
    makeBitReversal (bitReversed.data(), size / 2);
    makeTwiddles (twiddles.data(), size / 8, bitReversed.data());
    makeCosines (cosines.data(), size / 4);
}

void OouraFFT::fft (const float* data, float* re, float* im)
{
    if (size == 0)
        return;

    double* z = buffer.data();
    const size_t half = size / 2;
    for (size_t k = 0; k < half; ++k)
    {
        const float* pair = data + 2 * bitReversed[k];
        z[2 * k] = double (pair[0]);
        z[2 * k + 1] = double (pair[1]);
    }
    complexTransform<false> (z, half, twiddles.data());
    splitIntoSpectrum (z, size, cosines.data(), re, im);
}

void OouraFFT::ifft (float* data, const float* re, const float* im)
{
    if (size == 0)
        return;

    double* z = buffer.data();
    splitFromSpectrum (re, im, size, cosines.data(), bitReversed.data(), z);
    complexTransform<true> (z, size / 2, twiddles.data());

    const double scale = 2.0 / double (size);
    for (size_t n = 0; n < size; ++n)
        data[n] = float (z[n] * scale);
}

} // namespace audiofft
