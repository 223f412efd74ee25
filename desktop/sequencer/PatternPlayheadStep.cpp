#include "desktop/sequencer/PatternPlayheadStep.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    sequencer::Tick wrap (sequencer::Tick value, sequencer::Tick length) noexcept
    {
        return ((value % length) + length) % length;
    }
} // namespace

std::optional<sequencer::Tick> patternPlayheadStep (const runtime::ProjectSession& session,
                                                    const audio::PadAuditionEngine& engine, std::uint64_t patternId)
{
    if (! engine.isPlaying() || patternId == 0)
        return std::nullopt;

    const auto* pattern = engine.getPatternEngine().findPattern (patternId);
    const auto length = pattern != nullptr ? pattern->lengthTicks() : 0;

    if (length <= 0)
        return std::nullopt;

    const auto target = session.getActivePlaybackTarget();
    const auto playhead = engine.getPlayheadTick();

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
        const auto sequenceLength =
            sequence != nullptr ? sequences.sequenceLengthTicks (engine.getPatternEngine(), number) : 0;

        if (sequenceLength <= 0)
            return std::nullopt;

        const auto at = wrap (playhead, sequenceLength);

        for (const auto& slot : sequence->patternSlots)
        {
            if (slot.patternId != patternId)
                continue;

            const auto span = std::min (sequenceLength - slot.startTick, length);

            if (span > 0 && slot.startTick <= at && at < slot.startTick + span)
                return wrap (at - slot.startTick, length);
        }

        return std::nullopt;
    }

    if (target.isSong())
    {
        auto at = playhead;
        const auto loopStart = engine.getSongLoopStartTick();
        const auto loopLength = engine.getSongLoopLengthTicks();

        if (engine.isSongLoopActive() && loopLength > 0 && at > loopStart)
        {
            const auto remainder = (at - loopStart) % loopLength;
            at = loopStart + (remainder == 0 ? loopLength : remainder);
        }

        for (const auto& clip : engine.getArrangement().padClips())
            if (clip.sourcePatternId == patternId && clip.timelineLengthTicks > 0 && clip.timelineStartTick <= at &&
                at < clip.timelineStartTick + clip.timelineLengthTicks)
                return wrap (at + clip.sourceStartTick - clip.timelineStartTick, length);
    }

    return std::nullopt;
}

} // namespace qo::desktop
