#pragma once

#include "framework/dsp/simd/TargetClones.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

// The one place where the engine's kernels meet vector hardware.
//
// A kernel is written once, as a template over its sample type V: double for one lane, or
// Lanes for `width` lanes side by side (WideLanes for `wideWidth`). With GNU vector
// extensions (GCC, Clang) Lanes is four doubles in one AVX register (or two SSE2
// registers), WideLanes eight (one AVX-512 register), and their arithmetic is lane by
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
// N doubles side by side, and N table indices. (GCC keeps a vector size that depends on a
// template parameter only in a class template's member typedef, not in an alias template.)
template <int N>
struct VectorsOf
{
    typedef double Lanes __attribute__ ((vector_size (N * sizeof (double))));
    typedef int Indices __attribute__ ((vector_size (N * sizeof (int))));
};
template <int N>
using LanesOf = typename VectorsOf<N>::Lanes;
template <int N>
using IndicesOf = typename VectorsOf<N>::Indices;
inline constexpr int width = 4;
inline constexpr int wideWidth = 8;
#else
template <int N>
using LanesOf = double;
template <int N>
using IndicesOf = int;
inline constexpr int width = 1;
inline constexpr int wideWidth = 1;
#endif
// Four lanes: one AVX register. Wide lanes: eight, one AVX-512 register (two AVX ones),
// for a stage with more than four lanes of work.
using Lanes = LanesOf<width>;
using WideLanes = LanesOf<wideWidth>;

// For helpers that take or return Lanes: always inlined into the kernel that calls them,
// so a vector never crosses a call between code built for different instruction sets
// (whose calling conventions for it differ; see TargetClones.h).
#define OVL_LANE_INLINE [[gnu::always_inline]] inline

// Lets the compiler unroll the loop that follows n times.
#define OVL_UNROLL(n) _Pragma (OVL_UNROLL_TEXT (GCC unroll n))
#define OVL_UNROLL_TEXT(x) #x

// Lanes per value of a sample type.
template <typename V>
inline constexpr int lanesOf = (int) (sizeof (V) / sizeof (double));

template <typename V, typename LaneValue, std::size_t... k>
OVL_LANE_INLINE V makeFrom (LaneValue& laneValue, std::index_sequence<k...>) noexcept
{
    return V { laneValue ((int) k)... };
}

// A value whose lane k is laneValue (k).
template <typename V, typename LaneValue>
OVL_LANE_INLINE V make (LaneValue laneValue) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        return laneValue (0);
    else
        return makeFrom<V> (laneValue, std::make_index_sequence<(std::size_t) lanesOf<V>> {});
}

// The same value in every lane: one broadcast instruction, where building the lanes one
// by one compiles to one inserting instruction per lane.
template <typename V, std::size_t... k>
OVL_LANE_INLINE V broadcastFrom (double x, std::index_sequence<k...>) noexcept
{
    const V first { x };
    return __builtin_shufflevector (first, first, ((void) k, 0)...);
}

template <typename V>
OVL_LANE_INLINE V broadcast (double x) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        return x;
    else
        return broadcastFrom<V> (x, std::make_index_sequence<(std::size_t) lanesOf<V>> {});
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
template <typename V, typename = std::enable_if_t<! std::is_arithmetic_v<V>>>
OVL_LANE_INLINE auto truncate (V x) noexcept
{
    return __builtin_convertvector (x, IndicesOf<lanesOf<V>>);
}
// Indices, or floats, as doubles: lane by lane, which GCC compiles to one widening
// conversion; __builtin_convertvector would widen the two halves apart.
template <typename I, std::size_t... k>
OVL_LANE_INLINE auto toDoubleFrom (I i, std::index_sequence<k...>) noexcept
{
    return LanesOf<(int) sizeof... (k)> { (double) i[k]... };
}
template <typename I, typename = std::enable_if_t<! std::is_arithmetic_v<I>>>
OVL_LANE_INLINE auto toDouble (I i) noexcept
{
    return toDoubleFrom (i, std::make_index_sequence<sizeof (I) / sizeof (int)> {});
}
#endif

// Values built from narrower ones with one load and a few shuffles, where building lane by
// lane would load and insert every lane.
#if defined(__GNUC__)
// The lanes of a, then those of b.
template <int N, std::size_t... k>
OVL_LANE_INLINE LanesOf<2 * N> concatenate (LanesOf<N> a, LanesOf<N> b, std::index_sequence<k...>) noexcept
{
    return __builtin_shufflevector (a, b, (int) k...);
}

// A V whose lanes N p .. N p + N - 1 are piece (p), a LanesOf<N>.
template <typename V, int N, typename Piece>
OVL_LANE_INLINE V fromPieces (Piece piece, int first = 0) noexcept
{
    if constexpr (lanesOf<V> == N)
        return piece (first);
    else
    {
        using Half = LanesOf<lanesOf<V> / 2>;
        constexpr int halfPieces = lanesOf<V> / 2 / N;
        return concatenate<lanesOf<V> / 2> (fromPieces<Half, N> (piece, first), fromPieces<Half, N> (piece, first + halfPieces),
                                            std::make_index_sequence<(std::size_t) lanesOf<V>> {});
    }
}

