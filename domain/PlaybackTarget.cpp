/*
 * Builds playback targets and converts their kinds to and from text. Parsing compares against the
 * naming function, so the two directions agree.
 */
#include "domain/PlaybackTarget.h"

namespace qo::domain
{

std::string_view playbackTargetKindName (PlaybackTargetKind kind) noexcept
{
    switch (kind)
    {
    case PlaybackTargetKind::pattern:
        return "pattern";
    case PlaybackTargetKind::sequence:
        return "sequence";
    case PlaybackTargetKind::song:
        return "song";
    }
    return {};
}

std::optional<PlaybackTargetKind> parsePlaybackTargetKind (std::string_view text) noexcept
{
    // A kind missing from this list would have a name but could not be parsed back.
    for (auto kind : {PlaybackTargetKind::pattern, PlaybackTargetKind::sequence, PlaybackTargetKind::song})
        if (playbackTargetKindName (kind) == text)
            return kind;
    return std::nullopt;
}

std::optional<std::uint8_t> makeSequenceNumber (std::uint32_t number) noexcept
{
    // The range is tested on the full 32-bit number before narrowing; cast first, 257 would become
    // 1 and pass.
    if (number >= 1 && number <= 99)
        return static_cast<std::uint8_t> (number);
    return std::nullopt;
}

PlaybackTarget PlaybackTarget::pattern() noexcept
{
    return {PlaybackTargetKind::pattern, std::nullopt};
}

PlaybackTarget PlaybackTarget::sequence (std::uint8_t number) noexcept
{
    // The number is stored unchecked, so 0 or 100 would be kept as given.
    return {PlaybackTargetKind::sequence, number};
}

PlaybackTarget PlaybackTarget::song() noexcept
{
    return {PlaybackTargetKind::song, std::nullopt};
}

PlaybackTarget PlaybackTarget::defaultTarget() noexcept
{
    return sequence (1);
}

} // namespace qo::domain
