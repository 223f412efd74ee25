/*
 * Paints track list rows with JUCE graphics from rectangles, states and theme colours handed in by
 * the caller, and keeps nothing between calls. The row frame has to be painted before the controls
 * and meter, because it fills the whole header. Controls share one look: a filled cell with a bar
 * along its bottom edge that gets thicker when the control is on, and contents placed in the space
 * above that bar. Meter bars and their lit heights come from the header layout functions.
 */
#include "desktop/timeline/headers/TimelineHeaderPainter.h"

#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    using Role = ui::ThemeColourRole;

    /** A bottom bar of `height` px inside the cell. */
    juce::Rectangle<int> bottomBar (juce::Rectangle<int> cell, int height)
    {
        // Limiting the height to the cell's keeps the bar from rising above a cell thinner than
        // itself.
        return cell.withTop (cell.getBottom() - std::min (height, cell.getHeight()));
    }
} // namespace

juce::Colour timelineHeaderRowBackground (const TimelineRow& row, int rowIndex, const ui::ThemeSettings& theme)
{
    const auto list = theme.getColour (Role::timelineTrackListBackground);
    // Odd and even rows mix the list colour with different theme colours, giving alternating
    // stripes. The switch below adds a faint tint by kind on top, so the stripes stay visible
    // across all kinds; pad rows keep the plain stripe.
    const auto base = rowIndex % 2 != 0
                          ? list.interpolatedWith (theme.getColour (Role::groupSelectorBackground), 0.62f)
                          : list.interpolatedWith (theme.getColour (Role::timelineRulerBackground), 0.36f);

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
        return base.interpolatedWith (theme.getColour (Role::timelineGroupText), 0.04f);
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
        return base.interpolatedWith (theme.getColour (Role::accent), 0.05f);
    case TimelineRowKind::padTrack:
    default:
        return base;
    }
}

// Layers are painted bottom up: background, left strip, bottom separator, then the focus wash. The
// wash has to come last, since the background fill would cover it.
void paintHeaderRowFrame (juce::Graphics& g, const TimelineRow& row, int rowIndex, juce::Rectangle<int> header,
                          juce::Rectangle<int> lanes, bool focused, const ui::ThemeSettings& theme)
{
    g.setColour (timelineHeaderRowBackground (row, rowIndex, theme));
    g.fillRect (header);

    const auto pad = row.kind == TimelineRowKind::padTrack;
    const auto group = row.kind == TimelineRowKind::groupHeader;
    g.setColour (pad     ? theme.getColour (Role::secondaryText).withAlpha (0.14f)
                 : group ? theme.getColour (Role::timelineGroupText).withAlpha (0.26f)
                         : theme.getColour (Role::accent).withAlpha (0.26f));
    // The strip at the left edge tells the kinds apart: 1 px for pad rows, 2 px for the others,
    // never wider than the header.
    g.fillRect (header.withWidth (std::min (pad ? 1 : 2, header.getWidth())));

    g.setColour (theme.getColour (Role::timelineGridMinor).withAlpha (pad ? 0.34f : 0.72f));
    g.fillRect (bottomBar (header, 1));

    if (focused)
    {
        // The low alpha tints the row while leaving the strip and separator visible beneath it.
        g.setColour (theme.getColour (Role::selectedControlBackground).withAlpha (0.12f));
        g.fillRect (header);

        if (! lanes.isEmpty())
        {
            g.setColour (theme.getColour (Role::accent).withAlpha (0.02f));
            // Just the horizontal span of `lanes` is used; top and height come from the header, so
            // the wash lines up with this row even when `lanes` covers the whole track area. An
            // empty rectangle limits the focus to the header.
            g.fillRect (lanes.withY (header.getY()).withHeight (header.getHeight()));
        }
    }
}

void paintHeaderToggle (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& letter, bool on,
                        const ui::ThemeSettings& theme)
{
    // Cells outside the region being repainted are skipped before any fill or text layout is done.
    if (cell.isEmpty() || ! g.clipRegionIntersects (cell))
        return;

    const auto background = theme.getColour (Role::groupSelectorBackground);
    const auto selected = theme.getColour (Role::groupSelectorSelectedText);
    // The bar's thickness is also taken off the letter's space, so the letter is laid out in a
    // slightly shorter area when the toggle is on: 23 px instead of 25 in a 26 px cell.
    const auto bar = on ? 3 : 1;
    g.setColour (on ? background.interpolatedWith (selected, 0.18f) : background);
    g.fillRect (cell);
    g.setColour (selected.withAlpha (on ? 1.0f : 0.16f));
    g.fillRect (bottomBar (cell, bar));

    const auto above = cell.getHeight() - bar;
    g.setColour (on ? selected : theme.getColour (Role::groupSelectorText));
    // The font follows the space left above the bar. A 12 px cell has 11 px when off and uses 10,
    // but 9 px when on and uses 8.5. The text keeps 2 px clear on either side.
    ui::drawSpacedText (g, letter, {cell.getX() + 2, cell.getY(), cell.getWidth() - 4, above},
                        ui::makeUiFont (above > 10 ? 10.0f : 8.5f, juce::Font::bold), 1.0f);
}

