#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qo::runtime
{

/**
    What `ProjectSession::duplicateAudioTrack` reports. On failure only `success`, `message`
    and `sourceAudioTrackId` carry meaning: the project and the song arrangement are as they
    were, so no new id is reported. On success the id lists name the copy's new lanes and
    clips in the order they were made.
*/
struct AudioTrackDuplicateResult
{
    bool success = false;
    /** Why it failed, as shown to the user; empty on success. */
    std::string message;
    std::uint64_t sourceAudioTrackId = 0;
    std::uint64_t audioTrackId = 0;
    bool isInstrument = false;
    std::vector<std::uint64_t> audioLaneIds;
    std::vector<std::uint64_t> audioClipIds;
    std::vector<std::uint64_t> midiClipIds;
    /** The sharedInstanceId of the instrument both tracks play through; empty when the source
        has no instrument plug-in. */
    std::string instrumentSharedInstanceId;
};

} // namespace qo::runtime
