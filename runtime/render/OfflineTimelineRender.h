#pragma once

#include "audio/engine/EnginePerformanceStats.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/mixer/EngineMixState.h"
#include "domain/MixState.h"
#include "domain/Project.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "sequencer/SequencerArrangement.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>

/*
    The steps the two offline renders of the song timeline share, the
    bounce and the song export (ProjectSessionTimelineRenders.cpp): reducing
    the private engine's copy of the arrangement to the selection, loading
    the project's pads and mix into it, resolving its audio clips, the frame
    arithmetic and the render file's name.

    They run on the render's thread against the render's own engine and the
    project the render was given (the session's, or an export's copy); none
    touches the live engine or the session.
*/
namespace qo::runtime
{

/** What an offline timeline render reads besides its engine. */
struct OfflineTimelineSources
{
    const domain::Project& project;
    std::array<domain::MixState, 2> sendReturnMixes;
    juce::File sessionDirectory;
    juce::File packageLocation;
};

/** An item of start s and length l overlaps [startTick, endTick) when s < endTick and
    startTick < s + l; an item of no length never does, wherever it lies. */
bool timelineItemOverlaps (std::int64_t itemStart, std::int64_t itemLength, std::int64_t startTick,
                           std::int64_t endTick) noexcept;

/** Adds every sequence block, pad clip, audio clip and MIDI clip overlapping the selection's range
    to its sets. */
void selectItemsOverlappingRange (TimelineBounceRenderRequest& selection,
                                  const sequencer::SequencerArrangement& arrangement);

/**
    Leaves in the arrangement only what the selection plays: audio clips not selected go, MIDI clips
    not selected go, pad clips neither selected nor inside a selected sequence block go (the blocks
    stay). With `forceSelectionAudible` the selected audio clips are unmuted first. Each list of
    removals is complete before anything is removed. The audio tracks that must sound whatever
    their mute and solo say (forcing only: the tracks of the selected audio and MIDI clips).
*/
std::set<std::uint64_t> reduceArrangementToSelection (sequencer::SequencerArrangement& arrangement,
                                                      const TimelineBounceRenderRequest& selection);

/** True while the arrangement holds a pad clip, an audio clip or a MIDI clip. */
bool hasRenderableClips (const sequencer::SequencerArrangement& arrangement) noexcept;

/** The package while it exists, else the working folder: where pad samples resolve. */
juce::File renderAssetRoot (const OfflineTimelineSources& sources);

/** Stores every project pad whose sample resolves in the engine, resets every other one, then
    publishes the table once. Decodes the samples on the calling thread. */
void loadPadsForRender (audio::PadAuditionEngine& engine, const OfflineTimelineSources& sources);

/** The project's mix as the engine plays it, without automation at a tick. With audible tracks
    given (a forced bounce), no solo counts and those tracks are unmuted. */
std::unique_ptr<audio::EngineMixState> buildRenderMix (const OfflineTimelineSources& sources,
                                                       const std::set<std::uint64_t>* audibleTracks);

/** Publishes the engine's audio clips, each asset resolved under the sources' folders. */
void publishRenderAudioClips (audio::PadAuditionEngine& engine, const OfflineTimelineSources& sources);

/** Frames of [startTick, endTick) at the rate: at the tempo (120 BPM when it is not above 0), 96
    ticks a quarter note, rounded; at least 1, at most (int64)(rate x 600), ten minutes. */
std::int64_t rangeFrameCount (double sampleRate, double tempoBpm, std::int64_t startTick,
                              std::int64_t endTick) noexcept;

/** (int64)(rate x 600): the longest render. */
std::int64_t renderFrameLimit (double sampleRate) noexcept;

/** " callbackMisses=… voiceExhaustions=… schedulerOverflows=… insertLockSkips=… maxEventsSeen=…
    blocks=…": the counters a render's log line ends with. */
juce::String describeRenderCounters (const audio::EnginePerformanceStats& stats);

/** A new empty file in the folder, created exclusively with mode 0600 under the first name not
    taken: "<base><extension>", then "<base>(2)<extension>" and so on. An empty file when none
    could be made (the folder missing or not writable). */
juce::File createFreshRenderFile (const juce::File& folder, const juce::String& baseName,
                                  const juce::String& extension);

} // namespace qo::runtime
