#include "desktop/timeline/painting/TimelineTrackHeaderPainter.h"

#include "desktop/timeline/rows/TimelineRowStack.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>
#include <utility>

namespace qo::desktop
{
namespace
{
    /** The width the texts may use: the header less its 10 px indent and the meter column. */
    int textWidth (juce::Rectangle<int> header) noexcept
    {
        return std::max (0, header.getWidth() - 10 - timelineMeterColumnWidth);
    }

    /** The group header's expand button, which the texts follow. */
    int expandButtonWidth (juce::Rectangle<int> header) noexcept
    {
        const auto free = textWidth (header);
        const auto button = std::min (free, 24);
        return button + std::min (free - button, 2);
    }
} // namespace

juce::Rectangle<int> trackHeaderTitleBounds (const TimelineRow& row, juce::Rectangle<int> header) noexcept
{
    const auto x = header.getX() + 10;
    const auto y = header.getY();
    const auto h = header.getHeight();
    const auto width = textWidth (header);

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
    {
        const auto button = expandButtonWidth (header);
        return {x + button, y, std::max (0, width - button), h / 2};
    }
    case TimelineRowKind::padTrack:
    {
        const auto indent = std::min (width, 20);
        return {x + indent, y, width - indent, h};
    }
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    default:
    {
        const auto height = std::clamp (h / 6, 14, 22);
        return {x, y + (std::max (h, 0) / 2 - height) / 2, width, height};
    }
    }
}

juce::Rectangle<int> trackHeaderSubtitleBounds (const TimelineRow& row, juce::Rectangle<int> header) noexcept
{
    const auto x = header.getX() + 10;
    const auto y = header.getY();
    const auto h = header.getHeight();

    switch (row.kind)
    {
    case TimelineRowKind::groupHeader:
    {
        const auto button = expandButtonWidth (header);
        return {x + button, y + h / 2, std::max (0, textWidth (header) - button), h - h / 2};
    }
    case TimelineRowKind::padTrack:
        return {};
    case TimelineRowKind::audioTrack:
    case TimelineRowKind::instrumentTrack:
    default:
        return {x, y + h / 2, textWidth (header), h - h / 2};
    }
}

void paintTrackHeaderTexts (juce::Graphics& g, juce::Rectangle<int> body, const std::vector<TimelineRow>& rows,
                            int scrollY, const ui::ThemeSettings& theme)
{
    if (body.isEmpty() || ! g.clipRegionIntersects (body))
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (body);

    forEachRowInView (rows, body, scrollY, g.getClipBounds(),
                      [&] (const TimelineRow& row, juce::Rectangle<int> header)
                      {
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
                                  return std::pair (theme.getColour (ui::ThemeColourRole::accent),
                                                    ui::makeUiFont (10.5f, juce::Font::bold));
                              }
                          }();

                          g.setColour (titleColour);
                          ui::drawSpacedTextLeft (g, row.title, trackHeaderTitleBounds (row, header), titleFont, 1.0f);

                          if (row.subtitle.isNotEmpty())
                          {
                              const auto subtitleSize = row.kind == TimelineRowKind::groupHeader ? 9.5f : 9.0f;
                              g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
                              ui::drawSpacedTextLeft (g, row.subtitle, trackHeaderSubtitleBounds (row, header),
                                                      ui::makeUiFont (subtitleSize, juce::Font::bold), 1.0f);
                          }
                      });
}

} // namespace qo::desktop
