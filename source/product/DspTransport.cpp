// The tape machine: head delays from repeat rate, positions, tap tempo and sync; the
// motor that moves them; the three tape loops; dropouts; wow and flutter.
#include "product/Dsp.h"

#include "framework/dsp/LaneBlock.h"
#include "framework/dsp/Random.h"
#include "framework/dsp/SinCos.h"
#include "framework/dsp/TargetClones.h"
#include "framework/dsp/Taper.h"
#include "product/DspTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace OVL
{
using namespace KT650Tables;

void KT650Dsp::setTape()
{
    if (! isPrepared())
        return;

    using S = SmoothedValues;
    const double C = processingRate;
    const double rr = repeatRate;

    // The treble cut-off at the middle of its control follows the tape speed.
    if (! tapeDesigns.valid || tapeDesigns.repeatRate != repeatRate || tapeDesigns.tapeTreble != tapeTreble)
    {
        const std::array<double, 3> trebleRange { 300.0, 1700.0 + 6774.0 * rr, 22000.0 };
        const double cutoff = DSP::taperLookup (trebleRange, tapeTreble);
        tapeDesigns = { true, repeatRate, tapeTreble, cutoff, DSP::lowPass (cutoff, C, 1.0),
                        DSP::hissShelf (hissShelfHzPerRepeatRate * rr, C, hissLevel, hissShelfRatio) };
    }
    smoothed.set (S::trebleCutoff, tapeDesigns.trebleCutoff);
    smoothed.setCoefficients (S::trebleLowPass, tapeDesigns.trebleLowPass); // also ends a dropout
    hissShelf = tapeDesigns.hissShelf;

    const double potDelayMs = maximumBaseDelayMs - repeatRateSpanMs * rr;
    double delayMs = potDelayMs;
    if (tapPending)
    {
        delayMs = tappedDelayMs;
        tapPending = false;
    }

    if (! headTargets.valid || headTargets.delayMs != delayMs || headTargets.syncOn != syncOn
        || headTargets.tempo != hostTempo || headTargets.positions != headPosition)
    {
        headTargets.valid = true;
        headTargets.delayMs = delayMs;
        headTargets.syncOn = syncOn;
        headTargets.tempo = hostTempo;
        headTargets.positions = headPosition;

        headTargets.baseDelayMs = std::clamp (syncOn ? nearestNoteMs (delayMs) : delayMs, minimumBaseDelayMs, maximumBaseDelayMs);
        for (int head = 0; head < numHeads; ++head)
        {
            double headDelayMs = DSP::taperLookup (PBHEADSPOS[(size_t) head], headPosition[(size_t) head]) * headTargets.baseDelayMs;
            if (syncOn)
                headDelayMs = nearestNoteMs (headDelayMs);
            headTargets.samples[(size_t) head] = headDelayMs * C / 1000.0;
        }
    }

    // Every update re-arms the motor, so a head at rest steps once and snaps back.
    for (int head = 0; head < numHeads; ++head)
    {
        const double samples = headTargets.samples[(size_t) head];
        auto& ramp = ramps[(size_t) head];
        ramp.direction = samples > ramp.position ? 1.0 : -1.0;
        ramp.target = samples;
        ramp.arrived = false;
    }
    smoothed.set (S::head1Active, headTargets.samples[0] > 0.0 ? 1.0 : 0.0);

    smoothed.set (S::flutterFrequency, flutterHzPerRepeatRate * (rr + 0.5));

    // Show the delay actually used (tap tempo, sync) on the "Repeat R" control.
    if (headTargets.baseDelayMs != potDelayMs)
        requestRepeatRate ((1000.0f - (float) headTargets.baseDelayMs) / 990.0f);
}

double KT650Dsp::nearestNoteMs (double delayMs) const noexcept
{
    // A host without a usable tempo counts as 120 beats per minute.
    const double tempo = hostTempo > 0.0 && std::isfinite (hostTempo) ? hostTempo : 120.0;
    const double beatMs = 60000.0 / tempo;
    auto note = [beatMs] (int i) { return SYNC_NOTES[(size_t) i] * beatMs; };

    const int last = (int) SYNC_NOTES.size() - 1;
    if (delayMs <= note (0))
        return note (0);
    if (delayMs >= note (last))
        return note (last);

    int below = 0, above = last; // note (below) <= delayMs < note (above)
    while (above - below > 1)
    {
        const int middle = (below + above) / 2;
        if (note (middle) <= delayMs)
            below = middle;
        else
            above = middle;
    }
    // Exactly halfway goes to the longer note.
    return delayMs - note (below) < note (above) - delayMs ? note (below) : note (above);
}

void KT650Dsp::stepHeadRamps (double motorRate) noexcept
{
    for (int head = 0; head < numHeads; ++head)
    {
        auto& ramp = ramps[(size_t) head];
        if (ramp.arrived)
            continue;
        ramp.position += ramp.direction * motorRate;
        // The smoother follows the stepped position, overshoot included.
        smoothed.set (SmoothedValues::headDelay + head, ramp.position);
        if ((ramp.direction > 0.0 && ramp.position >= ramp.target) || (ramp.direction < 0.0 && ramp.position <= ramp.target))
        {
            ramp.position = ramp.target;
            ramp.arrived = true;
        }
    }
}

void KT650Dsp::stepTapCounter() noexcept
{
    if (tapArmed && tapCounter <= tapCounterLimit)
        tapCounter += 1.0;
}

namespace
{
// The sine arguments of an oscillator's next `count` (at most four) steps, 0 past them.
OVL_LANE_INLINE DSP::LaneBlock oscillatorArguments (DSP::SineLfo& oscillator, int count) noexcept
{
    double a[DSP::blockLanes];
    for (int p = 0; p < DSP::blockLanes; ++p)
        a[p] = p < count ? oscillator.argument (oscillator.advance (0)) : 0.0;
    return DSP::LaneBlock { a[0], a[1], a[2], a[3] };
}
} // namespace

OVL_AVX2_CLONES KT650Dsp::Modulations KT650Dsp::stepModulation (const Frame& frame) noexcept
{
    // Every channel's clock of an oscillator starts at 0 at the reset and advances by the
    // same step, so all channels read the same value: channel 0's clock stands for all.
    // The clocks advance for each oversampled sample of the base sample; then the sines
    // of the oscillators in use are evaluated in one vectorised pass. Sines that would
    // only be multiplied by 0 are read as 0 (and left out when they are at either end).
    flutter.frequency = frame.flutterFrequency;
    flutter.period = 1.0 / frame.flutterFrequency;
    enum { humSines, flutterSines = maxOversampling, dropoutSines = 2 * maxOversampling, numSines = 3 * maxOversampling };
    // The arrays are filled rather than zero-initialised (a block initialiser compiles to a
    // string store, slow to start for arrays this small), and each oscillator's arguments
    // go in as one block, which the vectorised pass can read without waiting for four
    // single stores to reach memory.
    static_assert (maxOversampling == DSP::blockLanes);
    std::array<double, numSines> x, sine, cosine;
    const DSP::LaneBlock arguments[] { oscillatorArguments (hum, oversampling), oscillatorArguments (flutter, oversampling),
                                       oscillatorArguments (dropoutClock, oversampling) };
    std::memcpy (x.data(), arguments, sizeof x);
    const bool used[] { frame.noiseFloor != 0.0, frame.wowDepth != 0.0, dropoutsOn };
    int first = 0, last = 3; // oscillators first .. last - 1
    while (first < last && ! used[first])
        ++first;
    while (last > first && ! used[last - 1])
        --last;
    for (int i = first * maxOversampling; i < last * maxOversampling; ++i)
        DSP::sinCos (x[(size_t) i], sine[(size_t) i], cosine[(size_t) i]);

    auto sineOf = [&] (int oscillatorFirst, int p) { return used[oscillatorFirst / maxOversampling] ? sine[(size_t) (oscillatorFirst + p)] : 0.0; };
    auto cosineOf = [&] (int oscillatorFirst, int p) { return used[oscillatorFirst / maxOversampling] ? cosine[(size_t) (oscillatorFirst + p)] : 0.0; };
    Modulations m; // phases past the oversampling factor are never read
    for (int p = 0; p < oversampling; ++p)
    {
        auto& mp = m[(size_t) p];
        mp.hum = sineOf (humSines, p);
        const double w = 1.5 + 0.5 * (sineOf (flutterSines, p) * flutterCosineSum + cosineOf (flutterSines, p) * flutterSineSum);
        mp.wowDelay = w * frame.wowDepth;
        mp.dropoutLevel = std::clamp (sineOf (dropoutSines, p), 0.0, 1.0);
    }
    return m;
}

namespace
{
using DSP::LaneBlock;
using LaneMask = long long __attribute__ ((vector_size (DSP::blockLanes * sizeof (long long))));
} // namespace

template <int Channels>
OVL_AVX2_CLONES void KT650Dsp::runTape (const PhaseValues& record, PhaseValues& wowed, const Frame& frame, const Modulations& modulations) noexcept
{
    // Stage by stage across all lanes, four lanes at a time: each head of each channel has
    // its own loop, feedback and filter states, and shares the filters' coefficients.
    // Lanes past the last hold zeros throughout.
    const int channels = channelCount<Channels>();
    const int lanes = numHeads * channels;
    const int blocks = (lanes + DSP::blockLanes - 1) / DSP::blockLanes;
    // The motor's steps only move delay targets, which this base sample does not read:
    // all of them come before the tape loops.
    for (int phase = 0; phase < oversampling; ++phase)
        stepHeadRamps (frame.motorRate);

    auto recordLowPassState = DSP::loadLanes (filterStates.recordLowPass, blocks);
    auto recordHighPassState = DSP::loadLanes (filterStates.recordHighPass, blocks);
    auto trebleState = DSP::loadLanes (filterStates.tapeTreble, blocks), bassState = DSP::loadLanes (filterStates.tapeBass, blocks);
    auto feedbackLanes = DSP::loadLanes (feedback, blocks);
    const auto delays = DSP::loadLanes (frame.laneDelay, blocks), feed = DSP::loadLanes (frame.laneFeed, blocks);
    const auto pan = DSP::loadLanes (frame.lanePan, blocks), gain = DSP::loadLanes (frame.laneGain, blocks);
    // Local copies: the tape writes below could otherwise alias them and force reloads.
    const auto recordLow = recordLowPass, recordHigh = recordHighPass, treble = frame.trebleLowPass, bass = frame.tapeBassHighPass;
    const double headroom = frame.headroom, feedbackGain = frame.feedback, head1Active = frame.head1Active;
    for (int phase = 0; phase < oversampling; ++phase)
    {
        const auto& recordSignal = record[(size_t) phase];
        std::array<LaneBlock, maxLanes / DSP::blockLanes> recorded, played;
        std::array<double, maxLanes> lanesOut;
#pragma GCC unroll 8
        for (int b = 0; b < blocks; ++b)
        {
            // Record: the loop's feedback plus the record signal, saturated onto the tape
            // through the record head's band limits.
            const LaneBlock signal = DSP::gatherLanes (b, lanes, [&] (int l) { return recordSignal[(size_t) (l / numHeads)]; });
            LaneBlock r = saturation.saturate (feedbackLanes[(size_t) b] + signal, headroom);
            r = DSP::processFirstOrder (recordLow, recordLowPassState[(size_t) b], r);
            recorded[(size_t) b] = DSP::processFirstOrder (recordHigh, recordHighPassState[(size_t) b], r);
        }
        std::memcpy (lanesOut.data(), recorded.data(), (size_t) blocks * sizeof (LaneBlock));
        tapeLoops.push<numHeads * Channels> (lanesOut.data());

#pragma GCC unroll 8
        for (int b = 0; b < blocks; ++b)
        {
            // Play back through the tape treble and tape bass filters. Head 1 at zero delay
            // plays the record chain.
            LaneBlock p = tapeLoops.readFractional<numHeads * Channels> (DSP::blockLanes * b, delays[(size_t) b]);
            const LaneBlock r = recorded[(size_t) b];
            const LaneMask isHead1 { (4 * b) % numHeads == 0, (4 * b + 1) % numHeads == 0, (4 * b + 2) % numHeads == 0, (4 * b + 3) % numHeads == 0 };
            p = isHead1 != 0 ? r + (p - r) * head1Active : p;
            p = DSP::processFirstOrder (treble, trebleState[(size_t) b], p);
            p = DSP::processFirstOrder (bass, bassState[(size_t) b], p);
            feedbackLanes[(size_t) b] = p * feedbackGain * feed[(size_t) b];
            played[(size_t) b] = p * pan[(size_t) b] * gain[(size_t) b];
        }

        // Wow and flutter: each channel's sum of heads through a delay swept by the
        // flutter oscillators.
        std::memcpy (lanesOut.data(), played.data(), (size_t) blocks * sizeof (LaneBlock));
        std::array<double, maxChannels> heads {};
        for (int ch = 0; ch < channels; ++ch)
            for (int head = 0; head < numHeads; ++head)
                heads[(size_t) ch] += lanesOut[(size_t) (ch * numHeads + head)];
        wowDelay.push<Channels> (heads.data());
        wowDelay.readFractional<Channels> (modulations[(size_t) phase].wowDelay, wowed[(size_t) phase].data());
    }
    DSP::storeLanes (recordLowPassState, blocks, filterStates.recordLowPass);
    DSP::storeLanes (recordHighPassState, blocks, filterStates.recordHighPass);
    DSP::storeLanes (trebleState, blocks, filterStates.tapeTreble);
    DSP::storeLanes (bassState, blocks, filterStates.tapeBass);
    DSP::storeLanes (feedbackLanes, blocks, feedback);
}

// The channel counts the signal path renders with (DspSignalPath.cpp).
template void KT650Dsp::runTape<0> (const PhaseValues&, PhaseValues&, const Frame&, const Modulations&) noexcept;
template void KT650Dsp::runTape<1> (const PhaseValues&, PhaseValues&, const Frame&, const Modulations&) noexcept;
template void KT650Dsp::runTape<2> (const PhaseValues&, PhaseValues&, const Frame&, const Modulations&) noexcept;

void KT650Dsp::stepDropouts (int channel, double level) noexcept
{
    if (! dropoutsOn)
        return;

    // The counter moves only near the clock's crest and wraps every N + 1 steps; where it
    // stops when the crest ends decides whether the next trough is a dropout.
    double& counter = dropoutCounter[(size_t) channel];
    if (level >= dropoutThreshold)
    {
        counter += 1.0;
        if (counter == dropoutThresholdN - 1)
            counter += noiseStream.frand();
    }
    if (counter >= dropoutThresholdN + 1)
        counter = 0.0;
    if (counter >= dropoutThresholdN)
    {
        dropoutActive = true;
        dropoutCloseLevel = level;
    }
}

void KT650Dsp::closeTrebleForDropout (const Frame& frame)
{
    // The last dropout of the base sample decides the treble target; the tape update of
    // the next base sample restores the normal one.
    if (! dropoutActive)
        return;
    dropoutActive = false;
    const double cutoff = dropoutFloorHz + (frame.trebleCutoff - dropoutFloorHz) * dropoutCloseLevel;
    smoothed.setCoefficients (SmoothedValues::trebleLowPass, DSP::lowPass (cutoff, processingRate, 1.0));
}

} // namespace OVL
