/*
 * Caches the engine's serialized sequencer state so that repeated requests share one string. A
 * fingerprint of revisions and transport values, taken with the text, decides in of() whether the
 * text still fits or has to be serialized again. When the session announces a state it has just
 * stored in the project, that project text is adopted instead, which saves a serialization.
 * Replacing the project drops the cache.
 */
#include "desktop/undo/SequencerStateText.h"

#include "audio/engine/PadAuditionEngine.h"

namespace qo::desktop
{

// The three revisions stand in for the contents of patterns, sequences and arrangement; the other
// values are read directly. A value that goes into the serialized text but not in here could
// change while of() keeps returning the old text.
SequencerStateText::Fingerprint SequencerStateText::fingerprintOf (const audio::PadAuditionEngine& engine)
{
    Fingerprint now;
    now.patterns = engine.getPatternEngine().revision();
    now.sequences = engine.getSequenceEngine().revision();
    now.arrangement = engine.getArrangement().revision();
    now.tempo = engine.getTempoBpm();
    now.signatureNumerator = engine.getSignatureNumerator();
    now.signatureDenominator = engine.getSignatureDenominator();
    now.playhead = engine.getPlayheadTick();
    now.loopEnabled = engine.isSongLoopEnabled();
    now.loopRangeCustom = engine.isSongLoopRangeCustom();
    now.loopStart = engine.getSongLoopStartTick();
    now.loopLength = engine.getSongLoopLengthTicks();
    now.sequenceNumber = engine.getActivePlaybackSequenceNumber();
    now.patternId = engine.getActivePlaybackPatternId();
    now.songName = engine.getSongName();
    return now;
}

std::shared_ptr<const std::string> SequencerStateText::of (const audio::PadAuditionEngine& engine)
{
    auto now = fingerprintOf (engine);

    if (text == nullptr || ! fingerprint.has_value() || *fingerprint != now)
    {
        text = std::make_shared<const std::string> (engine.serializeSequencerState());
        fingerprint = std::move (now);
    }

    return text;
}

void SequencerStateText::sequencerStateAnnounced (const std::shared_ptr<const std::string>& projectText,
                                                  const audio::PadAuditionEngine& engine)
{
    // Compares addresses, not contents: a new string object means the session stored a text since
    // the last call. The pointer is kept for this comparison and is not dereferenced.
    const auto stored = projectText.get() != projectTextSeen;
    projectTextSeen = projectText.get();

    // A failed load leaves the project without a text while the engine holds its reset state.
    if (! stored || projectText == nullptr || projectText->empty())
    {
        invalidate();
        return;
    }

    text = projectText;
    // Taken from the engine at this moment, so the call has to come while the engine still holds
    // the state that projectText describes.
    fingerprint = fingerprintOf (engine);
}

void SequencerStateText::projectReplaced (const std::shared_ptr<const std::string>& projectText)
{
    // Marks the new project's text as seen without adopting it, so an announcement with the same
    // string invalidates the cache and of() asks the engine.
    projectTextSeen = projectText.get();
    invalidate();
}

} // namespace qo::desktop
