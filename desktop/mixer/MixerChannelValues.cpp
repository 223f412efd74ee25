/*
 * Reads the values a strip displays: its mix from the session, its levels from an engine meter
 * snapshot. Both lookups switch on the channel kind and check that the channel exists before using
 * its entry. A channel that is not found gives an empty optional for the mix and a zero pair for
 * the meters, so callers can tell a missing mix from a real one but not a missing meter from
 * silence.
 */
#include "desktop/mixer/MixerChannelValues.h"

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

using runtime::MixerInsertTarget;

std::optional<domain::MixState> findChannelMix (runtime::ProjectSession& session, const MixerInsertTarget& channel,
                                                std::optional<std::int64_t> tick)
{
    switch (channel.kind)
    {
    case MixerInsertTarget::group:
        if (const auto* group = session.findGroup (channel.groupId))
        {
            // Empty when no tick was given or when the session has no mix for that tick; in both
            // cases the stored mix is returned.
            const auto evaluated = tick.has_value() ? session.groupMixAtTick (channel.groupId, *tick) : std::nullopt;
            return evaluated.value_or (group->mix());
        }
        break;
    case MixerInsertTarget::pad:
        if (const auto* pad = session.findPadTrack (channel.padTrackId))
        {
            const auto evaluated =
                tick.has_value() ? session.padTrackMixAtTick (channel.padTrackId, *tick) : std::nullopt;
            return evaluated.value_or (pad->mix().mixState());
        }
        break;
    case MixerInsertTarget::audioTrack:
        if (const auto* track = session.findAudioTrack (channel.audioTrackId))
        {
            const auto evaluated =
                tick.has_value() ? session.audioTrackMixAtTick (channel.audioTrackId, *tick) : std::nullopt;
            return evaluated.value_or (track->mix());
        }
        break;
    default:
        break;
    }

    return std::nullopt;
}

void showChannelMix (DesktopChannelStripComponent& strip, const domain::MixState& mix)
{
    strip.setPan (static_cast<float> (mix.pan));
    strip.setLevel (static_cast<float> (mix.levelDecibels));
    strip.setSendLevels (static_cast<float> (mix.sendALevel), static_cast<float> (mix.sendBLevel));
    strip.setMuteSolo (mix.muted, mix.soloed);
}

audio::EngineMeterPair trackMeterPair (const audio::EngineMeterSnapshot& meters, std::uint64_t trackId)
{
    // Keeps the loop within the entry capacity whatever count the snapshot carries; a negative
    // count becomes 0 and finds nothing.
    const auto count = std::clamp (meters.audioTrackCount, 0, audio::EngineMeterSnapshot::audioTrackCapacity);

    // Entries are matched by track id, since a track's place in the snapshot is not known from its
    // id.
    for (int i = 0; i < count; ++i)
        if (const auto& entry = meters.audioTracks[static_cast<std::size_t> (i)]; entry.trackId == trackId)
            return {entry.left, entry.right};

    return {};
}

audio::EngineMeterPair channelMeterPair (const audio::EngineMeterSnapshot& meters, const MixerInsertTarget& channel)
{
    switch (channel.kind)
    {
    case MixerInsertTarget::group:
        // Group ids start at 1 and the array at 0, so group 3 reads entry 2. Testing for at least
        // 1 first keeps the subtraction from going below zero.
        if (channel.groupId >= 1 && channel.groupId <= meters.groups.size())
            return meters.groups[static_cast<std::size_t> (channel.groupId - 1)];
        break;
    case MixerInsertTarget::pad:
        // The sign is tested before the cast to an unsigned index; a pad without an entry falls
        // through to the zero pair.
        if (const auto index = channel.padTrackId.toGlobalPadIndex();
            index >= 0 && static_cast<std::size_t> (index) < meters.pads.size())
            return meters.pads[static_cast<std::size_t> (index)];
        break;
    case MixerInsertTarget::audioTrack:
        return trackMeterPair (meters, channel.audioTrackId);
    case MixerInsertTarget::sendA:
        return meters.sends[0];
    case MixerInsertTarget::sendB:
        return meters.sends[1];
    case MixerInsertTarget::master:
        return meters.master;
    default:
        break;
    }

    return {};
}

} // namespace qo::desktop
