#include "desktop/mcp/TransportJson.h"

#include "project/ProjectValueJson.h"

namespace qo::desktop
{

juce::String signatureText (int numerator, int denominator)
{
    return juce::String (numerator) + "/" + juce::String (denominator);
}

juce::var playbackTargetToJson (const domain::PlaybackTarget& target)
{
    project::JsonObjectWriter object;
    object.set ("kind", juce::String (target.isSong() ? "song" : target.isSequence() ? "sequence" : "pattern"));

    if (const auto number = target.sequenceNumber())
        object.setInteger ("sequenceNumber", *number);

    return object.toVar();
}

juce::var transportToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine)
{
    const auto numerator = engine.getSignatureNumerator();
    const auto denominator = engine.getSignatureDenominator();

    return project::JsonObjectWriter()
        .set ("status", juce::String (runtime::ProjectSession::transportStateName (session.getTransportState())))
        .setBoolean ("isSequencerPlaying", engine.isPlaying())
        .setInteger ("playheadTick", engine.getPlayheadTick())
        .setInteger ("playbackPatternId", static_cast<std::int64_t> (engine.getActivePlaybackPatternId()))
        .setInteger ("signatureNumerator", numerator)
        .setInteger ("signatureDenominator", denominator)
        .set ("signature", signatureText (numerator, denominator))
        .set ("activePlaybackTarget", playbackTargetToJson (session.getActivePlaybackTarget()))
        .toVar();
}

} // namespace qo::desktop
