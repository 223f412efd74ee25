/*
 * Maps the transport's playhead to a place inside one pattern, or to nothing when that pattern is
 * not sounding there. Two entry points differ in their source: one takes the engine's current
 * tick, the other a transport snapshot carried forward to the caller's time. Both hand the
 * position to one shared lookup, which branches on whether a pattern, a sequence or the song is
 * the playback target and folds the result into the pattern's length.
 */
#include "desktop/sequencer/PatternPlayheadStep.h"

#include "audio/engine/EngineTransport.h"
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    /** The non-negative remainder; a value or period that is not finite, or a period of 0 or
        less, leaves the value as it is. */
    double wrap (double value, double period) noexcept
    {
        if (! std::isfinite (value) || ! std::isfinite (period) || period <= 0.0)
            return value;

        const auto remainder = std::fmod (value, period);
        // std::fmod keeps the sign of the value, so a negative remainder is lifted by one period:
        // -10 in a period of 384 gives 374.
        return remainder < 0.0 ? remainder + period : remainder;
    }

    /** Where the transport's playhead lies within the pattern for the session's playback
        target. With whole ticks in, every step is exact, so the steps page and the piano page
        agree on the tick. */
    std::optional<double> playheadWithinPattern (const runtime::ProjectSession& session,
                                                 const audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                                 double playhead)
    {
        if (patternId == 0)
            return std::nullopt;

        const auto* pattern = engine.getPatternEngine().findPattern (patternId);
        const auto length = static_cast<double> (pattern != nullptr ? pattern->lengthTicks() : 0);

        if (length <= 0.0)
            return std::nullopt;

        const auto target = session.getActivePlaybackTarget();

        if (target.isPattern())
        {
            if (engine.getActivePlaybackPatternId() != patternId)
                return std::nullopt;

            return wrap (playhead, length);
        }

        if (target.isSequence())
        {
            const auto& sequences = engine.getSequenceEngine();
            const auto number = engine.getActivePlaybackSequenceNumber();
            const auto* sequence = sequences.findSequence (number);
            const auto sequenceLength = static_cast<double> (
                sequence != nullptr ? sequences.sequenceLengthTicks (engine.getPatternEngine(), number) : 0);

            // A length above 0 also proves that the sequence was found, which the loop below
            // relies on when it dereferences the pointer.
            if (sequenceLength <= 0.0)
                return std::nullopt;

            const auto at = wrap (playhead, sequenceLength);

            for (const auto& slot : sequence->patternSlots)
            {
                if (slot.patternId != patternId)
                    continue;

                const auto start = static_cast<double> (slot.startTick);
                // A slot running past the sequence's end is cut there: start 288, pattern length
                // 192 and sequence length 384 leave a span of 96. A slot starting at or after the
                // end gets no span and is passed over.
                const auto span = std::min (sequenceLength - start, length);

                if (span > 0.0 && start <= at && at < start + span)
                    return wrap (at - start, length);
            }

            return std::nullopt;
        }

        if (target.isSong())
        {
            auto at = playhead;
            const auto loopStart = static_cast<double> (engine.getSongLoopStartTick());
            const auto loopLength = static_cast<double> (engine.getSongLoopLengthTicks());

            if (engine.isSongLoopActive() && loopLength > 0.0 && at > loopStart)
            {
                // Folds the playhead back into the loop. With loop start 96 and length 384, tick
                // 600 becomes 96 + (504 mod 384 = 120) = 216. An exact multiple maps to the loop's
                // end, so tick 864 becomes 480, not 96.
                const auto remainder = wrap (at - loopStart, loopLength);
                at = loopStart + (remainder == 0.0 ? loopLength : remainder);
            }

            for (const auto& clip : engine.getArrangement().padClips())
            {
                const auto start = static_cast<double> (clip.timelineStartTick);

                // The clip may begin partway into its pattern and outlast it, hence the source
                // offset and the wrap. For a clip at 384 with source start 96 and a pattern of 192
                // ticks, playhead 500 gives 212, which wraps to 20. The first matching clip wins.
                if (clip.sourcePatternId == patternId && clip.timelineLengthTicks > 0 && start <= at &&
                    at < start + static_cast<double> (clip.timelineLengthTicks))
                    return wrap (at + static_cast<double> (clip.sourceStartTick) - start, length);
            }
        }

        return std::nullopt;
    }
} // namespace

// The result is a whole tick within the pattern, not an index of a grid step.
std::optional<sequencer::Tick> patternPlayheadStep (const runtime::ProjectSession& session,
                                                    const audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    if (! engine.isPlaying())
        return std::nullopt;

    const auto within =
        playheadWithinPattern (session, engine, patternId, static_cast<double> (engine.getPlayheadTick()));
    return within.has_value() ? std::optional (static_cast<sequencer::Tick> (std::floor (*within))) : std::nullopt;
}

std::optional<double> patternPlayheadPosition (const runtime::ProjectSession& session,
                                               const audio::PadAuditionEngine& engine, std::uint64_t patternId,
                                               double nowSeconds)
{
    const auto snapshot = engine.readTransportSnapshot();

    // A valid snapshot supplies both the playing state and the position; otherwise both come from
    // the engine.
    if (! (snapshot.valid ? snapshot.playing : engine.isPlaying()))
        return std::nullopt;

    auto playhead = snapshot.valid ? audio::extrapolatePlayheadTicks (snapshot, nowSeconds)
                                   : static_cast<double> (engine.getPlayheadTick());

    // Without this, a position of -1 would wrap to the pattern's last tick, and a non-finite one
    // would pass through wrap unchanged.
    if (! std::isfinite (playhead) || playhead < 0.0)
        playhead = 0.0;

    return playheadWithinPattern (session, engine, patternId, playhead);
}

} // namespace qo::desktop
