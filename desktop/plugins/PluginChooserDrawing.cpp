/*
 * Works out where a chooser's parts go and paints them in theme colours. The layout and scroll
 * functions are plain pixel arithmetic, and the painter draws from their results without keeping a
 * scroll position or hit areas. paintList corrects the caller's scroll offset in place and returns
 * the rows it drew, which leaves the caller to keep both. Content height and row painting share
 * one row pitch and must agree, or the last row could not be scrolled into view.
 */
#include "desktop/plugins/PluginChooserDrawing.h"

#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

using Role = ui::ThemeColourRole;

namespace
{
    constexpr int rowPitch = 40;
    constexpr int rowHeight = 34;
    constexpr float spacing = 1.06f;
} // namespace

// Sizes are floored at 0, so small bounds give empty rectangles, not negative ones. Bounds of 800
// x 600 at the origin give a panel 640 x 552 at (80, 24), a search field 592 x 38 at (104, 102), a
// list 592 x 344 at (104, 154) and a close button 44 x 46 at (652, 42).
PluginChooserLayout computePluginChooserLayout (juce::Rectangle<int> bounds) noexcept
{
    PluginChooserLayout layout;
    const auto width = bounds.getWidth();
    const auto height = bounds.getHeight();
    const auto pw = std::max (0, std::min (width - 48, 640));
    const auto ph = std::max (0, std::min (height - 48, 720));
    const auto px = bounds.getX() + (width - pw) / 2;
    const auto py = bounds.getY() + (height - ph) / 2;
    layout.panel = {px, py, pw, ph};

    const auto inner = std::max (0, pw - 48);
    const auto belowSearch = std::max (0, ph - 156);
    const auto searchHeight = std::min (belowSearch, 38);
    layout.search = {px + 24, py + 78, inner, searchHeight};

    // As the panel gets lower the list gives way first, then the gap, then the search field: a
    // panel 200 high leaves 44, so 38 for the search, 6 for the gap and 0 for the list.
    const auto rest = belowSearch - searchHeight;
    const auto gap = std::min (rest, 14);
    layout.list = {px + 24, py + 78 + searchHeight + gap, inner, rest - gap};

    const auto closeWidth = std::min (inner, 44);
    const auto band = std::min (std::max (0, ph - 36), 46);
    layout.close = {px + 24 + inner - closeWidth, py + 18, closeWidth, band};
    const auto headingHeight = std::min (band, 16);
    layout.heading = {px + 24, py + 18, inner - closeWidth, headingHeight};
    layout.label = {px + 24, py + 18 + headingHeight, inner - closeWidth, band - headingHeight};
    return layout;
}

// The gap after the last row is not counted: three rows need 3 x 40 - 6 = 114. An empty list still
// counts as one row, the place of its empty text.
int pluginChooserContentHeight (int count) noexcept
{
    return std::max (count, 1) * rowPitch - 6;
}

// A positive deltaY moves back towards the start. With content 394 and a viewport of 344 the
// largest offset is 50: a deltaY of -0.5 takes offset 0 to 36, and the next one stops at 50, not
// 72.
int scrollPluginChooserList (int offset, float deltaX, float deltaY, int contentHeight, int viewportHeight) noexcept
{
    const auto step = (int)std::lrint (-deltaY * 72.0f - deltaX * 48.0f);
    return std::clamp (offset + step, 0, std::max (contentHeight - viewportHeight, 0));
}

//==============================================================================
void PluginChooserPainter::paintFrame (juce::Graphics& g, juce::Rectangle<int> bounds,
                                       const PluginChooserLayout& layout, const juce::String& heading,
                                       const juce::String& label) const
{
    g.setColour (theme.getColour (Role::appBackground).withAlpha (0.76f));
    g.fillRect (bounds);

    const auto panel = layout.panel.toFloat();
    g.setColour (theme.getColour (Role::modalBackground));
    g.fillRoundedRectangle (panel, 5.0f);
    g.setColour (theme.getColour (Role::modalBorder));
    g.drawRoundedRectangle (panel.reduced (0.5f), 5.0f, 1.0f);

    // The clip keeps a long heading out of the close button's column. It has to be undone before
    // the label, whose area lies wholly outside it.
    g.saveState();
    g.reduceClipRegion (layout.heading);
    g.setColour (theme.getColour (Role::accent));
    ui::drawSpacedTextLeft (g, heading, layout.heading, ui::makeUiFont (13.0f, juce::Font::bold), spacing);
    g.restoreState();

    g.saveState();
    g.reduceClipRegion (layout.label);
    g.setColour (theme.getColour (Role::primaryText));
    ui::drawSpacedTextLeft (g, label, layout.label, ui::makeUiFont (22.0f, juce::Font::bold), spacing);
    g.restoreState();

    g.setColour (theme.getColour (Role::primaryText));
    g.setFont (ui::makeUiFont (18.0f, juce::Font::bold));
    ui::drawTextLine (g, "X", layout.close, juce::Justification::centred, false);
}

