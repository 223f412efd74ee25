/*
 * Loops a captured slice of the signal in two stages per sub-block: `configure` turns parameters,
 * position and enable flag into targets and switch-on or switch-off changes, then `render` runs a
 * per-sample state machine on them. Its states are waiting (input passes), capturing (input passes
 * and is stored) and looping (the capture is read). `repeatLength` is the length in use, while
 * `targetLength` is only the length asked for. The slot's `sync` record carries armed, running and
 * stopping from call to call, and `wetGain` decides when a switch-off is finished.
 */
#include "audio/live/LiveEffectBeatRepeatUnit.h"

#include <algorithm>
#include <cmath>

namespace qo::audio::live
{

void BeatRepeatUnit::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // The longest slice, 2 quarter notes at the 40 BPM floor used in `configure`, lasts 3 s and so
    // fits in these 4 s.
    const auto newLength = static_cast<int> (std::ceil (4.0 * sampleRate)) + 4;

    if (newLength != length || capture.getNumChannels() != 2)
        capture.setSize (2, newLength);

    length = newLength;

    const auto threeMilliseconds = static_cast<int> (0.003 * sampleRate);
    minimumSlice = threeMilliseconds < 65 ? 64 : threeMilliseconds;
    mixCoefficient = static_cast<float> (std::clamp (1.0 / std::max (0.01 * sampleRate, 1.0), 0.0, 1.0));
    gainStep = static_cast<float> (1.0 / std::max (0.012 * sampleRate, 1.0));
    clear();
}

void BeatRepeatUnit::reset() noexcept
{
    repeatLength = minimumSlice;
    targetLength = minimumSlice;
    writePos = 0;
    playPos = 0;
    // Zero makes old capture contents unreachable: the loop branch passes the input until
    // `captured` reaches `repeatLength`, so a reset need not silence the buffer.
    captured = 0;
    waiting = false;
    capturing = false;
    triggered = false;
    bpm = 120.0;
    ppqPosition = 0.0;
    beatsPerSample = 0.0;
    sliceBeats = 0.5;
    isPlaying = false;
    isAdvancing = false;
    hold = false;
    mixSmoothed = 0.0f;
    mixTarget = 0.0f;
    wetGain = 0.0f;
    active = false;
    wasActive = false;
}

void BeatRepeatUnit::clear() noexcept
{
    capture.clear();
    reset();
}

double BeatRepeatUnit::sliceBeatsFor (float a) noexcept
{
    if (a < 0.2f)
        return 2.0;
    if (a < 0.4f)
        return 1.0;
    if (a < 0.6f)
        return 0.5;
    if (a < 0.8f)
        return 0.25;
    return 0.125;
}

int BeatRepeatUnit::clampedSliceLength (int samples) const noexcept
{
    // The inner max keeps the upper bound from falling below the lower one, for which `std::clamp`
    // is undefined, even before `prepare`, when `length` is 0.
    return std::clamp (samples, minimumSlice, std::max (minimumSlice, length - 1));
}

void BeatRepeatUnit::process (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                              const LiveEffectParameterRamp& ramp, const LiveEffectPositionInfo& position,
                              LiveEffectSlotSync& sync, bool enabled) noexcept
{
    configure (ramp, position, sync, enabled);
    render (wet, numSamples, numChannels, sync);
}

void BeatRepeatUnit::configure (const LiveEffectParameterRamp& ramp, const LiveEffectPositionInfo& position,
                                LiveEffectSlotSync& sync, bool enabled) noexcept
{
    mixTarget = ramp.b();
    sliceBeats = sliceBeatsFor (ramp.a());
    bpm = position.bpm > 0.0 ? position.bpm : 120.0;
    // Half a quarter note at 120 BPM and 48 kHz gives 0.25 s, or 12000 samples. The limit on the
    // next line is needed because converting a double beyond the int range is undefined.
    const auto sliceSamples = std::round (60.0 / std::max (bpm, 40.0) * sliceBeats * sampleRate);
    targetLength = clampedSliceLength (static_cast<int> (std::min (sliceSamples, 2147483647.0)));
    ppqPosition = position.ppqPosition;
    isPlaying = position.isPlaying;
    isAdvancing = position.isAdvancing;
    beatsPerSample = liveEffectBeatsPerSample (bpm, sampleRate);

    wasActive = active;

    if (! enabled)
    {
        if (sync.armed && ! sync.running)
            waiting = false;

        // Worked out again at every disabled sub-block, until `render` has faded the loop out and
        // cleared `running`.
        sync.stopping = sync.running;

        // The hold is taken only at the switch-off: taken again at every sub-block, a
        // loop released at its slice line would be held once more at the next one.
        if (wasActive)
            hold = isAdvancing && sync.running;

        sync.armed = false;
        active = false;
        return;
    }

    if (! wasActive)
    {
        waiting = true;
        writePos = 0;
        playPos = 0;
        capturing = false;
        sync.stopping = false;
        sync.armed = true;
        sync.running = false;
        hold = false;
    }

    active = true;
}

