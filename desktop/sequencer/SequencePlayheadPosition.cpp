#include "desktop/sequencer/SequencePlayheadPosition.h"

#include "audio/engine/EngineTransport.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/SequencePageLayout.h"

#include <cmath>

namespace qo::desktop
{
namespace
{
    /** The transport's position at `nowSeconds`; 0 when it is not finite or negative. */
    double transportPositionAt (const audio::PadAuditionEngine& engine, const audio::TransportSnapshot& snapshot,
                                double nowSeconds)
    {
        const auto position =
            snapshot.valid ? audio::extrapolatePlayheadTicks (snapshot, nowSeconds) : engine.getPlayheadPositionTicks();
        return std::isfinite (position) && position >= 0.0 ? position : 0.0;
    }

    /** That position folded into the song loop while it loops: where the song plays. */
    double songPositionAt (const audio::PadAuditionEngine& engine, const audio::TransportSnapshot& snapshot,
                           double nowSeconds)
    {
        const auto position = transportPositionAt (engine, snapshot, nowSeconds);

        if (! engine.isSongLoopEnabled())
            return position;

        return wrapIntoSongLoop (position, engine.getSongLoopStartTick(), engine.getSongLoopLengthTicks());
    }
} // namespace

std::optional<double> sequencePlayheadTicks (const audio::PadAuditionEngine& engine, int sequenceNumber,
                                             double nowSeconds)
{
    const auto snapshot = engine.readTransportSnapshot();
    const auto playing = snapshot.valid ? snapshot.playing : engine.isPlaying();

    if (! playing || sequenceNumber < sequencer::minSequenceNumber || sequenceNumber > sequencer::maxSequenceNumber)
        return std::nullopt;

    const auto target = engine.getPlaybackTarget();

    if (target == audio::EnginePlaybackTarget::sequence)
    {
        const auto position = transportPositionAt (engine, snapshot, nowSeconds);
        const auto length = engine.getSequenceEngine().sequenceLengthTicks (engine.getPatternEngine(), sequenceNumber);

        if (engine.getActivePlaybackSequenceNumber() != sequenceNumber || length <= 0)
            return std::nullopt;

        const auto within = std::fmod (position, static_cast<double> (length));
        return within < 0.0 ? within + static_cast<double> (length) : within;
    }

    if (target != audio::EnginePlaybackTarget::song)
        return std::nullopt;

    const auto position = songPositionAt (engine, snapshot, nowSeconds);

    // A block holds the positions from its start to before its end; a position exactly on a
    // block's end belongs to it only when no block starts there (the end of a loop).
    const auto& blocks = engine.getArrangement().sequenceBlocks();

    for (const auto endCounts : {false, true})
    {
        for (const auto& block : blocks)
        {
            const auto start = static_cast<double> (block.timelineStartTick);
            const auto end = start + static_cast<double> (block.timelineLengthTicks);

            if (block.sourceSequenceNumber == sequenceNumber && position >= start &&
                (position < end || (endCounts && position == end)))
                return position - start;
        }
    }

    return std::nullopt;
}

double songPlayheadTickAt (const audio::PadAuditionEngine& engine, double nowSeconds)
{
    return songPositionAt (engine, engine.readTransportSnapshot(), nowSeconds);
}

} // namespace qo::desktop
