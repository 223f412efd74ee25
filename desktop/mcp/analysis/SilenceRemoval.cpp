/*
 * Cuts a list of silent ranges out of one audio clip, working from the end of the timeline to its
 * start, and commits the arrangement once after all cuts.
 */
#include "desktop/mcp/analysis/SilenceRemoval.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

int applySilenceRemoval (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, std::uint64_t audioClipId,
                         const std::vector<SilenceRange>& ranges)
{
    if (ranges.empty())
        return 0;

    auto latestFirst = ranges;
    std::stable_sort (latestFirst.begin(), latestFirst.end(),
                      [] (const SilenceRange& a, const SilenceRange& b) { return a.startTick > b.startTick; });

    auto& arrangement = engine.getArrangement();
    auto removed = 0;

    for (const auto& range : latestFirst)
    {
        if (arrangement.findAudioClip (audioClipId) == nullptr)
            break;

        // Filled by the cut but not needed: the ranges still to come start no later than this one,
        // so they are looked up under the original id. A cut that returns false is not counted and
        // the loop goes on.
        std::uint64_t rightPart = 0;

        if (arrangement.removeAudioClipRegion (audioClipId, range.startTick, range.endTick, range.startSourceSample,
                                               range.endSourceSample, rightPart))
            ++removed;
    }

    if (removed > 0)
        session.commitSequencerEdit (engine, false);

    return removed;
}

} // namespace qo::desktop