void PluginChooserPainter::paintSectionHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                               bool collapsible, bool expanded) const
{
    const auto box = area.toFloat();
    g.setColour (theme.getColour (Role::inactiveControlBackground).withMultipliedAlpha (0.62f));
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (theme.getColour (Role::panelBorder).withMultipliedAlpha (0.82f));
    g.drawRoundedRectangle (box, 2.0f, 0.8f);

    auto textArea = area.reduced (12, 0);

    if (collapsible)
    {
        // The triangle sits in a column up to 30 px wide at the left. For a 200 x 34 header at the
        // origin, m is 30, l0 12, hh 20 and s 6, so the centre is (15, 17), and the title then
        // runs from 34 for 162 px.
        const auto x = (float)area.getX();
        const auto y = (float)area.getY();
        const auto m = (float)std::min (area.getWidth(), 30);
        const auto l0 = std::max (m - 18.0f, 0.0f);
        const auto cx = x + 9.0f + l0 / 2.0f;
        const auto hh = std::max ((float)area.getHeight() - 14.0f, 0.0f);
        const auto s = std::min (hh, l0) / 2.0f;
        const auto cy = y + 7.0f + hh / 2.0f;
        juce::Path triangle;

        if (expanded)
            triangle.addTriangle (cx - s, cy - 0.35f * s, cx + s, cy - 0.35f * s, cx, cy + 0.7f * s);
        else
            triangle.addTriangle (cx - 0.45f * s, cy - s, cx - 0.45f * s, cy + s, cx + 0.7f * s, cy);

        g.setColour (theme.getColour (Role::secondaryText));
        g.fillPath (triangle);
        textArea = {area.getX() + (int)m + 4, area.getY(), std::max (area.getWidth() - (int)m - 8, 0),
                    area.getHeight()};
    }

    g.setColour (theme.getColour (Role::accent));
    ui::drawSpacedTextLeft (g, title, textArea, ui::makeUiFont (13.0f, juce::Font::bold), spacing);
}

