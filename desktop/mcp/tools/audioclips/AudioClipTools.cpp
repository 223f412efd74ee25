/*
 * Joins the clip edit tools and the silence tools into one list. The groups are simply appended,
 * as each record carries its own catalogue position.
 */
#include "desktop/mcp/tools/audioclips/AudioClipTools.h"

#include "desktop/mcp/tools/audioclips/AudioClipToolParts.h"

namespace qo::desktop
{

std::vector<CataloguedTool> makeAudioClipTools (McpToolContext& context, juce::ThreadPool& pool,
                                                std::shared_ptr<const std::atomic<bool>> alive)
{
    auto tools = audio_clip_tools::makeAudioClipEditTools (context);

    for (auto& tool : audio_clip_tools::makeAudioClipSilenceTools (context, pool, std::move (alive)))
        tools.push_back (std::move (tool));

    return tools;
}

} // namespace qo::desktop
