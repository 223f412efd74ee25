/*
 * Draws and handles the rows held in slots. Row rectangles, hit tests, drop positions and the
 * scroll thumb are worked out afresh from layout.insertList, the row pitch and scrollOffset, so a
 * change to one of these sums has to be matched in the others. Edits are not made here: the menu
 * and drops call the strip's callbacks with row indices, and the owner of those callbacks acts on
 * them. A drag carries a description that the strip under the pointer parses again on drop, which
 * is how a move within one channel is told from an insert arriving from another.
 */
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "desktop/mixer/ChannelStripDrawing.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

// The strip's insert list: its context menu, scrolling, hit tests, drags out and drops in, and
// its drawing. Message thread.

namespace qo::desktop
{

using ui::ThemeColourRole;
using namespace channel_strip_drawing;

namespace
{
    // Each id links a menu item to its branch in the callback below, so the three must stay
    // distinct.
    constexpr int menuBypass = 101, menuRemove = 102, menuChange = 103;
} // namespace

void DesktopChannelStripComponent::showInsertContextMenu (int slot, juce::Point<int> position)
{
    if (dropdownOverlay == nullptr || slot < 0 || slot >= static_cast<int> (slots.size()))
        return;

    std::vector<ui::DropdownMenuItem> items;
    items.push_back (menuItem (menuBypass, "BYPASS", true, slots[static_cast<std::size_t> (slot)].bypassed));
    items.push_back (menuItem (menuRemove, "REMOVE"));

    if (insertsReplaceable)
        items.push_back (menuItem (menuChange, "CHANGE"));

    // The choice arrives later through the callback, and the strip may have been deleted while the
    // menu was open. The safe pointer then reads as null and the choice is dropped.
    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
    dropdownOverlay->showMenuAt (*this, position, std::move (items),
                                 [safeThis, slot] (int id)
                                 {
                                     if (safeThis == nullptr)
                                         return;

                                     auto& strip = *safeThis;

                                     if (id == menuBypass && strip.onToggleInsertBypass != nullptr)
                                         strip.onToggleInsertBypass (slot);
                                     else if (id == menuRemove && strip.onRemoveInsert != nullptr)
                                         strip.onRemoveInsert (slot);
                                     else if (id == menuChange && strip.onChangeInsert != nullptr)
                                         strip.onChangeInsert (slot);
                                 });
}

//==============================================================================
void DesktopChannelStripComponent::setInsertSlotNames (const std::array<juce::String, 4>& names)
{
    std::vector<InsertSlotView> views;

    // Empty names and "NONE" in any letter case make no row, so later names move up: "EQ", "NONE",
    // "", "DELAY" gives row 0 for EQ and row 1 for DELAY. The rows carry no effect id, so
    // makeInsertDragDescription refuses to describe them for a drag.
    for (const auto& name : names)
        if (name.isNotEmpty() && ! name.equalsIgnoreCase ("NONE"))
            views.push_back ({name, false, {}});

    setInsertSlots (std::move (views));
}

juce::Rectangle<int> DesktopChannelStripComponent::scrollColumn() const
{
    const auto inner = innerList();
    // The 6 pixels are the same ones slotBounds takes off the row width. They stay reserved even
    // when nothing scrolls, so rows keep their width when the thumb appears.
    return {inner.getRight() - 6, layout.insertList.getY() + 2, 6, visibleListHeight()};
}

juce::Rectangle<int> DesktopChannelStripComponent::insertScrollThumb() const
{
    const auto visible = visibleListHeight();
    const auto content = contentHeight();

    // An empty rectangle means there is nothing to scroll; pressScrollColumn and paintInserts rely
    // on that. Past this test content is greater than zero, so the division below is defined.
    if (layout.insertList.isEmpty() || content <= visible)
        return {};

    // The thumb takes the share of the column that the visible part has of the content, but at
    // least 8 pixels so it can still be grabbed. With 100 visible, a content of 400 gives 25, and
    // one of 2000 would give 5 and is raised to 8.
    const auto height = std::max (
        8, std::min (visible, static_cast<int> (std::lround (static_cast<double> (visible) * visible / content))));
    // Maps the offset range onto the space the thumb can move in. With 100 visible, 400 of content
    // and a thumb of 25, the largest offset of 300 puts it 75 down, so its bottom meets the end of
    // the column.
    const auto y = layout.insertList.getY() + 2 +
                   static_cast<int> (std::lround (static_cast<double> (visible - height) * scrollOffset /
                                                  std::max (1, content - visible)));
    const auto column = scrollColumn();
    return {column.getX() + 2, y, 2, height};
}

bool DesktopChannelStripComponent::pressScrollColumn (juce::Point<int> point)
{
    const auto thumb = insertScrollThumb();

    // False leaves the press to the caller, either because the whole list fits or because the
    // point is outside the column.
    if (thumb.isEmpty() || ! scrollColumn().contains (point))
        return false;

    scrollDragging = true;
    scrollDragStartY = point.y;

    // The thumb is only 2 pixels wide, so a margin of 2 around it still counts as a hit and does
    // not make the list jump.
    if (! thumb.expanded (2).contains (point))
    {
        // A press beside the thumb puts the thumb's middle under the pointer.
        const auto travel = std::max (1, visibleListHeight() - thumb.getHeight());
        // The inverse of the sum in insertScrollThumb. With a thumb of 25, a travel of 75 and a
        // largest offset of 300, a press 50 below the column's top gives (50 - 12) * 300 / 75 =
        // 152. Presses near the ends fall outside the range, hence the clamp that follows.
        scrollOffset = static_cast<int> (
            std::lround (static_cast<double> (point.y - thumb.getHeight() / 2 - layout.insertList.getY() - 2) *
                         maxScrollOffset() / travel));
        clampScroll();
        repaint (layout.insertList);
    }

    // Taken after the possible jump, so that a drag continues from the offset now on screen and
    // not from the one before the press.
    scrollDragStartOffset = scrollOffset;
    return true;
}

juce::Rectangle<int> DesktopChannelStripComponent::innerList() const
{
    const auto inner = layout.insertList.reduced (2);
    const auto minimum = slots.empty() ? 4 : insertRowHeight (layout.compact);
    // A list too low for one row inside the usual margin of 2 gets a margin of 1, which leaves the
    // row two more pixels of height.
    return inner.getHeight() < minimum ? layout.insertList.reduced (1) : inner;
}

int DesktopChannelStripComponent::contentHeight() const
{
    const auto count = static_cast<int> (slots.size());
    // The last row has no gap below it, so one gap is taken off. With a pitch of 20 and rows of
    // 17, three rows need 3 * 20 - 3 = 57.
    return count == 0 ? 0
                      : count * insertRowPitch (layout.compact) -
                            (insertRowPitch (layout.compact) - insertRowHeight (layout.compact));
}

int DesktopChannelStripComponent::visibleListHeight() const
{
    // The 4 is the margin of 2 above and below the rows.
    return std::max (0, layout.insertList.getHeight() - 4);
}

int DesktopChannelStripComponent::maxScrollOffset() const
{
    return std::max (0, contentHeight() - visibleListHeight());
}

void DesktopChannelStripComponent::clampScroll()
{
    // Needed after each change that can push the offset out of range. The upper limit is never
    // negative, so the bounds stay in order, and a list that fits goes back to 0.
    scrollOffset = std::clamp (scrollOffset, 0, maxScrollOffset());
}

juce::Rectangle<int> DesktopChannelStripComponent::slotBounds (int slot) const
{
    const auto inner = innerList();
    // Rows scrolled out of view get rectangles above or below the list; callers have to clip or
    // test them.
    return {inner.getX(), inner.getY() + slot * insertRowPitch (layout.compact) - scrollOffset,
            std::max (0, inner.getWidth() - 6), insertRowHeight (layout.compact)};
}

juce::Rectangle<int> DesktopChannelStripComponent::removeButtonBounds (int slot) const
{
    const auto c = layout.compact;
    const auto row = slotBounds (slot);
    // Insets the row on both sides, then fits the button against the right edge. A normal row 100
    // wide starting at x 0 has a text area from 4 to 96, so the button covers 83 to 96. In a very
    // narrow row the button shrinks with the text area, down to zero width.
    const auto textArea = row.reduced (c ? 3 : 4, 0).withWidth (std::max (0, row.getWidth() - (c ? 6 : 8)));
    const auto width = std::min (textArea.getWidth(), c ? 11 : 13);
    return {textArea.getRight() - width, row.getY() + (c ? 2 : 3), width, c ? 11 : 12};
}

int DesktopChannelStripComponent::slotAt (juce::Point<int> point) const
{
    if (! layout.insertList.contains (point))
        return -1;

    const auto pitch = insertRowPitch (layout.compact);
    const auto y = point.y + scrollOffset - layout.insertList.getY() - 2;
    const auto x = point.x - (layout.insertList.getX() + 2);

    // The width less 10 is the row width of slotBounds: 2 of margin on each side and the 6 of the
    // scroll column. Negative y must be refused before the division, which rounds towards zero and
    // would report row 0 for a point above it.
    if (x < 0 || x >= layout.insertList.getWidth() - 10 || y < 0)
        return -1;

    const auto index = y / pitch;
    // The gap between rows belongs to no row. With a pitch of 20 and rows of 17, y 38 falls in row
    // 1 with a remainder of 18, so the result is -1.
    return index < static_cast<int> (slots.size()) && y % pitch < insertRowHeight (layout.compact) ? index : -1;
}

int DesktopChannelStripComponent::dropIndexAt (juce::Point<int> point) const
{
    if (slots.empty())
        return 0;

    const auto pitch = insertRowPitch (layout.compact);
    const auto y = point.y + scrollOffset - layout.insertList.getY() - 2;
    const auto middle = layout.compact ? 7 : 9;
    const auto count = static_cast<int> (slots.size());

    // The result is a place between rows, from 0 to count, and not a row: the first row whose
    // middle lies below the pointer is the one to insert before. In a normal strip with a pitch of
    // 20, y 8 gives 0, y 9 to 28 give 1, and below the last middle it is count.
    for (int i = 0; i < count; ++i)
        if (y < middle + i * pitch)
            return i;

    return count;
}

void DesktopChannelStripComponent::setDropIndicator (int index)
{
    const auto hover = index >= 0;

    // Drag moves come in a steady stream, so an unchanged place causes no repaint.
    if (index == dropIndex && hover == dropHover)
        return;

    dropIndex = index;
    dropHover = hover;
    repaint (layout.insertList.expanded (3));
}

juce::var DesktopChannelStripComponent::makeInsertDragDescription (int slot) const
{
    // A void result means the row cannot be dragged to another component; startInsertDrag tests
    // for it.
    if (! hasTarget || slot < 0 || slot >= static_cast<int> (slots.size()) ||
        slots[static_cast<std::size_t> (slot)].effectId.empty())
        return {};

    // The namespace is needed because the member of the same name hides the free function.
    return desktop::makeInsertDragDescription (insertTarget, slots[static_cast<std::size_t> (slot)], slot);
}

void DesktopChannelStripComponent::startInsertDrag (const juce::MouseEvent& event, int slot)
{
    const auto description = makeInsertDragDescription (slot);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // This also guards makeInsertDragImage, which indexes slots without a range check of its own:
    // a slot out of range has already given a void description.
    if (description.isVoid() || container == nullptr)
        return;

    container->startDragging (description, this, juce::ScaledImage (makeInsertDragImage (slot)), false, nullptr,
                              &event.source);
    // From here the container runs the drag. The flag dims the source row while it is the pressed
    // one and stops the strip's own drag from showing a drop line, unless the pointer hovers here
    // as a drop target.
    containerDrag = true;
    setDropIndicator (-1);
}

juce::Image DesktopChannelStripComponent::makeInsertDragImage (int slot) const
{
    const auto& view = slots[static_cast<std::size_t> (slot)];
    juce::Image image (juce::Image::ARGB, 190, 34, true);
    juce::Graphics g (image);
    const auto body = juce::Rectangle<float> (1.0f, 1.0f, 188.0f, 32.0f);
    g.setColour (
        theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (view.bypassed ? 0.64f : 0.92f));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.88f));
    g.drawRoundedRectangle (body.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (theme.getColour (view.bypassed ? ThemeColourRole::secondaryText : ThemeColourRole::primaryText));
    ui::drawSpacedTextLeft (g, view.displayName.toUpperCase(), {10, 0, 170, 34}, boldFont (10.0f), tracking);
    return image;
}

