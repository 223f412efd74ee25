/*
 * Stores a playback target as a small JSON object and rebuilds it by matching the kind text, with
 * the default target behind whatever does not match.
 */
#include "project/PlaybackTargetJson.h"

#include "project/ProjectValueJson.h"

namespace qo::project
{

juce::var writePlaybackTarget (const domain::PlaybackTarget& target)
{
    JsonObjectWriter object;
    object.setText ("kind", domain::playbackTargetKindName (target.kind()));

    if (target.isSequence())
        object.setInteger ("sequenceNumber", target.sequenceNumber().value_or (1));

    return object.toVar();
}

domain::PlaybackTarget readPlaybackTarget (const juce::var& value)
{
    const auto kind = readTextKey (value, "kind", "");

    if (kind == "pattern")
        return domain::PlaybackTarget::pattern();
    if (kind == "song")
        return domain::PlaybackTarget::song();

    if (kind == "sequence")
    {
        const auto number = readIntegerKey (value, "sequenceNumber", 1);
        // Tested before the cast to unsigned, where -1 would become 4294967295. A number below 1,
        // or one makeSequenceNumber refuses, drops through to the default target.
        if (number >= 1)
            if (const auto sequenceNumber = domain::makeSequenceNumber (static_cast<std::uint32_t> (number)))
                return domain::PlaybackTarget::sequence (*sequenceNumber);
    }

    return domain::PlaybackTarget::defaultTarget();
}

} // namespace qo::project
