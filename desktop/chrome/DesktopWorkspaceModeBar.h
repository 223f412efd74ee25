#pragma once

#include "desktop/chrome/WorkspaceModeBarLayout.h"
#include "desktop/chrome/WorkspacePageButton.h"
#include "desktop/workspace/Page.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::ui
{
class DropdownMenuOverlay;
}

namespace qo::desktop
{

/**
    The bar between the song timeline and the lower workspace: four utility
    toggles (KEYBOARD, METRONOME, HISTORY, MIDI), the eight page buttons and
    the lower-workspace toggle, whose right click offers "TOGGLE" and
    "DETACH" (or "ATTACH" while the workspace is detached). It keeps only the
    looks of its buttons; every action is a callback into the owner.

    A control without a callback behind it (a window or monitor the
    application does not have, a page not installed) stays hidden and keeps
    its place; so does a menu item without its callback.

    Message thread only; the theme and the menu overlay outlive it.
*/
class DesktopWorkspaceModeBar final : public juce::Component, private ui::ThemeListener
{
public:
    /** One utility toggle; `kind` 0 KEYBOARD, 1 METRONOME, 2 HISTORY, 3 MIDI. */
    class FooterUtilityButton final : public juce::Button, private ui::ThemeListener
    {
    public:
        FooterUtilityButton (ui::ThemeSettings& theme, const juce::String& label, int kind);
        ~FooterUtilityButton() override;

        void setActive (bool shouldBeActive);
        bool isActive() const noexcept { return active; }

    private:
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        void themeChanged() override { repaint(); }

        ui::ThemeSettings& theme;
        int kind;
        bool active = false;
    };

    using FooterNavButton = WorkspacePageButton;

    /** The square chevron button; a right-button release calls `onRightClick` instead of
        clicking. */
    class LowerWorkspaceToggleButton final : public juce::Button, private ui::ThemeListener
    {
    public:
        explicit LowerWorkspaceToggleButton (ui::ThemeSettings& theme);
        ~LowerWorkspaceToggleButton() override;

        std::function<void()> onRightClick;

        void setWorkspaceHidden (bool hidden);
        bool isWorkspaceHidden() const noexcept { return workspaceHidden; }
        void mouseUp (const juce::MouseEvent& event) override;

    private:
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        void themeChanged() override { repaint(); }

        ui::ThemeSettings& theme;
        bool workspaceHidden = false;
    };

    static constexpr int menuWidth = 150;

    DesktopWorkspaceModeBar (ui::ThemeSettings& theme, std::function<void (Page)> onPageSelected,
                             std::function<void()> onToggleLowerWorkspace, std::function<void (bool)> onKeyboardToggled,
                             std::function<void (bool)> onMetronomeToggled, std::function<void()> onHistoryRequested,
                             std::function<void (bool)> onMidiMonitorToggled);
    ~DesktopWorkspaceModeBar() override;

    /** The menu's TOGGLE, DETACH and ATTACH (any may be empty). */
    void setToggleMenuCallbacks (std::function<void()> toggle, std::function<void()> detach,
                                 std::function<void()> attach);
    /** The window's menu overlay; without one a right click on the toggle toggles at once. */
    void setMenuOverlay (ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }
    /** Which pages have a page to show; the others' buttons are hidden. Unset: all. */
    void setPageAvailability (std::function<bool (Page)> isAvailable);

    /** Lights the page's button; with `notify` the owner's page callback runs (also for the
        page already active). */
    void setActivePage (Page page, bool notify);
    Page getActivePage() const noexcept { return activePage; }

    void setLowerWorkspaceCollapsed (bool collapsed);
    /** Detached: the page buttons hide (the rest stays) and the menu offers ATTACH. */
    void setDetached (bool isDetached);
    bool isDetached() const noexcept { return detached; }

    /** Rectangles from the window's layout, in this bar's coordinates; used while all eight
        page rectangles are non-empty, else the bar lays itself out. */
    void setSuppliedLayout (std::optional<WorkspaceModeBarLayout> layout);

    /** The toggle's context menu (or, without an overlay, the toggle itself). */
    void showToggleContextMenu();

    /** The KEYBOARD (0), METRONOME (1) or MIDI (3) toggle switched from outside (a shortcut, a
        window closing, MIDI arriving): when the state changes, the button's look follows and
        the toggle's callback runs with the new state. HISTORY (2) has no state. */
    void setToggleOn (int kind, bool on);
    bool isToggleOn (int kind) const noexcept;

    FooterUtilityButton& getUtilityButton (int kind) noexcept { return *utilityButtons[static_cast<size_t> (kind)]; }
    FooterNavButton& getPageButton (Page page) noexcept { return *navButtons[static_cast<size_t> (page)]; }
    LowerWorkspaceToggleButton& getToggleButton() noexcept { return lowerWorkspaceToggle; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    bool* toggleState (int kind) noexcept;
    const std::function<void (bool)>* toggleCallback (int kind) const noexcept;
    void updateVisibility();

    ui::ThemeSettings& theme;
    std::function<void (Page)> onPageSelected;
    std::vector<std::unique_ptr<FooterUtilityButton>> utilityButtons;
    std::vector<std::unique_ptr<FooterNavButton>> navButtons;
    LowerWorkspaceToggleButton lowerWorkspaceToggle;
    std::function<void()> onToggleLowerWorkspace;
    std::function<void (bool)> onKeyboardToggled, onMetronomeToggled;
    std::function<void()> onHistoryRequested;
    std::function<void (bool)> onMidiMonitorToggled;
    std::function<void()> onMenuToggle, onDetachRequested, onAttachRequested;
    std::function<bool (Page)> pageAvailable;
    ui::DropdownMenuOverlay* menuOverlay = nullptr;
    std::optional<WorkspaceModeBarLayout> suppliedLayout;
    Page activePage = Page::pads;
    bool keyboardOn = false, metronomeOn = false, midiMonitorOn = false;
    bool navButtonsVisible = true, detached = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopWorkspaceModeBar)
};

} // namespace qo::desktop
