#pragma once

#include "desktop/stems/StemSeparationContext.h"
#include "desktop/stems/StemSeparationJobs.h"
#include "desktop/timeline/drags/TimelineBounceSelection.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "ui/pads/StemSeparationTarget.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace qo::desktop
{

class DesktopAiStemSeparationOverlay;

/**
    SEPARATE STEMS on SONG clips, from the clip menu or an assistant's tool: the selection is
    bounced on the message thread, the stem service splits it on the stem worker, and the stem
    and (unless only the stem was asked for) the remainder come back as new audio tracks
    directly under the source track, each one clip at the selection's start, the source clips
    then muted: one undo step. Every attempt is the current job (`getJobs`); the card shows the
    run and its failures, and its CANCEL asks the service to stop.

    The uploaded source is deleted at the service at every end that had it (a success, and
    also a stale project or a failed import, which the service would otherwise keep); the
    render and the downloads are deleted at every end.

    Message thread only; the worker touches only its own record and the service.
*/
class TimelineStemSeparationFlow
{
public:
    struct StartResult
    {
        bool accepted = false;
        bool started = false;
        juce::String jobId;
        juce::String message;
    };

    TimelineStemSeparationFlow (StemSeparationContext context, DesktopAiStemSeparationOverlay& overlay);

    /** A separation of the selection; -1 expects no generation. */
    StartResult start (const TimelineBounceSelection& selection, ui::StemSeparationTarget target, bool importBackTrack,
                       int expectedGeneration);
    /** The tool entry: the stem by its service id, the range and audio clips of the request. */
    juce::var separateTimelineStem (const juce::String& stemId, const runtime::TimelineBounceRenderRequest& request,
                                    bool importBackTrack, int expectedGeneration);
    /** CANCEL: asks the service to stop a running job; nothing for a pad job or a key check. */
    void cancel();
    /** The tool's cancel: the job object with whether it was running and is now cancelling. */
    juce::var cancelJob (const juce::String& jobId);
    /** The job tools' object (an empty id: the current job). */
    juce::var jobToJson (const juce::String& jobId) const { return jobs.toJson (jobId); }

    StemSeparationJobs& getJobs() noexcept { return jobs; }

    /** The track of the lowest selected audio clip that lies on a track's lane; 0 when none. */
    std::uint64_t sourceAudioTrackId (const TimelineBounceSelection& selection) const;
    /** The track's trimmed name; "AUDIO <id>" when it has none, "AUDIO" for 0. */
    juce::String sourceTrackName (std::uint64_t audioTrackId) const;
    /** "Separate VOCAL for GUITAR DI clip" (" clips" for more than one). */
    static juce::String makeUndoName (const juce::String& label, const juce::String& trackName, std::size_t clipCount);

private:
    struct Work;

    void reportStartFailure (const juce::String& label, const juce::String& text);
    void applyProgress (const juce::String& jobId, const runtime::LalalAiStemSeparationService::Progress& progress);
    void complete (const std::shared_ptr<Work>& work);
    /** Imports the collected tracks as one step; the number imported, `error` set on failure. */
    int importTracks (const Work& work, juce::String& error);

    StemSeparationContext context;
    DesktopAiStemSeparationOverlay& overlay;
    StemSeparationJobs jobs;
};

} // namespace qo::desktop
