#pragma once

#include "desktop/pages/DesktopPatternEditorPage.h"
#include "desktop/sequencer/DesktopPianoWorkspace.h"

namespace qo::desktop
{

/** The lower workspace's PIANO page: the piano workspace, wired to the host. Message thread
    only. */
class DesktopPianoPage final : public DesktopPatternEditorPage<DesktopPianoWorkspace>
{
public:
    DesktopPianoPage (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks = {})
        : DesktopPatternEditorPage ("PIANO", theme, session, std::move (clocks))
    {
    }
};

} // namespace qo::desktop
