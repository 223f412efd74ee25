/*
 * Turns mouse and key input on one list row into calls on the page, and paints the row from the
 * page's current selection and tags. A press clears the drag flags, a long enough move sets them,
 * and the release reads them to choose between a click and the end of a drag. A call into the page
 * can delete the row, so handlers work from locals or check a safe pointer before touching it
 * again.
 */
#include "desktop/browser/BrowserRowButton.h"

#include "desktop/browser/BrowserRowPainting.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

// The entry is copied from, not referred to, so the row does not depend on the page's list staying
// in place. An instrument's row has an empty path and is never a folder.
DesktopBrowserWorkspace::BrowserRowButton::BrowserRowButton (DesktopBrowserWorkspace& owner,
                                                             ui::ThemeSettings& themeToUse, const BrowserEntry& entry,
                                                             int entryIndex)
    : juce::Button (browserEntryDisplayName (entry))
    , page (&owner)
    , theme (themeToUse)
    , filePath (entry.isInstrument ? juce::String() : entry.file.getFullPathName())
    , isDirectory (! entry.isInstrument && entry.isFolder)
    , isParent (entry.isParent)
    , isInstrument (entry.isInstrument)
    , index (entryIndex)
{
    setButtonText (getName());
    setTitle (getName());
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { runRowAction(); };
    theme.addListener (this);
}

DesktopBrowserWorkspace::BrowserRowButton::~BrowserRowButton()
{
    // The theme keeps a pointer to each listener, so it must outlive the row and be told when the
    // row goes.
    theme.removeListener (this);
}

//==============================================================================
void DesktopBrowserWorkspace::BrowserRowButton::runRowAction()
{
    // The click may list again, which deletes this row: nothing of it is used after the call.
    auto& owner = *page;
    const auto entryIndex = index;

    // The list may have become shorter since this row was made, so the index is checked before
    // use.
    if (entryIndex < 0 || entryIndex >= static_cast<int> (owner.entries().size()))
        return;

    const auto& entry = owner.entries()[static_cast<std::size_t> (entryIndex)];

    // Instruments are sorted out first, so the disk is asked just about entries that name a path.
    // The ".." row takes the last branch like any other folder.
    if (entry.isInstrument)
        owner.selectEntry (entryIndex, false);
    else if (! entry.file.isDirectory())
        owner.selectEntry (entryIndex, true);
    else
        owner.openFolder (entry.file);
}

void DesktopBrowserWorkspace::BrowserRowButton::openRowMenu()
{
    if (isInstrument || isParent)
        return;

    // The disk decides what opens here; a path that no longer exists opens nothing.
    const juce::File file (filePath);

    if (file.isDirectory())
        page->showFolderEntryOptionsMenu (*this, file);
    else if (file.existsAsFile())
        page->showAudioTagPanel (*this, file);
}

void DesktopBrowserWorkspace::BrowserRowButton::startDrag (const juce::MouseEvent& event)
{
    // Set before the page is called and whatever the outcome, so later moves do not start a second
    // drag and the release does not count as a click.
    dragStarted = true;
    dragMoved = true;

    if (isInstrument)
        page->startInstrumentDrag (index, this, event);
    else if (isDirectory)
        page->beginFolderDrag (getName(), event.getScreenPosition());
    else if (const juce::File file (filePath); file.existsAsFile())
        page->startAudioFileDrag (file, this, event);
    // A file gone since the listing: the drag counts as started and carries nothing.
}

//==============================================================================
void DesktopBrowserWorkspace::BrowserRowButton::mouseDown (const juce::MouseEvent& event)
{
    // The right button never presses a row: its release opens the row's menu.
    if (event.mods.isRightButtonDown())
        return;

    dragStarted = false;
    dragMoved = false;
    if (isShowing())
        grabKeyboardFocus();
    juce::Button::mouseDown (event);
}

