#include "audiofft/OouraFFT.h"

#include "framework/dsp/simd/Lanes.h"
#include "framework/dsp/simd/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace audiofft
{
namespace
{
namespace simd = OVL::DSP::simd;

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

// Sizes the transform supports: powers of two from 2 (one sample has no pair to split).
bool isSupportedSize (size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

template <typename T>
void release (std::vector<T>& v) { std::vector<T>().swap (v); }

// Butterflies work on GNU vectors of complex values in the interleaved layout: four
// values (one AVX-512 register) in the radix-4 passes of span 4 and more where the
// processor has AVX-512; two (one AVX register) in those passes elsewhere and in the
// first pass; one in the 4-point complex FFT, whose only pass has runs of one value.
// Their arithmetic is lane by lane, the same operations as on scalars, so all clones of
// a kernel give the same results.
using ComplexQuad = double __attribute__ ((vector_size (8 * sizeof (double))));
using ComplexPair = double __attribute__ ((vector_size (4 * sizeof (double))));
using ComplexSingle = double __attribute__ ((vector_size (2 * sizeof (double))));
using QuadIndices = int64_t __attribute__ ((vector_size (8 * sizeof (int64_t))));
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

OVL_LANE_INLINE ComplexQuad swapParts (ComplexQuad v) { return __builtin_shuffle (v, QuadIndices { 1, 0, 3, 2, 5, 4, 7, 6 }); }
OVL_LANE_INLINE ComplexPair swapParts (ComplexPair v) { return __builtin_shuffle (v, PairIndices { 1, 0, 3, 2 }); }
OVL_LANE_INLINE ComplexSingle swapParts (ComplexSingle v) { return __builtin_shuffle (v, SingleIndices { 1, 0 }); }

// -1 on real parts, +1 on imaginary parts: i t = negateReal * swapParts (t).
template <typename V>
OVL_LANE_INLINE V negateReal()
{
    V v {};
    for (size_t lane = 0; lane < sizeof (V) / sizeof (double); ++lane)
        v[lane] = lane % 2 == 0 ? -1.0 : 1.0;
    return v;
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

// Butterflies begin..end - 1 of a radix-4 pass over groups of 4 * span values, `span`
// a multiple of the vector's values. Butterfly b = group * span + j combines values j,
// j + span, j + 2 span and j + 3 span of its group; begin and end are multiples of the
// vector's values. The last pass of a transform has a single group whose twiddles are 1.
template <bool backward, typename V>
OVL_LANE_INLINE Twiddle<V> broadcastTwiddle (const double* table, size_t group)
{
    return twiddle<backward> (V {} + table[2 * group], V {} + table[2 * group + 1]);
}

template <typename V, bool backward, bool rotated>
OVL_LANE_INLINE void radix4Pass (double* a, size_t span, GroupTwiddles twiddles, size_t begin, size_t end)
{
    // after the first group, b is always at the start of the next one
    for (size_t b = begin, group = begin / span; b < end; ++group)
    {
        const size_t groupEnd = std::min (end, (group + 1) * span);
        const Twiddle<V> w1 = broadcastTwiddle<backward, V> (twiddles.w1, group);
        const Twiddle<V> w2 = broadcastTwiddle<backward, V> (twiddles.w2, group);
        const Twiddle<V> w3 = broadcastTwiddle<backward, V> (twiddles.w3, group);
        double* p0 = a + 8 * group * span;
        double* p1 = p0 + 2 * span;
        double* p2 = p1 + 2 * span;
        double* p3 = p2 + 2 * span;
        for (size_t j = 2 * (b - group * span); j < 2 * (groupEnd - group * span); j += 2 * valuesPerVector<V>)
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
        b = groupEnd;
    }
}

// The radix-4 passes of span 4 or more, begin and end multiples of four: on four values
// per vector in an AVX-512 form of their own, on two in clones for every processor.
template <bool backward, bool rotated>
OVL_WIDE_TARGET void radix4PassOnQuads (double* a, size_t span, GroupTwiddles twiddles, size_t begin, size_t end)
{
    radix4Pass<ComplexQuad, backward, rotated> (a, span, twiddles, begin, end);
}

template <bool backward, bool rotated>
OVL_AVX2_CLONES void radix4PassOnPairs (double* a, size_t span, GroupTwiddles twiddles, size_t begin, size_t end)
{
    radix4Pass<ComplexPair, backward, rotated> (a, span, twiddles, begin, end);
}

template <bool backward, bool rotated>
void radix4PassOnWidest (double* a, size_t span, GroupTwiddles twiddles, size_t begin, size_t end)
{
    if (simd::runsWideForms())
        radix4PassOnQuads<backward, rotated> (a, span, twiddles, begin, end);
    else
        radix4PassOnPairs<backward, rotated> (a, span, twiddles, begin, end);
}

// The first pass, span 1, when it is not the last: every group is four adjacent values
// with its own twiddles, so as many groups as a vector has values go through the
// butterfly side by side, vector j holding value j of each group: two groups (a 2 x 4
// transposition of values) or four (4 x 4).
OVL_LANE_INLINE void loadGroups (const double* p, ComplexPair& x0, ComplexPair& x1, ComplexPair& x2, ComplexPair& x3)
{
    constexpr PairIndices firstHalves { 0, 1, 4, 5 }, secondHalves { 2, 3, 6, 7 };
    const ComplexPair a01 = load<ComplexPair> (p), a23 = load<ComplexPair> (p + 4);
    const ComplexPair b01 = load<ComplexPair> (p + 8), b23 = load<ComplexPair> (p + 12);
    x0 = __builtin_shuffle (a01, b01, firstHalves);
    x1 = __builtin_shuffle (a01, b01, secondHalves);
    x2 = __builtin_shuffle (a23, b23, firstHalves);
    x3 = __builtin_shuffle (a23, b23, secondHalves);
}

OVL_LANE_INLINE void storeGroups (double* p, ComplexPair x0, ComplexPair x1, ComplexPair x2, ComplexPair x3)
{
    constexpr PairIndices firstHalves { 0, 1, 4, 5 }, secondHalves { 2, 3, 6, 7 };
    store (p, __builtin_shuffle (x0, x1, firstHalves));
    store (p + 4, __builtin_shuffle (x2, x3, firstHalves));
    store (p + 8, __builtin_shuffle (x0, x1, secondHalves));
    store (p + 12, __builtin_shuffle (x2, x3, secondHalves));
}

// Transposes four vectors of four values each, in place.
OVL_LANE_INLINE void transpose (ComplexQuad& r0, ComplexQuad& r1, ComplexQuad& r2, ComplexQuad& r3)
{
    constexpr QuadIndices lowValues { 0, 1, 8, 9, 2, 3, 10, 11 }, highValues { 4, 5, 12, 13, 6, 7, 14, 15 };
    constexpr QuadIndices lowHalves { 0, 1, 2, 3, 8, 9, 10, 11 }, highHalves { 4, 5, 6, 7, 12, 13, 14, 15 };
    const ComplexQuad low01 = __builtin_shuffle (r0, r1, lowValues), high01 = __builtin_shuffle (r0, r1, highValues);
    const ComplexQuad low23 = __builtin_shuffle (r2, r3, lowValues), high23 = __builtin_shuffle (r2, r3, highValues);
    r0 = __builtin_shuffle (low01, low23, lowHalves);
    r1 = __builtin_shuffle (low01, low23, highHalves);
    r2 = __builtin_shuffle (high01, high23, lowHalves);
    r3 = __builtin_shuffle (high01, high23, highHalves);
}

OVL_LANE_INLINE void loadGroups (const double* p, ComplexQuad& x0, ComplexQuad& x1, ComplexQuad& x2, ComplexQuad& x3)
{
    x0 = load<ComplexQuad> (p);
    x1 = load<ComplexQuad> (p + 8);
    x2 = load<ComplexQuad> (p + 16);
    x3 = load<ComplexQuad> (p + 24);
    transpose (x0, x1, x2, x3);
}

OVL_LANE_INLINE void storeGroups (double* p, ComplexQuad x0, ComplexQuad x1, ComplexQuad x2, ComplexQuad x3)
{
    transpose (x0, x1, x2, x3);
    store (p, x0);
    store (p + 8, x1);
    store (p + 16, x2);
    store (p + 24, x3);
}

// The real and the imaginary part of each value, in both its lanes.
OVL_LANE_INLINE ComplexPair realParts (ComplexPair w) { return __builtin_shuffle (w, PairIndices { 0, 0, 2, 2 }); }
OVL_LANE_INLINE ComplexPair imaginaryParts (ComplexPair w) { return __builtin_shuffle (w, PairIndices { 1, 1, 3, 3 }); }
OVL_LANE_INLINE ComplexQuad realParts (ComplexQuad w) { return __builtin_shuffle (w, QuadIndices { 0, 0, 2, 2, 4, 4, 6, 6 }); }
OVL_LANE_INLINE ComplexQuad imaginaryParts (ComplexQuad w) { return __builtin_shuffle (w, QuadIndices { 1, 1, 3, 3, 5, 5, 7, 7 }); }

// The twiddles of groups group, group + 1, ..., one per value of a vector.
template <bool backward, typename V>
OVL_LANE_INLINE Twiddle<V> groupTwiddles (const double* table, size_t group)
{
    const V w = load<V> (table + 2 * group);
    return twiddle<backward> (realParts (w), imaginaryParts (w));
}

// Groups begin..end - 1, multiples of the vector's values.
template <typename V, bool backward>
OVL_LANE_INLINE void radix4FirstPass (double* a, GroupTwiddles twiddles, size_t begin, size_t end)
{
    for (size_t group = begin; group < end; group += valuesPerVector<V>)
    {
        double* p = a + 8 * group;
        V x0, x1, x2, x3;
        loadGroups (p, x0, x1, x2, x3);
        butterfly<backward> (x0, x1, x2, x3);
        x1 = rotate (x1, groupTwiddles<backward, V> (twiddles.w1, group));
        x2 = rotate (x2, groupTwiddles<backward, V> (twiddles.w2, group));
        x3 = rotate (x3, groupTwiddles<backward, V> (twiddles.w3, group));
        storeGroups (p, x0, x1, x2, x3);
    }
}

// Its kernels, as for the later passes: four groups per vector where the processor has
// AVX-512 (and the groups come in fours), two elsewhere.
template <bool backward>
OVL_WIDE_TARGET void radix4FirstPassOnQuads (double* a, GroupTwiddles twiddles, size_t begin, size_t end)
{
    radix4FirstPass<ComplexQuad, backward> (a, twiddles, begin, end);
}

template <bool backward>
OVL_AVX2_CLONES void radix4FirstPassOnPairs (double* a, GroupTwiddles twiddles, size_t begin, size_t end)
{
    radix4FirstPass<ComplexPair, backward> (a, twiddles, begin, end);
}

// Values begin..end - 1 of the last pass when log2 M is odd: one group of two halves,
// no twiddles.
OVL_AVX2_CLONES void radix2LastPass (double* a, size_t span, size_t begin, size_t end)
{
    double* p0 = a;
    double* p1 = a + 2 * span;
    for (size_t j = 2 * begin; j < 2 * end; ++j)
    {
        const double difference = p0[j] - p1[j];
        p0[j] += p1[j];
        p1[j] = difference;
    }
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
// The step runs on several bin pairs at once, in lanes k, k + 1, ...: bins k, k + 1, ...
// are adjacent in memory and bins m, m - 1, ... adjacent backwards, so each comes as a
// whole vector, reversed for the m side. A lane type V is double for one bin pair (the
// remainder of a range), BinLanes<4> or, where the processor has AVX-512, BinLanes<8>;
// every lane computes what the scalar does.
template <int lanes>
struct BinVectors
{
    typedef double Doubles __attribute__ ((vector_size (lanes * sizeof (double))));
    typedef float Floats __attribute__ ((vector_size (lanes * sizeof (float))));
    typedef int64_t Indices __attribute__ ((vector_size (lanes * sizeof (int64_t))));
};
template <int lanes>
using BinLanes = typename BinVectors<lanes>::Doubles;

template <typename V>
constexpr int lanesOf = int (sizeof (V) / sizeof (double));

template <typename V>
using FloatsOf = typename BinVectors<lanesOf<V>>::Floats;
template <typename V>
using IndicesOf = typename BinVectors<lanesOf<V>>::Indices;

// Shuffle indices for V whose lane l is index (l).
template <typename V, typename Index, size_t... l>
constexpr IndicesOf<V> indicesFrom (Index index, std::index_sequence<l...>)
{
    return IndicesOf<V> { index (int (l))... };
}

template <typename V, typename Index>
constexpr IndicesOf<V> indices (Index index)
{
    return indicesFrom<V> (index, std::make_index_sequence<size_t (lanesOf<V>)> {});
}

template <typename V>
OVL_LANE_INLINE V reversed (V v)
{
    return __builtin_shuffle (v, indices<V> ([] (int l) { return lanesOf<V> - 1 - l; }));
}

// Lanes p[0], p[1], ... (ascending) or p[0], p[-1], ... (descending) of an array of
// doubles or floats, as doubles; and stores of lanes to floats in the same two orders.
template <typename V>
OVL_LANE_INLINE V ascending (const double* p)
{
    if constexpr (std::is_same_v<V, double>)
        return *p;
    else
        return load<V> (p);
}

template <typename V>
OVL_LANE_INLINE V descending (const double* p)
{
    if constexpr (std::is_same_v<V, double>)
        return *p;
    else
        return reversed (load<V> (p - (lanesOf<V> - 1)));
}

template <typename V>
OVL_LANE_INLINE V ascending (const float* p)
{
    if constexpr (std::is_same_v<V, double>)
        return double (*p);
    else
    {
        FloatsOf<V> v;
        std::memcpy (&v, p, sizeof v);
        return simd::toDouble (v);
    }
}

template <typename V>
OVL_LANE_INLINE V descending (const float* p)
{
    if constexpr (std::is_same_v<V, double>)
        return double (*p);
    else
        return reversed (ascending<V> (p - (lanesOf<V> - 1)));
}

template <typename V>
OVL_LANE_INLINE void storeAscending (float* p, V v)
{
    if constexpr (std::is_same_v<V, double>)
        *p = float (v);
    else
    {
        const FloatsOf<V> f = __builtin_convertvector (v, FloatsOf<V>);
        std::memcpy (p, &f, sizeof f);
    }
}

template <typename V>
OVL_LANE_INLINE void storeDescending (float* p, V v)
{
    if constexpr (std::is_same_v<V, double>)
        *p = float (v);
    else
        storeAscending (p - (lanesOf<V> - 1), reversed (v));
}

// Values of bins k, k + 1, ... (kr, ki) and of bins m, m - 1, ... (mr, mi).
template <typename V>
struct BinPairs
{
    V kr, ki, mr, mi;
};

// Complex values k, k + 1, ... (ascending) or k, k - 1, ... (descending) of an
// interleaved array, split into real and imaginary parts.
template <typename V>
OVL_LANE_INLINE std::pair<V, V> ascendingValues (const double* a, size_t k)
{
    if constexpr (std::is_same_v<V, double>)
        return { a[2 * k], a[2 * k + 1] };
    else
    {
        const V low = load<V> (a + 2 * k), high = load<V> (a + 2 * k + lanesOf<V>);
        return { __builtin_shuffle (low, high, indices<V> ([] (int l) { return 2 * l; })),
                 __builtin_shuffle (low, high, indices<V> ([] (int l) { return 2 * l + 1; })) };
    }
}

template <typename V>
OVL_LANE_INLINE std::pair<V, V> descendingValues (const double* a, size_t k)
{
    if constexpr (std::is_same_v<V, double>)
        return { a[2 * k], a[2 * k + 1] };
    else
    {
        constexpr int last = lanesOf<V> - 1;
        const double* lowest = a + 2 * (k - size_t (last));
        const V low = load<V> (lowest), high = load<V> (lowest + lanesOf<V>);
        return { __builtin_shuffle (low, high, indices<V> ([] (int l) { return 2 * (last - l); })),
                 __builtin_shuffle (low, high, indices<V> ([] (int l) { return 2 * (last - l) + 1; })) };
    }
}

template <typename V>
OVL_LANE_INLINE BinPairs<V> splitStep (BinPairs<V> v, size_t k, size_t quarter, const double* cosines, double ySign)
{
    const V yr = 0.5 - descending<V> (cosines + quarter - k);
    const V yi = ySign * ascending<V> (cosines + k);
    const V dr = v.kr - v.mr;
    const V di = v.ki + v.mi;
    const V pr = yr * dr - yi * di;
    const V pi = yr * di + yi * dr;
    return { v.kr - pr, v.ki - pi, v.mr + pr, v.mi - pi };
}

// Bin pairs k, k + 1, ... of the forward split step, read from Z (`a`) and written to
// the standard spectrum. Ooura's sine sums are the negated imaginary parts of the
// standard forward DFT.
template <typename V>
OVL_LANE_INLINE void splitIntoBins (const double* a, size_t k, size_t n, const double* cosines, float* re, float* im)
{
    const size_t m = n / 2 - k;
    const auto [kr, ki] = ascendingValues<V> (a, k);
    const auto [mr, mi] = descendingValues<V> (a, m);
    const BinPairs<V> x = splitStep<V> ({ kr, ki, mr, mi }, k, n / 4, cosines, 1.0);
    storeAscending (re + k, x.kr);
    storeAscending (im + k, -x.ki);
    storeDescending (re + m, x.mr);
    storeDescending (im + m, -x.mi);
}

// Complex values (re, im) of lanes 0, 1, ... stored to Z (`a`) at the places of first,
// first + step, ...: their bit-reversed places, or with no `bitReversed` their own.
template <typename V>
OVL_LANE_INLINE void storeToPlaces (double* a, const uint32_t* bitReversed, size_t first, std::ptrdiff_t step, V re, V im)
{
    const auto place = [&] (std::ptrdiff_t lane) {
        const size_t value = first + size_t (lane * step);
        return a + 2 * (bitReversed != nullptr ? size_t (bitReversed[value]) : value);
    };
    if constexpr (std::is_same_v<V, double>)
    {
        place (0)[0] = re;
        place (0)[1] = im;
    }
    else
    {
        // interleaved within each two lanes: the values of lanes 0, 2, ... and of 1, 3, ...
        constexpr int n = lanesOf<V>;
        const V even = __builtin_shuffle (re, im, indices<V> ([] (int l) { return l - l % 2 + (l % 2) * n; }));
        const V odd = __builtin_shuffle (re, im, indices<V> ([] (int l) { return l - l % 2 + 1 + (l % 2) * n; }));
        constexpr size_t valueBytes = 2 * sizeof (double);
        for (int pair = 0; pair < n / 2; ++pair)
        {
            std::memcpy (place (2 * pair), reinterpret_cast<const char*> (&even) + size_t (pair) * valueBytes, valueBytes);
            std::memcpy (place (2 * pair + 1), reinterpret_cast<const char*> (&odd) + size_t (pair) * valueBytes, valueBytes);
        }
    }
}

// Bin pairs k, k + 1, ... of the inverse split step, read from the standard spectrum and
// written to Z (`a`), each value to its place as storeToPlaces puts it.
template <typename V>
OVL_LANE_INLINE void splitFromBins (const float* re, const float* im, size_t k, size_t n, const double* cosines,
                                    const uint32_t* bitReversed, double* a)
{
    const size_t m = n / 2 - k;
    const BinPairs<V> z = splitStep<V> ({ ascending<V> (re + k), -ascending<V> (im + k), descending<V> (re + m), -descending<V> (im + m) },
                                        k, n / 4, cosines, -1.0);
    storeToPlaces (a, bitReversed, k, 1, z.kr, z.ki);
    storeToPlaces (a, bitReversed, m, -1, z.mr, z.mi);
}

// The split steps below run over bin pairs k = begin..end - 1 of 0..max (N/4, 1) - 1;
// "pair" 0 is the bins that need no split: 0, N/2 and N/4. Whole vectors of pairs
// first, then single pairs.

// Forward: from Z (`a`, N/2 interleaved values) straight into the standard spectrum;
// bin N/2 comes from Z[0] like bin 0.
template <typename V>
OVL_LANE_INLINE void splitIntoSpectrum (const double* a, size_t n, const double* cosines, float* re, float* im,
                                        size_t begin, size_t end)
{
    const size_t half = n / 2, quarter = n / 4;
    if (begin == 0)
    {
        re[0] = float (a[0] + a[1]);
        im[0] = 0.0f;
        re[half] = float (a[0] - a[1]);
        im[half] = 0.0f;
        if (half < 2)
            return;
        re[quarter] = float (a[half]);
        im[quarter] = float (-a[half + 1]);
        begin = 1;
    }
    size_t k = begin;
    for (; k + lanesOf<V> <= end; k += lanesOf<V>)
        splitIntoBins<V> (a, k, n, cosines, re, im);
    for (; k < end; ++k)
        splitIntoBins<double> (a, k, n, cosines, re, im);
}

// Inverse: from the standard spectrum into Z (`a`): at the bit-reversed places, ready for
// the complex FFT, or with no `bitReversed` in order. Z[0] takes bins 0 and N/2.
template <typename V>
OVL_LANE_INLINE void splitFromSpectrum (const float* re, const float* im, size_t n, const double* cosines,
                                        const uint32_t* bitReversed, double* a, size_t begin, size_t end)
{
    const size_t half = n / 2, quarter = n / 4;
    if (begin == 0)
    {
        const double nyquistPart = 0.5 * (double (re[0]) - double (re[half]));
        a[0] = double (re[0]) - nyquistPart;
        a[1] = nyquistPart;
        if (half < 2)
            return;
        // bin N/4 is value N/4 of Z; its bit-reversed place is 1
        const size_t place = bitReversed != nullptr ? 1 : quarter;
        a[2 * place] = double (re[quarter]);
        a[2 * place + 1] = -double (im[quarter]);
        begin = 1;
    }
    size_t k = begin;
    for (; k + lanesOf<V> <= end; k += lanesOf<V>)
        splitFromBins<V> (re, im, k, n, cosines, bitReversed, a);
    for (; k < end; ++k)
        splitFromBins<double> (re, im, k, n, cosines, bitReversed, a);
}

// Their kernels: eight pairs per vector in an AVX-512 form of their own, four in clones
// for every processor.
OVL_WIDE_TARGET void splitIntoSpectrumOnEights (const double* a, size_t n, const double* cosines, float* re, float* im,
                                                size_t begin, size_t end)
{
    splitIntoSpectrum<BinLanes<8>> (a, n, cosines, re, im, begin, end);
}

OVL_AVX2_CLONES void splitIntoSpectrumOnFours (const double* a, size_t n, const double* cosines, float* re, float* im,
                                               size_t begin, size_t end)
{
    splitIntoSpectrum<BinLanes<4>> (a, n, cosines, re, im, begin, end);
}

OVL_WIDE_TARGET void splitFromSpectrumOnEights (const float* re, const float* im, size_t n, const double* cosines,
                                                const uint32_t* bitReversed, double* a, size_t begin, size_t end)
{
    splitFromSpectrum<BinLanes<8>> (re, im, n, cosines, bitReversed, a, begin, end);
}

OVL_AVX2_CLONES void splitFromSpectrumOnFours (const float* re, const float* im, size_t n, const double* cosines,
                                               const uint32_t* bitReversed, double* a, size_t begin, size_t end)
{
    splitFromSpectrum<BinLanes<4>> (re, im, n, cosines, bitReversed, a, begin, end);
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

// Complex values of the FFT that one part of a transform in parts handles per stage.
constexpr size_t valuesPerPart = 2048;

// The chunks each pass of a transform of `size` samples runs in; more than one makes a
// large transform.
size_t chunksPerPass (size_t size) { return std::max<size_t> (1, size / 2 / valuesPerPart); }

struct Range
{
    size_t begin, end;
};

// Chunk `chunk` of `chunks` nearly equal chunks of 0..extent - 1, bounded at multiples of
// `alignment` (which divides extent).
Range chunkOf (size_t extent, size_t alignment, size_t chunk, size_t chunks)
{
    const size_t units = extent / alignment;
    return { units * chunk / chunks * alignment, units * (chunk + 1) / chunks * alignment };
}

// Values begin..end - 1 of Z read from their bit-reversed places in `data`: the forward
// transform's entry, from the sample pairs, and at large sizes the inverse one's second
// step, from Z in order. (Bit-reversed places are widened before doubling, here and in
// the inverse split step: doubled in 32 bits each would need a zero extension.)
template <typename Sample>
OVL_AVX2_CLONES void gatherBitReversed (const Sample* data, const uint32_t* bitReversed, double* z, Range values)
{
    for (size_t k = values.begin; k < values.end; ++k)
    {
        const Sample* pair = data + 2 * size_t (bitReversed[k]);
        z[2 * k] = double (pair[0]);
        z[2 * k + 1] = double (pair[1]);
    }
}

// The inverse transform's exit: samples begin..end - 1, scaled to undo the forward gain.
OVL_WIDE_CLONES void scaleOut (const double* z, size_t n, float* data, Range samples)
{
    const double scale = 2.0 / double (n);
    for (size_t k = samples.begin; k < samples.end; ++k)
        data[k] = float (z[k] * scale);
}

} // namespace

// Radix-4 passes of growing span, starting with the special first pass when it is not
// also the last; then the last pass, radix 4 or, when log2 M is odd, radix 2.
void OouraFFT::planPasses (size_t count)
{
    passes.clear();
    size_t span = 1;
    if (4 < count)
    {
        passes.push_back ({ PassKind::firstRadix4, 1 });
        span = 4;
    }
    for (; 4 * span < count; span *= 4)
        passes.push_back ({ PassKind::radix4, span });
    if (count == 4)
        passes.push_back ({ PassKind::lastRadix4Single, 1 });
    else if (4 * span == count)
        passes.push_back ({ PassKind::lastRadix4, span });
    else if (2 * span == count)
        passes.push_back ({ PassKind::lastRadix2, span });
}

// Every stage runs over all N/2 values in chunks of about valuesPerPart values, one
// part each; the first and last stages (the split steps and the bit-reversed reads and
// writes) in finer chunks, since at large sizes they cost up to four times a pass.
void OouraFFT::planParts()
{
    parts.clear();
    const size_t chunks = chunksPerPass (size);
    const size_t stages = passes.size() + 2;
    for (size_t stage = 0; stage < stages; ++stage)
    {
        const size_t weight = chunks == 1 ? 1 : stage == 0 ? 4 : stage + 1 == stages ? 2 : 1;
        for (size_t chunk = 0; chunk < chunks * weight; ++chunk)
            parts.push_back ({ stage, chunk, chunks * weight });
    }
}

template <bool backward>
void OouraFFT::runPass (const Pass& pass, size_t chunk, size_t chunks)
{
    double* z = buffer.data();
    const size_t count = size / 2, groups = count / 4;
    const GroupTwiddles twiddleTables { twiddles.data(), twiddles.data() + 2 * groups, twiddles.data() + 4 * groups };
    switch (pass.kind)
    {
        case PassKind::firstRadix4:
        {
            if (simd::runsWideForms() && groups % valuesPerVector<ComplexQuad> == 0)
            {
                const Range r = chunkOf (groups, valuesPerVector<ComplexQuad>, chunk, chunks);
                radix4FirstPassOnQuads<backward> (z, twiddleTables, r.begin, r.end);
            }
            else
            {
                const Range r = chunkOf (groups, valuesPerVector<ComplexPair>, chunk, chunks);
                radix4FirstPassOnPairs<backward> (z, twiddleTables, r.begin, r.end);
            }
            break;
        }
        case PassKind::radix4:
        {
            const Range r = chunkOf (count / 4, valuesPerVector<ComplexQuad>, chunk, chunks);
            radix4PassOnWidest<backward, true> (z, pass.span, twiddleTables, r.begin, r.end);
            break;
        }
        case PassKind::lastRadix4:
        {
            const Range r = chunkOf (count / 4, valuesPerVector<ComplexQuad>, chunk, chunks);
            radix4PassOnWidest<backward, false> (z, pass.span, twiddleTables, r.begin, r.end);
            break;
        }
        case PassKind::lastRadix4Single:
        {
            const Range r = chunkOf (1, 1, chunk, chunks);
            radix4Pass<ComplexSingle, backward, false> (z, pass.span, twiddleTables, r.begin, r.end);
            break;
        }
        case PassKind::lastRadix2:
        {
            const Range r = chunkOf (pass.span, 1, chunk, chunks);
            radix2LastPass (z, pass.span, r.begin, r.end);
            break;
        }
    }
}

void OouraFFT::init (size_t newSize)
{
    if (! isSupportedSize (newSize))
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
        release (inverseEntry);
        release (passes);
        release (parts);
        return;
    }

    bitReversed.assign (size / 2, 0);
    twiddles.assign (6 * (size / 8), 0.0);
    cosines.assign (size / 4, 0.0);
    buffer.assign (size, 0.0);
    if (chunksPerPass (size) > 1)
        inverseEntry.assign (size, 0.0);
    else
        release (inverseEntry);
    makeBitReversal (bitReversed.data(), size / 2);
    makeTwiddles (twiddles.data(), size / 8, bitReversed.data());
    makeCosines (cosines.data(), size / 4);
    planPasses (size / 2);
    planParts();
}

size_t OouraFFT::partCount() const { return parts.size(); }

void OouraFFT::fft (const float* data, float* re, float* im)
{
    for (size_t part = 0; part < partCount(); ++part)
        fftPart (part, data, re, im);
}

void OouraFFT::ifft (float* data, const float* re, const float* im)
{
    for (size_t part = 0; part < partCount(); ++part)
        ifftPart (part, data, re, im);
}

// Stage 0 reads the input, stages 1 .. passes run the complex FFT, the last one writes
// the output.
void OouraFFT::fftPart (size_t index, const float* data, float* re, float* im)
{
    if (index >= parts.size())
        return;
    const Part& part = parts[index];
    if (part.stage == 0)
        gatherBitReversed (data, bitReversed.data(), buffer.data(), chunkOf (size / 2, 1, part.chunk, part.chunks));
    else if (part.stage <= passes.size())
        runPass<false> (passes[part.stage - 1], part.chunk, part.chunks);
    else
    {
        const Range pairs = chunkOf (std::max<size_t> (size / 4, 1), 1, part.chunk, part.chunks);
        if (simd::runsWideForms())
            splitIntoSpectrumOnEights (buffer.data(), size, cosines.data(), re, im, pairs.begin, pairs.end);
        else
            splitIntoSpectrumOnFours (buffer.data(), size, cosines.data(), re, im, pairs.begin, pairs.end);
    }
}

void OouraFFT::ifftPart (size_t index, float* data, const float* re, const float* im)
{
    if (index >= parts.size())
        return;
    const Part& part = parts[index];
    if (part.stage == 0)
    {
        // At large sizes, values scattered to their bit-reversed places would each miss the
        // nearest cache: the split step writes Z in order, and half of the entry's parts
        // then gather it, where scattered reads cost less.
        const bool inOrder = ! inverseEntry.empty();
        const size_t splitChunks = inOrder ? part.chunks / 2 : part.chunks;
        if (part.chunk >= splitChunks)
        {
            gatherBitReversed (inverseEntry.data(), bitReversed.data(), buffer.data(), chunkOf (size / 2, 1, part.chunk - splitChunks, splitChunks));
            return;
        }
        const Range pairs = chunkOf (std::max<size_t> (size / 4, 1), 1, part.chunk, splitChunks);
        double* z = inOrder ? inverseEntry.data() : buffer.data();
        const uint32_t* places = inOrder ? nullptr : bitReversed.data();
        if (simd::runsWideForms())
            splitFromSpectrumOnEights (re, im, size, cosines.data(), places, z, pairs.begin, pairs.end);
        else
            splitFromSpectrumOnFours (re, im, size, cosines.data(), places, z, pairs.begin, pairs.end);
    }
    else if (part.stage <= passes.size())
        runPass<true> (passes[part.stage - 1], part.chunk, part.chunks);
    else
        scaleOut (buffer.data(), size, data, chunkOf (size, 1, part.chunk, part.chunks));
}

} // namespace audiofft
