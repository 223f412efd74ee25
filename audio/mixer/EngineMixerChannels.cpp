/*
 * Sums one block of audio from pads, tracks, a preview bus and two send buses into an output
 * buffer, with smoothed gains, peak meters and latency compensation. A block starts with
 * beginBlock; sources then fill the pad and track buffers and mark them as received. Pads mix into
 * group buses and tracks into the master bus, both also feeding the sends; the bus and master pass
 * must come last, since it reads what those two wrote. The written flags tie the steps together:
 * they tell later stages which buses hold audio and the next beginBlock which to clear.
 */
#include "audio/mixer/EngineMixer.h"

#include "audio/mixer/MixLaws.h"
#include "audio/mixer/PeakMagnitude.h"

#include <algorithm>
#include <cmath>

// The rendering-thread half of the mixer: channel strips, buses, sends, master.
namespace qo::audio
{
namespace
{
    // Absolute difference in linear gain, about 100 dB below unity. It decides when an idle group
    // or master may stop gliding, not how the glide itself runs.
    constexpr float convergenceTolerance = 0.00001f;

    // NaN, infinity and negative gains become silence. There is no upper limit, so a gain of 4.0
    // passes unchanged.
    float sanitiseGain (float gain) noexcept
    {
        return std::isfinite (gain) ? std::max (gain, 0.0f) : 0.0f;
    }

    // NaN has to be caught first because std::clamp would hand it back. Infinity becomes 1 here,
    // whereas sanitiseGain turns it into 0.
    float clampSendLevel (float level) noexcept
    {
        return std::isnan (level) ? 0.0f : std::clamp (level, 0.0f, 1.0f);
    }

    // Guards the index into the group arrays; processPadChannels skips a pad whose group fails
    // this test.
    bool isValidGroup (std::int32_t group) noexcept
    {
        return group >= 0 && group < sequencer::groupCount;
    }

    // Keeps the larger value, so a pad mixed in several segments of one block ends with the peak
    // of the whole block. A NaN value leaves the peak as it was, because the comparison is false.
    void raise (float& peak, float value) noexcept
    {
        peak = std::max (peak, value);
    }
} // namespace

//==============================================================================
juce::AudioBuffer<float>& EngineMixer::getPadBuffer (int pad) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // An index out of range yields the scratch bus, so callers can write without a check. What
    // they write there is not heard: the track and group passes clear the scratch range before
    // they mix into it.
    return pad >= 0 && pad < padCount ? padBuffers[static_cast<std::size_t> (pad)] : scratchBus;
}

juce::AudioBuffer<float>& EngineMixer::getTrackBuffer (int track) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    return track >= 0 && track < trackCount ? trackBuffers[static_cast<std::size_t> (track)] : scratchBus;
}

// Call this after writing to the pad's buffer and before processPadChannels; without the mark, a
// pad with no inserts and no delay tail is taken as idle and its audio is skipped.
void EngineMixer::markPadReceivedAudio (int pad) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (pad < 0 || pad >= padCount)
        return;

    // Written as well: a pad outside the mix is never processed, yet its buffer
    // must still be cleared at the next block start.
    padReceived[static_cast<std::size_t> (pad)] = true;
    padWritten[static_cast<std::size_t> (pad)] = true;
}

void EngineMixer::markTrackReceivedAudio (int track) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (track < 0 || track >= trackCount)
        return;

    // Both flags are needed here too: a track slot with id 0 or beyond the track count is not
    // processed, but its buffer still has to be cleared.
    trackReceived[static_cast<std::size_t> (track)] = true;
    trackWritten[static_cast<std::size_t> (track)] = true;
}

bool EngineMixer::padReceivedAudio (int pad) const noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Answers for the current block only, as beginBlock resets the flags. A false result does not
    // mean silence, since a delay line may still be letting earlier audio out.
    return pad >= 0 && pad < padCount && padReceived[static_cast<std::size_t> (pad)];
}

