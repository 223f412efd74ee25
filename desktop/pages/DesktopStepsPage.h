#pragma once

#include "desktop/pages/DesktopPatternEditorPage.h"
#include "desktop/sequencer/DesktopStepsWorkspace.h"

namespace qo::desktop
{

/** The lower workspace's STEPS page: the steps workspace, wired to the host (its step moves
    use the named sequencer edit bracket). Message thread only. */
class DesktopStepsPage final : public DesktopPatternEditorPage<DesktopStepsWorkspace>
{
public:
    DesktopStepsPage (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks = {})
        : DesktopPatternEditorPage ("STEPS", theme, session, std::move (clocks))
    {
    }
};

} // namespace qo::desktop
