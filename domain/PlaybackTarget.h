#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qo::domain
{

/** What the transport plays. The numeric values are stored in project files. */
enum class PlaybackTargetKind : std::int32_t
{
    pattern = 0,
    sequence = 1,
    song = 2,
};

/** "pattern", "sequence" or "song"; empty for a value outside the enum. */
std::string_view playbackTargetKindName (PlaybackTargetKind kind) noexcept;

/** The kind named by one of the texts above; nothing for any other text. */
std::optional<PlaybackTargetKind> parsePlaybackTargetKind (std::string_view text) noexcept;

/** A sequence number (1..99) taken from outside; nothing when out of range. */
std::optional<std::uint8_t> makeSequenceNumber (std::uint32_t number) noexcept;

/**
    Names what the transport plays: the pattern being edited, one numbered
    sequence, or the song.

    A plain value: build it with the named constructors. `sequence` does not
    check its number; callers that take numbers from outside go through
    `makeSequenceNumber` first.
*/
class PlaybackTarget
{
public:
    /** Kind pattern; a default-constructed target is this. */
    PlaybackTarget() noexcept = default;

    static PlaybackTarget pattern() noexcept;
    static PlaybackTarget sequence (std::uint8_t number) noexcept;
    static PlaybackTarget song() noexcept;

    /** Sequence 1: what a new project plays. */
    static PlaybackTarget defaultTarget() noexcept;

    PlaybackTargetKind kind() const noexcept { return kind_; }
    bool isPattern() const noexcept { return kind_ == PlaybackTargetKind::pattern; }
    bool isSequence() const noexcept { return kind_ == PlaybackTargetKind::sequence; }
    bool isSong() const noexcept { return kind_ == PlaybackTargetKind::song; }

    /** Present only for a sequence target built by `sequence`. */
    std::optional<std::uint8_t> sequenceNumber() const noexcept { return sequenceNumber_; }

    bool operator== (const PlaybackTarget&) const noexcept = default;

private:
    PlaybackTarget (PlaybackTargetKind kind, std::optional<std::uint8_t> number) noexcept
        : kind_ (kind)
        , sequenceNumber_ (number)
    {
    }

    PlaybackTargetKind kind_ = PlaybackTargetKind::pattern;
    std::optional<std::uint8_t> sequenceNumber_;
};

} // namespace qo::domain