void DesktopBrowserWorkspace::BrowserRowButton::mouseDrag (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;

    juce::Button::mouseDrag (event);

    if (dragStarted)
    {
        // Only a folder drag is followed from here; files and instruments are carried by the drag
        // container.
        if (isDirectory)
            page->updateFolderDrag (event.getScreenPosition());

        return;
    }

    // The distance is a straight line: 3 px across and 4 px down make 5, which reaches the
    // threshold.
    if (isParent || event.getDistanceFromDragStart() < dragThreshold)
        return;

    startDrag (event);
}

void DesktopBrowserWorkspace::BrowserRowButton::mouseUp (const juce::MouseEvent& event)
{
    // Becomes null when the row is deleted, which the menu, the drop or the click may bring about.
    const juce::Component::SafePointer<BrowserRowButton> safe (this);

    if (event.mods.isRightButtonDown())
    {
        openRowMenu();
    }
    else if (dragMoved)
    {
        if (isDirectory)
            page->dropFolderAt (juce::File (filePath), event.getScreenPosition());

        if (safe != nullptr)
        {
            // The base class's release handling would run the click, so it is skipped after a drag
            // and the pressed look is cleared by hand.
            setState (juce::Button::buttonNormal);
            repaint();
        }
    }
    else
    {
        juce::Button::mouseUp (event);
    }

    if (safe != nullptr)
    {
        dragStarted = false;
        dragMoved = false;
    }
}

bool DesktopBrowserWorkspace::BrowserRowButton::keyPressed (const juce::KeyPress& key)
{
    // The button's own key handling is bypassed, so the return key does not click the row unless
    // the page makes it do so.
    return page->handleBrowserKey (key);
}

//==============================================================================
void DesktopBrowserWorkspace::BrowserRowButton::drawRowTags (juce::Graphics& g, juce::Rectangle<int> area,
                                                             const juce::StringArray& tags) const
{
    drawBrowserRowTags (g, area, tags, theme.getColour (ui::ThemeColourRole::selectedControlBackground));
}

void DesktopBrowserWorkspace::BrowserRowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto selectedIndex = page->getSelectedIndex();
    const auto validSelection = selectedIndex >= 0 && selectedIndex < static_cast<int> (page->entries().size());
    // The page can mark a row by index or by path. The range check keeps an index left from a
    // longer list from counting as a selection.
    const auto selected = (validSelection && selectedIndex == index) || page->isEntryHighlighted (filePath, isParent);
    const auto mark = theme.getColour (ui::ThemeColourRole::groupSelectorSelectedText);

    auto fill = theme.getColour (ui::ThemeColourRole::groupSelectorBackground);

    // Hovering and selection share one step and do not add up. Pressing then mixes in 14% of what
    // remains: 0.08 + 0.92 × 0.14 gives about 21% of the mark colour.
    if (highlighted || selected)
        fill = fill.interpolatedWith (mark, 0.08f);

    if (down)
        fill = fill.interpolatedWith (mark, 0.14f);

    g.fillAll (fill);
    g.setColour (mark.withAlpha (0.16f));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    const auto icon = browserRowIconBox (getLocalBounds());

    if (isDirectory || isParent)
        drawBrowserFolderIcon (g, icon, mark);
    else if (isInstrument)
        drawBrowserInstrumentIcon (g, icon, mark);
    else
        drawBrowserNoteIcon (g, icon, mark);

    // Leaves 40 px for the icon and 4 px at the right: a 300 px row gets a 256 px label.
    juce::Rectangle<int> labelArea (40, 0, std::max (0, getWidth() - 44), getHeight());

    if (! isDirectory && ! isParent && ! isInstrument)
    {
        const auto& tags = page->getEntryTags (index);
        // Tags take their room from the label's right end, then an 8 px gap follows: with 60 px of
        // tags, a 256 px label shrinks to 196 and then 188.
        const auto tagWidth = browserRowTagAreaWidth (tags, labelArea.getWidth());

        if (tagWidth > 0)
            drawRowTags (g, labelArea.removeFromRight (tagWidth), tags);

        if (! tags.isEmpty())
            labelArea.removeFromRight (8);
    }

    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorText));
    ui::drawSpacedTextLeft (g, getName(), labelArea, ui::makeUiFont (11.0f, juce::Font::bold), 1.0f);
}

} // namespace qo::desktop
