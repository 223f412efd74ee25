#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/chrome/DesktopWorkspaceModeBar.h"

namespace qo::desktop
{

// The controller's mode bar: page buttons show the installed pages, HISTORY opens the undo
// history, MIDI shows and hides the footer's MIDI monitor, the toggle hides and shows the lower
// workspace (its menu detaches and attaches it), KEYBOARD and METRONOME show and hide the
// computer keyboard and metronome windows.

void DesktopPlayerComponent::Impl::createModeBar()
{
    auto bar = std::make_unique<DesktopWorkspaceModeBar> (
        theme, [this] (Page page) { handleModeBarPageChoice (page); },
        [this] { workspaceWindow->toggleWorkspaceVisibility(); }, [this] (bool on) { showKeyboardModal (on); },
        [this] (bool on) { showMetronomeModal (on); }, [this] { showUndoHistory(); },
        [this] (bool on) { handleMidiToggle (on); });
    bar->setMenuOverlay (&dropdownOverlay);
    bar->setPageAvailability ([this] (Page page) { return canShowWorkspacePage (page); });
    bar->setActivePage (currentLowerPage(), false);
    auto& view = *bar;
    setChromeComponent (ChromeSlot::modeBar, std::move (bar));

    // The bar spans the whole bottom row: the transport footer and the MIDI monitor lie on it.
    view.toBack();
}

DesktopWorkspaceModeBar* DesktopPlayerComponent::Impl::findModeBar() const
{
    return dynamic_cast<DesktopWorkspaceModeBar*> (modeBar.get());
}

void DesktopPlayerComponent::Impl::placeModeBar (const ui::MainWindowLayout& window)
{
    auto* modeBarView = findModeBar();

    if (modeBarView == nullptr)
        return;

    const auto origin = window.footerArea.getPosition();
    WorkspaceModeBarLayout supplied;

    for (size_t i = 0; i < supplied.utilityButtons.size(); ++i)
        supplied.utilityButtons[i] = window.footerUtilityButtonAreas[i] - origin;

    for (size_t i = 0; i < supplied.pageButtons.size(); ++i)
        supplied.pageButtons[i] = window.footerButtonAreas[i] - origin;

    supplied.toggleButton = window.footerSquareButtonArea - origin;
    modeBarView->setSuppliedLayout (supplied);
}

} // namespace qo::desktop
