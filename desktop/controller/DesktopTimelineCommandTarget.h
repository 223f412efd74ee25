#pragma once

#include "desktop/workspace/DesktopAutomationFocusRequest.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qo::desktop
{

/**
    What the controller's timeline commands (shortcuts, menu and AI tools alike) ask of the
    song timeline workspace. The workspace implements it; the controller finds it in its
    timeline slot. While no timeline workspace is there, the timeline commands do nothing and
    their keys are left unused.

    The controller keeps the rules (which clip is reversed, a tool chosen again changes
    nothing); the workspace does the edit and its own repainting. Message thread.
*/
class DesktopTimelineCommandTarget
{
public:
    virtual ~DesktopTimelineCommandTarget() = default;

    /** The view state's edit tool: 0 select, 1 cut, 2 erase, 3 listen, 4 bend, 5 draw. */
    virtual int getEditTool() const = 0;
    /** Stores a different tool, syncs the tool buttons, repaints the workspace and calls its
        tool-changed callback with the tool. */
    virtual void changeEditTool (int tool) = 0;

    /** The track area's selected audio clips. */
    virtual std::vector<std::uint64_t> getSelectedAudioClipIds() const = 0;
    /** The clip the bend tool works on, if any. */
    virtual std::optional<std::uint64_t> getBendTargetClipId() const = 0;
    /** Reverses one audio clip as one undo step; false when it could not. */
    virtual bool reverseAudioClip (std::uint64_t clipId) = 0;

    /** Turns MUTE (kind 1) or SOLO (kind 2) off on every timeline track with one undo step;
        the number of tracks changed. */
    virtual int clearTrackFlags (int kind) = 0;

    /** Copies the selection to the timeline's clipboard; false when nothing was copied. */
    virtual bool copySelection() = 0;
    /** Pastes the clipboard at the playhead as one undo step; false when nothing was pasted. */
    virtual bool pasteClipboard() = 0;
    /** The Edit menu's enabled states: a selection with something to copy, a filled clipboard
        and a project to paste into, a selection that can be duplicated. */
    virtual bool canCopySelection() const = 0;
    virtual bool canPasteClipboard() const = 0;
    virtual bool canDuplicateSelection() const = 0;
    /** Bounce To New Track's and Bounce Here's enabled states: the selection yields a bounce
        selection, and for Bounce Here a selected audio clip gives it a lane. */
    virtual bool canBounceSelectionToNewTrack() const = 0;
    virtual bool canBounceSelectionInPlace() const = 0;

    /** The selection's duplicate and bounces; each false when nothing happened. A bounce hands
        the selection (and its lane) to the page's bounce request, which renders and edits. */
    virtual bool duplicateSelection() = 0;
    virtual bool bounceSelectionToNewTrack() = 0;
    virtual bool bounceSelectionInPlace() = 0;

    /** Shows the automation area (when hidden) and focuses the lane the request names, then
        repaints the ruler, the lane overlay and the workspace. */
    virtual void showAutomationLane (const DesktopAutomationFocusRequest& request) = 0;

    /** Repaints the workspace; with `gridChanged`, the toolbar strip, ruler and track area
        that show the song grid too. */
    virtual void repaintTimeline (bool gridChanged) = 0;
};

} // namespace qo::desktop
