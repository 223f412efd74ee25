#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PlaybackTarget.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

/*
    The transport as the AI tools show it: the session's transport state, the
    engine's play state, playhead and signature, and the project's playback
    target. Message thread: reads the session and the engine without locks.
*/
namespace qo::desktop
{

/** numerator + "/" + denominator, as "4/4". */
juce::String signatureText (int numerator, int denominator);

/** {"kind": "song", "sequence" or "pattern"}, followed by "sequenceNumber" when the target
    carries one. */
juce::var playbackTargetToJson (const domain::PlaybackTarget& target);

/** "status" (the session's transport state name), "isSequencerPlaying", "playheadTick",
    "playbackPatternId" (0 for none), "signatureNumerator", "signatureDenominator",
    "signature", "activePlaybackTarget" (`playbackTargetToJson` of the project's target). */
juce::var transportToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine);

} // namespace qo::desktop