// Lanes of two V laid out as pairs side by side, `first` = 0 or 1 of each pair: lane 2m
// is lane 2m + first of `even`, lane 2m + 1 lane 2m + first of `odd`.
template <int first, int N, std::size_t... k>
OVL_LANE_INLINE LanesOf<N> pairMembers (LanesOf<N> even, LanesOf<N> odd, std::index_sequence<k...>) noexcept
{
    return __builtin_shufflevector (even, odd, (int) (k % 2 == 0 ? k + first : N + k - 1 + first)...);
}

// Two neighbouring floats as two lanes of doubles: one 8-byte load and one conversion.
OVL_LANE_INLINE LanesOf<2> floatPair (const float* x) noexcept
{
    typedef float Floats __attribute__ ((vector_size (4 * sizeof (float))));
    double bits;
    std::memcpy (&bits, x, sizeof bits);
    const auto f = (Floats) LanesOf<2> { bits, 0.0 };
    return LanesOf<2> { f[0], f[1] };
}

// Two pairs of neighbouring floats from two places as four lanes of doubles: two 8-byte
// loads into one register and one conversion.
OVL_LANE_INLINE LanesOf<4> floatPairs (const float* first, const float* second) noexcept
{
    typedef float Floats __attribute__ ((vector_size (4 * sizeof (float))));
    double a, b;
    std::memcpy (&a, first, sizeof a);
    std::memcpy (&b, second, sizeof b);
    return toDouble ((Floats) LanesOf<2> { a, b });
}
#else
// Every value is one lane: a piece is the value itself, and a pair its first lane.
template <typename V, int N, typename Piece>
OVL_LANE_INLINE V fromPieces (Piece piece, int first = 0) noexcept
{
    return piece (first);
}

OVL_LANE_INLINE double floatPair (const float* x) noexcept { return (double) x[0]; }
OVL_LANE_INLINE double floatPairs (const float* first, const float*) noexcept { return (double) first[0]; }
#endif

// Entries 2 i and 2 i + 1 of a table of pairs at each lane's index i, as two V: lane k of
// the first is table[2 i_k], of the second table[2 i_k + 1]. Each pair comes in one
// 16-byte load; the even lanes' pairs and the odd lanes' sit side by side in two vectors,
// and one shuffle each sorts out the two V. That is half the loads of reading the values
// lane by lane, and faster than two gather instructions, which are slow on the
// processors measured. Lanes from liveLanes on read the pairs of earlier lanes, so that
// a group whose last lanes are unused reads only what its used lanes need.
template <typename V, typename I>
OVL_LANE_INLINE std::pair<V, V> pairsAt (const double* table, I i, [[maybe_unused]] int liveLanes = lanesOf<V>) noexcept
{
    if constexpr (std::is_arithmetic_v<V>)
        return { table[2 * (std::size_t) i], table[2 * (std::size_t) i + 1] };
    else
    {
#if defined(__GNUC__)
        constexpr int n = lanesOf<V>;
        const auto pairOfLane = [&] (int lane) { return load<LanesOf<2>> (table + 2 * (std::size_t) i[lane < liveLanes ? lane : lane % liveLanes]); };
        const V even = fromPieces<V, 2> ([&] (int piece) { return pairOfLane (2 * piece); });
        const V odd = fromPieces<V, 2> ([&] (int piece) { return pairOfLane (2 * piece + 1); });
        return { pairMembers<0, n> (even, odd, std::make_index_sequence<(std::size_t) n> {}),
                 pairMembers<1, n> (even, odd, std::make_index_sequence<(std::size_t) n> {}) };
#endif
    }
}

// values[0 .. N - 1] repeated across a V: lane k is values[k % N] (N divides lanesOf<V>).
template <typename V, int N>
OVL_LANE_INLINE V repeat (const double* values) noexcept
{
    if constexpr (lanesOf<V> < N)
        return values[0];
    else
    {
        const auto piece = load<LanesOf<N>> (values);
        return fromPieces<V, N> ([piece] (int) { return piece; });
    }
}

// |x| lane by lane: the sign bit cleared, one bitwise operation.
template <typename V>
OVL_LANE_INLINE V abs (V x) noexcept
{
    if constexpr (std::is_arithmetic_v<V>)
        return std::fabs (x);
    else
    {
#if defined(__GNUC__)
        typedef long long Bits __attribute__ ((vector_size (sizeof (V))));
        return (V) ((Bits) x & ~(Bits) broadcast<V> (-0.0));
#endif
    }
}

// Whether any lane of a comparison's result is true.
template <typename M>
OVL_LANE_INLINE bool any (M mask) noexcept
{
    if constexpr (std::is_arithmetic_v<M>)
        return mask != 0;
    else
    {
        auto bits = mask[0];
        for (std::size_t k = 1; k < sizeof (M) / sizeof (mask[0]); ++k)
            bits |= mask[k];
        return bits != 0;
    }
}

} // namespace OVL::DSP::simd
