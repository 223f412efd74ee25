#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "domain/MixState.h"
#include "runtime/MixerInsertTarget.h"

#include <cstdint>
#include <optional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopChannelStripComponent;

/**
    What a group, pad or track strip shows of its channel, for the mixer page
    and the pads page's strips alike. Message thread (they read the session).
*/

/** The channel's mix at `tick` where automation applies there, else the stored one; nothing for
    a group, pad or track the session does not know and for the send and master channels. */
std::optional<domain::MixState> findChannelMix (runtime::ProjectSession& session,
                                                const runtime::MixerInsertTarget& channel,
                                                std::optional<std::int64_t> tick = std::nullopt);

/** Pan, level, both sends, mute and solo of a mix. */
void showChannelMix (DesktopChannelStripComponent& strip, const domain::MixState& mix);

/** The channel's entry of the snapshot: groups 1..8, their pads, the first `audioTrackCount`
    tracks, the sends and the master; 0, 0 for any other channel. */
audio::EngineMeterPair channelMeterPair (const audio::EngineMeterSnapshot& meters,
                                         const runtime::MixerInsertTarget& channel);

/** The displayed pair of a track among the first `audioTrackCount` entries (at most 64); 0, 0
    when it has none. */
audio::EngineMeterPair trackMeterPair (const audio::EngineMeterSnapshot& meters, std::uint64_t trackId);

} // namespace qo::desktop
