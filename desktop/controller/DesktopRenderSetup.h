#pragma once

#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace qo::domain
{
class Project;
}

namespace qo::sequencer
{
class SequencerArrangement;
}

namespace qo::desktop
{

/**
    What the render page offers to render: the project's name and library
    folder, whether the song loop is off, every sample pad by group and every
    audio track that has clips on the song timeline, each selected.
*/
struct DesktopRenderSetup
{
    struct Pad
    {
        domain::PadTrackId padTrackId;
        int groupNumber = 0;
        int padNumber = 0;
        int muteGroup = 0;
        juce::String padName;
        bool selected = true;
    };

    struct Group
    {
        int groupIndex = 0;
        int groupNumber = 0;
        juce::String groupName;
        std::vector<Pad> pads;
        /** What the render page shows for the group; only the pads' own flags decide a render. */
        bool selected = true;
    };

    struct AudioTrack
    {
        std::uint64_t trackId = 0;
        juce::String trackName;
        bool selected = true;
    };

    juce::String projectName;
    juce::String projectLibraryPath;
    bool songLoopOff = false;
    std::vector<Group> groups;
    std::vector<AudioTrack> audioTracks;
};

/**
    The render setup of a project: groups in project order with their sample pads in order
    (a group without one is left out), then the audio tracks in project order that have at
    least one clip on a lane of theirs in the song arrangement. Pure; message thread (it
    reads the session's and the engine's models).
*/
DesktopRenderSetup buildRenderSetup (const domain::Project& project, const sequencer::SequencerArrangement& arrangement,
                                     bool songLoopEnabled, const juce::File& projectLibraryFolder);

} // namespace qo::desktop
