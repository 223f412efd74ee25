#pragma once

#include "desktop/chrome/WorkspacePageButton.h"
#include "desktop/workspace/Page.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qo::desktop
{

/**
    The footer of the detached workspace window: two rows of the eight pages,
    one each side of the gap its owner fills with the transport footer. The
    left row chooses the top pane's page, the right row the bottom pane's; the
    footer only reports the choice (again for a page already chosen).

    Message thread only; the theme outlives it.
*/
class DesktopWorkspaceFooter final : public juce::Component, private ui::ThemeListener
{
public:
    using PageButton = WorkspacePageButton;

    DesktopWorkspaceFooter (ui::ThemeSettings& theme, std::function<void (Page)> onLeftPageSelected,
                            std::function<void (Page)> onRightPageSelected);
    ~DesktopWorkspaceFooter() override;

    /** Which pages have a page to show; the others' buttons are hidden in both rows, their
        places kept. Unset: all. */
    void setPageAvailability (const std::function<bool (Page)>& isAvailable);

    /** The panes' pages marked without a callback. */
    void setSelectedPages (Page left, Page right);
    Page getSelectedLeft() const noexcept { return selectedLeft; }
    Page getSelectedRight() const noexcept { return selectedRight; }

    /** The area the owner's transport footer takes, in this footer's coordinates; empty lets
        the footer centre a gap of its own. */
    void setTransportGap (juce::Rectangle<int> gap);

    PageButton& getLeftButton (Page page) noexcept { return *leftButtons[static_cast<size_t> (page)]; }
    PageButton& getRightButton (Page page) noexcept { return *rightButtons[static_cast<size_t> (page)]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void refreshSelection();

    ui::ThemeSettings& theme;
    std::function<void (Page)> onLeftPageSelected, onRightPageSelected;
    std::vector<std::unique_ptr<PageButton>> leftButtons, rightButtons;
    Page selectedLeft = Page::mixer;
    Page selectedRight = Page::steps;
    juce::Rectangle<int> transportGap;

    JUCE_DECLARE_NON_COPYABLE (DesktopWorkspaceFooter)
};

} // namespace qo::desktop
