#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangement.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    The song timeline as every timeline editing tool answers after its edit:
    what the call created, the song's layout and entries, every timeline item,
    the sequence blocks and the pad clips. Key names, order and types are what
    clients read. Message thread: reads the session and the engine's song
    arrangement without locks.
*/
namespace qo::desktop
{

/** Where a placement without a start goes: the largest start + length over every sequence
    block, pad clip, audio clip and MIDI clip of the song (0 for an empty song). */
sequencer::Tick songTimelineEndTick (const sequencer::SequencerArrangement& arrangement);

/** {"ok", "modelGeneration", "firstCreatedBlockId", "firstCreatedPadClipId", "songRevision",
    "sequenceSongLayout", "songLayout" (equal objects), "songEntries", "timelineItems",
    "sequenceBlocks", "padClips"}. */
juce::var songTimelineToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                              std::uint64_t firstCreatedBlockId, std::uint64_t firstCreatedPadClipId);

} // namespace qo::desktop
