/*
 * Tests AudioFFT, a real-input transform whose forward pass writes bins into separate real and
 * imaginary arrays and whose inverse rebuilds the samples. The helper forward sizes both arrays
 * with ComplexSize and runs one fft after init, and directDft gives a long-double reference for
 * bins 0 to n/2. The tests check round trips, agreement with that reference, single-bin spectra of
 * known signals and the flat spectrum of an impulse. They also check that the inverse never reads
 * the imaginary parts at DC and Nyquist, that re-initialising works, and that sizes 0, 1, 3 and
 * 100 leave every buffer untouched.
 */
#include "audiofft/AudioFFT.h"

#include "convolution_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using audiofft::AudioFFT;

// Bins from DC up to Nyquist, kept as two parallel arrays in the layout the transform writes.
struct Spectrum
{
    std::vector<float> re, im;
};

// init must already have been called with signal.size(). The tests read bins 0 to n/2, so
// ComplexSize must return at least n/2 + 1.
Spectrum forward (AudioFFT& fft, const std::vector<float>& signal)
{
    Spectrum s { std::vector<float> (AudioFFT::ComplexSize (signal.size())), std::vector<float> (AudioFFT::ComplexSize (signal.size())) };
    fft.fft (signal.data(), s.re.data(), s.im.data());
    return s;
}

// Doubles from `from` up to and including `to`; for example, (2, 16) gives 2, 4, 8, 16. A `from`
// of 0 would never grow.
std::vector<size_t> powersOfTwo (size_t from, size_t to)
{
    std::vector<size_t> sizes;
    for (size_t n = from; n <= to; n *= 2)
        sizes.push_back (n);
    return sizes;
}

// X[k] = sum x[n] exp(-2 pi i k n / N) in long double, angles reduced exactly.
Spectrum directDft (const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<long double> cosines (n), sines (n);
    for (size_t m = 0; m < n; ++m)
    {
        const long double angle = 2.0L * 3.141592653589793238462643383279502884L * (long double) m / (long double) n;
        cosines[m] = std::cos (angle);
        sines[m] = std::sin (angle);
    }
    // For real input the bins above n/2 are conjugates of those below, so only n/2 + 1 are
    // computed.
    Spectrum s { std::vector<float> (n / 2 + 1), std::vector<float> (n / 2 + 1) };
    for (size_t k = 0; k <= n / 2; ++k)
    {
        long double re = 0.0L, im = 0.0L;
        for (size_t t = 0; t < n; ++t)
        {
            // For n = 8, k = 3 and t = 5, the product 15 wraps to table entry 7, which is the same
            // angle less one full turn.
            re += (long double) x[t] * cosines[(k * t) % n];
            // Subtracted because the kernel is exp(-i angle), whose imaginary part is -sin.
            im -= (long double) x[t] * sines[(k * t) % n];
        }
        s.re[k] = float (re);
        s.im[k] = float (im);
    }
    return s;
}
} // namespace

// y is compared with x directly, so ifft must apply the 1/n scaling itself.
TEST (AudioFFT, InverseRestoresTheInputAtEverySize)
{
    for (size_t n : powersOfTwo (2, 65536))
    {
        SCOPED_TRACE (n);
        AudioFFT fft;
        fft.init (n);
        // Seeding with the size gives each size different noise, and the same noise on every run.
        const std::vector<float> x = convolutiontest::noise (n, uint32_t (n));
        Spectrum s = forward (fft, x);
        std::vector<float> y (n);
        fft.ifft (y.data(), s.re.data(), s.im.data());
        float worst = 0.0f;
        for (size_t i = 0; i < n; ++i)
            worst = std::max (worst, std::abs (y[i] - x[i]));
        EXPECT_LT (worst, 5e-7f);
    }
}

