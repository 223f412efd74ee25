#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    What the session's timeline clip operations report: the import of an audio
    file onto the song timeline and the split of a stereo clip into two mono
    tracks. Plain values returned on the message thread; ids are 0 where
    nothing was made, and a failure carries its sentence for the user.
*/
namespace qo::runtime
{

struct TimelineAudioClipImportResult
{
    bool ok = false;
    std::uint64_t audioTrackId = 0;
    std::uint64_t audioLaneId = 0;
    std::uint64_t audioClipId = 0;
    std::uint64_t audioAssetId = 0;
    /** Empty on success. */
    juce::String message;
};

/** A failed split keeps the ids of what it made before failing: its completed left side
    stays in the project. */
struct StereoClipSplitResult
{
    bool ok = false;
    std::uint64_t leftAudioTrackId = 0;
    std::uint64_t leftAudioLaneId = 0;
    std::uint64_t leftAudioClipId = 0;
    std::uint64_t rightAudioTrackId = 0;
    std::uint64_t rightAudioLaneId = 0;
    std::uint64_t rightAudioClipId = 0;
    juce::String message;
};

} // namespace qo::runtime
