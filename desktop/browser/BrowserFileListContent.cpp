/*
 * Keeps a long list cheap by holding row components just for the entries near the viewport. A
 * rebuild discards every row and makes the range again, while an update compares the new range
 * with the rows held and creates or drops the difference. Both take the range from the same
 * calculation and leave the rows consecutive and ascending, which the update's merge depends on.
 * The entries belong to the page and are read by index.
 */
#include "desktop/browser/BrowserFileListContent.h"

#include "desktop/browser/BrowserRowButton.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

DesktopBrowserWorkspace::FileListContent::FileListContent (DesktopBrowserWorkspace& owner)
    : page (owner)
{
    setWantsKeyboardFocus (true);
}

DesktopBrowserWorkspace::FileListContent::~FileListContent() = default;

std::pair<int, int> DesktopBrowserWorkspace::FileListContent::rangeInView() const
{
    const auto count = static_cast<int> (page.entries().size());
    // Until the viewport shows this component, its view area says nothing about these rows, so the
    // component's own bounds stand in.
    const auto view =
        page.listViewport.getViewedComponent() == this ? page.listViewport.getViewArea() : getLocalBounds();
    return browserVisibleRowRange (count, view.getY(), view.getHeight(), rowMargin);
}

std::unique_ptr<DesktopBrowserWorkspace::BrowserRowButton> DesktopBrowserWorkspace::FileListContent::makeRow (int index)
{
    auto row =
        std::make_unique<BrowserRowButton> (page, page.theme, page.entries()[static_cast<std::size_t> (index)], index);
    row->setBounds (browserRowBounds (index, getWidth(), getHeight()));
    addAndMakeVisible (*row);
    return row;
}

void DesktopBrowserWorkspace::FileListContent::rebuildRows()
{
    // After a new listing the same index may mean another entry, and a row copies its entry's
    // details when made, so no old row is reused.
    rows.clear();
    const auto [first, last] = rangeInView();

    for (int i = first; i < last; ++i)
        rows.push_back (makeRow (i));
}

void DesktopBrowserWorkspace::FileListContent::updateVisibleRows()
{
    const auto [first, last] = rangeInView();

    // The rows held are consecutive, so equal ends mean an equal range; `last` is exclusive, so
    // the range (3, 9) matches rows 3 to 8.
    if (! rows.empty() && rows.front()->getIndex() == first && rows.back()->getIndex() == last - 1)
        return;

    std::vector<std::unique_ptr<BrowserRowButton>> kept;
    kept.reserve (static_cast<std::size_t> (std::max (0, last - first)));
    auto existing = rows.begin();

    for (int i = first; i < last; ++i)
    {
        // Merges two ascending sequences: with rows 0 to 5 held and the range (3, 9), rows 0 to 2
        // are skipped, 3 to 5 moved over and 6 to 8 made.
        while (existing != rows.end() && (*existing)->getIndex() < i)
            ++existing;

        // The iterator steps past the slot it empties, so the loop above never asks a moved-from
        // pointer for its index.
        if (existing != rows.end() && (*existing)->getIndex() == i)
            kept.push_back (std::move (*existing++));
        else
            kept.push_back (makeRow (i));
    }

    // The rows that left the view go now, the rows kept stay where they were.
    rows = std::move (kept);
}

void DesktopBrowserWorkspace::FileListContent::repaintRows()
{
    for (auto& row : rows)
        row->repaint();
}

DesktopBrowserWorkspace::BrowserRowButton* DesktopBrowserWorkspace::FileListContent::findRow (int index) const
{
    const auto found =
        std::find_if (rows.begin(), rows.end(), [index] (const auto& row) { return row->getIndex() == index; });
    return found != rows.end() ? found->get() : nullptr;
}

juce::Rectangle<int> DesktopBrowserWorkspace::FileListContent::emptyTextArea() const
{
    // A 200 by 300 content gives 184 by 30; one of 10 by 10 gives an empty area, not negative
    // sizes.
    return {8, 8, std::max (0, getWidth() - 16), std::clamp (getHeight() - 16, 0, 30)};
}

void DesktopBrowserWorkspace::FileListContent::mouseDown (const juce::MouseEvent&)
{
    if (isShowing())
        grabKeyboardFocus();
}

void DesktopBrowserWorkspace::FileListContent::paint (juce::Graphics& g)
{
    if (! page.entries().empty())
        return;

    g.setColour (page.theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText));
    ui::drawSpacedTextLeft (
        g, page.getBrowserMode() == instrumentsMode ? "NO VST INSTRUMENTS" : "NO AUDIO FILES OR FOLDERS",
        emptyTextArea(), ui::makeUiFont (12.0f, juce::Font::bold), 1.0f);
}

bool DesktopBrowserWorkspace::FileListContent::keyPressed (const juce::KeyPress& key)
{
    return page.handleBrowserKey (key);
}

void DesktopBrowserWorkspace::FileListContent::resized()
{
    // Row bounds come from this component's size, and an update would keep rows with their old
    // bounds.
    rebuildRows();
}

} // namespace qo::desktop