TEST (AudioFFT, ForwardMatchesTheDirectDftAtEverySize)
{
    // 8192 and up run each stage in several parts.
    std::vector<size_t> sizes = powersOfTwo (2, 2048);
    sizes.push_back (8192);
    for (size_t n : sizes)
    {
        SCOPED_TRACE (n);
        AudioFFT fft;
        fft.init (n);
        const std::vector<float> x = convolutiontest::noise (n, uint32_t (3 * n));
        const Spectrum actual = forward (fft, x);
        const Spectrum expected = directDft (x);

        // The tolerance is relative to the largest reference bin, so it scales with the spectrum;
        // for example, a peak of 40 allows 1e-5.
        double peak = 0.0;
        for (size_t k = 0; k <= n / 2; ++k)
            peak = std::max (peak, std::hypot (double (expected.re[k]), double (expected.im[k])));
        // Double arithmetic inside: only the final rounding to float is visible.
        const double tolerance = 2.5e-7 * peak;
        for (size_t k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR (actual.re[k], expected.re[k], tolerance) << "bin " << k;
            EXPECT_NEAR (actual.im[k], expected.im[k], tolerance) << "bin " << k;
        }
    }
}

TEST (AudioFFT, NamedSignalsGiveTheirKnownSpectra)
{
    constexpr double pi = 3.14159265358979323846;
    // Each signal's spectrum is zero except in one bin.
    struct Case
    {
        const char* name;
        float (*sample) (size_t n, size_t size);
        size_t (*bin) (size_t size);
        float (*re) (size_t size);
        float (*im) (size_t size);
    };
    // A constant c puts c·n at DC, and alternating ±1 puts n at bin n/2. One sine period is
    // (e^{iθ} − e^{−iθ})/2i, so bin 1 gets −n/2 in the imaginary part; at n = 8 that is −4i.
    const Case cases[] = {
        { "constant 0.75",
          [] (size_t, size_t) { return 0.75f; },
          [] (size_t) { return size_t (0); },
          [] (size_t size) { return 0.75f * float (size); },
          [] (size_t) { return 0.0f; } },
        { "alternating +1, -1",
          [] (size_t n, size_t) { return n % 2 == 0 ? 1.0f : -1.0f; },
          [] (size_t size) { return size / 2; },
          [] (size_t size) { return float (size); },
          [] (size_t) { return 0.0f; } },
        { "one sine period",
          [] (size_t n, size_t size) { return float (std::sin (2.0 * pi * double (n) / double (size))); },
          [] (size_t) { return size_t (1); },
          [] (size_t) { return 0.0f; },
          [] (size_t size) { return -0.5f * float (size); } },
    };

    for (const Case& c : cases)
    {
        // Sizes start at 4 because at n = 2 the sine samples are sin 0 and sin π, which leave
        // nothing in bin 1, which is also the Nyquist bin there.
        for (size_t n : powersOfTwo (4, 4096))
        {
            SCOPED_TRACE (testing::Message() << c.name << ", size " << n);
            std::vector<float> x (n);
            for (size_t i = 0; i < n; ++i)
                x[i] = c.sample (i, n);
            AudioFFT fft;
            fft.init (n);
            const Spectrum s = forward (fft, x);
            const size_t bin = c.bin (n);
            // Bin values grow with n, so the tolerance does too; n = 4096 allows about 0.004.
            const float tolerance = 1e-6f * float (n);
            for (size_t k = 0; k <= n / 2; ++k)
            {
                EXPECT_NEAR (s.re[k], k == bin ? c.re (n) : 0.0f, tolerance) << "bin " << k;
                EXPECT_NEAR (s.im[k], k == bin ? c.im (n) : 0.0f, tolerance) << "bin " << k;
            }
            // These are exact comparisons: for real input these two bins are purely real, and the
            // transform must write 0 there, not a rounding residue.
            EXPECT_EQ (s.im[0], 0.0f);
            EXPECT_EQ (s.im[n / 2], 0.0f);
        }
    }
}

