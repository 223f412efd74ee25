#pragma once

#include "desktop/timeline/drags/TimelineBounceSelection.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;

/** What a bounce did: `bounced` with the track and clip it made, or why not (`error`, empty
    when nothing was asked of it, such as an empty range). */
struct TimelineBounceOutcome
{
    bool bounced = false;
    std::uint64_t audioTrackId = 0;
    std::uint64_t audioLaneId = 0;
    std::uint64_t audioClipId = 0;
    juce::String error;
};

/**
    The song page's offline bounces of a selection, each one undo step: to a
    new track "BOUNCE <id>" at the selection's start, its audio and MIDI clips
    then muted ("Bounce to new track"), or in place on a lane, the bounced
    items then removed ("Bounce in place"). A failure shows "Audio import
    failed" with its reason and leaves neither a change nor a step; the
    temporary render is always deleted.

    Message thread only; the session, the engine and the edits outlive it.
*/
class TimelineBounces
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopEditTransactions& edits;
        /** "Audio import failed" with the message. */
        std::function<void (const juce::String& message)> showImportFailed;
    };

    static constexpr const char* newTrackStepName = "Bounce to new track";
    static constexpr const char* inPlaceStepName = "Bounce in place";

    explicit TimelineBounces (Context context);

    /** The selection rendered onto a new audio track; nothing for an empty range. */
    TimelineBounceOutcome bounceToNewTrack (const TimelineBounceSelection& selection);
    /** The selection rendered onto the lane, the items bounced removed; nothing for an empty
        range or lane 0. */
    TimelineBounceOutcome bounceInPlace (const TimelineBounceSelection& selection, std::uint64_t audioLaneId);

private:
    /** The offline render of the selection; false with the failure shown. */
    bool render (const TimelineBounceSelection& selection, juce::File& rendered, TimelineBounceOutcome& outcome);
    void showFailure (const juce::String& message);
    void rebuildScheduleForSong();

    Context context;
};

} // namespace qo::desktop