void paintHeaderInputSelector (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& label,
                               const ui::ThemeSettings& theme)
{
    if (cell.isEmpty() || ! g.clipRegionIntersects (cell))
        return;

    g.setColour (theme.getColour (Role::groupSelectorBackground));
    g.fillRect (cell);
    g.setColour (theme.getColour (Role::groupSelectorSelectedText).withAlpha (0.16f));
    // The selector has no on state, so its bar stays at the thin, faint form the toggles use when
    // off.
    g.fillRect (bottomBar (cell, 1));

    const auto textHeight = cell.getHeight() - 1;
    // Sizes step with the cell: 26 px leaves 25 for text and gives 10.5, 19 px leaves 18 and gives
    // 9.5, and cells of 11 px or less get 8.5.
    const auto size = textHeight > 18 ? 10.5f : textHeight > 10 ? 9.5f : 8.5f;
    g.setColour (theme.getColour (Role::groupSelectorText));
    ui::drawSpacedText (g, label, {cell.getX() + 2, cell.getY(), cell.getWidth() - 4, textHeight},
                        ui::makeUiFont (size, juce::Font::bold), 1.0f);
}

void paintHeaderRecordArm (juce::Graphics& g, juce::Rectangle<int> cell, bool armed, const ui::ThemeSettings& theme)
{
    if (cell.isEmpty() || ! g.clipRegionIntersects (cell))
        return;

    const auto bar = armed ? 3 : 1;
    g.setColour (theme.getColour (armed ? Role::transportRecordArmedBackground : Role::transportButtonBackground));
    g.fillRect (cell);
    g.setColour (theme.getColour (Role::transportButtonBorder).withAlpha (armed ? 1.0f : 0.55f));
    g.fillRect (bottomBar (cell, bar));

    const auto above = cell.withTrimmedBottom (bar);
    // The dot leaves 3 px around it where the limits allow. An unarmed 46 x 26 px cell would give
    // 19 and is held to 11; an armed 12 px high cell would give 3 and is raised to 5 so the dot
    // stays visible.
    const auto diameter = static_cast<float> (std::clamp (std::min (above.getHeight(), above.getWidth()) - 6, 5, 11));
    g.setColour (armed ? theme.getColour (Role::transportRecordArmedText)
                       : theme.getColour (Role::transportButtonText).withAlpha (0.58f));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (above.toFloat().getCentre()));
}

void drawGroupExpandButton (juce::Graphics& g, juce::Rectangle<int> area, bool expanded, const ui::ThemeSettings& theme)
{
    // The button stays square and centred whatever the area's shape: 18 x 30 px gives a side of
    // 18, and 16 after the 1 px inset. A side of 2 or less leaves nothing to draw.
    const auto side = std::min ({20, area.getWidth(), area.getHeight()});
    const auto square = juce::Rectangle<int> (side, side).withCentre (area.getCentre()).reduced (1);

    if (square.isEmpty())
        return;

    const auto text = theme.getColour (Role::timelineGroupText);
    auto background = theme.getColour (Role::groupSelectorBackground)
                          .interpolatedWith (theme.getColour (Role::timelineTrackListBackground), 0.2f);

    if (expanded)
        background = background.interpolatedWith (text, 0.12f);

    g.setColour (background);
    g.fillRect (square);

    const auto bar = expanded ? 2 : 1;
    g.setColour (text.withAlpha (expanded ? 0.56f : 0.34f));
    g.fillRect (bottomBar (square, bar));

    const auto inner = square.withTrimmedBottom (bar).toFloat();
    // Half the chevron's span, after 10 px of margin in total. A full 20 px button has an inner
    // area of 18 x 17 when collapsed, so s is 0.42 x 7 = 2.94. With 10 px or less it becomes 0
    // instead of turning negative, which would flip the arrow.
    const auto s = std::max (0.0f, 0.42f * std::min (inner.getWidth() - 10.0f, inner.getHeight() - 10.0f));
    const auto cx = inner.getCentreX();
    const auto cy = inner.getCentreY();

    juce::Path chevron;

    // Expanded points down, collapsed points right. Both use the same offsets with the axes
    // swapped, the tip 0.55 s past the centre and the arms 0.35 s behind it.
    if (expanded)
    {
        chevron.startNewSubPath (cx - s, cy - 0.35f * s);
        chevron.lineTo (cx, cy + 0.55f * s);
        chevron.lineTo (cx + s, cy - 0.35f * s);
    }
    else
    {
        chevron.startNewSubPath (cx - 0.35f * s, cy - s);
        chevron.lineTo (cx + 0.55f * s, cy);
        chevron.lineTo (cx - 0.35f * s, cy + s);
    }

    g.setColour (text);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintRowMeter (juce::Graphics& g, audio::EngineMeterPair levels, bool mono, juce::Rectangle<int> meter,
                    const ui::ThemeSettings& theme)
{
    // The 8 px are the vertical margins timelineMeterBars takes off, so this leaves early exactly
    // when the bars would have no height.
    if (meter.getHeight() - 8 <= 0)
        return;

    const auto [first, second] = timelineMeterBars (meter, mono);
    const auto inactive = theme.getColour (Role::meterInactive).withAlpha (0.3f);
    const auto active = theme.getColour (Role::meterActive).withAlpha (0.95f);

    const auto drawBar = [&] (juce::Rectangle<float> bar, float level)
    {
        // The whole bar is filled in the inactive colour first, then the lit part over it. Moving
        // just the top edge keeps the lit part anchored at the bottom, so it grows upward.
        g.setColour (inactive);
        g.fillRect (bar);

        if (const auto lit = timelineMeterFillHeight (bar.getHeight(), level); lit > 0.0f)
        {
            g.setColour (active);
            g.fillRect (bar.withTop (bar.getBottom() - lit));
        }
    };

    if (mono)
    {
        // One bar stands for both channels, so the louder one is shown and a signal on either side
        // remains visible. The second rectangle is empty here and is not drawn.
        drawBar (first, std::max (levels.left, levels.right));
        return;
    }

    drawBar (first, levels.left);
    drawBar (second, levels.right);
}

} // namespace qo::desktop
