#pragma once

#include "desktop/workspace/DesktopAutomationFocusRequest.h"

#include <juce_core/juce_core.h>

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

class DesktopTimelineCommandTarget;

/**
    The small SONG timeline commands the shortcuts, the menu and the AI tools share: the edit
    tool, reversing the selected audio clip, clearing MUTE and SOLO, showing an automation lane,
    duplicating the selection and stepping the song grid. Each reaches the page through its
    command target and does nothing while the timeline slot holds none.

    Message thread only; everything in the context outlives it.
*/
class DesktopTimelineCommands
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        /** The page's commands; null while the timeline slot holds none. */
        std::function<DesktopTimelineCommandTarget*()> findTarget;
        std::function<void (const juce::String&)> beginProjectEdit;
        std::function<void (const juce::String&)> commitProjectEdit;
        std::function<void()> cancelProjectEdit;
        /** After anything that changes which menu commands are available. */
        std::function<void()> commandStateChanged;
    };

    explicit DesktopTimelineCommands (Context context);

    /** Makes tool 0..5 (select, cut, erase, listen, bend, draw) the timeline's edit tool;
        nothing when it already is. */
    void selectTimelineTool (int tool);
    /** Reverses the bend target when the bend tool is active and it is selected, else the
        lowest selected clip id; the timeline's result. */
    bool reverseSelectedTimelineAudioClip();
    /** MUTE or SOLO off on every timeline track in one step; the number of tracks changed. */
    int clearTimelineTrackMutes();
    int clearTimelineTrackSolos();
    /** The body of the pages' `focusAutomation`: requests without a target or parameter are
        ignored. */
    void focusAutomationLane (const DesktopAutomationFocusRequest& request);
    /** Moves the song grid through NO, BAR, 1/2 .. 1/32 by `delta` (clamped) as the step
        "Change SONG GRID to <name>"; false when nothing changed. */
    bool shiftSongGrid (int delta);
    bool duplicateTimelineSelection();

private:
    int clearTimelineTrackFlags (int kind);

    Context context;
};

} // namespace qo::desktop
