#pragma once

#include "desktop/chrome/TransportFooterLayout.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/overlays/ProjectOverlayLayout.h"
#include "desktop/workspace/LowerWorkspaceLayout.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "ui/layout/UiLayout.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/pads/PadsWorkspaceLayout.h"
#include "ui/pads/details/PadDetailsLayout.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*
    Where things are in the real application's main window, computed with the
    layout functions the program places them with, and the real input events
    (xdotool) that reach them.
*/
namespace qo::test
{

/** Places in the window's coordinates (the player sits below the menu bar). */
struct WindowPlaces
{
    juce::Rectangle<int> window;
    int menuBarHeight = juce::LookAndFeel_V4().getDefaultMenuBarHeight();

    juce::Rectangle<int> player() const { return window.withZeroOrigin().withTrimmedTop (menuBarHeight); }
    juce::Rectangle<int> inWindow (juce::Rectangle<int> playerArea) const
    {
        return playerArea + juce::Point<int> (0, menuBarHeight);
    }

    ui::MainWindowLayout playerLayout() const
    {
        return desktop::computeDesktopPlayerLayout (player().withZeroOrigin(), 0.5f, false, false).window;
    }

    /** The transport footer's controls: 0 STOP, 1 PLAY, 2 REC, 3 LOOP, 4 the playback mode. */
    juce::Rectangle<int> footerControl (int index) const
    {
        const auto transport = playerLayout().transportArea;
        const auto areas = desktop::computeTransportFooterLayout (transport.withZeroOrigin());
        return inWindow (areas[static_cast<size_t> (index)] + transport.getPosition());
    }

    juce::Rectangle<int> decisionPanel() const
    {
        return inWindow (desktop::computeDecisionOverlayLayout (player().withZeroOrigin()).panel);
    }

    desktop::DecisionOverlayLayout decision() const
    {
        auto layout = desktop::computeDecisionOverlayLayout (player().withZeroOrigin());

        for (auto* area : {&layout.panel, &layout.cancel, &layout.discard, &layout.save})
            *area = inWindow (*area);

        return layout;
    }

    /** The pads page in the lower pane: its content inside the page's 14 x 12 margins. */
    ui::PadsWorkspaceLayout padsPage() const
    {
        const auto page = playerLayout().lowerPaneArea;
        auto layout = ui::computePadsWorkspaceLayout (page.withZeroOrigin().reduced (14, 12), true);

        for (auto* area : {&layout.padGridArea, &layout.bottomRowArea, &layout.middleColumn})
            *area = inWindow (*area + page.getPosition());

        return layout;
    }

    /** A pad cell of the grid, 0 at the top left (pad 1 of the group unless pads are inverted). */
    juce::Rectangle<int> padCell (int cell) const
    {
        const auto grid = padsPage().padGridArea;
        return ui::computePadGridLayout (grid.withZeroOrigin(), false).cells[static_cast<size_t> (cell)] +
               grid.getPosition();
    }

    /** BROWSE of the pad details beside the grid, shown while the selected pad is empty. */
    juce::Rectangle<int> padDetailsBrowseButton() const
    {
        const auto details = padsPage().middleColumn;
        return ui::computePadDetailsLayout (details.withZeroOrigin(), true, ui::PadDetailsPadKind::empty).browseButton +
               details.getPosition();
    }

    /** The pads page's five mode buttons: PADS, NOTES, CHORDS, LEVELS, SLICES. */
    juce::Rectangle<int> modeButton (int index) const
    {
        return ui::computePadsModeButtonRow (padsPage().bottomRowArea, 5)[static_cast<size_t> (index)];
    }

    /** The pads page's mixer strips beside it: false the group strip, true the pad strip. */
    juce::Rectangle<int> padsStrip (bool padStrip) const
    {
        const auto pane = playerLayout().lowerPaneArea;
        const auto strips = desktop::computePadsMixerStripLayout (pane.withZeroOrigin());
        return inWindow ((padStrip ? strips.padStrip : strips.groupStrip) + pane.getPosition());
    }

