#pragma once

#include "domain/PadTrackId.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qo::ui
{

/*
    The records through which the pads page and its grid ask the page's host
    to play or inspect a pad. They are plain values built and consumed on the
    message thread; the host turns them into engine commands.
*/

/** Phase of a trigger request: the press, or the release that ends it. */
inline constexpr int padRequestPhasePress = 0;
inline constexpr int padRequestPhaseRelease = 1;

/** The `key` of a plain pad hit in PADS mode. */
inline constexpr int padAuditionKeyPads = 0;
/** First `key` of the NOTES, LEVELS and CHORDS cells; cell i uses base + i + 1. */
inline constexpr int padAuditionKeyNotesBase = 0;
inline constexpr int padAuditionKeyLevelsBase = 100;
inline constexpr int padAuditionKeyChordsBase = 200;

/** The number of chord tones a request or a chord table entry can carry. */
inline constexpr int maxChordIntervals = 5;

/**
    Play (press) or stop (release) a pad. `key` identifies the trigger so the
    host can match a release to its press: 0 for a PADS hit, 1..16 for NOTES,
    101..116 for LEVELS and 201..216 for CHORDS. Only a CHORDS press carries
    chord tones; every other request leaves `chordIntervals` zero and
    `chordIntervalCount` 0. `playedAtSeconds` is when the press or release was
    played (its input event's time on the engine transport's clock, see
    InputEventTime.h): a recorded hit lands there however late the request is
    handled; without it, where the playhead is when it is.
*/
struct PadAuditionRequest
{
    qo::domain::PadTrackId padTrackId;
    int phase = padRequestPhasePress;
    int transpose = 0; // semitones added to the pad's own pitch
    int key = padAuditionKeyPads;
    int velocity = 127;
    std::array<int, maxChordIntervals> chordIntervals{};
    std::uint64_t chordIntervalCount = 0;
    std::optional<double> playedAtSeconds;
};

/** Press or release one chop slice of a pad in SLICES mode; `slice` is 1..64. */
struct PadChopSliceTriggerRequest
{
    qo::domain::PadTrackId padTrackId;
    int phase = padRequestPhasePress;
    int slice = 1;
    /** As a pad request's. */
    std::optional<double> playedAtSeconds;
};

/** Ask the host to open the context actions of a pad. */
struct PadContextRequest
{
    qo::domain::PadTrackId padTrackId;
};

} // namespace qo::ui