bool DesktopChannelStripComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto payload = parseInsertDragPayload (details.description);
    // JUCE sends the enter, move, exit and drop calls only to targets that answer true, so foreign
    // drags never move the drop line.
    return hasTarget && payload && payload->isUsable();
}

void DesktopChannelStripComponent::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void DesktopChannelStripComponent::itemDragMove (const SourceDetails& details)
{
    setDropIndicator (layout.insertList.contains (details.localPosition) ? dropIndexAt (details.localPosition) : -1);
}

void DesktopChannelStripComponent::itemDragExit (const SourceDetails&)
{
    setDropIndicator (-1);
}

void DesktopChannelStripComponent::itemDropped (const SourceDetails& details)
{
    const auto index = layout.insertList.contains (details.localPosition) ? dropIndexAt (details.localPosition) : -1;
    setDropIndicator (-1);
    const auto payload = parseInsertDragPayload (details.description);

    // Checked again because the target may have changed since the drag began. A drop on the strip
    // but outside its list has index -1 and does nothing.
    if (! payload || ! payload->isUsable() || ! hasTarget || index < 0)
        return;

    if (payload->sourceTarget.namesSameChannel (insertTarget))
    {
        // Places count the dragged row as still present, so both the place before it and the one
        // after it leave the order as it is: row 2 dropped at 2 or 3 is no move. The callback gets
        // the place in that same count.
        if (index != payload->sourceIndex && index != payload->sourceIndex + 1 && onMoveInsert != nullptr)
            onMoveInsert (payload->sourceIndex, index);
    }
    else if (onInsertDropped != nullptr)
    {
        onInsertDropped (*payload, index);
    }
}

