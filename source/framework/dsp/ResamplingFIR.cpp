#include "framework/dsp/ResamplingFIR.h"

#include <cmath>
#include <vector>

namespace OVL::DSP
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sideLobeAttenuationDb = 72.0;

// Cut-off in radians per sample for a factor F: just below the narrower Nyquist band,
// leaving a 5 % transition band; a factor of 1 passes everything.
double cutoffFor (int factor)
{
    constexpr double passbandEdge = 0.95 * pi; // 2.9845130209103035
    return factor == 1 ? pi : passbandEdge / factor;
}

// Chebyshev polynomial of the first kind for x >= -1 (the window only needs x >= 0).
double chebyshevPolynomial (int degree, double x)
{
    if (std::abs (x) <= 1.0)
        return std::cos (degree * std::acos (x));
    return std::cosh (degree * std::acosh (x));
}

// gain * sinc (wc (n - N/2)) * W(n) for n = 0..N, N = 32 F. Computed for the left half
// and mirrored, so the filter is exactly linear-phase.
std::vector<double> windowedSinc (int factor, double gain)
{
    const int order = firOrderPerFactor * factor;
    const int centre = order / 2;
    const double wc = cutoffFor (factor);

    std::vector<double> points ((size_t) order + 1);
    dolphChebyshevWindow (points.data(), order);

    for (int n = 0; n <= centre; ++n)
    {
        const double u = wc * ((double) n - (double) centre);
        const double sinc = std::abs (u) <= 0x1p-52 ? 1.0 : std::sin (u) / u;
        points[(size_t) n] *= gain * sinc;
        points[(size_t) (order - n)] = points[(size_t) n];
    }
    return points;
}
} // namespace

void dolphChebyshevWindow (double* window, int order)
{
    if (order < 0 || order % 2 != 0)
        return;
    if (order == 0)
    {
        window[0] = 1.0;
        return;
    }

    const int half = order / 2;
    const int period = order + 1;
    const double ripple = std::pow (10.0, sideLobeAttenuationDb / 20.0); // 3981.0717055349733
    const double x0 = std::cosh (std::acosh (ripple) / order);

    // The window is the inverse DFT of the Chebyshev polynomial sampled on the unit
    // circle: W(n) ~ 1 + (2/R) sum_t T(x0 cos(pi t / (N+1))) cos(2 pi t (n - N/2) / (N+1)).
    std::vector<double> spectrum ((size_t) half + 1);
    for (int t = 1; t <= half; ++t)
        spectrum[(size_t) t] = chebyshevPolynomial (order, x0 * std::cos (pi * t / period));

    // cos (2 pi k / (N+1)) for every k, symmetric by construction; products t * d are
    // reduced modulo N + 1 instead of evaluating cosines of large arguments.
    std::vector<double> cosine ((size_t) period);
    for (int k = 0; k <= period / 2; ++k)
    {
        cosine[(size_t) k] = std::cos (2.0 * pi * k / period);
        cosine[(size_t) (period - k) % (size_t) period] = cosine[(size_t) k];
    }

    // Unnormalised values at distances d = 0..half from the centre, each summed in order
    // of t. Eight distances at a time: their sums are independent, so their additions
    // overlap instead of each waiting for the one before; at the orders of the impulse
    // response conversion (thousands) the N^2 / 4 products dominate its cost.
    constexpr int distancesAtOnce = 8;
    std::vector<double> unnormalised ((size_t) half + 1);
    for (int first = 0; first <= half; first += distancesAtOnce)
    {
        double sums[distancesAtOnce] {};
        int steps[distancesAtOnce], k[distancesAtOnce] {};
        for (int j = 0; j < distancesAtOnce; ++j)
            steps[j] = (first + j) % period; // distances past half are computed and dropped
        for (int t = 1; t <= half; ++t)
        {
            const double a = spectrum[(size_t) t];
            for (int j = 0; j < distancesAtOnce; ++j)
            {
                k[j] += steps[j];
                if (k[j] >= period)
                    k[j] -= period;
                sums[j] += a * cosine[(size_t) k[j]];
            }
        }
        for (int j = 0; j < distancesAtOnce && first + j <= half; ++j)
            unnormalised[(size_t) (first + j)] = 1.0 + (2.0 / ripple) * sums[j];
    }

    for (int d = 0; d <= half; ++d)
    {
        const double w = unnormalised[(size_t) d] / unnormalised[0];
        window[half - d] = w;
        window[half + d] = w;
    }
}

void upsamplingFIR (double* table, int L)
{
    if (L < 1)
        return;
    const double wc = cutoffFor (L);
    const std::vector<double> prototype = windowedSinc (L, L * wc / pi);

    for (int phase = 0; phase < L; ++phase)
        for (int tap = 0; tap < firTapsPerPhase; ++tap)
        {
            const size_t n = (size_t) tap * (size_t) L + (size_t) phase;
            table[phase * firTapsPerPhase + tap] = n < prototype.size() ? prototype[n] : 0.0;
        }
}

void downsamplingFIR (double* table, int M)
{
    if (M < 1)
        return;
    const std::vector<double> taps = windowedSinc (M, cutoffFor (M) / pi);
    for (size_t n = 0; n < taps.size(); ++n)
        table[n] = taps[n];
}

} // namespace OVL::DSP
