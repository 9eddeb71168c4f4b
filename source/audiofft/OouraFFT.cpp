#include "audiofft/OouraFFT.h"

#include "framework/dsp/TargetClones.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace audiofft
{
namespace
{
// Complex values are stored interleaved: a[2k] is the real part, a[2k + 1] the
// imaginary part of value k.
//
// The complex FFT computes Y[k] = sum y[n] exp(s 2 pi i k n / M) with s = +1 for the
// forward and s = -1 for the backward direction, as Ooura's routines do; fft and ifft
// turn that into the standard sign when they unpack and pack. It runs in place on bit-reversed input, with radix-4 passes of
// growing span and a final radix-2 pass when log2 M is odd. Every group of a pass uses
// one set of twiddle factors, read from a table in bit-reversed order: entry g holds
// w^bitrev(g), w = exp(2 pi i / M), for the first quarter circle.

bool isPowerOfTwo (size_t n) { return n != 0 && (n & (n - 1)) == 0; }

size_t floorSqrt (size_t n)
{
    size_t root = 0;
    while ((root + 1) * (root + 1) <= n)
        ++root;
    return root;
}

template <typename T>
void release (std::vector<T>& v) { std::vector<T>().swap (v); }

// Puts `count` complex values (a power of two) into bit-reversed order. An index is cut
// into high bits, an optional middle bit and low bits, high and low of equal width h,
// so that reversing (high, middle, low) gives (rev low, middle, rev high), with rev the
// reversal of h bits, kept as a table of 2^h <= sqrt (count) entries in `work`.
//
// The values (a, middle, rev b) and (b, middle, rev a) trade places for every a < b.
// Seen as a matrix of rows `high`, the second value walks down a column with a
// power-of-two stride, which caches handle badly; so the loop takes four columns
// rev a at a time and uses each cache line of the column side whole.
void bitReverse (double* a, size_t count, int32_t* work)
{
    int bits = 0;
    while ((size_t (1) << bits) < count)
        ++bits;
    const int halfBits = bits / 2;
    const int highShift = bits - halfBits;
    const size_t half = size_t (1) << halfBits;
    const size_t middleCount = size_t (1) << (bits & 1);
    const size_t columnsPerPass = std::min<size_t> (half, 4);

    work[0] = 0;
    for (size_t k = 1; k < half; ++k)
        work[k] = (work[k >> 1] >> 1) | int32_t ((k & 1) << (halfBits - 1));

    for (size_t middle = 0; middle < middleCount; ++middle)
    {
        for (size_t firstColumn = 0; firstColumn < half; firstColumn += columnsPerPass)
        {
            // The group's smallest a is rev (firstColumn): rows up to it swap nothing.
            for (size_t row = size_t (work[firstColumn]) + 1; row < half; ++row)
            {
                const size_t rowStart = 2 * ((row << highShift) | (middle << halfBits));
                for (size_t column = firstColumn; column < firstColumn + columnsPerPass; ++column)
                {
                    const size_t other = size_t (work[column]);
                    if (row > other)
                    {
                        double* x = a + 2 * ((other << highShift) | (middle << halfBits) | size_t (work[row]));
                        double* y = a + rowStart + 2 * column;
                        std::swap (x[0], y[0]);
                        std::swap (x[1], y[1]);
                    }
                }
            }
        }
    }
}

struct GroupTwiddles
{
    double r1 = 1.0, i1 = 0.0, r2 = 1.0, i2 = 0.0, r3 = 1.0, i3 = 0.0;
};

// Group g of a radix-4 pass rotates by w1 = table[g], w2 = w1^2 and w3 = w1^3. w2 is
// itself a table value: entry g/2, times i when g is odd. Conjugated for the backward
// direction.
template <bool backward>
GroupTwiddles groupTwiddles (const double* table, size_t group)
{
    GroupTwiddles w;
    w.r1 = table[2 * group];
    w.i1 = table[2 * group + 1];
    w.r2 = table[2 * (group / 2)];
    w.i2 = table[2 * (group / 2) + 1];
    if (group & 1)
        w = { w.r1, w.i1, -w.i2, w.r2, 0.0, 0.0 };
    w.r3 = w.r1 * w.r2 - w.i1 * w.i2;
    w.i3 = w.r1 * w.i2 + w.i1 * w.r2;
    if (backward)
    {
        w.i1 = -w.i1;
        w.i2 = -w.i2;
        w.i3 = -w.i3;
    }
    return w;
}

// One radix-4 pass over groups of 4 * span values. Each butterfly takes x0..x3 at
// distance span and writes x0 + x1 + x2 + x3, w1 (x0 - x1 + s i (x2 - x3)),
// w2 (x0 + x1 - x2 - x3) and w3 (x0 - x1 - s i (x2 - x3)). The last pass of a
// transform has a single group whose twiddles are 1.
template <bool backward, bool rotated>
OVL_AVX2_CLONES void radix4Pass (double* a, size_t count, size_t span, const double* table)
{
    const size_t groupLength = 4 * span;
    for (size_t group = 0; group * groupLength < count; ++group)
    {
        const GroupTwiddles w = rotated ? groupTwiddles<backward> (table, group) : GroupTwiddles {};
        double* p0 = a + 2 * group * groupLength;
        double* p1 = p0 + 2 * span;
        double* p2 = p1 + 2 * span;
        double* p3 = p2 + 2 * span;
        for (size_t j = 0; j < 2 * span; j += 2)
        {
            const double s01r = p0[j] + p1[j], s01i = p0[j + 1] + p1[j + 1];
            const double d01r = p0[j] - p1[j], d01i = p0[j + 1] - p1[j + 1];
            const double s23r = p2[j] + p3[j], s23i = p2[j + 1] + p3[j + 1];
            const double d23r = p2[j] - p3[j], d23i = p2[j + 1] - p3[j + 1];

            // x0 - x1 + i (x2 - x3) and x0 - x1 - i (x2 - x3)
            const double plusR = d01r - d23i, plusI = d01i + d23r;
            const double minusR = d01r + d23i, minusI = d01i - d23r;
            const double t1r = backward ? minusR : plusR, t1i = backward ? minusI : plusI;
            const double t3r = backward ? plusR : minusR, t3i = backward ? plusI : minusI;
            const double t2r = s01r - s23r, t2i = s01i - s23i;

            p0[j] = s01r + s23r;
            p0[j + 1] = s01i + s23i;
            if (rotated)
            {
                p1[j] = w.r1 * t1r - w.i1 * t1i;
                p1[j + 1] = w.r1 * t1i + w.i1 * t1r;
                p2[j] = w.r2 * t2r - w.i2 * t2i;
                p2[j + 1] = w.r2 * t2i + w.i2 * t2r;
                p3[j] = w.r3 * t3r - w.i3 * t3i;
                p3[j + 1] = w.r3 * t3i + w.i3 * t3r;
            }
            else
            {
                p1[j] = t1r;
                p1[j + 1] = t1i;
                p2[j] = t2r;
                p2[j + 1] = t2i;
                p3[j] = t3r;
                p3[j + 1] = t3i;
            }
        }
    }
}

// The last pass when log2 M is odd: one group of two halves, no twiddles.
void radix2LastPass (double* a, size_t span)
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

// Complex FFT of `count` values that are already in bit-reversed order.
template <bool backward>
void complexTransform (double* a, size_t count, const double* twiddles)
{
    size_t span = 1;
    for (; 4 * span < count; span *= 4)
        radix4Pass<backward, true> (a, count, span, twiddles);
    if (4 * span == count)
        radix4Pass<backward, false> (a, count, span, twiddles);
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
// 0.5 sin (2 pi m / N) at N/4 - m.
OVL_AVX2_CLONES void realSplit (double* a, size_t n, const double* cosines, double sign)
{
    const size_t quarter = n / 4;
    for (size_t k = 1; k < quarter; ++k)
    {
        const size_t j = 2 * k;
        const size_t m = n - 2 * k;
        const double yr = 0.5 - cosines[quarter - k];
        const double yi = sign * cosines[k];
        const double dr = a[j] - a[m];
        const double di = a[j + 1] + a[m + 1];
        const double pr = yr * dr - yi * di;
        const double pi = yr * di + yi * dr;
        a[j] -= pr;
        a[j + 1] -= pi;
        a[m] += pr;
        a[m + 1] -= pi;
    }
}

// Twiddles of the complex FFT of N/2 points: exp(2 pi i m / (N/2)) for m below N/8,
// in bit-reversed order; `length` = N/4 doubles.
void makeTwiddles (double* w, size_t length, int32_t* workArea)
{
    workArea[0] = int32_t (length);
    workArea[1] = 1;
    if (length <= 2)
        return;
    const size_t half = length / 2;
    const double delta = std::atan (1.0) / double (half);
    w[0] = 1.0;
    w[1] = 0.0;
    w[half] = w[half + 1] = std::cos (delta * double (half));
    if (half > 2)
    {
        for (size_t j = 2; j < half; j += 2)
        {
            const double c = std::cos (delta * double (j));
            const double s = std::sin (delta * double (j));
            w[j] = c;
            w[j + 1] = s;
            w[length - j] = s;
            w[length - j + 1] = c;
        }
        bitReverse (w, length / 2, workArea + 2);
    }
}

// The cosine table of the split step; `length` = N/4 entries.
void makeCosines (double* c, size_t length, int32_t* workArea)
{
    workArea[1] = int32_t (length);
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
        release (workArea);
        release (table);
        release (buffer);
        return;
    }

    workArea.assign (2 + floorSqrt (size), 0);
    table.assign (size / 2, 0.0);
    buffer.assign (size, 0.0);
    makeTwiddles (table.data(), size / 4, workArea.data());
    makeCosines (table.data() + size / 4, size / 4, workArea.data());
}

void OouraFFT::forwardInPlace()
{
    double* a = buffer.data();
    if (size >= 4)
    {
        bitReverse (a, size / 2, workArea.data() + 2);
        complexTransform<false> (a, size / 2, table.data());
        realSplit (a, size, table.data() + size / 4, 1.0);
    }
    const double difference = a[0] - a[1];
    a[0] += a[1];
    a[1] = difference;
}

void OouraFFT::inverseInPlace()
{
    double* a = buffer.data();
    a[1] = 0.5 * (a[0] - a[1]);
    a[0] -= a[1];
    if (size >= 4)
    {
        realSplit (a, size, table.data() + size / 4, -1.0);
        bitReverse (a, size / 2, workArea.data() + 2);
        complexTransform<true> (a, size / 2, table.data());
    }
}

void OouraFFT::fft (const float* data, float* re, float* im)
{
    if (size == 0)
        return;

    double* b = buffer.data();
    for (size_t n = 0; n < size; ++n)
        b[n] = double (data[n]);

    forwardInPlace();

    // Ooura's sine sums are the negated imaginary parts of the standard forward DFT.
    const size_t half = size / 2;
    for (size_t k = 0; k < half; ++k)
    {
        re[k] = float (b[2 * k]);
        im[k] = float (-b[2 * k + 1]);
    }
    re[half] = float (b[1]);
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void OouraFFT::ifft (float* data, const float* re, const float* im)
{
    if (size == 0)
        return;

    double* b = buffer.data();
    const size_t half = size / 2;
    for (size_t k = 0; k < half; ++k)
    {
        b[2 * k] = double (re[k]);
        b[2 * k + 1] = -double (im[k]);
    }
    b[1] = double (re[half]);

    inverseInPlace();

    const double scale = 2.0 / double (size);
    for (size_t n = 0; n < size; ++n)
        data[n] = float (b[n] * scale);
}

} // namespace audiofft