void BeatRepeatUnit::render (juce::AudioBuffer<float>& wet, int numSamples, int numChannels,
                             LiveEffectSlotSync& sync) noexcept
{
    const auto channels = std::min ({numChannels, 2, wet.getNumChannels()});
    const auto n = std::min (numSamples, wet.getNumSamples());

    if (length < 2 || n <= 0 || channels <= 0)
        return;

    repeatLength = repeatLength < minimumSlice ? minimumSlice : std::min (repeatLength, length - 1);

    for (int j = 0; j < n; ++j)
    {
        // While the position is not advancing there is no line to wait for, so the capture starts
        // on the first sample.
        if (waiting && (! isAdvancing || (isPlaying && crossesBeatGrid (ppqPosition, j, beatsPerSample, sliceBeats))))
        {
            capturing = true;
            waiting = false;
            writePos = 0;
            // From here a change of A moves only `targetLength`; the slice being captured or
            // looped keeps its length until the loop comes round.
            repeatLength = targetLength;
            triggered = true;
        }

        if (sync.stopping && hold &&
            (! isAdvancing || ! isPlaying || crossesBeatGrid (ppqPosition, j, beatsPerSample, sliceBeats)))
            hold = false;

        std::array<float, 2> source{};

        if (waiting)
        {
            for (int channel = 0; channel < channels; ++channel)
                source[(size_t)channel] = wet.getSample (channel, j);
        }
        else if (capturing)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                const auto input = wet.getSample (channel, j);
                capture.setSample (channel, writePos, input);
                source[(size_t)channel] = input;
            }

            ++writePos;
            captured = std::max (captured, writePos);

            if (writePos >= repeatLength)
            {
                // With a length of 12000, inputs 0 to 11999 were heard live and the next sample
                // plays capture position 0, so the loop follows without a gap.
                capturing = false;
                playPos = 0;
            }
        }
        else
        {
            const auto sliceComplete = captured >= repeatLength;

            for (int channel = 0; channel < channels; ++channel)
                source[(size_t)channel] =
                    sliceComplete ? capture.getSample (channel, playPos) : wet.getSample (channel, j);

            if (++playPos >= repeatLength)
            {
                playPos = 0;

                // A new size is captured afresh once the running loop has come round.
                if (targetLength != repeatLength)
                {
                    repeatLength = targetLength;
                    writePos = 0;
                    capturing = true;
                }
            }
        }

        mixSmoothed += (mixTarget - mixSmoothed) * mixCoefficient;

        if (triggered)
        {
            triggered = false;
            sync.running = true;
            sync.stopping = false;
        }

        // The gain falls when the unit is off and no hold keeps it up, but also while it is
        // switched on if the position advances without playing.
        const auto falling = (! active && ! hold) || (isAdvancing && ! isPlaying) || (sync.stopping && ! hold);
        wetGain = falling ? std::max (0.0f, wetGain - gainStep) : std::min (1.0f, wetGain + gainStep);

        // While waiting or capturing, the source equals the input, so the mix below leaves the
        // signal unchanged whatever the share.
        const auto share = wetGain * mixSmoothed;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto x = wet.getSample (channel, j);
            wet.setSample (channel, j, x + (source[(size_t)channel] - x) * share);
        }
    }

    if (! active && wetGain <= 0.0001f)
    {
        capturing = false;
        waiting = false;
        writePos = 0;
        playPos = 0;
    }

    // `running` stays set through the hold and the whole fade-out; clearing it here makes the next
    // disabled `configure` leave `stopping` false.
    if (sync.stopping && wetGain <= 0.0001f)
    {
        sync.stopping = false;
        sync.running = false;
        hold = false;
    }
}

} // namespace qo::audio::live
