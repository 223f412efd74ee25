/*
 * Draws and runs a bar of four utility buttons, one button per page and a chevron button for the
 * lower workspace. Clicks end in setToggleOn, setActivePage or directly in an owner's callback;
 * the bar stores the on/off states and the active page itself before it tells the owner. What
 * shows is decided in updateVisibility and where it sits in resized, and both depend on
 * navButtonsVisible, which setDetached switches. Utility buttons are known throughout by their
 * kind, 0 to 3, which is also their index.
 */
#include "desktop/chrome/DesktopWorkspaceModeBar.h"

#include "desktop/chrome/WorkspacePageGlyphs.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    // The position is the button's kind, so this order must match toggleState, toggleCallback, the
    // click handlers and the list in updateVisibility.
    constexpr const char* utilityLabels[] = {"KEYBOARD", "METRONOME", "HISTORY", "MIDI"};

    WorkspaceTileLook modeBarTileLook (int width)
    {
        return width < 62 ? WorkspaceTileLook{20.0f, 8.2f, 36} : WorkspaceTileLook{22.0f, 9.0f, 36};
    }

    bool allNonEmpty (const std::array<juce::Rectangle<int>, 8>& areas)
    {
        return std::all_of (areas.begin(), areas.end(), [] (const auto& area) { return ! area.isEmpty(); });
    }
} // namespace

//==============================================================================
DesktopWorkspaceModeBar::FooterUtilityButton::FooterUtilityButton (ui::ThemeSettings& themeToUse,
                                                                   const juce::String& label, int kindToUse)
    : juce::Button (label)
    , theme (themeToUse)
    , kind (kindToUse)
{
    theme.addListener (this);
    setTitle (label);
    setDescription (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

DesktopWorkspaceModeBar::FooterUtilityButton::~FooterUtilityButton()
{
    theme.removeListener (this);
}

void DesktopWorkspaceModeBar::FooterUtilityButton::setActive (bool shouldBeActive)
{
    // The exchange stores the new state and hands back the old one, so a repeated call costs no
    // repaint.
    if (std::exchange (active, shouldBeActive) != shouldBeActive)
        repaint();
}

void DesktopWorkspaceModeBar::FooterUtilityButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    paintWorkspaceTile (
        g, theme, getLocalBounds(), active, isMouseOver, isButtonDown, modeBarTileLook (getWidth()),
        [this, &g] (juce::Rectangle<float> square, juce::Colour colour)
        { drawWorkspaceUtilityIcon (g, kind, square, colour); },
        getButtonText());
}

//==============================================================================
//==============================================================================
DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::LowerWorkspaceToggleButton (ui::ThemeSettings& themeToUse)
    : juce::Button ("Lower Workspace")
    , theme (themeToUse)
{
    theme.addListener (this);
    // Set here because setWorkspaceHidden returns early on an unchanged state and would then leave
    // the tooltip unwritten.
    setTooltip ("Hide lower workspace");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::~LowerWorkspaceToggleButton()
{
    theme.removeListener (this);
}

void DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::setWorkspaceHidden (bool hidden)
{
    if (workspaceHidden == hidden)
        return;

    workspaceHidden = hidden;
    setTooltip (hidden ? "Show lower workspace" : "Hide lower workspace");
    repaint();
}

void DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::mouseUp (const juce::MouseEvent& event)
{
    // A popup-menu press (the right button, or Ctrl-click on macOS) is kept from
    // juce::Button::mouseUp, which would fire onClick. The pressed look left by the mouse going
    // down is then undone by hand, to over or normal depending on where the pointer is.
    if (! event.mods.isPopupMenu())
    {
        juce::Button::mouseUp (event);
        return;
    }

    // The right button opens the menu; it never clicks.
    setState (isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);

    if (onRightClick != nullptr)
        onRightClick();
}

void DesktopWorkspaceModeBar::LowerWorkspaceToggleButton::paintButton (juce::Graphics& g, bool isMouseOver,
                                                                       bool isButtonDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);
    auto fill = theme.getColour (ui::ThemeColourRole::navigationItemBackground);

    if (isMouseOver)
        fill = fill.interpolatedWith (accent, 0.10f);

    // Both tints apply when the button is held down under the mouse: 10% accent, then 18% of what
    // remains, about 26% in all (1 - 0.90 x 0.82).
    if (isButtonDown)
        fill = fill.interpolatedWith (accent, 0.18f);

    // The half pixel inset centres the 1 px outline on the edge pixels, so it stays sharp and
    // inside the bounds; the max calls keep an empty button from giving a negative size.
    const juce::Rectangle<float> box (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                      std::max (bounds.getWidth() - 1.0f, 0.0f),
                                      std::max (bounds.getHeight() - 1.0f, 0.0f));
    g.setColour (fill);
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::border).interpolatedWith (accent, 0.24f));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    // Centres a chevron 15 wide and 13 high: in a button 45 wide it starts at x = 15.
    const auto left = bounds.getX() + (bounds.getWidth() - 15.0f) * 0.5f;
    const auto top = bounds.getY() + (bounds.getHeight() - 13.0f) * 0.5f;
    juce::Path chevron;

    // As y grows downwards, a middle point at `top` makes the chevron point up for a hidden
    // workspace; the other branch points down.
    if (workspaceHidden)
    {
        chevron.startNewSubPath (left, top + 13.0f);
        chevron.lineTo (left + 7.5f, top);
        chevron.lineTo (left + 15.0f, top + 13.0f);
    }
    else
    {
        chevron.startNewSubPath (left, top);
        chevron.lineTo (left + 7.5f, top + 13.0f);
        chevron.lineTo (left + 15.0f, top);
    }

    g.setColour (accent);
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
DesktopWorkspaceModeBar::DesktopWorkspaceModeBar (
    ui::ThemeSettings& themeToUse, std::function<void (Page)> pageSelected, std::function<void()> toggleLowerWorkspace,
    std::function<void (bool)> keyboardToggled, std::function<void (bool)> metronomeToggled,
    std::function<void()> historyRequested, std::function<void (bool)> midiMonitorToggled)
    : theme (themeToUse)
    , onPageSelected (std::move (pageSelected))
    , lowerWorkspaceToggle (theme)
    , onToggleLowerWorkspace (std::move (toggleLowerWorkspace))
    , onKeyboardToggled (std::move (keyboardToggled))
    , onMetronomeToggled (std::move (metronomeToggled))
    , onHistoryRequested (std::move (historyRequested))
    , onMidiMonitorToggled (std::move (midiMonitorToggled))
{
    theme.addListener (this);

    // addChildComponent leaves the children invisible; updateVisibility, called below, shows those
    // that have something to do.
    for (int kind = 0; kind < 4; ++kind)
        addChildComponent (
            *utilityButtons.emplace_back (std::make_unique<FooterUtilityButton> (theme, utilityLabels[kind], kind)));

    for (int page = 0; page < pageCount; ++page)
    {
        auto& button = *navButtons.emplace_back (
            std::make_unique<FooterNavButton> (theme, static_cast<Page> (page), modeBarTileLook));
        addChildComponent (button);
        button.onClick = [this, page] { setActivePage (static_cast<Page> (page), true); };
    }

    addChildComponent (lowerWorkspaceToggle);

    getUtilityButton (0).onClick = [this] { setToggleOn (0, ! keyboardOn); };
    getUtilityButton (1).onClick = [this] { setToggleOn (1, ! metronomeOn); };
    getUtilityButton (2).onClick = [this]
    {
        if (onHistoryRequested != nullptr)
            onHistoryRequested();
    };
    getUtilityButton (3).onClick = [this] { setToggleOn (3, ! midiMonitorOn); };
    lowerWorkspaceToggle.onClick = [this]
    {
        if (onToggleLowerWorkspace != nullptr)
            onToggleLowerWorkspace();
    };
    lowerWorkspaceToggle.onRightClick = [this] { showToggleContextMenu(); };

    updateVisibility();
    // This calls the owner's page callback from inside the constructor, so that callback runs
    // before the owner holds the finished bar and must not reach for it.
    setActivePage (Page::pads, true);
}

