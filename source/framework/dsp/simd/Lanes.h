#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

// The one place where the engine's kernels meet vector hardware.
//
// A kernel is written once, as a template over its sample type V: double for one lane, or
// Lanes for `width` lanes side by side. With GNU vector extensions (GCC, Clang) Lanes is
// four doubles in one AVX register (or two SSE2 registers), and its arithmetic is lane by
// lane, the same operations as on each double, so both forms give the same results bit
// for bit. Without them Lanes is double itself: every kernel then runs one lane at a time
// in its scalar form, which is also the readable reference.
//
// Kernels use the usual operators, comparisons and `condition ? a : b` on V; the helpers
// below cover what differs between the two forms: building a V lane by lane, reading one
// lane, truncating to table indices and reading tables at them.
namespace OVL::DSP::simd
{
#if defined(__GNUC__)
using Lanes = double __attribute__ ((vector_size (4 * sizeof (double))));
using LaneIndices = int __attribute__ ((vector_size (4 * sizeof (int))));
inline constexpr int width = 4;
#else
using Lanes = double;
using LaneIndices = int;
inline constexpr int width = 1;
#endif

// For helpers that take or return Lanes: always inlined into the kernel that calls them,
// so a vector never crosses a call between code built for different instruction sets
// (whose calling conventions for it differ; see TargetClones.h).
#define OVL_LANE_INLINE [[gnu::always_inline]] inline

// Lets the compiler unroll the loop that follows n times.
#define OVL_UNROLL(n) _Pragma (OVL_UNROLL_TEXT (GCC unroll n))
#define OVL_UNROLL_TEXT(x) #x

// Lanes per value of a sample type.
template <typename V>
inline constexpr int lanesOf = std::is_same_v<V, double> ? 1 : width;

// A value whose lane k is laneValue (k).
template <typename V, typename LaneValue>
OVL_LANE_INLINE V make (LaneValue laneValue) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        return laneValue (0);
    else
        return V { laneValue (0), laneValue (1), laneValue (2), laneValue (3) };
}

// The same value in every lane.
template <typename V>
OVL_LANE_INLINE V broadcast (double x) noexcept
{
    return make<V> ([x] (int) { return x; });
}

// Lane k of a value (of doubles or of indices).
template <typename V>
OVL_LANE_INLINE auto lane (V v, [[maybe_unused]] int k) noexcept
{
    if constexpr (std::is_arithmetic_v<V>)
        return v;
    else
        return v[k];
}

// Lanes `first` .. `first + lanesOf<V> - 1` of an array of doubles, and back. Whole
// values only: the arrays are a whole number of values long.
template <typename V>
OVL_LANE_INLINE V load (const double* values) noexcept
{
    V v;
    std::memcpy (&v, values, sizeof v);
    return v;
}

template <typename V>
OVL_LANE_INLINE void store (double* values, V v) noexcept
{
    std::memcpy (values, &v, sizeof v);
}

// Lanes first .. first + lanesOf<V> - 1 of an array, 0 for those at or past count: the
// lanes past the last channel or tape lane compute from zeros and are never read.
template <typename V>
OVL_LANE_INLINE V loadUpTo (const double* values, int first, int count) noexcept
{
    return make<V> ([=] (int k) { return first + k < count ? values[first + k] : 0.0; });
}

// Truncation toward zero to table indices, and the indices back as doubles.
OVL_LANE_INLINE int truncate (double x) noexcept { return (int) x; }
OVL_LANE_INLINE double toDouble (int i) noexcept { return (double) i; }
#if defined(__GNUC__)
OVL_LANE_INLINE LaneIndices truncate (Lanes x) noexcept { return __builtin_convertvector (x, LaneIndices); }
OVL_LANE_INLINE Lanes toDouble (LaneIndices i) noexcept { return __builtin_convertvector (i, Lanes); }
#endif

// table[i] for each lane's index.
OVL_LANE_INLINE double gather (const double* table, int i) noexcept { return table[i]; }
#if defined(__GNUC__)
OVL_LANE_INLINE Lanes gather (const double* table, LaneIndices i) noexcept
{
    return Lanes { table[i[0]], table[i[1]], table[i[2]], table[i[3]] };
}
#endif

} // namespace OVL::DSP::simd
