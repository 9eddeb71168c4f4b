// Each kernel written over its sample type gives, on a simd::Lanes or simd::WideLanes of
// values, exactly what its scalar form gives on each value: the scalar form is the reference (and the code that
// runs where there are no vector extensions). The delay line's lane read is checked in
// lane_delay_line_test.cpp, the FIR bank against its scalar sum in fir_test.cpp.
#include "framework/dsp/FirstOrderFilter.h"
#include "framework/dsp/Saturation.h"
#include "framework/dsp/SinCos.h"
#include "framework/dsp/simd/Lanes.h"
#include "framework/dsp/simd/TargetClones.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace simd = OVL::DSP::simd;

namespace
{
// Values across a kernel's range, its edges, and beyond them, a whole number of wide
// lanes long.
std::vector<double> testValues (double limit)
{
    std::vector<double> u { 0.0, -0.0, 1e-12, -1e-300, limit, -limit, limit * (1.0 + 1e-15), 1e3 * limit, -1e3 * limit };
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> spread (-1.5 * limit, 1.5 * limit);
    while (u.size() < 400 || u.size() % simd::wideWidth != 0)
        u.push_back (spread (rng));
    return u;
}

template <typename V>
class LaneKernels : public ::testing::Test
{
};
using LaneTypes = ::testing::Types<simd::Lanes, simd::WideLanes>;
TYPED_TEST_SUITE (LaneKernels, LaneTypes);
} // namespace

TYPED_TEST (LaneKernels, SaturationMatchesValueByValue)
{
    using V = TypeParam;
    constexpr int width = simd::lanesOf<V>;
    OVL::DSP::SaturationTable table;
    table.fill();
    for (const double headroom : { 0.36, 0.5, 1.0, 0.04 })
    {
        const auto u = testValues (16.0 * headroom);
        for (size_t k = 0; k < u.size(); k += width)
        {
            const V out = table.saturate (simd::load<V> (u.data() + k), headroom);
            for (int lane = 0; lane < width; ++lane)
                ASSERT_EQ (simd::lane (out, lane), table.saturate (u[k + (size_t) lane], headroom)) << "u " << u[k + (size_t) lane];

            // With fewer live lanes the live ones are unchanged, and a lane past them fed 0
            // (as the engine feeds them) gives 0.
            for (int live = 1; live < width; ++live)
            {
                const V in = simd::make<V> ([&] (int lane) { return lane < live ? u[k + (size_t) lane] : 0.0; });
                const V partial = table.saturate (in, headroom, live);
                for (int lane = 0; lane < width; ++lane)
                    ASSERT_EQ (simd::lane (partial, lane), lane < live ? table.saturate (u[k + (size_t) lane], headroom) : 0.0) << live << " " << lane;
            }
        }
    }
}

namespace
{
// The saturation in code compiled for AVX-512, as the engine's wide forms are.
OVL_WIDE_TARGET void saturateInWideForm (const OVL::DSP::SaturationTable& table, const std::vector<double>& u, double headroom,
                                                  std::vector<double>& out)
{
    for (size_t k = 0; k < u.size(); k += simd::wideWidth)
        simd::store (out.data() + k, table.saturate (simd::load<simd::WideLanes> (u.data() + k), headroom));
}
} // namespace

TEST (LaneKernels, SaturationInTheAvx512FormMatchesValueByValue)
{
    if (! simd::hasWideVectors())
        GTEST_SKIP() << "the processor has no AVX-512";
    OVL::DSP::SaturationTable table;
    table.fill();
    for (const double headroom : { 0.36, 0.5, 0.04 })
    {
        const auto u = testValues (16.0 * headroom);
        std::vector<double> out (u.size());
        saturateInWideForm (table, u, headroom, out);
        for (size_t k = 0; k < u.size(); ++k)
            ASSERT_EQ (out[k], table.saturate (u[k], headroom)) << "u " << u[k];
    }
}

TYPED_TEST (LaneKernels, FirstOrderFiltersMatchFilterByFilter)
{
    using V = TypeParam;
    constexpr int width = simd::lanesOf<V>;
    // Filters side by side share the coefficients and keep their own states.
    const auto x = testValues (1.0);
    for (const auto& c : { OVL::DSP::lowPass (3550.0, 176400.0, 0.8), OVL::DSP::highPass (25.2, 176400.0, 0.8),
                           OVL::DSP::hissShelf (6358.0, 192000.0, 0.0059, 0.7079) })
    {
        V laneState = simd::broadcast<V> (0.0);
        double states[(size_t) width] {};
        for (size_t k = 0; k + width <= x.size(); k += width)
        {
            const V out = OVL::DSP::processFirstOrder (c, laneState, simd::load<V> (x.data() + k));
            for (int lane = 0; lane < width; ++lane)
            {
                ASSERT_EQ (simd::lane (out, lane), OVL::DSP::processFirstOrder (c, states[lane], x[k + (size_t) lane])) << k;
                ASSERT_EQ (simd::lane (laneState, lane), states[lane]);
            }
        }
    }
}

TYPED_TEST (LaneKernels, SineAndCosineMatchValueByValue)
{
    using V = TypeParam;
    constexpr int width = simd::lanesOf<V>;
    // Over the oscillators' range, in every quadrant and at its edges.
    std::vector<double> x { 0.0, 1e-300, 0.7853981633974483, 1.5707963267948966, 3.141592653589793, 4.71238898038469, 1e5, 1048575.9 };
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> spread (0.0, 2000.0);
    while (x.size() < 400 || x.size() % width != 0)
        x.push_back (spread (rng));
    for (size_t k = 0; k < x.size(); k += width)
    {
        V s, c;
        OVL::DSP::sinCos (simd::load<V> (x.data() + k), s, c);
        for (int lane = 0; lane < width; ++lane)
        {
            double sine, cosine;
            OVL::DSP::sinCos (x[k + (size_t) lane], sine, cosine);
            ASSERT_EQ (simd::lane (s, lane), sine) << x[k + (size_t) lane];
            ASSERT_EQ (simd::lane (c, lane), cosine) << x[k + (size_t) lane];
        }
    }
}