bool EngineMixer::trackReceivedAudio (int track) const noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    return track >= 0 && track < trackCount && trackReceived[static_cast<std::size_t> (track)];
}

//==============================================================================
void EngineMixer::beginBlock() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // Buffers nobody wrote to are left alone, so idle channels cost no clearing. This relies on
    // whoever writes to a buffer setting its flag.
    const auto clearIfWritten = [] (juce::AudioBuffer<float>& buffer, bool& written)
    {
        // The whole prepared length: a shorter block must not leave stale audio
        // behind for a longer one that follows.
        if (written)
            buffer.clear();

        written = false;
    };

    for (std::size_t i = 0; i < padBuffers.size(); ++i)
    {
        bool written = padWritten[i];
        clearIfWritten (padBuffers[i], written);
        padWritten[i] = written;
    }

    for (std::size_t i = 0; i < groupBuses.size(); ++i)
    {
        bool written = groupWritten[i];
        clearIfWritten (groupBuses[i], written);
        groupWritten[i] = written;
    }

    for (std::size_t i = 0; i < trackBuffers.size(); ++i)
    {
        bool written = trackWritten[i];
        clearIfWritten (trackBuffers[i], written);
        trackWritten[i] = written;
    }

    clearIfWritten (sendABus, sendAWritten);
    clearIfWritten (sendBBus, sendBWritten);
    clearIfWritten (previewBus, previewWritten);
    // Cleared without looking at the flag, because the master inserts write to this bus without
    // setting masterWritten.
    masterBus.clear();
    masterWritten = false;

    padReceived.fill (false);
    trackReceived.fill (false);
    blockPeaks = {};
}

//==============================================================================
EngineMixer::ChannelTargets EngineMixer::targetsFor (const EngineChannelMix& channel, bool silent) const noexcept
{
    // A silenced channel gets a target of zero instead of being dropped, so mixChannel can glide
    // down to it and a mute does not click.
    const auto gain = silent ? 0.0f : sanitiseGain (channel.gain);
    return {balancePanChannelGain (gain, channel.pan, 0, device.channelCount),
            balancePanChannelGain (gain, channel.pan, 1, device.channelCount), gain};
}

// Mute wins over solo. The solo flags are read through currentState, so callers must have checked
// that it is not null.
bool EngineMixer::padIsSilent (const EnginePadMix& pad) const noexcept
{
    return pad.muted != 0 || (currentState->anyPadSoloed != 0 && pad.soloed == 0);
}

// A pad solo does not silence groups, because the soloed pad is heard through its group. A solo on
// a group or an audio track does.
bool EngineMixer::groupIsSilent (const EngineChannelMix& group) const noexcept
{
    return group.muted != 0 ||
           ((currentState->anyGroupSoloed != 0 || currentState->anyAudioTrackSoloed != 0) && group.soloed == 0);
}

// Tracks give way to a solo of any kind. With one pad soloed and nothing else, for example, the
// groups stay open while unsoloed tracks fall silent.
bool EngineMixer::trackIsSilent (const EngineChannelMix& track) const noexcept
{
    const auto anySolo =
        currentState->anyPadSoloed != 0 || currentState->anyGroupSoloed != 0 || currentState->anyAudioTrackSoloed != 0;
    return track.muted != 0 || (anySolo && track.soloed == 0);
}

// Jumps to the targets with no glide. The centre gain is not stored, since mixChannel starts the
// further channels from the larger of left and right.
void EngineMixer::snap (GainState& state, const ChannelTargets& targets) noexcept
{
    state.left = targets.left;
    state.right = targets.right;
    state.initialised = true;
}

bool EngineMixer::hasConverged (const GainState& state, const ChannelTargets& targets) noexcept
{
    return std::abs (state.left - targets.left) <= convergenceTolerance &&
           std::abs (state.right - targets.right) <= convergenceTolerance;
}