// Asks textAt just for the rows that show. The disabled flag changes colours alone: hits come back
// for disabled rows too, and the caller has to decide whether they react.
std::vector<PluginChooserHit> PluginChooserPainter::paintList (juce::Graphics& g, juce::Rectangle<int> viewport,
                                                               int count,
                                                               const std::function<juce::String (int)>& textAt,
                                                               int& scroll, bool disabled,
                                                               const juce::String& emptyText) const
{
    std::vector<PluginChooserHit> hits;
    const auto content = pluginChooserContentHeight (count);
    // Done before the early returns, so the caller's offset is put right even when no row is
    // drawn. A search that cuts the list to 5 rows (194 px) in a 344 px viewport brings the offset
    // back to 0.
    scroll = std::clamp (scroll, 0, std::max (content - viewport.getHeight(), 0));

    if (viewport.isEmpty())
        return hits;

    g.setColour (theme.getColour (Role::appBackground).withMultipliedAlpha (0.24f));
    g.fillRoundedRectangle (viewport.toFloat(), 2.0f);
    g.setColour (theme.getColour (Role::panelBorder).withMultipliedAlpha (0.38f));
    g.drawRoundedRectangle (viewport.toFloat(), 2.0f, 0.7f);

    if (count <= 0)
    {
        g.setColour (theme.getColour (Role::secondaryText).withMultipliedAlpha (0.54f));
        ui::drawSpacedTextLeft (g, emptyText,
                                {viewport.getX() + 12, viewport.getY(), std::max (viewport.getWidth() - 24, 0),
                                 std::min (viewport.getHeight(), rowHeight)},
                                ui::makeUiFont (12.4f, juce::Font::bold), spacing);
        return hits;
    }

    g.saveState();
    g.reduceClipRegion (viewport);
    const auto rowFont = ui::makeUiFont (13.4f, juce::Font::bold);
    // Whole pitches above the viewport are skipped: at scroll 100 the first row is 2, whose top is
    // 20 px above the viewport, leaving 14 px of it visible.
    const auto first = std::max (0, scroll / rowPitch);

    for (int i = first; i < count; ++i)
    {
        const juce::Rectangle<int> row{viewport.getX(), viewport.getY() - scroll + rowPitch * i, viewport.getWidth(),
                                       rowHeight};

        if (row.getY() >= viewport.getBottom())
            break;

        const auto visible = row.getIntersection (viewport);

        // The first row may be scrolled out up to its gap: at scroll 75, row 1 spans -35 to -1 and
        // gives no hit.
        if (visible.isEmpty())
            continue;

        hits.push_back ({visible, i});
        g.setColour (theme.getColour (Role::inactiveControlBackground).withMultipliedAlpha (disabled ? 0.35f : 1.0f));
        g.fillRoundedRectangle (row.toFloat(), 2.0f);
        g.setColour (theme.getColour (Role::panelBorder).withMultipliedAlpha (disabled ? 0.35f : 0.86f));
        g.drawRoundedRectangle (row.toFloat(), 2.0f, 0.8f);
        g.setColour (theme.getColour (disabled ? Role::secondaryText : Role::primaryText));
        ui::drawSpacedTextLeft (g, textAt (i).toUpperCase(),
                                {row.getX() + 12, row.getY(), std::max (row.getWidth() - 24, 0), row.getHeight()},
                                rowFont, spacing);
    }

    g.restoreState();

    const auto v = viewport.getHeight();

    if (v > 0 && v < content)
    {
        const auto barWidth = std::min (viewport.getWidth(), 9);
        const juce::Rectangle<float> track ((float)(viewport.getRight() - barWidth + 2), (float)viewport.getY() + 3.0f,
                                            (float)std::max (barWidth - 4, 0), (float)std::max (v - 6, 0));
        g.setColour (theme.getColour (Role::panelBorder).withMultipliedAlpha (0.32f));
        g.fillRoundedRectangle (track, 2.0f);

        // The thumb's share of the track is the viewport's share of the content, but at least 20
        // px: 100 rows (3994 px) in 344 px give about 29 px, while 400 rows would give about 7 and
        // get 20.
        const auto thumbHeight = std::max ((float)v / (float)content * track.getHeight(), 20.0f);
        const auto thumbTop = track.getY() + (float)scroll / (float)std::max (content - v, 1) *
                                                 std::max (track.getHeight() - thumbHeight, 0.0f);
        g.setColour (theme.getColour (Role::accent).withMultipliedAlpha (0.72f));
        g.fillRoundedRectangle (track.withY (thumbTop).withHeight (thumbHeight), 2.0f);
    }

    return hits;
}

// The field stores these colours as values, so this has to run again after a theme change.
void PluginChooserPainter::styleSearchField (juce::TextEditor& field) const
{
    field.setColour (juce::TextEditor::backgroundColourId,
                     theme.getColour (Role::inactiveControlBackground).withMultipliedAlpha (0.86f));
    field.setColour (juce::TextEditor::outlineColourId,
                     theme.getColour (Role::panelBorder).withMultipliedAlpha (0.82f));
    field.setColour (juce::TextEditor::focusedOutlineColourId,
                     theme.getColour (Role::accent).withMultipliedAlpha (0.92f));
    field.setColour (juce::TextEditor::textColourId, theme.getColour (Role::primaryText));
    field.setColour (juce::TextEditor::highlightColourId, theme.getColour (Role::accent).withMultipliedAlpha (0.34f));
    field.setColour (juce::TextEditor::highlightedTextColourId, theme.getColour (Role::selectedControlText));
    field.setTextToShowWhenEmpty ("SEARCH", theme.getColour (Role::secondaryText).withMultipliedAlpha (0.64f));
    // The text colour set above applies to text entered later; text already in the field has to be
    // recoloured.
    field.applyColourToAllText (theme.getColour (Role::primaryText));
}

} // namespace qo::desktop
