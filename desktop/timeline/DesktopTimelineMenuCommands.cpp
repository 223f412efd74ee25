#include "desktop/timeline/DesktopTimelineMenuCommands.h"

#include "desktop/timeline/DesktopTimelineWorkspace.h"

namespace qo::desktop
{

void fillTimelineMenuCommands (DesktopMenuCommands& commands, std::function<DesktopTimelineWorkspace*()> findPage,
                               std::function<void()> notifyCommandState, DesktopTimelineControllerCommands controller)
{
    const auto run = [findPage, notifyCommandState] (std::function<void (DesktopTimelineWorkspace&)> command)
    {
        return [findPage, notifyCommandState, command]
        {
            if (auto* page = findPage())
                command (*page);

            if (notifyCommandState != nullptr)
                notifyCommandState();
        };
    };
    const auto ask = [findPage] (std::function<bool (const DesktopTimelineWorkspace&)> query)
    {
        return [findPage, query]
        {
            const auto* page = findPage();
            return page != nullptr && query (*page);
        };
    };

    commands.selectTimelineTool = controller.selectTool;
    commands.duplicateTimelineSelection = controller.duplicate;
    commands.reverseTimelineAudioClip = controller.reverse;
    commands.copyTimelineSelection = run ([] (DesktopTimelineWorkspace& page) { page.copySelection(); });
    commands.pasteTimelineClipboard = run ([] (DesktopTimelineWorkspace& page) { page.pasteClipboard(); });
    commands.canCopyTimelineSelection =
        ask ([] (const DesktopTimelineWorkspace& page) { return page.hasActionableSelection(); });
    commands.canPasteTimelineClipboard = ask ([] (const DesktopTimelineWorkspace& page) { return page.canPaste(); });
    commands.canDuplicateTimelineSelection =
        ask ([] (const DesktopTimelineWorkspace& page) { return page.canDuplicateSelection(); });
    commands.canReverseTimelineAudioClip =
        ask ([] (const DesktopTimelineWorkspace& page) { return ! page.getSelectedAudioClipIds().empty(); });
}

} // namespace qo::desktop
