#pragma once

#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuComponent.h"
#include "ui/widgets/DropdownMenuItem.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qo::ui
{

/**
    The popup layer of one window: shows every dropdown and context menu of
    that window, and caller-owned popup components, above everything else.

    The window's owner builds one, adds it as a child and gives it the
    window's full local bounds in every resized; pages get a pointer to it.
    A show call places a list against an anchor component (or, with
    `showMenuAt`, against a point), follows the anchor while it moves and
    closes when it vanishes (checked every 120 ms), opens at most one submenu
    level through the submenu provider, and reports the chosen id.

    Callers rely on this order: when an item is chosen the menu closes, the
    dismiss callback runs, then the select callback gets the id. The dismiss
    callback runs once whenever a shown menu closes (choice, outside click,
    Escape, vanished anchor, `dismiss`), never for a menu replaced by a newer
    show call. A page that rebuilds what an open menu refers to, or goes
    away, calls `dismiss` first.

    Message thread only. Empty callbacks are simply not called.
*/
class DropdownMenuOverlay : public juce::Component, private juce::Timer
{
public:
    using SelectCallback = std::function<void (int itemId)>;
    using HighlightCallback = std::function<void (int itemId)>;
    using SubmenuProvider = std::function<std::vector<DropdownMenuItem> (int itemId)>;
    using DismissCallback = std::function<void()>;

    /** How often a shown menu checks its anchor. */
    static constexpr int anchorCheckIntervalMs = 120;

    explicit DropdownMenuOverlay (ThemeSettings& theme);
    ~DropdownMenuOverlay() override;

    /**
        Shows the items as a list against the anchor, replacing whatever was
        shown (without running its dismiss callback). Hovering or clicking an
        item with a submenu asks the provider for the submenu's items.
    */
    void showMenu (juce::Component& anchor, std::vector<DropdownMenuItem> items, SubmenuProvider submenuProvider,
                   SelectCallback onSelect, DropdownPlacementOptions options = {}, DismissCallback onDismiss = {},
                   HighlightCallback onHighlight = {});

    /** `showMenu` without submenus; what most pages use. */
    void showSimpleMenu (juce::Component& anchor, std::vector<DropdownMenuItem> items, SelectCallback onSelect,
                         DropdownPlacementOptions options = {}, DismissCallback onDismiss = {},
                         HighlightCallback onHighlight = {});

    /** A context menu at a point given in the component's coordinates, placed against a 1 x 1 anchor there. */
    void showMenuAt (juce::Component& component, juce::Point<int> point, std::vector<DropdownMenuItem> items,
                     SelectCallback onSelect, DropdownPlacementOptions options = {}, DismissCallback onDismiss = {});

    /**
        Shows a caller-owned component in the popup layer, placed like a list
        of the given size (the width kept within the placement's limits).
        Closing hides it and takes it out of the overlay without deleting it.
    */
    void showComponent (juce::Component& anchor, juce::Component& content, int width, int height,
                        DropdownPlacementOptions options = {}, DismissCallback onDismiss = {});

    /** Closes whatever is shown and runs its dismiss callback; does nothing when nothing is shown. */
    void dismiss();

    bool isShowingMenu() const noexcept { return isVisible(); }
    bool isSubmenuOpen() const noexcept { return submenuOpen; }
    /** The item whose submenu is open; meaningful only while `isSubmenuOpen`. */
    int getOpenSubmenuItemId() const noexcept { return openSubmenuItemId; }

    DropdownMenuComponent& getMainList() noexcept { return mainList; }
    DropdownMenuComponent& getSubmenuList() noexcept { return submenuList; }
    juce::Component& getPointAnchor() noexcept { return pointAnchor; }

    /**
        One anchor check, as the timer runs it every 120 ms while something is
        shown: the lists follow an anchor that still shows on screen,
        otherwise the menu is dismissed.
    */
    void followAnchor();
    bool isFollowingAnchor() const noexcept { return isTimerRunning(); }

    /** A press outside the lists dismisses. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** Escape dismisses; other keys pass on. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    enum class Mode
    {
        itemList = 0,
        shownComponent = 1
    };

    void timerCallback() override;
    void removeShownComponent();
    void handleMainSelect (int itemId);
    void handleMainHighlight (int itemId);
    void handleSubmenuSelect (int itemId);
    void maybeShowSubmenu (int itemId);
    void hideSubmenu();
    void updateMenuBounds();
    void updateSubmenuBounds();

    DropdownMenuComponent mainList;
    DropdownMenuComponent submenuList;
    juce::Component pointAnchor;
    juce::Component::SafePointer<juce::Component> shownComponent;
    juce::Component::SafePointer<juce::Component> anchor;
    DropdownPlacementOptions placement;
    SelectCallback selectCallback;
    HighlightCallback highlightCallback;
    SubmenuProvider submenuProvider;
    DismissCallback dismissCallback;
    Mode mode = Mode::itemList;
    int openSubmenuItemId = 0;
    bool submenuOpen = false;
    int shownComponentWidth = 0;
    int shownComponentHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropdownMenuOverlay)
};

} // namespace qo::ui
