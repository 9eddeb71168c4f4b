/*
 * Moves each smoothed value a fixed share k of the way to its target once per step, and copies the
 * current values into a Frame for the audio path. set() lists an index as moving when its target
 * changes. step() advances only the listed values and drops each one that no longer changes.
 * settle() jumps every value to its target, and glide() previews coming steps without changing any
 * state. prepare() must run before step() or glide(), since with k at 0 every value stands still.
 */
#include "product/stages/SmoothedValues.h"

#include "product/DspTables.h"

#include <cmath>

namespace OVL::KT650Stages
{
void SmoothedValues::prepare (double sampleRate) noexcept
{
    // With smoothingSeconds at 0.05 and a 48 kHz rate the product is 2400, so k = 1 -
    // exp(-1/2400), about 0.000417 of the remaining gap per step.
    k = 1.0 - std::exp (-1.0 / (KT650Tables::smoothingSeconds * sampleRate));
}

void SmoothedValues::set (int first, int n, double value) noexcept
{
    for (int i = first; i < first + n; ++i)
        set (i, value);
}

void SmoothedValues::setCoefficients (int first, const DSP::BiquadCoefficients& c) noexcept
{
    // The five coefficients sit at consecutive indices in the order b0, b1, a1, b2, a2, which
    // currentCoefficients reads back positionally; the two must keep the same order.
    set (first, c.b0);
    set (first + 1, c.b1);
    set (first + 2, c.a1);
    set (first + 3, c.b2);
    set (first + 4, c.a2);
}

bool SmoothedValues::step() noexcept
{
    // A step that leaves a value where it is leaves it there at every later step too,
    // until its target changes: the value stops moving and is not visited again.
    int stillMoving = 0;
    headsMoved = false;
    for (int n = 0; n < numMoving; ++n)
    {
        const auto i = (size_t) movingIndices[(size_t) n];
        // In floating point the increment eventually rounds to nothing, so a value can stop short
        // of its target; equality with the old value, not with the target, ends its movement.
        const double next = currentValues[i] + (target[i] - currentValues[i]) * k;
        if (next == currentValues[i])
            moving[i] = false;
        else
        {
            currentValues[i] = next;
            // The list is compacted in place: stillMoving never exceeds n, so a write never
            // overtakes an entry still to be read.
            movingIndices[(size_t) stillMoving++] = (int) i;
            // headDelay up to feedback covers the head delays, gains and pans, since feedback is
            // the first index after the pans.
            headsMoved = headsMoved || (i >= headDelay && i < feedback) || i == head1Active;
        }
    }
    numMoving = stillMoving;
    return stillMoving > 0;
}

void SmoothedValues::settle() noexcept
{
    // headsMoved is left as the last step set it.
    currentValues = target;
    moving.fill (false);
    numMoving = 0;
}

void SmoothedValues::glide (int index, int n, double* values) const noexcept
{
    // The arithmetic of step(): a value that stood still stays where it stood.
    double v = currentValues[(size_t) index];
    const double t = target[(size_t) index];
    // The same formula without the stop test: once the increment rounds to nothing, v repeats,
    // just as step() would leave it.
    for (int i = 0; i < n; ++i)
        values[i] = v = v + (t - v) * k;
}

DSP::BiquadCoefficients SmoothedValues::currentCoefficients (int first) const noexcept
{
    const auto* c = currentValues.data() + first;
    return { c[0], c[1], c[2], c[3], c[4] };
}

void Frame::update (const SmoothedValues& smoothed, int numChannels, bool withLanes) noexcept
{
    using S = SmoothedValues;
    auto c = [&smoothed] (int index) { return smoothed.current (index); };
    powerGain = c (S::powerGain);
    inputGain = c (S::inputGain);
    outputReciprocalGain = c (S::outputReciprocalGain);
    outputOn = c (S::outputOn);
    noiseFloor = c (S::noiseFloor);
    wowDepth = c (S::wowDepth);
    motorRate = c (S::motorRate);
    dryPreampMix = c (S::dryPreampMix);
    feedback = c (S::feedback);
    dryGain = c (S::dryGain);
    recordSend = c (S::recordSend);
    echoVolume = c (S::echoVolume);
    reverbReturnGain = c (S::reverbReturnGain);
    headroom = c (S::headroom);
    trebleCutoff = c (S::trebleCutoff);
    head1Active = c (S::head1Active);
    flutterFrequency = c (S::flutterFrequency);
    trebleLowPass = smoothed.currentCoefficients (S::trebleLowPass);
    tapeBassHighPass = smoothed.currentCoefficients (S::tapeBassHighPass);
    bassShelf = smoothed.currentCoefficients (S::bassShelf);
    trebleShelf = smoothed.currentCoefficients (S::trebleShelf);
    if (! withLanes)
        return;
    for (int head = 0; head < numHeads; ++head)
    {
        // Each head has one delay shared by all its channels, while its pan and gain are stored
        // per channel with a stride of maxChannels.
        const double delay = c (S::headDelay + head);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // For stereo, head 2 of channel 1 is lane 2 * 2 + 1 = 5, and its pan is at index
            // headPan + 2 * 8 + 1.
            const auto lane = (size_t) (head * numChannels + ch);
            // A head at rest near zero is stepped to its target minus the motor rate, so the
            // smoothed delay can dip below 0.
            laneDelay[lane] = delay > 0.0 ? delay : 0.0;
            lanePan[lane] = c (S::headPan + head * maxChannels + ch);
            laneGain[lane] = c (S::headGain + head * maxChannels + ch);
            laneFeed[lane] = head == 0 ? head1Active : 1.0; // head 1 at zero delay never feeds back
        }
    }
}

} // namespace OVL::KT650Stages
