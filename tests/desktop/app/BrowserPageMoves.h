#pragma once

#include "desktop/browser/BrowserFolderListing.h"
#include "desktop/browser/BrowserSamplePreviewLayout.h"
#include "desktop/browser/BrowserWorkspaceLayout.h"
#include "tests/desktop/app/ApplicationOnJack.h"

#include <optional>

/*
    Where the BROWSER page of a real application window puts its parts (from
    the page's own layout functions) and the moves a test makes on it with
    xdotool: clicks that wait for the page to change, drags in small steps,
    and the rows the page lists for a folder.
*/
namespace qo::test::browser
{

/** The BROWSER page of a window: its layout in the window's coordinates. */
struct BrowserPlaces
{
    explicit BrowserPlaces (const WindowPlaces& windowPlaces)
        : places (windowPlaces)
        , pane (places.inWindow (places.playerLayout().lowerPaneArea))
        , layout (qo::desktop::computeBrowserWorkspaceLayout (pane.withZeroOrigin()))
    {
    }

    juce::Rectangle<int> list() const { return layout.list + pane.getPosition(); }
    juce::Rectangle<int> tab (int index) const
    {
        return layout.tabs[static_cast<std::size_t> (index)] + pane.getPosition();
    }
    juce::Rectangle<int> search() const { return layout.searchBox + pane.getPosition(); }
    juce::Rectangle<int> tagBar() const { return layout.tagViewport + pane.getPosition(); }

    /** A part of the sample preview panel, from its layout. */
    juce::Rectangle<int> preview (juce::Rectangle<int> qo::desktop::SamplePreviewLayout::*part) const
    {
        const auto panel = layout.previewPanel + pane.getPosition();
        return qo::desktop::computeSamplePreviewLayout (panel.withZeroOrigin()).*part + panel.getPosition();
    }

    /** Row `index` of a list of `count` rows scrolled to `top`. */
    juce::Rectangle<int> row (int index, int count, int top = 0) const
    {
        const auto area = list();
        const auto height = qo::desktop::browserListContentHeight (count, area.getHeight());
        const auto scrollBar = height > area.getHeight() ? 8 : 0;
        return qo::desktop::browserRowBounds (index, area.getWidth() - scrollBar, height) + area.getPosition() -
               juce::Point<int> (0, top);
    }

    /** A pad cell of the page's pads column (0 top left). */
    juce::Rectangle<int> padCell (int cell) const
    {
        const auto grid =
            qo::ui::computePadsWorkspaceLayout (pane.withZeroOrigin().reduced (14, 12), false).padGridArea +
            pane.getPosition();
        return qo::ui::computePadGridLayout (grid.withZeroOrigin(), false).cells[static_cast<std::size_t> (cell)] +
               grid.getPosition();
    }

    WindowPlaces places;
    juce::Rectangle<int> pane;
    qo::desktop::BrowserWorkspaceLayout layout;
};

/** The row labels the page lists for a folder: "..", its folders, its audio files. */
inline juce::StringArray listedNames (const juce::File& folder)
{
    qo::desktop::BrowserFolderLister lister;
    const auto listing = lister.list (folder);
    juce::StringArray names ("..");

    for (const auto& child : listing->folders)
        names.add (child.name);

    for (const auto& child : listing->audioFiles)
        names.add (child.name);

    return names;
}

inline bool moveTo (const juce::String& window, juce::Point<int> point)
{
    return runTool (commandLine ("xdotool", "mousemove", "--window", window, point.x, point.y)).has_value();
}

/** Waits until two looks at the area in a row are alike. */
inline std::optional<Screenshot> waitForSettled (juce::Rectangle<int> area)
{
    std::optional<Screenshot> previous;
    return waitForScreen (area,
                          [&] (const Screenshot& shot)
                          {
                              const auto settled = previous.has_value() && shot.sameAs (*previous);
                              previous = shot;
                              return settled;
                          });
}

/** Clicks and waits for the area to change; false when it never did. */
inline bool clickAndWait (ApplicationOnJack& app, juce::Point<int> point, juce::Rectangle<int> watched)
{
    const auto area = watched + app.places.window.getPosition();
    const auto before = takeScreenshot (area);
    return before.has_value() && clickAt (app.windowId, point) && waitForChangeThatSettles (area, *before).has_value();
}

} // namespace qo::test::browser
