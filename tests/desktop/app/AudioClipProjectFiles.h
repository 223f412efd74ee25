#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

namespace qo::test
{

/** A project package `packageName` in `folder` whose song holds one audio clip "TAKE" of
    `sample` at tick 0 on a stereo track (named `trackName` when one is given), the song as the
    playback target; none when any step failed. For real-application tests that load it through
    the tool server. */
inline juce::File writeAudioClipProject (const juce::File& folder, const juce::String& packageName,
                                         const juce::File& sample, const juce::String& trackName = {})
{
    runtime::ProjectSession session (domain::makeNewProjectWithEightGroups());
    audio::PadAuditionEngine engine (audio::PadAuditionEngineOptions{0, 0});
    std::uint64_t track = 0;

    if (! session.appendAudioTrack (engine, track, domain::AudioTrackChannelMode::stereo))
        return {};

    if (trackName.isNotEmpty() && ! session.renameAudioTrack (track, trackName))
        return {};

    // Onto the lane the track's row shows.
    std::uint64_t lane = 0;

    for (const auto& candidate : engine.getArrangement().audioLanes())
        if (candidate.outputRouteId == track && lane == 0)
            lane = candidate.audioLaneId;

    const auto added = session.addAudioClipFromFile (engine, sample, 0, lane, track, "TAKE");

    if (! added.ok || ! session.setActivePlaybackTarget (domain::PlaybackTarget::song()))
        return {};

    folder.createDirectory();
    const auto package = folder.getChildFile (packageName);
    const auto outcome = project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
    return outcome.succeeded ? package : juce::File();
}

} // namespace qo::test
