/*
 * Works out each playback head's delay target from the repeat delay, head positions, sync and
 * tempo, then steps a per-head ramp toward that target at the motor rate. Each stepped position is
 * written into the smoothed head delays. update() sets the targets and re-arms every ramp,
 * stepMotor() advances the ramps, and arrive() jumps them to their targets. Tap tempo counts base
 * samples between two taps and passes the interval to the next update. prepare() comes first: it
 * invalidates the cached targets and rests each ramp at its initial delay.
 */
#include "product/stages/TapeTransport.h"

#include "framework/dsp/Taper.h"
#include "product/DspTables.h"

#include <algorithm>
#include <cmath>

namespace OVL::KT650Stages
{
using namespace KT650Tables;

void TapeTransport::prepare (double newSampleRate, double newProcessingRate) noexcept
{
    sampleRate = newSampleRate;
    processingRate = newProcessingRate;
    // Clearing valid makes the next update work the targets out anew.
    targets = {};
    tapArmed = false;
    tapPending = false;
    tapCounterLimit = tapCounterSeconds * sampleRate;
    for (int head = 0; head < numHeads; ++head)
        ramps[(size_t) head] = { initialHeadDelaySeconds[head] * processingRate, initialHeadDelaySeconds[head] * processingRate, 1.0, true };
}

void TapeTransport::update (double controlDelayMs, const std::array<float, numHeads>& positions, bool sync, double tempo) noexcept
{
    double delayMs = controlDelayMs;
    // The tapped interval is used once; later updates go back to the control's delay.
    if (tapPending)
    {
        delayMs = tappedDelayMs;
        tapPending = false;
    }

    if (! targets.workedOutFrom (delayMs, positions, sync, tempo))
    {
        targets.valid = true;
        targets.delayMs = delayMs;
        targets.syncOn = sync;
        targets.tempo = tempo;
        targets.positions = positions;

        const auto delays = headDelays (delayMs, positions, sync, tempo);
        targets.baseDelayMs = delays.baseMs;
        for (int head = 0; head < numHeads; ++head)
            targets.samples[(size_t) head] = delays.headMs[(size_t) head] * processingRate / 1000.0;
    }

    for (int head = 0; head < numHeads; ++head)
    {
        const double samples = targets.samples[(size_t) head];
        auto& ramp = ramps[(size_t) head];
        // When the target equals the position, direction is -1 and arrived is false, so the first
        // step moves down one motor step and then snaps back.
        ramp.direction = samples > ramp.position ? 1.0 : -1.0;
        ramp.target = samples;
        ramp.arrived = false;
    }
}

TapeTransport::HeadDelays TapeTransport::headDelays (double controlDelayMs, const std::array<float, numHeads>& positions, bool sync, double tempo) noexcept
{
    HeadDelays delays;
    // The clamp applies after snapping to a note, so the base delay stays within range; the
    // per-head delays are snapped again but not clamped.
    delays.baseMs = std::clamp (sync ? nearestNoteMs (controlDelayMs, tempo) : controlDelayMs, minimumBaseDelayMs, maximumBaseDelayMs);
    for (int head = 0; head < numHeads; ++head)
    {
        const double ms = DSP::taperLookup (PBHEADSPOS[(size_t) head], positions[(size_t) head]) * delays.baseMs;
        delays.headMs[(size_t) head] = sync ? nearestNoteMs (ms, tempo) : ms;
    }
    return delays;
}

void TapeTransport::arrive (SmoothedValues& smoothed) noexcept
{
    for (int head = 0; head < numHeads; ++head)
    {
        auto& ramp = ramps[(size_t) head];
        ramp.position = ramp.target;
        ramp.arrived = true;
        smoothed.set (SmoothedValues::headDelay + head, ramp.target);
    }
}

void TapeTransport::stepMotor (double motorRate, int steps, SmoothedValues& smoothed) noexcept
{
    // Each head's ramp and smoothed delay are its own, so a head can take all its steps
    // before the next head takes any.
    for (int head = 0; head < numHeads; ++head)
    {
        auto& ramp = ramps[(size_t) head];
        // This mirrors the step-and-snap of a re-armed head at rest: the smoothed delay gets the
        // position of that single downward step.
        if (ramp.arrived && steps > 0)
        {
            smoothed.set (SmoothedValues::headDelay + head, ramp.target - motorRate);
            continue;
        }
        for (int step = 0; step < steps && ! ramp.arrived; ++step)
        {
            ramp.position += ramp.direction * motorRate;
            smoothed.set (SmoothedValues::headDelay + head, ramp.position);
            // smoothed.set already received the overshooting position above; only the ramp snaps
            // to the target.
            if ((ramp.direction > 0.0 && ramp.position >= ramp.target) || (ramp.direction < 0.0 && ramp.position <= ramp.target))
            {
                ramp.position = ramp.target;
                ramp.arrived = true;
            }
        }
    }
}

bool TapeTransport::tap() noexcept
{
    // A tap within 50 ms of the first one is a bounce and leaves the measurement running.
    if (tapCounter <= 0.0 || tapCounter >= tapDebounceSeconds * sampleRate)
        tapArmed = ! tapArmed;
    if (tapArmed)
        return false; // first tap: the counter runs from here

    // For example, 24000 counted base samples at 48 kHz give 500 ms before the clamp.
    tappedDelayMs = std::clamp (tapCounter / sampleRate * 1000.0, minimumBaseDelayMs, maximumBaseDelayMs);
    tapPending = true;
    tapCounter = 0.0;
    return true;
}

double TapeTransport::nearestNoteMs (double delayMs, double tempo) noexcept
{
    // A zero, negative, infinite or NaN tempo falls back to the default.
    const double usableTempo = tempo > 0.0 && std::isfinite (tempo) ? tempo : defaultTempo;
    const double beatMs = 60000.0 / usableTempo;
    auto note = [beatMs] (int i) { return SYNC_NOTES[(size_t) i] * beatMs; };

    const int last = (int) SYNC_NOTES.size() - 1;
    if (delayMs <= note (0))
        return note (0);
    if (delayMs >= note (last))
        return note (last);

    // Binary search over the ascending note lengths; the loop ends when below and above are
    // adjacent.
    int below = 0, above = last; // note (below) <= delayMs < note (above)
    while (above - below > 1)
    {
        const int middle = (below + above) / 2;
        if (note (middle) <= delayMs)
            below = middle;
        else
            above = middle;
    }
    // The strict comparison sends an exact tie to the longer note.
    return delayMs - note (below) < note (above) - delayMs ? note (below) : note (above);
}

} // namespace OVL::KT650Stages
