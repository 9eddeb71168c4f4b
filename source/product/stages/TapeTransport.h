#pragma once

#include "product/stages/Shape.h"
#include "product/stages/SmoothedValues.h"

#include <array>

namespace OVL::KT650Stages
{
// Where the three playback heads are: their delays from the repeat rate, the head
// positions, tap tempo and tempo sync, and the motor that moves each head toward its
// delay at a limited speed.
class TapeTransport
{
public:
    void prepare (double sampleRate, double processingRate) noexcept;

    // The head delay targets for the base delay the "Repeat R" control gives (ms), the
    // head positions, sync and the host tempo; a tapped interval, when one is pending,
    // replaces the control's delay once. Re-arms the motor of every head, so a head at
    // rest steps once and snaps back.
    void update (double controlDelayMs, const std::array<float, numHeads>& positions, bool sync, double tempo) noexcept;

    // Whether an update with these arguments would only re-arm the motor (which stepMotor
    // does for a head at rest anyway): no tap pending, and the targets worked out from
    // the same arguments.
    bool isCurrent (double controlDelayMs, const std::array<float, numHeads>& positions, bool sync, double tempo) const noexcept
    {
        return ! tapPending && targets.workedOutFrom (controlDelayMs, positions, sync, tempo);
    }

    // The base delay the last update used (ms) and each head's delay target (oversampled
    // samples).
    double getBaseDelayMs() const noexcept { return targets.baseDelayMs; }
    double getTarget (int head) const noexcept { return ramps[(size_t) head].target; }

    // Every head straight at its target (the smoothed delays too), as after a preparation.
    void arrive (SmoothedValues& smoothed) noexcept;

    // The motor's steps of every head, one per oversampled sample of a base sample: the
    // smoothed delay follows the stepped position, overshoot included. A head at rest
    // steps once and snaps back, as the first step after an update has it do.
    void stepMotor (double motorRate, int steps, SmoothedValues& smoothed) noexcept;

    // A tap: the first arms the measurement, the second (50 ms or more later) measures the
    // interval and returns true; the next update then uses it.
    bool tap() noexcept;
    // One base sample of the tap measurement.
    void stepTapCounter() noexcept
    {
        if (tapArmed && tapCounter <= tapCounterLimit)
            tapCounter += 1.0;
    }

    // The base delay and each head's delay (ms) for the base delay the "Repeat R" control
    // gives, the head positions, sync and the tempo.
    struct HeadDelays
    {
        double baseMs;
        std::array<double, numHeads> headMs;
    };
    static HeadDelays headDelays (double controlDelayMs, const std::array<float, numHeads>& positions, bool sync, double tempo) noexcept;

    // The note of SYNC_NOTES nearest to delayMs at the tempo (120 beats per minute when
    // the tempo is unusable); exactly halfway goes to the longer note.
    static double nearestNoteMs (double delayMs, double tempo) noexcept;

private:
    // Where the motor is moving one head's delay, in oversampled samples.
    struct HeadRamp
    {
        double position = 0.0;
        double target = 0.0;
        double direction = 1.0;
        bool arrived = true;
    };

    double sampleRate = 0.0, processingRate = 0.0;
    std::array<HeadRamp, numHeads> ramps;

    // The head delays the last update worked out, and what they were worked out from:
    // with sync on that is four searches of the note table, so they are worked out again
    // only when the delay, a head position, sync or the tempo changes.
    struct Targets
    {
        bool valid = false;
        double delayMs = 0.0;
        bool syncOn = false;
        double tempo = 0.0;
        std::array<float, numHeads> positions {};
        double baseDelayMs = 0.0;
        std::array<double, numHeads> samples {};

        bool workedOutFrom (double delay, const std::array<float, numHeads>& headPositions, bool sync, double bpm) const noexcept
        {
            return valid && delayMs == delay && syncOn == sync && tempo == bpm && positions == headPositions;
        }
    } targets;

    // Tap tempo.
    bool tapArmed = false;
    bool tapPending = false;
    double tapCounter = 0.0; // base samples since the first tap
    double tapCounterLimit = 0.0;
    double tappedDelayMs = 0.0;
};

} // namespace OVL::KT650Stages