TEST (AudioFFT, UnitImpulseHasAFlatSpectrumAtEverySize)
{
    for (size_t n : powersOfTwo (2, 65536))
    {
        SCOPED_TRACE (n);
        std::vector<float> x (n, 0.0f);
        x[0] = 1.0f;
        AudioFFT fft;
        fft.init (n);
        const Spectrum s = forward (fft, x);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            // ASSERT stops at the first bad bin, so a broken size reports once instead of for
            // thousands of bins.
            ASSERT_NEAR (s.re[k], 1.0f, 1e-6f) << "bin " << k;
            ASSERT_NEAR (s.im[k], 0.0f, 1e-6f) << "bin " << k;
        }
    }
}

TEST (AudioFFT, InverseIgnoresTheImaginaryPartsOfDcAndNyquist)
{
    // At n = 2, DC and Nyquist are the only bins.
    for (size_t n : { size_t (2), size_t (4), size_t (8), size_t (256), size_t (4096) })
    {
        SCOPED_TRACE (n);
        AudioFFT fft;
        fft.init (n);
        std::vector<float> re = convolutiontest::noise (n / 2 + 1, 11);
        std::vector<float> im = convolutiontest::noise (n / 2 + 1, 12);
        // The clean run zeroes both imaginary parts, so the polluted run differs only in them.
        // Bit-equal outputs show the inverse never reads them.
        im[0] = 0.0f;
        im[n / 2] = 0.0f;
        std::vector<float> clean (n), polluted (n);
        fft.ifft (clean.data(), re.data(), im.data());
        im[0] = 123.0f;
        im[n / 2] = -7.5f;
        fft.ifft (polluted.data(), re.data(), im.data());
        EXPECT_EQ (clean, polluted);
    }
}

TEST (AudioFFT, ReinitialisingGivesTheTransformOfTheNewSize)
{
    const std::vector<float> small = convolutiontest::noise (64, 21);
    const std::vector<float> large = convolutiontest::noise (1024, 22);
    AudioFFT freshSmall, freshLarge;
    freshSmall.init (64);
    freshLarge.init (1024);
    const Spectrum expectedSmall = forward (freshSmall, small);
    const Spectrum expectedLarge = forward (freshLarge, large);

    AudioFFT fft;
    fft.init (64);
    fft.init (64); // unchanged size: nothing happens
    Spectrum s = forward (fft, small);
    EXPECT_EQ (s.re, expectedSmall.re);
    EXPECT_EQ (s.im, expectedSmall.im);

    fft.init (1024);
    s = forward (fft, large);
    EXPECT_EQ (s.re, expectedLarge.re);
    EXPECT_EQ (s.im, expectedLarge.im);

    // A size of 0 drops the set-up without blocking a later valid init.
    fft.init (0);
    fft.init (64);
    s = forward (fft, small);
    EXPECT_EQ (s.re, expectedSmall.re);
    EXPECT_EQ (s.im, expectedSmall.im);
}

TEST (AudioFFT, EmptyOrInvalidSizeTransformsNothing)
{
    // Size 1 is included: a one-sample transform must also leave the buffers alone.
    for (size_t size : { size_t (0), size_t (1), size_t (100), size_t (3) })
    {
        SCOPED_TRACE (size);
        AudioFFT fft;
        // A valid size is set first, so the bad size must discard it rather than keep transforming
        // at 128.
        fft.init (128);
        fft.init (size);
        // The buffers are longer than any size tried and filled with distinct constants, so any
        // write at all shows up.
        std::vector<float> data (256, 0.5f), re (256, 2.0f), im (256, 3.0f);
        fft.fft (data.data(), re.data(), im.data());
        fft.ifft (data.data(), re.data(), im.data());
        EXPECT_EQ (data, std::vector<float> (256, 0.5f));
        EXPECT_EQ (re, std::vector<float> (256, 2.0f));
        EXPECT_EQ (im, std::vector<float> (256, 3.0f));
    }
}
