#pragma once

#include "desktop/app/DesktopMenuBar.h"

#include <functional>

namespace qo::desktop
{

class DesktopTimelineCommandTarget;

/** The controller's own timeline commands the Edit menu runs: the tool choice, Duplicate and
    Reverse (each also a shortcut, so the controller keeps them). */
struct DesktopTimelineControllerCommands
{
    std::function<void (int tool)> selectTool;
    std::function<void()> duplicate;
    std::function<void()> reverse;
};

/** Fills the Edit menu's timeline items (tools, Copy, Paste, Duplicate, Bounce To New Track,
    Bounce Here, Reverse) and their enabled states. Copy, Paste and the bounces go to the timeline
    `findTimeline` answers (nothing without one) and then call `notifyCommandState`, so the menu
    follows the clipboard and the project. Message thread. */
void fillTimelineMenuCommands (DesktopMenuCommands& commands,
                               std::function<DesktopTimelineCommandTarget*()> findTimeline,
                               std::function<void()> notifyCommandState, DesktopTimelineControllerCommands controller);

} // namespace qo::desktop
