#include "runtime/SequencerStateText.h"

namespace qo::runtime
{

std::shared_ptr<const std::string> SequencerStateText::of (const audio::PadAuditionEngine& engine)
{
    auto now = engine.sequencerStateFingerprint();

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