    /** The name plate of a pads strip. */
    juce::Rectangle<int> padsStripNamePlate (bool padStrip) const
    {
        const auto strip = padsStrip (padStrip);
        const auto kind = padStrip ? desktop::ChannelStripKind::pad : desktop::ChannelStripKind::group;
        return desktop::layoutChannelStrip (strip.withZeroOrigin(), kind, false).name + strip.getPosition();
    }

    juce::Point<int> onScreen (juce::Point<int> windowPoint) const { return windowPoint + window.getPosition(); }
};

inline juce::Colour themeColour (ui::ThemeColourRole role)
{
    static const ui::ThemeSettings theme;
    return theme.getColour (role).withAlpha (1.0f);
}

/** A left click at a point of the window. */
inline bool clickAt (const juce::String& windowId, juce::Point<int> point)
{
    return runTool (commandLine ("xdotool", "mousemove", "--window", windowId, point.x, point.y, "click", "1"))
        .has_value();
}

inline bool pressKeys (const juce::StringArray& keys)
{
    for (const auto& key : keys)
        if (! runTool (commandLine ("xdotool", "key", key)).has_value())
            return false;
    return true;
}

/** Presses at `from` (a point of the screen), moves to `to` in steps, releases. */
inline bool dragOnScreen (juce::Point<int> from, juce::Point<int> to, int steps)
{
    if (! runTool (commandLine ("xdotool", "mousemove", from.x, from.y, "mousedown", "1")))
        return false;

    for (int step = 1; step <= steps; ++step)
    {
        const auto at = from + (to - from) * step / steps;

        if (! runTool (commandLine ("xdotool", "mousemove", at.x, at.y)))
            return false;
    }

    return runTool (commandLine ("xdotool", "mouseup", "1")).has_value();
}

/** Whether the footer control shows its active underline (STOP is active while stopped). */
inline bool showsActive (const Screenshot& shot, const WindowPlaces& places, juce::Rectangle<int> control)
{
    for (int y = control.getCentreY(); y < control.getBottom(); ++y)
        if (const auto p = places.onScreen ({control.getCentreX(), y});
            shot.at (p.x, p.y) == themeColour (ui::ThemeColourRole::groupSelectorSelectedText))
            return true;

    return false;
}

/**
    Waits until a screenshot shows the footer's active STOP where the layout puts it and the
    pads page's PADS mode selected; the places, or an empty window (with what the last look saw
    in `lastSeen`) when that never happened within the bound.
*/
inline WindowPlaces waitForLaidOutWindow (juce::String& windowId, std::optional<Screenshot>* shown = nullptr,
                                          juce::String* lastSeen = nullptr)
{
    const auto selectedBar = themeColour (ui::ThemeColourRole::groupSelectorSelectedText);
    auto look = waitForWindowShowing (windowId,
                                      [&] (juce::Rectangle<int> window, const Screenshot& shot) -> juce::String
                                      {
                                          WindowPlaces places;
                                          places.window = window;

                                          if (window.getWidth() <= 900)
                                              return "a window too narrow for the pads page";

                                          const auto pads = places.onScreen (places.modeButton (0).getBottomLeft() +
                                                                             juce::Point<int> (3, -1));

                                          if (! showsActive (shot, places, places.footerControl (0)))
                                              return "STOP not active";

                                          if (shot.at (pads.x, pads.y) != selectedBar)
                                              return "PADS not selected";

                                          return {};
                                      });

    if (lastSeen != nullptr)
        *lastSeen = look.lastSeen;

    if (! look.shot.has_value())
        return {};

    if (shown != nullptr)
        *shown = std::move (look.shot);

    WindowPlaces places;
    places.window = look.window;
    return places;
}

} // namespace qo::test
