#pragma once

#include <vector>

namespace OVL::DSP
{
// Preparing an impulse response recorded at 44.1 or 48 kHz for the running rate.

constexpr int impulseResponseRate44k = 44100;
constexpr int impulseResponseRate48k = 48000;

// Euclid's algorithm by remainders; gcd (a, 0) = a.
int gcd (int a, int b);

struct ImpulseResponseConversion
{
    int baseRate = impulseResponseRate44k; // rate of the table to start from
    int interpolation = 1;                 // L
    int decimation = 1;                    // M
    double rateRatio = 1.0;                // 44,100 / fs: reverb level compensation
    bool needsConversion = false;          // false when L = M = 1: the table is used as it is
    bool exact = true;                     // false when L / M only approximates fs / baseRate
};

// Chooses the table and the factors for the rate fs. 44,100 and 48,000 Hz use their own
// table. Other rates use r = trunc (fs): the table whose rate shares the larger common
// divisor G with r (44,100 on a tie), with L = r / G and M = base / G.
//
// When L or M would exceed maxResamplingFactor (e.g. 44,056 Hz: 5,507 / 6,000), the
// factors become the ratio with both factors in 1..640 nearest to fs / base over both
// tables (smallest M among equals, 44,100 Hz first); the response is then off in length
// and pitch by at most 0.02 % (a third of a cent) anywhere from 8 to 384 kHz, typically
// a few parts per million. Rates below 1 Hz, infinite or NaN use the 44.1 kHz table
// unconverted with a rate ratio of 1.
ImpulseResponseConversion planImpulseResponseConversion (double sampleRate);

// Resamples `response` by L / M: interpolation by L through the 33-tap polyphase filter
// of upsamplingFIR (none for L = 1), then decimation by M with the (32 M + 1)-tap filter
// of downsamplingFIR (none for M = 1), which emits floor (n L / M) samples, the first
// being 0. The two filters run as one, evaluated only where an output is kept and only on
// the input samples, with sums in double precision; the interpolated signal is never
// formed, so its rounding to float is gone (a difference near -150 dB). Leaves the
// response untouched when L or M is below 1. Allocates; not for the audio thread.
void convertImpulseResponseRate (std::vector<float>& response, int L, int M);

} // namespace OVL::DSP
