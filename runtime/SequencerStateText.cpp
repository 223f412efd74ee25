/*
 * Caches the engine's sequencer state as one shared text, paired with the fingerprint the engine
 * had when that text was taken. A request compares the stored fingerprint with the engine's
 * current one and serializes only on a mismatch. The restore and announcement paths adopt a text
 * that already exists where they can, and record the fingerprint beside it.
 */
#include "runtime/SequencerStateText.h"

#include "sequencer/JsonOutput.h"

namespace qo::runtime
{

std::shared_ptr<const std::string> SequencerStateText::of (const audio::PadAuditionEngine& engine)
{
    auto now = engine.sequencerStateFingerprint();

    if (text == nullptr || ! fingerprint.has_value() || *fingerprint != now)
    {
        // The new text gets an object of its own, so holders of the earlier pointer keep the
        // earlier text unchanged.
        text = std::make_shared<const std::string> (engine.serializeSequencerState());
        fingerprint = std::move (now);
    }

    return text;
}

std::shared_ptr<const std::string> SequencerStateText::restored (const std::shared_ptr<const std::string>& restoredFrom,
                                                                 const audio::PadAuditionEngine& engine)
{
    if (restoredFrom != nullptr && ! restoredFrom->empty())
    {
        sequencer::JsonTextOutput written (*restoredFrom);
        engine.writeSequencerState (written);

        text = written.wroteExpected() ? restoredFrom : std::make_shared<const std::string> (std::move (written.text));
        fingerprint = engine.sequencerStateFingerprint();
        return text;
    }

    invalidate();
    return of (engine);
}

void SequencerStateText::sequencerStateAnnounced (const std::shared_ptr<const std::string>& projectText,
                                                  const audio::PadAuditionEngine& engine)
{
    // Compares addresses, not contents: the same text object as last time means that no fresh text
    // was stored, so the cached one is dropped below.
    const auto stored = projectText.get() != projectTextSeen;
    projectTextSeen = projectText.get();

    // A failed load leaves the project without a text while the engine holds its reset state.
    if (! stored || projectText == nullptr || projectText->empty())
    {
        invalidate();
        return;
    }

    text = projectText;
    fingerprint = engine.sequencerStateFingerprint();
}

void SequencerStateText::projectReplaced (const std::shared_ptr<const std::string>& projectText)
{
    projectTextSeen = projectText.get();
    invalidate();
}

} // namespace qo::runtime
