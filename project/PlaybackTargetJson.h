#pragma once

#include "domain/PlaybackTarget.h"

#include <juce_core/juce_core.h>

/*
    The "activePlaybackTarget" object of "project.json": {"kind"} for a pattern
    or the song, {"kind", "sequenceNumber"} for a sequence. Reading never
    fails: anything unusable falls back to sequence 1, what a new project
    plays. Stateless; any thread.
*/
namespace qo::project
{

juce::var writePlaybackTarget (const domain::PlaybackTarget& target);

/** Kind texts compared exactly; a sequence number outside 1..99 gives sequence 1. */
domain::PlaybackTarget readPlaybackTarget (const juce::var& value);

} // namespace qo::project