DesktopWorkspaceModeBar::~DesktopWorkspaceModeBar()
{
    theme.removeListener (this);
}

// HISTORY (kind 2) is a plain action without an on/off state, so it gets null and setToggleOn
// ignores it.
bool* DesktopWorkspaceModeBar::toggleState (int kind) noexcept
{
    switch (kind)
    {
    case 0:
        return &keyboardOn;
    case 1:
        return &metronomeOn;
    case 3:
        return &midiMonitorOn;
    default:
        return nullptr;
    }
}

// Must cover the same kinds as toggleState: setToggleOn checks only the state pointer before it
// dereferences this one.
const std::function<void (bool)>* DesktopWorkspaceModeBar::toggleCallback (int kind) const noexcept
{
    switch (kind)
    {
    case 0:
        return &onKeyboardToggled;
    case 1:
        return &onMetronomeToggled;
    case 3:
        return &onMidiMonitorToggled;
    default:
        return nullptr;
    }
}

void DesktopWorkspaceModeBar::setToggleOn (int kind, bool on)
{
    auto* state = toggleState (kind);

    // Stopping on an unchanged value lets an owner set the same state again from inside its
    // callback without starting a loop.
    if (state == nullptr || *state == on)
        return;

    *state = on;
    getUtilityButton (kind).setActive (on);

    // The callback runs last, so isToggleOn and the button already give the new state to an owner
    // that looks.
    if (const auto* callback = toggleCallback (kind); *callback != nullptr)
        (*callback) (on);
}

bool DesktopWorkspaceModeBar::isToggleOn (int kind) const noexcept
{
    return (kind == 0 && keyboardOn) || (kind == 1 && metronomeOn) || (kind == 3 && midiMonitorOn);
}