void DesktopChannelStripComponent::paintInserts (juce::Graphics& g)
{
    if (layout.insertHeader.isEmpty())
        return;

    const auto c = layout.compact;

    if (! stripKindHasSends (kind))
    {
        const auto well = layout.insertSection.toFloat();
        g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withAlpha (0.48f));
        g.fillRoundedRectangle (well, 1.5f);
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.7f));
        g.drawRoundedRectangle (well, 1.5f, 0.85f);
    }

    const auto header = layout.insertHeader;
    g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.92f));
    g.fillRect (header);
    g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.65f));
    g.drawHorizontalLine (header.getBottom() - 1, static_cast<float> (header.getX()),
                          static_cast<float> (header.getRight()));

    auto text = header.withTrimmedLeft (c ? 4 : 5);

    if (! layout.addButton.isEmpty())
    {
        text.setRight (layout.addButton.getX());
        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        ui::drawSpacedText (g, "+", layout.addButton, boldFont (c ? 10.0f : 12.0f), 0.0f);
    }

    g.setColour (theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText));
    ui::drawSpacedTextLeft (g, "INSERTS", text, boldFont (c ? 8.0f : 9.2f), tracking);

    if (layout.insertList.isEmpty())
        return;

    g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withAlpha (0.38f));
    g.fillRect (layout.insertList.reduced (0, 1));

    const auto inner = innerList();
    // The clip lasts until the method returns, so the thumb and the drop line are held inside the
    // list as well as the rows.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (inner);

    for (int i = 0; i < static_cast<int> (slots.size()); ++i)
    {
        const auto row = slotBounds (i);

        if (! row.intersects (inner))
            continue;

        const auto& view = slots[static_cast<std::size_t> (i)];
        const auto dragSource = containerDrag && pressedSlot == i;
        g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground)
                         .withAlpha (dragSource ? 0.48f : (view.bypassed ? 0.42f : 0.74f)));
        g.fillRoundedRectangle (row.toFloat().reduced (0.25f), c ? 1.4f : 1.8f);
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (view.bypassed ? 0.5f : 0.86f));
        g.drawRoundedRectangle (row.toFloat().reduced (0.5f), c ? 1.4f : 1.8f, 0.75f);

        const auto remove = removeButtonBounds (i);
        g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.72f));
        g.fillRoundedRectangle (remove.toFloat(), 1.5f);
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.7f));
        g.drawRoundedRectangle (remove.toFloat(), 1.5f, 0.7f);
        g.setColour (theme.getColour (ThemeColourRole::secondaryText));
        ui::drawSpacedText (g, "X", remove, boldFont (c ? 6.6f : 7.4f), 0.0f);

        auto name = row.withTrimmedLeft (c ? 3 : 4);
        name.setRight (remove.getX() - 2);

        // The badge takes its width from the name, so it is left out where the name would have
        // nothing left.
        if (view.bypassed && name.getWidth() > 22)
        {
            const auto badge = name.removeFromRight (c ? 18 : 22);
            g.setColour (theme.getColour (ThemeColourRole::secondaryText).withAlpha (0.78f));
            g.setFont (boldFont (c ? 6.4f : 7.1f));
            ui::drawTextLine (g, "OFF", badge, juce::Justification::centredRight, false);
        }

        g.setColour (theme.getColour (view.bypassed ? ThemeColourRole::secondaryText : ThemeColourRole::primaryText));
        ui::drawSpacedTextLeft (g, view.displayName.toUpperCase(), name, ui::makeUiFont (c ? 7.4f : 8.4f), tracking);
    }

    if (const auto thumb = insertScrollThumb(); ! thumb.isEmpty())
    {
        g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.58f));
        g.fillRoundedRectangle (thumb.toFloat(), 1.0f);
    }

    if (dropIndex >= 0 && (dropHover || (slotDragStarted && ! containerDrag)))
    {
        const auto count = static_cast<int> (slots.size());
        const auto pitch = insertRowPitch (c);
        // An empty list shows the line at its middle, place 0 just inside the top, a place between
        // rows in the gap above the next row, and the last place under the final row. With normal
        // rows, a pitch of 20 and three rows, place 3 is 2 * 20 + 17 = 57 below the top.
        auto y = count == 0          ? inner.getCentreY()
                 : dropIndex == 0    ? inner.getY() + 1
                 : dropIndex < count ? inner.getY() + dropIndex * pitch - 1
                                     : inner.getY() + pitch * (count - 1) + (c ? 14 : 17);
        // Scrolling applies to rows only, so the line of an empty list is not shifted. The inner
        // max keeps the upper limit from falling below the lower one in a very low list, where
        // std::clamp would be undefined.
        y = std::clamp (y - (count == 0 ? 0 : scrollOffset), inner.getY() + 1,
                        std::max (inner.getY() + 1, inner.getBottom() - 2));
        const auto thickness = c ? 2.0f : 3.0f;
        const auto slotWidth = std::max (0, inner.getWidth() - 6);
        g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.92f));
        g.fillRoundedRectangle (static_cast<float> (inner.getX() + 1), static_cast<float> (y - 1),
                                static_cast<float> (std::max (1, slotWidth - 2)), thickness, thickness / 2.0f);
    }
}

} // namespace qo::desktop
