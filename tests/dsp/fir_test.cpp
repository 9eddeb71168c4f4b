#include "framework/dsp/Fir.h"
#include "framework/dsp/SlidingHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace OVL::DSP;

TEST (Fir, DotProductMatchesPlainSumForEveryLength)
{
    for (int n : { 0, 1, 3, 4, 5, 33, 65, 129 })
    {
        std::vector<double> a ((size_t) n), b ((size_t) n);
        double expected = 0.0;
        for (int k = 0; k < n; ++k)
        {
            a[(size_t) k] = 0.5 + 0.25 * k;
            b[(size_t) k] = (k % 3) - 1.0 / (k + 1);
            expected += a[(size_t) k] * b[(size_t) k];
        }
        EXPECT_NEAR (dotProduct (a.data(), b.data(), n), expected, 1e-12 * (1 + n * n)) << n;
    }
}

TEST (Fir, DotProductsOfSeveralWindowsEachGiveTheirOwnDotProductExactly)
{
    // A pair of windows and one alone must each sum exactly as dotProduct does.
    for (int n : { 1, 7, 8, 33, 129 })
    {
        std::vector<double> b ((size_t) n), data (3 * (size_t) n);
        for (int k = 0; k < n; ++k)
            b[(size_t) k] = std::sin (0.37 * k) / (k + 1);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = std::cos (1.3 * (double) i) * 1e3;
        const double* windows[3] { data.data(), data.data() + n, data.data() + 2 * n };
        double out[3] {}, scalar[3] {};
        dotProducts<OVL::DSP::simd::Lanes, 2> (windows, b.data(), n, out);
        dotProducts<OVL::DSP::simd::Lanes, 1> (windows + 2, b.data(), n, out + 2);
        for (int w = 0; w < 3; ++w)
        {
            dotProducts<double, 1> (windows + w, b.data(), n, scalar + w); // the reference form
            EXPECT_EQ (out[w], dotProduct (windows[w], b.data(), n)) << n << " " << w;
            EXPECT_EQ (out[w], scalar[w]) << n << " " << w;
        }
    }
}

TEST (Fir, SlidingHistoryWindowIsTheLastSamplesAcrossItsSlides)
{
    // Pushes of 3 samples into 4 slack samples slide the window back at every second push.
    constexpr int length = 5, channels = 2, perPush = 3;
    SlidingHistory history;
    history.realloc (channels, length, 4);
    auto sample = [] (int index, int ch) { return index < 0 ? 0.0 : 100.0 * ch + index + 1; };
    for (int pushed = 0; pushed <= 30; pushed += perPush)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int k = 0; k < length; ++k)
                ASSERT_EQ (history.window (ch)[k], sample (pushed - length + k, ch)) << pushed << " " << ch << " " << k;
        history.push (channels, perPush, [&] (double* next, int ch) {
            for (int k = 0; k < perPush; ++k)
                next[k] = sample (pushed + k, ch);
        });
    }
    history.clear();
    for (int k = 0; k < length; ++k)
        EXPECT_EQ (history.window (1)[k], 0.0);
}

TEST (Fir, BankOfFourSumsEachFilterFromTheNewestSample)
{
    // Three histories: a pair run side by side and one alone must each give their own sums.
    const std::vector<double> histories[] { { 1.0, 2.0, 3.0, 4.0, 5.0 }, // oldest first
                                            { -1.0, 0.5, 0.25, 8.0, 16.0 },
                                            { 7.0, 6.0, 5.0, 4.0, 3.0 } };
    const std::vector<double> coefficients { 0.0, 0.0, 0.5, 1.0, // the oldest sample's taps
                                             0.0, 0.0, 0.4, 0.0, //
                                             0.0, 0.0, 0.3, 0.0, //
                                             0.0, 1.0, 0.2, 0.0, //
                                             1.0, 0.0, 0.1, 0.0 };
    // Each sample stored as the bank reads it.
    std::vector<double> stored[3];
    const double* windows[3];
    for (int h = 0; h < 3; ++h)
    {
        for (const double x : histories[h])
            stored[h].insert (stored[h].end(), (size_t) firBankSampleCopies, x);
        windows[h] = stored[h].data();
    }
    double out[12] {};
    firBank4<OVL::DSP::simd::Lanes, 2> (windows, coefficients.data(), 5, out);
    firBank4<OVL::DSP::simd::Lanes, 1> (windows + 2, coefficients.data(), 5, out + 8);
    for (int h = 0; h < 3; ++h)
    {
        const auto& history = histories[h];
        EXPECT_EQ (out[4 * h], history[4]) << h;     // the newest sample
        EXPECT_EQ (out[4 * h + 1], history[3]) << h; // one sample back
        double expected = 0.0;
        for (int i = 4; i >= 0; --i)
            expected += coefficients[(size_t) (4 * i + 2)] * history[(size_t) i];
        EXPECT_EQ (out[4 * h + 2], expected) << h; // the same order, so the same rounding
        EXPECT_EQ (out[4 * h + 3], history[0]) << h; // the oldest sample
    }
    // The scalar form, one filter at a time, is the reference the lanes must match.
    double scalar[12] {};
    for (int h = 0; h < 3; ++h)
        firBank4<double, 1> (windows + h, coefficients.data(), 5, scalar + 4 * h);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (out[k], scalar[k]) << k;
}
