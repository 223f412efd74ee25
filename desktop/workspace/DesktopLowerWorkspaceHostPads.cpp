/*
 * Plays the performance pads of whichever pads page the current workspace page shows, for callers
 * outside that page. Each call searches the component tree afresh, so no pointer is kept that
 * could dangle when a page is replaced. Without a pads page the triggers return false and the mode
 * reads as PADS.
 */
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "ui/pads/PadMode.h"
#include "ui/pads/PadRequests.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace qo::desktop
{
namespace
{
    // Depth-first search that tests the component before its children, so a page that is itself a
    // pads page matches at once and an embedded one is found at any depth. Visibility is not
    // checked.
    ui::PadsWorkspaceComponent* findPadsPageIn (juce::Component& component)
    {
        if (auto* pads = dynamic_cast<ui::PadsWorkspaceComponent*> (&component))
            return pads;

        for (auto* child : component.getChildren())
            if (auto* pads = findPadsPageIn (*child))
                return pads;

        return nullptr;
    }

    int phaseOf (bool release)
    {
        return release ? ui::padRequestPhaseRelease : ui::padRequestPhasePress;
    }
} // namespace

ui::PadsWorkspaceComponent* DesktopLowerWorkspaceHost::findPadsPageOnScreen() const
{
    auto* page = getPage (currentPage);
    return page != nullptr ? findPadsPageIn (*page) : nullptr;
}

int DesktopLowerWorkspaceHost::getPadModeOnScreen() const
{
    const auto* pads = findPadsPageOnScreen();
    return pads != nullptr ? pads->getPadMode() : static_cast<int> (ui::PadMode::pads);
}

bool DesktopLowerWorkspaceHost::triggerChordPad (int pad, bool release)
{
    auto* pads = findPadsPageOnScreen();
    return pads != nullptr && pads->triggerChordPad (pad, phaseOf (release));
}

bool DesktopLowerWorkspaceHost::triggerLevelPad (int pad, bool release)
{
    auto* pads = findPadsPageOnScreen();
    return pads != nullptr && pads->triggerLevelPad (pad, phaseOf (release));
}

bool DesktopLowerWorkspaceHost::triggerSlicePad (int pad)
{
    auto* pads = findPadsPageOnScreen();
    return pads != nullptr && pads->triggerSlicePad (pad);
}

} // namespace qo::desktop
