/*
 * Places and draws the title and subtitle of the track list's rows. The two bounds functions
 * choose a box by row kind and view, and paintTrackHeaderText adds font and colour and draws into
 * those boxes. paintTrackHeaderTexts runs that over the rows in view, clipped to the body. Title
 * and subtitle boxes must be changed together, as they share the same indents and split the
 * header's height between them.
 */
#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"

#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/rows/TimelineRowStack.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>
#include <utility>

namespace qo::desktop
{
namespace
{
    /** The group header's expand button and the gap after it, which the texts follow. */
    int expandButtonWidth (int textWidth) noexcept
    {
        // Both parts are capped by what is left of the text width: 100 gives 24 + 2 = 26, while 25
        // gives 24 + 1 = 25, so the texts end up with no width rather than a negative one.
        const auto button = std::min (textWidth, 24);
        return button + std::min (textWidth - button, 2);
    }
} // namespace

juce::Rectangle<int> trackHeaderTitleBounds (const TimelineRow& row, juce::Rectangle<int> header,
                                             bool automationView) noexcept
{
    const auto x = header.getX() + 10;
    const auto y = header.getY();
    const auto h = header.getHeight();
    const auto width = timelineHeaderTextWidth (header.getWidth(), automationView);

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
    {
        const auto button = expandButtonWidth (width);
        // The title takes the upper half, rounded down; for a header 25 px high that is 12, and
        // the subtitle box takes the other 13.
        return {x + button, y, std::max (0, width - button), std::min (h, h / 2)};
    }
    case TimelineRowKind::padTrack:
    {
        // Pad rows have no expand button but are indented to sit under their group; a text width
        // below 20 goes entirely to the indent.
        const auto indent = std::min (width, 20);
        return {x + indent, y, width - indent, h};
    }
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    default:
        // Outside the automation view the box depends on the header alone, and the x and width
        // computed above go unused.
        return automationView ? juce::Rectangle<int> (x, y, width, std::min (h, h / 2))
                              : timelineTrackTitleBounds (header);
    }
}

juce::Rectangle<int> trackHeaderSubtitleBounds (const TimelineRow& row, juce::Rectangle<int> header,
                                                bool automationView) noexcept
{
    const auto x = header.getX() + 10;
    const auto y = header.getY();
    const auto h = header.getHeight();
    const auto width = timelineHeaderTextWidth (header.getWidth(), automationView);

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
    {
        const auto button = expandButtonWidth (width);
        // Subtracting h / 2 instead of halving again gives the odd pixel to the subtitle, so the
        // two boxes meet without a gap or overlap.
        return {x + button, y + h / 2, std::max (0, width - button), h - h / 2};
    }
    case TimelineRowKind::padTrack:
        // A pad's title fills the whole header height, which leaves no room for a second line.
        return {};
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    default:
        return automationView ? juce::Rectangle<int> (x, y + h / 2, width, h - h / 2)
                              : timelineTrackSubtitleBounds (header);
    }
}

void paintTrackHeaderText (juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> header, bool automationView,
                           const ui::ThemeSettings& theme)
{
    // Colour and font are chosen in one switch so they can't drift apart by row kind; each branch
    // must return the same pair type for the lambda's return type to be deduced.
    const auto [titleColour, titleFont] = [&]
    {
        switch (row.kind)
        {
        case TimelineRowKind::groupHeader:
            return std::pair (theme.getColour (ui::ThemeColourRole::timelineGroupText),
                              ui::makeUiFont (11.0f, juce::Font::bold));
        case TimelineRowKind::padTrack:
            return std::pair (theme.getColour (ui::ThemeColourRole::timelineTrackText),
                              ui::makeUiFont (10.5f, juce::Font::plain));
        case TimelineRowKind::audioTrack:
        case TimelineRowKind::instrumentTrack:
        default:
            return std::pair (theme.getColour (ui::ThemeColourRole::accent), ui::makeUiFont (10.5f, juce::Font::bold));
        }
    }();

    g.setColour (titleColour);
    ui::drawSpacedTextLeft (g, row.title, trackHeaderTitleBounds (row, header, automationView), titleFont, 1.0f);

    if (row.subtitle.isNotEmpty())
    {
        const auto subtitleSize = row.kind == TimelineRowKind::groupHeader ? 9.5f : 9.0f;
        g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
        ui::drawSpacedTextLeft (g, row.subtitle, trackHeaderSubtitleBounds (row, header, automationView),
                                ui::makeUiFont (subtitleSize, juce::Font::bold), 1.0f);
    }
}

void paintTrackHeaderTexts (juce::Graphics& g, juce::Rectangle<int> body, const std::vector<TimelineRow>& rows,
                            int scrollY, const ui::ThemeSettings& theme)
{
    // Skips the state save and the walk over the rows when no part of the body needs repainting.
    if (body.isEmpty() || ! g.clipRegionIntersects (body))
        return;

    // Must come before the clip is reduced, so that the caller's clip region returns when this
    // goes out of scope.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (body);

    // The clip bounds are read after the reduction, so rows are matched against the part of the
    // body being repainted. The false selects the layout outside the automation view.
    forEachRowInView (rows, body, scrollY, g.getClipBounds(),
                      [&] (const TimelineRow& row, juce::Rectangle<int> header)
                      { paintTrackHeaderText (g, row, header, false, theme); });
}

} // namespace qo::desktop
