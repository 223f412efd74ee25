/*
 * Copies ids, names and mute groups from the project into a record for the render page and uses
 * the song arrangement to decide which audio tracks belong in it. buildRenderSetup() walks the
 * groups first and the audio tracks second, both in project order, and asks trackHasSongClips()
 * about each track. Neither model is changed.
 */
#include "desktop/controller/DesktopRenderSetup.h"

#include "domain/Project.h"
#include "sequencer/SequencerArrangement.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    // Passes the byte count along, so the text's end does not depend on a terminator.
    juce::String fromUtf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size()));
    }

    bool trackHasSongClips (const sequencer::SequencerArrangement& arrangement, std::uint64_t trackId)
    {
        // An instrument track sounds through its MIDI clips, so it is a stem like an audio track.
        if (std::any_of (arrangement.midiClips().begin(), arrangement.midiClips().end(),
                         [trackId] (const sequencer::MidiClip& clip) { return clip.audioTrackId == trackId; }))
            return true;

        // An audio clip lies on the track when its lane plays into the track.
        const auto& lanes = arrangement.audioLanes();
        // Goes from clip to lane by audioLaneId and from lane to track by outputRouteId. A clip
        // whose lane is missing or routed elsewhere does not count.
        return std::any_of (arrangement.audioClips().begin(), arrangement.audioClips().end(),
                            [&lanes, trackId] (const sequencer::AudioClip& clip)
                            {
                                return std::any_of (lanes.begin(), lanes.end(),
                                                    [&clip, trackId] (const sequencer::AudioLane& lane) {
                                                        return lane.audioLaneId == clip.audioLaneId &&
                                                               lane.outputRouteId == trackId;
                                                    });
                            });
    }
} // namespace

DesktopRenderSetup buildRenderSetup (const domain::Project& project, const sequencer::SequencerArrangement& arrangement,
                                     bool songLoopEnabled, const juce::File& projectLibraryFolder)
{
    DesktopRenderSetup setup;
    setup.projectName = fromUtf8 (project.projectName());
    setup.projectLibraryPath = projectLibraryFolder.getFullPathName();
    setup.songLoopOff = ! songLoopEnabled;

    int groupIndex = 0;

    for (const auto& group : project.groups())
    {
        DesktopRenderSetup::Group entry;
        // Counts the groups left out below as well: if the first group has no samples, the second
        // still gets index 1, although it comes first in setup.groups.
        entry.groupIndex = groupIndex++;
        entry.groupNumber = group.id();
        entry.groupName = fromUtf8 (group.name());

        for (const auto& pad : group.padTracks())
        {
            const auto sample = pad.audioSampleSource();

            if (! sample.has_value())
                continue;

            // The values follow the field order of Pad, so a reordering there must be repeated
            // here.
            entry.pads.push_back (
                {pad.id(), pad.id().group(), pad.id().pad(), sample->playback.muteGroup, fromUtf8 (pad.name()), true});
        }

        if (! entry.pads.empty())
            setup.groups.push_back (std::move (entry));
    }

    for (const auto& track : project.audioTracks())
        if (trackHasSongClips (arrangement, track.id()))
            setup.audioTracks.push_back ({track.id(), fromUtf8 (track.name()), true});

    return setup;
}

} // namespace qo::desktop
