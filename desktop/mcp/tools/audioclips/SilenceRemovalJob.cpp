/*
 * Analyses the copied clips one after another on a pool thread and posts the findings to the
 * message thread. The alive flag is tested before each clip, before posting and again when the
 * posted call runs, because the service may go away between these points.
 */
#include "desktop/mcp/tools/audioclips/SilenceRemovalJob.h"

#include "mcp/ToolDefinition.h"

#include <juce_events/juce_events.h>

namespace qo::desktop
{

SilenceRemovalJob::SilenceRemovalJob (const juce::String& name, std::vector<SilenceRemovalClip> clipsToAnalyse,
                                      SilenceSettings settingsToUse, std::weak_ptr<const std::atomic<bool>> aliveFlag,
                                      std::function<void (const SilenceRemovalFindings&)> deliverOnMessageThread)
    : juce::ThreadPoolJob (name)
    , clips (std::move (clipsToAnalyse))
    , settings (settingsToUse)
    , alive (std::move (aliveFlag))
    , deliver (std::move (deliverOnMessageThread))
{
}

bool SilenceRemovalJob::serviceAlive() const
{
    const auto flag = alive.lock();
    return flag != nullptr && flag->load();
}

juce::ThreadPoolJob::JobStatus SilenceRemovalJob::runJob()
{
    SilenceRemovalFindings findings;

    for (const auto& clip : clips)
    {
        if (shouldExit() || ! serviceAlive())
            return jobHasFinished;

        // The first clip without a source, or whose analysis throws a ToolError, ends the loop.
        // The findings are still posted, so the error reaches the job record.
        if (! clip.source.has_value())
        {
            findings.error = clip.error;
            break;
        }

        try
        {
            findings.clips.push_back ({clip.audioClipId, detectAudioClipSilences (*clip.source, settings)});
        }
        catch (const mcp::ToolError& error)
        {
            findings.error = juce::String::fromUTF8 (error.what());
            break;
        }
    }

    if (! serviceAlive())
        return jobHasFinished;

    // The lambda owns all it needs, since the pool may delete this job before it runs. `deliver`
    // is moved out, so a job object can deliver only once.
    juce::MessageManager::callAsync (
        [weakAlive = alive, deliverFindings = std::move (deliver), result = std::move (findings)]
        {
            const auto flag = weakAlive.lock();

            if (flag != nullptr && flag->load())
                deliverFindings (result);
        });

    return jobHasFinished;
}

} // namespace qo::desktop