void DesktopWorkspaceModeBar::updateVisibility()
{
    // Listed by kind. A utility without a callback is hidden rather than left as a button that
    // does nothing.
    const bool utilityTargets[] = {onKeyboardToggled != nullptr, onMetronomeToggled != nullptr,
                                   onHistoryRequested != nullptr, onMidiMonitorToggled != nullptr};

    for (size_t kind = 0; kind < utilityButtons.size(); ++kind)
        utilityButtons[kind]->setVisible (utilityTargets[kind]);

    // The availability predicate is asked afresh on each run, so changed answers take effect only
    // when this runs again. Hiding leaves the bounds alone, so an unavailable page keeps its place
    // in the row.
    for (auto& button : navButtons)
        button->setVisible (navButtonsVisible && (pageAvailable == nullptr || pageAvailable (button->getPage())));

    lowerWorkspaceToggle.setVisible (onToggleLowerWorkspace != nullptr);
}

void DesktopWorkspaceModeBar::setToggleMenuCallbacks (std::function<void()> toggle, std::function<void()> detach,
                                                      std::function<void()> attach)
{
    onMenuToggle = std::move (toggle);
    onDetachRequested = std::move (detach);
    onAttachRequested = std::move (attach);
}

void DesktopWorkspaceModeBar::setPageAvailability (std::function<bool (Page)> isAvailable)
{
    pageAvailable = std::move (isAvailable);
    updateVisibility();
}

// There is no early return for the current page, so clicking the active page reports it again;
// with `notify` false the page is only marked.
void DesktopWorkspaceModeBar::setActivePage (Page page, bool notify)
{
    activePage = page;

    for (auto& button : navButtons)
        button->setSelected (button->getPage() == page);

    if (notify && onPageSelected != nullptr)
        onPageSelected (page);
}

// A click on the chevron only asks the owner to toggle; the chevron turns over when the owner
// reports the outcome here.
void DesktopWorkspaceModeBar::setLowerWorkspaceCollapsed (bool collapsed)
{
    lowerWorkspaceToggle.setWorkspaceHidden (collapsed);
}

void DesktopWorkspaceModeBar::setDetached (bool isDetached)
{
    detached = isDetached;

    // On the way from attached to detached the exchange returns true and stores false, so the
    // pages are hidden and the bar is laid out again. Repeating the same state does neither.
    if (std::exchange (navButtonsVisible, ! isDetached) != ! isDetached)
    {
        updateVisibility();
        resized();
    }
}

void DesktopWorkspaceModeBar::setSuppliedLayout (std::optional<WorkspaceModeBarLayout> layout)
{
    suppliedLayout = std::move (layout);
    resized();
}

void DesktopWorkspaceModeBar::showToggleContextMenu()
{
    // Without an overlay to show a menu, a right click does the same as a left click.
    if (menuOverlay == nullptr)
    {
        if (onToggleLowerWorkspace != nullptr)
            onToggleLowerWorkspace();
        return;
    }

    const auto item = [] (int id, const juce::String& text)
    {
        ui::DropdownMenuItem made;
        made.id = id;
        made.text = text;
        return made;
    };

    std::vector<ui::DropdownMenuItem> items;
    items.push_back (item (1, "TOGGLE"));

    // The detached window's actions show only once there is one to open or close.
    if ((detached ? onAttachRequested : onDetachRequested) != nullptr)
        items.push_back (item (2, detached ? "ATTACH" : "DETACH"));

    ui::DropdownPlacementOptions placement;
    placement.verticalPreference = 1;
    placement.horizontalAlignment = 1;
    placement.preferredWidth = menuWidth;
    placement.minWidth = menuWidth;
    placement.maxWidth = 280;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;

    menuOverlay->showSimpleMenu (
        lowerWorkspaceToggle, std::move (items),
        [this] (int id)
        {
            // TOGGLE prefers the menu's own handler and falls back to the one behind a left click.
            // `detached` is read when the item is picked, not when the menu opens.
            const auto& chosen = id == 1 ? (onMenuToggle != nullptr ? onMenuToggle : onToggleLowerWorkspace)
                                         : (detached ? onAttachRequested : onDetachRequested);

            if (chosen != nullptr)
                chosen();
        },
        placement);
}

void DesktopWorkspaceModeBar::paint (juce::Graphics& g)
{
    paintWorkspaceBarBackground (g, theme, getLocalBounds());
}

void DesktopWorkspaceModeBar::resized()
{
    // One empty page area rejects the whole supplied layout, its utility and toggle areas
    // included, and the bar computes its own.
    auto layout = suppliedLayout.has_value() && allNonEmpty (suppliedLayout->pageButtons)
                      ? *suppliedLayout
                      : computeWorkspaceModeBarLayout (getLocalBounds(), navButtonsVisible);

    // A supplied layout can still carry page areas while the pages are hidden, so they are emptied
    // before the bounds are set.
    if (! navButtonsVisible)
        layout.pageButtons.fill ({});

    for (size_t kind = 0; kind < utilityButtons.size(); ++kind)
        utilityButtons[kind]->setBounds (layout.utilityButtons[kind]);

    for (size_t page = 0; page < navButtons.size(); ++page)
        navButtons[page]->setBounds (layout.pageButtons[page]);

    lowerWorkspaceToggle.setBounds (layout.toggleButton);
}

} // namespace qo::desktop