// Without valid latencies the answer is 0 for whoever asks, so channels pass undelayed together. A
// negative request also becomes 0, and a large one is capped at maxCompensationSamples.
int EngineMixer::compensationFor (int requested) const noexcept
{
    if (currentRuntime == nullptr || ! currentRuntime->areLatenciesValid())
        return 0;

    return std::clamp (requested, 0, maxCompensationSamples);
}

// Adds from sample 0 on both sides, over the channels they share. The caller must make sure that
// both buffers hold numSamples samples.
void EngineMixer::addInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source,
                           int numSamples) noexcept
{
    const auto channels = std::min (destination.getNumChannels(), source.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::add (destination.getWritePointer (channel), source.getReadPointer (channel),
                                          numSamples);
}

// Adds the source to the destination and the send buses, so whatever they already hold stays in
// the mix. Source and destination must be different buffers, as the input is read again after the
// output is written. The result says whether a gain was or will be above zero, not whether the
// source held audio.
bool EngineMixer::mixChannel (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                              int startSample, int numSamples, GainState& gains, const ChannelTargets& targets,
                              float sendA, float sendB, EngineMeterPair& peak, bool meterPreFader) noexcept
{
    // The first use starts at the target; gliding from an unset state would fade the channel in.
    if (! gains.initialised)
        snap (gains, targets);

    const auto channels = std::min (source.getNumChannels(), destination.getNumChannels());

    if (channels <= 0)
    {
        // Nothing can be heard without a shared channel, so there is no glide to preserve.
        snap (gains, targets);
        return false;
    }

    const auto k = smoothingCoefficient;
    // Kept as copies because gains.left and gains.right are overwritten as the loop goes, while
    // channels from 2 on still need both values from the start of the block.
    const auto startLeft = gains.left;
    const auto startRight = gains.right;
    // Start and target both count: a channel fading to zero still produces sound in this block
    // although its target is silent.
    auto anyGain = startLeft > 0.0f || startRight > 0.0f || targets.left > 0.0f || targets.right > 0.0f;

    if (channels > 2)
        anyGain = anyGain || targets.centre > 0.0f;

    for (int channel = 0; channel < channels; ++channel)
    {
        // Channels 0 and 1 follow their own side; further channels take the
        // unpanned gain, which under the balance law is the larger side.
        auto current = channel == 0 ? startLeft : (channel == 1 ? startRight : std::max (startLeft, startRight));
        const auto target = channel == 0 ? targets.left : (channel == 1 ? targets.right : targets.centre);

        const auto* in = source.getReadPointer (channel, startSample);
        auto* out = destination.getWritePointer (channel, startSample);
        // The pointer is null when the send is off or its bus lacks this channel. Otherwise it
        // starts at the same sample as the source, which keeps the send in time with the dry
        // signal.
        auto* toA = sendA > 0.0f && channel < sendABus.getNumChannels()
                        ? sendABus.getWritePointer (channel, startSample)
                        : nullptr;
        auto* toB = sendB > 0.0f && channel < sendBBus.getNumChannels()
                        ? sendBBus.getWritePointer (channel, startSample)
                        : nullptr;
        float level = 0.0f;

        // A gain that has reached its target stays where the first step puts it, so the block
        // takes that one gain in loops without the step-by-step dependence, with the same samples.
        if (const auto settled = current + (target - current) * k;
            numSamples > 0 && settled == target && std::isfinite (settled))
        {
            current = settled;

            for (int i = 0; i < numSamples; ++i)
                out[i] += in[i] * settled;

            // The product is formed in the same order as in the stepping loop, input times gain
            // times send, so both paths round alike.
            if (toA != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    toA[i] += in[i] * settled * sendA;

            if (toB != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    toB[i] += in[i] * settled * sendB;

            level = meterPreFader ? largestMagnitude (in, numSamples, level)
                                  : largestScaledMagnitude (in, numSamples, settled, level);
        }
        else
        {
            // The gain moves before it is used. From 0 to 1 with k = 0.5, the first three samples
            // get 0.5, 0.75 and 0.875.
            for (int i = 0; i < numSamples; ++i)
            {
                current += (target - current) * k;
                const auto sample = in[i] * current;
                out[i] += sample;

                if (toA != nullptr)
                    toA[i] += sample * sendA;

                if (toB != nullptr)
                    toB[i] += sample * sendB;

                level = std::max (level, std::abs (meterPreFader ? in[i] : sample));
            }
        }

        if (channel == 0)
        {
            gains.left = current;
            raise (peak.left, level);

            // A single channel is metered on both sides. Its right state only
            // matches the left on a mono device; otherwise the right side glides
            // on unheard, so that it is right when a second channel appears.
            if (channels == 1)
            {
                // The power is the closed form of numSamples smoothing steps. With k = 0.5, a
                // start of 1, a target of 0 and 3 samples, it gives 0.125, as the loop would have.
                gains.right = device.channelCount == 1
                                  ? current
                                  : targets.right + (startRight - targets.right) *
                                                        std::pow (1.0f - k, static_cast<float> (numSamples));
                raise (peak.right, level);
            }
        }
        else if (channel == 1)
        {
            // Channels from 2 on have neither a stored gain nor a meter; their next block starts
            // from the larger of the two sides.
            gains.right = current;
            raise (peak.right, level);
        }
    }

    // Tells the bus pass that the send return has input and the next beginBlock that the bus needs
    // clearing.
    if (sendA > 0.0f && sendABus.getNumChannels() > 0)
        sendAWritten = true;

    if (sendB > 0.0f && sendBBus.getNumChannels() > 0)
        sendBWritten = true;

    return anyGain;
}

//==============================================================================
void EngineMixer::processPadChannels (int startSample, int numSamples, EngineMeterSnapshot& peaks) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    // The range may be a part of the block. The delay lines advance by numSamples with each call,
    // so the parts must come in order and without overlap.
    if (currentState == nullptr || ! device.isPrepared() || numSamples <= 0 || startSample < 0 ||
        startSample + numSamples > device.maximumBlockSize)
        return;

    const auto& state = *currentState;

    for (std::size_t pad = 0; pad < padBuffers.size(); ++pad)
    {
        const auto& mix = state.pads[pad];

        // Leaving here means that neither the inserts nor the delay line run for this pad.
        if (! isValidGroup (mix.groupIndex))
            continue;

        const auto& targets = padTargets[pad];
        // Inserts count as activity even without input, since a plug-in may ring on or make sound
        // by itself.
        const auto hasInserts = mix.insertChain.count > 0;
        const auto inputActive = padReceived[pad] || hasInserts;
        auto& delay = padDelays[pad];

        if (! inputActive && ! delay.hasPendingTail())
        {
            // No glide is needed while the pad is silent, and the next hit then starts at the
            // current level instead of sliding from an old one.
            snap (padGains[pad], targets);
            continue;
        }

        auto& buffer = padBuffers[pad];
        // Set before the inserts and the delay line touch the buffer, because either can leave
        // audio in it.
        padWritten[pad] = true;

        if (currentRuntime != nullptr)
        {
            currentRuntime->process (mix.insertChain, buffer, startSample, numSamples, pluginProcessor);
            const auto padIndex = static_cast<int> (pad);
            // Brings pads and tracks into line with the slowest of them. If the largest latency is
            // 512 samples and this pad's inserts take 128, the pad waits another 384.
            delay.process (
                buffer, startSample, numSamples,
                compensationFor (currentRuntime->getMaxPadTrackLatency() - currentRuntime->getPadLatency (padIndex)),
                inputActive);
        }

        const auto group = static_cast<std::size_t> (mix.groupIndex);
        auto& bus = groupBuses[group];

        // Besides requesting the clear, this flag is what processBusesAndMaster takes as the
        // group's input activity.
        if (bus.getNumChannels() > 0)
            groupWritten[group] = true;

        // A pad keeps playing into its group when the group is silenced, but its
        // sends would bypass the group's silence: cut them.
        const auto groupSilent = groupIsSilent (state.groups[group]);
        const auto sendA = groupSilent ? 0.0f : clampSendLevel (mix.sendALevel);
        const auto sendB = groupSilent ? 0.0f : clampSendLevel (mix.sendBLevel);

        mixChannel (buffer, bus, startSample, numSamples, padGains[pad], targets, sendA, sendB, peaks.pads[pad], false);
    }
}

void EngineMixer::processAudioTrackChannels (int numSamples, EngineMeterSnapshot& peaks) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (currentState == nullptr || ! device.isPrepared() || numSamples <= 0 || numSamples > device.maximumBlockSize)
        return;

    const auto& state = *currentState;
    // Limits the count to the array size before it is used as a loop bound.
    const auto tracks = std::clamp (state.audioTrackCount, 0, trackCount);
    peaks.audioTrackCount = tracks;

    // Ids are filled in before the loop below can skip an idle track, so its meter entry still
    // names its track.
    for (int i = 0; i < tracks; ++i)
        peaks.audioTracks[static_cast<std::size_t> (i)].trackId =
            state.audioTracks[static_cast<std::size_t> (i)].trackId;

    for (int i = 0; i < tracks; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        const auto& mix = state.audioTracks[index];

        if (mix.trackId == 0)
            continue;

        const auto targets = targetsFor (mix, trackIsSilent (mix));
        const auto hasInserts = mix.insertChain.count > 0;
        const auto inputActive = trackReceived[index] || hasInserts;
        auto& preDelay = trackPreDelays[index];
        auto& postDelay = trackPostDelays[index];

        // Both lines must have run dry: audio leaving the first one still has to pass through the
        // second.
        if (! inputActive && ! preDelay.hasPendingTail() && ! postDelay.hasPendingTail())
        {
            snap (trackGains[index], targets);
            continue;
        }

        auto& buffer = trackBuffers[index];
        trackWritten[index] = true;

        if (currentRuntime != nullptr)
        {
            currentRuntime->process (mix.insertChain, buffer, 0, numSamples, pluginProcessor);
            preDelay.process (
                buffer, 0, numSamples,
                compensationFor (currentRuntime->getMaxPadTrackLatency() - currentRuntime->getTrackLatency (i)),
                inputActive);
        }

        // A silenced track, or one with its gain at zero, stops feeding the sends at once, while
        // its direct signal glides down. The centre gain is tested because pan does not enter into
        // it.
        const auto sendA = targets.centre > 0.0f ? clampSendLevel (mix.sendALevel) : 0.0f;
        const auto sendB = targets.centre > 0.0f ? clampSendLevel (mix.sendBLevel) : 0.0f;

        // mixChannel adds, so what the previous track left in the shared scratch bus would
        // otherwise be heard again.
        scratchBus.clear (0, numSamples);
        auto& meter = peaks.audioTracks[index];
        // Starting from the stored values lets the meter only rise within the block.
        EngineMeterPair level{meter.left, meter.right};
        // A muted track is metered before its fader, so its meter still shows the input. A track
        // silenced only by another's solo is metered after the fader.
        const auto produced = mixChannel (buffer, scratchBus, 0, numSamples, trackGains[index], targets, sendA, sendB,
                                          level, mix.muted != 0);
        meter.left = level.left;
        meter.right = level.right;

        // Tracks bypass the groups: the post-fader line makes them arrive at the
        // master together with the groups' compensated audio.
        if (currentRuntime != nullptr)
            postDelay.process (scratchBus, 0, numSamples, compensationFor (currentRuntime->getMaxGroupSendLatency()),
                               inputActive);

        // The gains may be at zero while the delay line still holds audio from before, and that
        // has to reach the master too.
        if (produced || postDelay.hasPendingTail())
        {
            addInto (masterBus, scratchBus, numSamples);
            masterWritten = true;
        }
    }
}

void EngineMixer::processBusesAndMaster (juce::AudioBuffer<float>& output, int numSamples,
                                         EngineMeterSnapshot& peaks) noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (currentState == nullptr || ! device.isPrepared() || numSamples <= 0 || numSamples > device.maximumBlockSize)
        return;

    const auto& state = *currentState;

    for (std::size_t group = 0; group < groupBuses.size(); ++group)
    {
        const auto& mix = state.groups[group];
        auto& bus = groupBuses[group];
        auto& delay = groupDelays[group];
        const auto hasInserts = mix.insertChain.count > 0;

        // Inserts can put sound on a bus that no pad fed, so the bus counts as written and gets
        // cleared.
        if (hasInserts && bus.getNumChannels() > 0)
            groupWritten[group] = true;

        const auto inputActive = groupWritten[group];
        const auto targets = targetsFor (mix, groupIsSilent (mix));
        auto& gains = groupGains[group];

        if (! inputActive && ! delay.hasPendingTail())
        {
            // An idle group whose gain is still moving goes on through the mix until it is within
            // the tolerance. Pads and tracks snap at once instead.
            if (! gains.initialised || hasConverged (gains, targets))
            {
                snap (gains, targets);
                continue;
            }
        }

        if (currentRuntime != nullptr)
            currentRuntime->process (mix.insertChain, bus, 0, numSamples, pluginProcessor);

        // Separates a group with audio from one kept running only to finish its glide; the latter
        // must not feed the sends.
        const auto active = inputActive || delay.hasPendingTail();
        const auto sendA = active ? clampSendLevel (mix.sendALevel) : 0.0f;
        const auto sendB = active ? clampSendLevel (mix.sendBLevel) : 0.0f;

        scratchBus.clear (0, numSamples);
        const auto produced =
            mixChannel (bus, scratchBus, 0, numSamples, gains, targets, sendA, sendB, peaks.groups[group], false);

        if (currentRuntime != nullptr)
        {
            const auto groupIndex = static_cast<int> (group);
            // Groups and send returns are aligned to one common latency. With a maximum of 300
            // samples and 100 in this group, its output waits 200.
            delay.process (scratchBus, 0, numSamples,
                           compensationFor (currentRuntime->getMaxGroupSendLatency() -
                                            currentRuntime->getGroupLatency (groupIndex)),
                           inputActive);
        }

        // An empty group that is only gliding has positive gains too, so produced alone would mark
        // the master as written for nothing.
        if ((produced && active) || delay.hasPendingTail())
        {
            addInto (masterBus, scratchBus, numSamples);
            masterWritten = true;
        }
    }

    // The preview skips groups, sends and delay compensation, but still goes through the master
    // inserts and the master gain.
    if (previewWritten)
    {
        addInto (masterBus, previewBus, numSamples);
        masterWritten = true;
    }

    // Holds references, so setting written or raising peak changes the mixer's own flag and the
    // caller's snapshot. It must not outlive this call.
    struct SendReturn
    {
        const EngineChannelMix& mix;
        juce::AudioBuffer<float>& bus;
        bool& written;
        LatencyDelayLine& delay;
        int latency;
        EngineMeterPair& peak;
    };

    const auto latencyOf = [this] (bool isA)
    {
        if (currentRuntime == nullptr)
            return 0;

        return isA ? currentRuntime->getSendALatency() : currentRuntime->getSendBLatency();
    };

    SendReturn returns[] = {{state.sendA, sendABus, sendAWritten, sendADelay, latencyOf (true), peaks.sends[0]},
                            {state.sendB, sendBBus, sendBWritten, sendBDelay, latencyOf (false), peaks.sends[1]}};

    // Runs after the groups because they feed the sends as well; an earlier return would miss
    // their share.
    for (auto& send : returns)
    {
        const auto hasInserts = send.mix.insertChain.count > 0;
        const auto inputActive = send.written || hasInserts;

        if (! inputActive && ! send.delay.hasPendingTail())
            continue;

        // A return running only on its inserts or its tail must also have its bus cleared at the
        // next block start.
        if (send.bus.getNumChannels() > 0)
            send.written = true;

        if (currentRuntime != nullptr)
        {
            currentRuntime->process (send.mix.insertChain, send.bus, 0, numSamples, pluginProcessor);
            // Uses the same maximum as the groups and the tracks' second delay, so the returns
            // meet the dry signal at the master.
            send.delay.process (send.bus, 0, numSamples,
                                compensationFor (currentRuntime->getMaxGroupSendLatency() - send.latency), inputActive);
        }

        // Send returns obey mute only, and apply their gain without smoothing.
        const auto gain = send.mix.muted != 0 ? 0.0f : sanitiseGain (send.mix.gain);
        const auto channels = std::min (send.bus.getNumChannels(), masterBus.getNumChannels());

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto channelGain = balancePanChannelGain (gain, send.mix.pan, channel, device.channelCount);
            const auto* in = send.bus.getReadPointer (channel);
            auto* out = masterBus.getWritePointer (channel);
            float level = 0.0f;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto sample = in[i] * channelGain;
                out[i] += sample;
                level = std::max (level, std::abs (sample));
            }

            if (channel == 0)
                raise (send.peak.left, level);

            // With a single channel, its level goes to both sides of the meter.
            if (channel == 1 || channels == 1)
                raise (send.peak.right, level);
        }

        masterWritten = masterWritten || channels > 0;
    }

    // Runs even when nothing was mixed, so that master plug-ins can finish their tails.
    if (currentRuntime != nullptr)
        currentRuntime->process (state.master.insertChain, masterBus, 0, numSamples, pluginProcessor);

    // Solo has no effect on the master, only mute.
    const auto targets = targetsFor (state.master, state.master.muted != 0);

    if (! masterGains.initialised)
        snap (masterGains, targets);

    // Output is left untouched once nothing can change it. While the gain is still moving the mix
    // goes on, so that the glide completes during silence.
    if (! masterWritten && state.master.insertChain.count <= 0 && hasConverged (masterGains, targets))
        return;

    // An output shorter than the block gets nothing, and the master gain does not advance.
    if (numSamples > output.getNumSamples())
        return;

    // Adds to what output already holds. Send levels of zero keep the master out of the send
    // buses.
    mixChannel (masterBus, output, 0, numSamples, masterGains, targets, 0.0f, 0.0f, peaks.master, false);
}

