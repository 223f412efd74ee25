/*
 * Builds a JSON snapshot of the transport by combining the session's state and playback target
 * with the engine's playing flag, playhead, pattern and time signature. It only reads from both
 * and changes neither.
 */
#include "desktop/mcp/TransportJson.h"

#include "desktop/chrome/TempoSignatureText.h"
#include "project/PlaybackTargetJson.h"
#include "project/ProjectValueJson.h"

namespace qo::desktop
{

juce::var transportToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine)
{
    // Both signature parts are read once, so the separate numbers and the formatted "signature"
    // text come from the same values.
    const auto numerator = engine.getSignatureNumerator();
    const auto denominator = engine.getSignatureDenominator();

    return project::JsonObjectWriter()
        .set ("status", juce::String (runtime::ProjectSession::transportStateName (session.getTransportState())))
        .setBoolean ("isSequencerPlaying", engine.isPlaying())
        .setInteger ("playheadTick", engine.getPlayheadTick())
        .setInteger ("playbackPatternId", static_cast<std::int64_t> (engine.getActivePlaybackPatternId()))
        .setInteger ("signatureNumerator", numerator)
        .setInteger ("signatureDenominator", denominator)
        .set ("signature", formatSignature (numerator, denominator))
        .set ("activePlaybackTarget", project::writePlaybackTarget (session.getActivePlaybackTarget()))
        .toVar();
}

} // namespace qo::desktop
