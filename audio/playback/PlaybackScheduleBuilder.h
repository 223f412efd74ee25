#pragma once

#include "audio/playback/PlaybackSchedule.h"

#include <cstdint>

namespace qo::sequencer
{
struct Pattern;
struct PhraseEvent;
class SequencerPatternEngine;
class SequencerSequenceEngine;
class SequencerArrangement;
} // namespace qo::sequencer

/*
    The builders that turn the sequencer model into a PlaybackSchedule: one
    pass of a pattern, a sequence, the song (as its row of sequence blocks or
    as the free timeline) or a preview of a few song clips.

    Message thread (or any thread that is not rendering). Each builder
    overwrites the caller's preallocated schedule from scratch and answers
    false when it produced nothing playable; the caller then publishes
    nothing. A failed build leaves the schedule half written: never publish
    it. Building allocates nothing per call, apart from what the arrangement's
    extent needs in `buildSongSchedule` and what the id look-ups of a song
    larger than any before on the thread need; the first build on a thread
    creates that thread's working storage once (about 1.7 MB).

    The layout work that needs no randomness is done here: swing and nudge,
    wrapping notes around the pattern end, laying pad and MIDI clips onto the
    timeline, cutting each note at the next note of the same voice, and the
    playing order (tick, note-offs first, then event id).
*/
namespace qo::audio
{

/**
    Where swing and nudge move an event, in ticks: odd steps of a swinging
    timing (1/8, 1/16, 1/32) move by stepTicks x 2 x (swing - 50) / 100, and
    the event's nudge moves it by nudge percent of a step, each rounded to
    the nearest tick. 0 when stepTicks <= 0.
*/
std::int64_t computeSwingNudgeOffset (int timing, int swingPercent, const sequencer::PhraseEvent& event,
                                      std::int64_t stepTicks) noexcept;

/**
    The furthest end of any sequence block, pad clip, audio clip or MIDI clip
    that starts at or after 0 and has a positive length; 0 when there is none.
*/
std::int64_t computeContentEndTick (const sequencer::SequencerArrangement& arrangement) noexcept;

/** One pass of a pattern, looping over its length. False for an invalid pattern or more than 8192 events. */
bool buildPatternSchedule (const sequencer::Pattern& pattern, std::uint64_t key, PlaybackSchedule& schedule);

/**
    One pass of sequence `number`, looping over the sequence length; each slot
    plays its pattern once. Notes still sounding at the sequence end are ended
    there. False for a missing or empty sequence or when a slot's pattern
    cannot be built.
*/
bool buildSequenceSchedule (const sequencer::SequencerPatternEngine& patterns,
                            const sequencer::SequencerSequenceEngine& sequences, int number, std::uint64_t key,
                            PlaybackSchedule& schedule);

/**
    The song as its row of sequence blocks: every pad clip and every unmuted
    MIDI clip up to the song end, or, with an active loop, up to the loop end
    and repeating the loop range. False when the arrangement's extent reports
    an unplayable issue or no length.
*/
bool buildSongSchedule (const sequencer::SequencerPatternEngine& patterns,
                        const sequencer::SequencerArrangement& arrangement, bool loopActive, std::int64_t loopStart,
                        std::int64_t loopLength, std::uint64_t key, PlaybackSchedule& schedule);

/** As `buildSongSchedule`, but for the free timeline: it ends at `computeContentEndTick` and never checks the extent.
 */
bool buildTimelineSchedule (const sequencer::SequencerPatternEngine& patterns,
                            const sequencer::SequencerArrangement& arrangement, bool loopActive, std::int64_t loopStart,
                            std::int64_t loopLength, std::uint64_t key, PlaybackSchedule& schedule);

/** One MIDI clip, muted or not, played once from the song start to its end. */
bool buildMidiClipPreviewSchedule (const sequencer::SequencerArrangement& arrangement, std::uint64_t midiClipId,
                                   std::uint64_t key, PlaybackSchedule& schedule);

/** The listed pad clips, played once from the song start to the furthest end among them. */
bool buildPadClipPreviewSchedule (const sequencer::SequencerPatternEngine& patterns,
                                  const sequencer::SequencerArrangement& arrangement, const std::uint64_t* padClipIds,
                                  int count, std::uint64_t key, PlaybackSchedule& schedule);

/**
    The last step of every builder, for schedules whose records were filled
    by hand: ends each note no later than the next note-on of the same voice
    (same pad and key, or same instrument track and key; a different event),
    counting the next pass of a looping schedule, then sets `maxTick` and
    the playing order in `sortedIndex`. False only when this thread's working
    storage could not be created.
*/
bool finishSchedule (PlaybackSchedule& schedule);

} // namespace qo::audio