//==============================================================================
void EngineMixer::snapChannelGains() noexcept
{
    QO_ASSERT_RENDERING_THREAD();
    if (currentState == nullptr)
        return;

    const auto& state = *currentState;

    // Works the targets out afresh instead of reading padTargets, so the result does not depend on
    // when those were last updated.
    for (std::size_t pad = 0; pad < padGains.size(); ++pad)
        snap (padGains[pad], targetsFor (state.pads[pad], padIsSilent (state.pads[pad])));

    for (std::size_t group = 0; group < groupGains.size(); ++group)
        snap (groupGains[group], targetsFor (state.groups[group], groupIsSilent (state.groups[group])));

    const auto tracks = static_cast<std::size_t> (std::clamp (state.audioTrackCount, 0, trackCount));

    // Slots beyond the track count go back to a default state, so a track placed there later does
    // not inherit an old level.
    for (std::size_t track = 0; track < trackGains.size(); ++track)
    {
        if (track < tracks)
            snap (trackGains[track], targetsFor (state.audioTracks[track], trackIsSilent (state.audioTracks[track])));
        else
            trackGains[track] = {};
    }

    // Send returns are absent here because they keep no gain state.
    snap (masterGains, targetsFor (state.master, state.master.muted != 0));
}

} // namespace qo::audio
