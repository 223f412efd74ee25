#pragma once

#include "desktop/mcp/analysis/AudioClipSilenceAnalysis.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/*
    The background half of the AI tools that cut silence out of a song audio
    clip or out of every clip of an audio track: the clips were copied on the
    message thread when the tool ran, the service's one-thread pool finds their
    removable ranges here, and what it found is posted back to the message
    thread, where the tool applies it in one project edit step if the project
    has not changed meanwhile (SilenceRemovalResult).

    The worker never reads the session. It stops between clips when the pool
    asks it to or when the tool service is going (its alive flag false), and
    then posts nothing.
*/
namespace qo::desktop
{

/** One clip to analyse: the copy taken on the message thread, or why there is none (the text
    the job then fails with). */
struct SilenceRemovalClip
{
    std::uint64_t audioClipId = 0;
    std::optional<AudioClipSilenceSource> source;
    juce::String error;
};

/** What a job found: the ranges of each clip analysed, in the order given, or the first
    analysis's failure. */
struct SilenceRemovalFindings
{
    struct Clip
    {
        std::uint64_t audioClipId = 0;
        std::vector<SilenceRange> ranges;
    };

    std::vector<Clip> clips;
    juce::String error;
};

class SilenceRemovalJob final : public juce::ThreadPoolJob
{
public:
    /** `deliver` runs on the message thread with the findings, only while `alive` holds true. */
    SilenceRemovalJob (const juce::String& name, std::vector<SilenceRemovalClip> clips, SilenceSettings settings,
                       std::weak_ptr<const std::atomic<bool>> alive,
                       std::function<void (const SilenceRemovalFindings&)> deliver);

    JobStatus runJob() override;

private:
    bool serviceAlive() const;

    const std::vector<SilenceRemovalClip> clips;
    const SilenceSettings settings;
    const std::weak_ptr<const std::atomic<bool>> alive;
    std::function<void (const SilenceRemovalFindings&)> deliver;
};

} // namespace qo::desktop
