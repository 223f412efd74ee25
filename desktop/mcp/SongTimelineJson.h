#pragma once

#include "sequencer/ArrangementExtent.h"
#include "sequencer/ArrangementPadRecords.h"

#include <juce_core/juce_core.h>

/*
    The pad side of the song timeline as the AI tools show it: sequence
    blocks, pad clips and the song's extent. Pure functions of their argument;
    message thread in practice. Ids and ticks are JSON integers.
*/
namespace qo::desktop
{

/** {"sequenceBlockId", "sourceSequenceNumber", "sourcePatternId", "timelineStartTick",
    "timelineLengthTicks", "padClipIds": [ids as listed]}. */
juce::var sequenceBlockToJson (const sequencer::SequenceBlock& block);

/** The 10 keys "padClipId", "sequenceBlockId", "globalPadIndex", "timelineStartTick",
    "timelineLengthTicks", "sourceStartTick", "contentKind" ("local_phrase" or
    "linked_pattern_phrase"), "sourcePatternId", "sourcePhraseId", "localPhraseId". */
juce::var padClipToJson (const sequencer::PadClip& clip);

/** {"canEditAsLinearSong", "songStartTick", "songEndTickExclusive", "contentEndTickExclusive",
    "entryCount", "issueMask"}. */
juce::var songLayoutToJson (const sequencer::ArrangementExtent& extent);

} // namespace qo::desktop
