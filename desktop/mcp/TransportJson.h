#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

/*
    The transport as the AI tools show it: the session's transport state, the
    engine's play state, playhead and signature, and the project's playback
    target. Message thread: reads the session and the engine without locks.
*/
namespace qo::desktop
{

/** "status" (the session's transport state name), "isSequencerPlaying", "playheadTick",
    "playbackPatternId" (0 for none), "signatureNumerator", "signatureDenominator",
    "signature" (`formatSignature`, as "4/4"), "activePlaybackTarget" (the project's target as
    "project.json" stores it: {"kind"}, and "sequenceNumber" for a sequence). */
juce::var transportToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine);

} // namespace qo::desktop
