/*
 * Builds the Edit menu's timeline callbacks from two small wrappers, one for actions and one for
 * enabled states. Both look the timeline up when the menu calls them, so the callbacks stay usable
 * as the page comes and goes. The controller's three commands are assigned as they are, without a
 * wrapper.
 */
#include "desktop/timeline/DesktopTimelineMenuCommands.h"

#include "desktop/controller/DesktopTimelineCommandTarget.h"

namespace qo::desktop
{

void fillTimelineMenuCommands (DesktopMenuCommands& commands,
                               std::function<DesktopTimelineCommandTarget*()> findTimeline,
                               std::function<void()> notifyCommandState, DesktopTimelineControllerCommands controller)
{
    using Target = DesktopTimelineCommandTarget;
    // The captures are copies, since the returned callbacks outlive this call. findTimeline has to
    // be callable, while notifyCommandState may be empty.
    const auto run = [findTimeline, notifyCommandState] (std::function<void (Target&)> command)
    {
        return [findTimeline, notifyCommandState, command]
        {
            if (auto* timeline = findTimeline())
                command (*timeline);

            // Runs after the command, so the states are asked for once its effect is in place, and
            // also when no timeline was found.
            if (notifyCommandState != nullptr)
                notifyCommandState();
        };
    };
    // No timeline means false, so the item is disabled rather than left in its last state.
    const auto ask = [findTimeline] (std::function<bool (const Target&)> query)
    {
        return [findTimeline, query]
        {
            const auto* timeline = findTimeline();
            return timeline != nullptr && query (*timeline);
        };
    };

    commands.selectTimelineTool = controller.selectTool;
    commands.duplicateTimelineSelection = controller.duplicate;
    commands.reverseTimelineAudioClip = controller.reverse;
    commands.copyTimelineSelection = run ([] (Target& timeline) { timeline.copySelection(); });
    commands.pasteTimelineClipboard = run ([] (Target& timeline) { timeline.pasteClipboard(); });
    commands.canCopyTimelineSelection = ask ([] (const Target& timeline) { return timeline.canCopySelection(); });
    commands.canPasteTimelineClipboard = ask ([] (const Target& timeline) { return timeline.canPasteClipboard(); });
    commands.canDuplicateTimelineSelection =
        ask ([] (const Target& timeline) { return timeline.canDuplicateSelection(); });
    commands.bounceTimelineSelectionToNewTrack = run ([] (Target& timeline) { timeline.bounceSelectionToNewTrack(); });
    commands.bounceTimelineSelectionInPlace = run ([] (Target& timeline) { timeline.bounceSelectionInPlace(); });
    commands.canBounceTimelineSelection =
        ask ([] (const Target& timeline) { return timeline.canBounceSelectionToNewTrack(); });
    commands.canBounceTimelineSelectionInPlace =
        ask ([] (const Target& timeline) { return timeline.canBounceSelectionInPlace(); });
    // Any selected audio clip is enough, which matches the reverse command falling back to the
    // lowest selected id when no bend target applies.
    commands.canReverseTimelineAudioClip =
        ask ([] (const Target& timeline) { return ! timeline.getSelectedAudioClipIds().empty(); });
}

} // namespace qo::desktop
