/*
 * Keeps at most one popup open, either an item list with an optional submenu or a component owned
 * by the caller. The show calls store anchor, placement and callbacks, compute bounds, then make
 * the overlay visible and start the timer. The timer and resizes run the same bounds code again,
 * so the popup follows its anchor. Item choice, outside press, Escape and a vanished anchor all go
 * through dismiss, which resets the shared state before running its callback.
 */
#include "ui/widgets/DropdownMenuOverlay.h"

namespace qo::ui
{

DropdownMenuOverlay::DropdownMenuOverlay (ThemeSettings& theme)
    : mainList (theme)
    , submenuList (theme)
{
    addChildComponent (mainList);
    addChildComponent (submenuList);

    // The point anchor only marks a position; clicks there reach the overlay and dismiss.
    pointAnchor.setInterceptsMouseClicks (false, false);
    pointAnchor.setSize (1, 1);
    addChildComponent (pointAnchor);

    // Without this, grabKeyboardFocus would not focus the overlay itself and Escape would not
    // reach keyPressed.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

DropdownMenuOverlay::~DropdownMenuOverlay()
{
    stopTimer();
    removeShownComponent();
}

void DropdownMenuOverlay::showMenu (juce::Component& anchorComponent, std::vector<DropdownMenuItem> items,
                                    SubmenuProvider provider, SelectCallback onSelect, DropdownPlacementOptions options,
                                    DismissCallback onDismiss, HighlightCallback onHighlight)
{
    // showMenuAt has just made the point anchor visible; hiding it here would make the next
    // followAnchor find an anchor that is not showing and dismiss the menu.
    if (&anchorComponent != &pointAnchor)
        pointAnchor.setVisible (false);

    removeShownComponent();
    mode = Mode::itemList;

    // The menu being replaced closes silently: its dismiss callback is dropped unrun.
    anchor = &anchorComponent;
    placement = options;
    selectCallback = std::move (onSelect);
    highlightCallback = std::move (onHighlight);
    submenuProvider = std::move (provider);
    dismissCallback = std::move (onDismiss);
    submenuOpen = false;

    for (auto* list : {&mainList, &submenuList})
    {
        list->setCornerRadius (placement.cornerRadius);
        list->setRowDensity (placement.rowDensity);
    }

    submenuList.setVisible (false);

    mainList.setItems (
        items, [this] (int itemId) { handleMainSelect (itemId); },
        [this] (int itemId) { handleMainHighlight (itemId); });

    updateMenuBounds();
    mainList.setVisible (true);
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    startTimer (anchorCheckIntervalMs);
}

void DropdownMenuOverlay::showSimpleMenu (juce::Component& anchorComponent, std::vector<DropdownMenuItem> items,
                                          SelectCallback onSelect, DropdownPlacementOptions options,
                                          DismissCallback onDismiss, HighlightCallback onHighlight)
{
    showMenu (anchorComponent, std::move (items), {}, std::move (onSelect), options, std::move (onDismiss),
              std::move (onHighlight));
}

void DropdownMenuOverlay::showMenuAt (juce::Component& component, juce::Point<int> point,
                                      std::vector<DropdownMenuItem> items, SelectCallback onSelect,
                                      DropdownPlacementOptions options, DismissCallback onDismiss)
{
    // Converted once, so the menu stays at this spot even if the component moves later. With
    // default options and enough room, the list's top lands 7 pixels below the point: 1 for the
    // anchor and 6 for the gap.
    const auto position = getLocalPoint (&component, point);
    pointAnchor.setBounds (position.x, position.y, 1, 1);
    pointAnchor.setVisible (true);
    showSimpleMenu (pointAnchor, std::move (items), std::move (onSelect), options, std::move (onDismiss), {});
}

void DropdownMenuOverlay::showComponent (juce::Component& anchorComponent, juce::Component& content, int width,
                                         int height, DropdownPlacementOptions options, DismissCallback onDismiss)
{
    if (&anchorComponent != &pointAnchor)
        pointAnchor.setVisible (false);

    // Showing the same component again skips the hide and removal, so it stays a child throughout.
    if (shownComponent != &content)
        removeShownComponent();

    mainList.setVisible (false);
    submenuList.setVisible (false);
    selectCallback = nullptr;
    highlightCallback = nullptr;
    submenuProvider = nullptr;
    submenuOpen = false;

    mode = Mode::shownComponent;
    anchor = &anchorComponent;
    placement = options;
    dismissCallback = std::move (onDismiss);
    shownComponent = &content;
    // Kept because each bounds update applies this size again, overriding one the component gave
    // itself.
    shownComponentWidth = width;
    shownComponentHeight = height;

    addAndMakeVisible (content);
    updateMenuBounds();
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    startTimer (anchorCheckIntervalMs);
}

void DropdownMenuOverlay::dismiss()
{
    // Visibility is the open flag, so a dismiss called from inside the dismiss callback returns
    // here at once.
    if (! isVisible())
        return;

    stopTimer();
    mainList.setVisible (false);
    submenuList.setVisible (false);
    removeShownComponent();
    setVisible (false);
    pointAnchor.setVisible (false);

    anchor = nullptr;
    submenuOpen = false;
    mode = Mode::itemList;
    selectCallback = nullptr;
    highlightCallback = nullptr;
    submenuProvider = nullptr;

    // Moved out first: the callback may open the next menu, which must not lose its own.
    auto callback = std::move (dismissCallback);
    dismissCallback = nullptr;

    if (callback)
        callback();
}

void DropdownMenuOverlay::removeShownComponent()
{
    if (auto* content = shownComponent.getComponent())
    {
        content->setVisible (false);

        // The owner may have moved it to another parent meanwhile; it is then hidden but left
        // there.
        if (content->getParentComponent() == this)
            removeChildComponent (content);
    }

    shownComponent = nullptr;
}

void DropdownMenuOverlay::handleMainSelect (int itemId)
{
    if (mainList.itemHasSubmenu (itemId))
    {
        maybeShowSubmenu (itemId);
        return;
    }

    // Copied because dismiss clears the member, and a dismiss callback that opens another menu
    // stores a new one; the chosen id must go to the menu it came from.
    auto callback = selectCallback;
    dismiss();

    if (callback)
        callback (itemId);
}

void DropdownMenuOverlay::handleMainHighlight (int itemId)
{
    // The local copy keeps the function alive if it dismisses or replaces the menu. After a
    // dismissal the provider is empty, and the call below only hides the submenu.
    if (auto callback = highlightCallback)
        callback (itemId);

    maybeShowSubmenu (itemId);
}

void DropdownMenuOverlay::handleSubmenuSelect (int itemId)
{
    auto callback = selectCallback;
    dismiss();

    if (callback)
        callback (itemId);
}

void DropdownMenuOverlay::hideSubmenu()
{
    submenuOpen = false;
    submenuList.setVisible (false);
}

void DropdownMenuOverlay::maybeShowSubmenu (int itemId)
{
    if (! mainList.itemHasSubmenu (itemId) || ! submenuProvider)
    {
        hideSubmenu();
        return;
    }

    // A click after the hover that opened it, or hovering the same item again, keeps the submenu
    // without asking the provider a second time.
    if (submenuOpen && openSubmenuItemId == itemId && submenuList.isVisible())
        return;

    auto provider = submenuProvider;
    const auto items = provider (itemId);

    if (items.empty())
    {
        hideSubmenu();
        return;
    }

    openSubmenuItemId = itemId;
    submenuOpen = true;

    // Submenu items only report their highlight: there is no second submenu level.
    submenuList.setItems (
        items, [this] (int chosenId) { handleSubmenuSelect (chosenId); },
        [this] (int hoveredId)
        {
            if (auto callback = highlightCallback)
                callback (hoveredId);
        });

    // Must come before updateSubmenuBounds, which returns early while the list is hidden and would
    // leave it at its former bounds.
    submenuList.setVisible (true);
    updateSubmenuBounds();
}

void DropdownMenuOverlay::updateMenuBounds()
{
    juce::Component* target = mode == Mode::shownComponent ? shownComponent.getComponent() : &mainList;
    auto* anchorComponent = anchor.getComponent();

    if (target == nullptr || anchorComponent == nullptr)
        return;

    int width = 0;
    int height = 0;

    if (mode == Mode::shownComponent)
    {
        width = limitDropdownWidth (shownComponentWidth, placement);
        height = shownComponentHeight;
    }
    else
    {
        // A preferredWidth of 300 with the default limits becomes 280, while 0 makes the list
        // measure its own items within the same limits.
        width = placement.preferredWidth >= 1 ? limitDropdownWidth (placement.preferredWidth, placement)
                                              : mainList.getPreferredWidth (placement.minWidth, placement.maxWidth);
        height = mainList.getPreferredHeight();
    }

    // Converted into overlay coordinates afresh on each call, which is how the popup follows an
    // anchor nested in other components.
    const auto anchorBounds = getLocalArea (anchorComponent, anchorComponent->getLocalBounds());
    target->setBounds (placeDropdownList (anchorBounds, getLocalBounds(), width, height, placement));
}

void DropdownMenuOverlay::updateSubmenuBounds()
{
    if (! submenuList.isVisible() || ! submenuOpen)
        return;

    juce::Rectangle<int> parentItem;

    if (! mainList.getItemBounds (openSubmenuItemId, parentItem))
    {
        hideSubmenu();
        return;
    }

    submenuList.setBounds (placeDropdownSubmenu (mainList.getBounds(), parentItem.getY(), getLocalBounds(),
                                                 submenuList.getPreferredWidth (placement.minWidth, placement.maxWidth),
                                                 submenuList.getPreferredHeight(), placement.gap));
}

void DropdownMenuOverlay::followAnchor()
{
    auto* anchorComponent = anchor.getComponent();

    // isShowing is also false when a parent of the anchor is hidden, so hiding the page that holds
    // it closes the menu at the next check.
    if (anchorComponent != nullptr && anchorComponent->isShowing())
    {
        // The order matters: the submenu is placed from the main list's bounds, which the first
        // call has just set.
        updateMenuBounds();
        updateSubmenuBounds();
        return;
    }

    dismiss();
}

void DropdownMenuOverlay::timerCallback()
{
    followAnchor();
}

void DropdownMenuOverlay::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}

bool DropdownMenuOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss();
        return true;
    }

    return false;
}

void DropdownMenuOverlay::resized()
{
    // While hidden there is no popup to place; the show calls compute bounds themselves.
    if (! isVisible())
        return;

    updateMenuBounds();
    updateSubmenuBounds();
}

} // namespace qo::ui
