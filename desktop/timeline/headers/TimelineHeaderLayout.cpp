/*
 * Computes header geometry from a row or header rectangle by integer arithmetic, falling back to
 * minimum sizes when space runs out. The controls block is placed first in effect: title and
 * subtitle are laid out freely, then cut back if they would touch it. Meters go in two steps, from
 * row to meter rectangle and from that to bars, whose lit height is worked out separately from the
 * level.
 */
#include "desktop/timeline/headers/TimelineHeaderLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

TimelineTrackControlCells timelineTrackControlCells (juce::Rectangle<int> header) noexcept
{
    const auto x = header.getX();
    const auto y = header.getY();
    const auto w = header.getWidth();
    const auto h = std::max (header.getHeight(), 0);

    // Two buttons and their 2 px gap fill the row until the cap: 40 px gives 19 px buttons, and
    // from 54 px on they stay at 26.
    const auto buttonHeight = std::clamp ((h - 2) / 2, 12, 26);
    const auto blockHeight = 2 * buttonHeight + 2;
    const auto a = std::max (0, w - 44);
    // C++ integer division truncates toward 0, as the shortfall's half must.
    const auto left = x + 8 + std::max (0, a - 94) + (std::min (a, 94) - 94) / 2;
    const auto middle = header.getHeight() >= 20 ? header.getHeight() - 8 : 12;
    // The block's bottom edge rests on the bottom of the middle band: at 100 px the band is 92, so
    // the 54 px block runs from 42 to 96. In a row shorter than the block the upper bound becomes
    // y, so the block starts at the row's top and extends below it.
    const auto top = std::clamp (y + middle + (h - middle) / 2 - blockHeight, y, std::max (y, y + h - blockHeight));

    TimelineTrackControlCells cells;
    cells.input = {left, top, 46, buttonHeight};
    cells.arm = {left + 48, top, 46, buttonHeight};
    cells.mute = {left, top + buttonHeight + 2, 46, buttonHeight};
    cells.solo = {left + 48, top + buttonHeight + 2, 46, buttonHeight};
    return cells;
}

std::pair<juce::Rectangle<int>, juce::Rectangle<int>> timelineMuteSoloColumn (juce::Rectangle<int> header) noexcept
{
    const auto h = std::max (header.getHeight(), 0);
    const auto a = std::max (0, header.getWidth() - 44);
    // At 220 px, a is 176 and the column starts at x + 150. Below 78 px the second term is 0 and
    // the last one shifts the column left by half of what is missing.
    const auto left = header.getX() + 8 + (a - std::min (a, 34)) + (a < 34 ? (a - 34) / 2 : 0);
    const auto u = std::clamp ((h - 2) / 2, 8, 14);
    const auto top = header.getY() + (h - 2 * u - 2) / 2;
    return {{left, top, 34, u}, {left, top + u + 2, 34, u}};
}

int timelineHeaderTextWidth (int headerWidth, bool automationView) noexcept
{
    const auto room = headerWidth >= 21 ? headerWidth - 20 : 0;
    // Subtracting at most the room itself keeps the width from going below 0.
    return room - std::min (room, automationView ? 156 : 72);
}

namespace
{
    /** A text rectangle ending 6 px before the controls block when it would reach it, never
        left of its own start. */
    juce::Rectangle<int> clearOfControls (juce::Rectangle<int> text, juce::Rectangle<int> header) noexcept
    {
        const auto block = timelineTrackControlCells (header).block();

        // The test covers both axes, so a title above the block keeps its full width. At 220 x 100
        // px the title ends at y + 33 and the block starts at y + 42; at 60 px high they overlap,
        // and the title is cut to end at x + 84.
        if (! text.intersects (block))
            return text;

        return text.withRight (std::max (text.getX(), block.getX() - 6));
    }
} // namespace

juce::Rectangle<int> timelineTrackTitleBounds (juce::Rectangle<int> header) noexcept
{
    const auto h = header.getHeight();
    const auto room = header.getWidth() >= 21 ? header.getWidth() - 20 : 0;
    const auto height = std::clamp (h / 6, 14, 22);
    const juce::Rectangle<int> title (header.getX() + 10,
                                      header.getY() + (std::min (std::max (h, 0), h / 2) - height) / 2,
                                      std::max (0, room - 28), height);
    return clearOfControls (title, header);
}

juce::Rectangle<int> timelineTrackSubtitleBounds (juce::Rectangle<int> header) noexcept
{
    const auto h = header.getHeight();
    const auto room = header.getWidth() >= 21 ? header.getWidth() - 20 : 0;
    // Taking h - h / 2 gives the odd pixel to the lower half: a 51 px row puts 26 px here.
    const juce::Rectangle<int> subtitle (header.getX() + 10, header.getY() + h / 2, std::max (0, room - 28), h - h / 2);
    return clearOfControls (subtitle, header);
}

juce::Rectangle<int> timelineRowMeterBounds (juce::Rectangle<int> row) noexcept
{
    const auto w = row.getWidth();
    const auto m = w < 17 ? 0 : w - 16;
    // From 38 px on, the meter ends 8 px before the right edge; narrower columns shift it left by
    // half the shortfall.
    const auto left = m + 8 - std::min (m, 22) + (m < 22 ? (m - 22) / 2 : 0);
    const auto height = row.getHeight() >= 20 ? row.getHeight() - 8 : 12;
    return {row.getX() + left, row.getY() + (row.getHeight() - height) / 2, 22, height};
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> timelineMeterBars (juce::Rectangle<int> meter,
                                                                             bool mono) noexcept
{
    const auto barHeight = static_cast<float> (std::max (meter.getHeight() - 8, 0));
    const auto room = static_cast<float> (std::max (meter.getWidth() - 6, 0));
    const auto top = static_cast<float> (meter.getY() + 4);
    const auto left = static_cast<float> (meter.getX() + 3);

    if (mono)
    {
        const auto width = std::max (0.48f * room, 3.0f);
        return {{left + room / 2.0f - width / 2.0f, top, width, barHeight}, {}};
    }

    // Flooring gives whole-pixel bars and leaves the remainder to the gap: a 22 px meter has 16 px
    // of room, so bars of 6 and a gap of 4.
    const auto bar = std::max (std::floor ((room - 4.0f) / 2.0f), 2.0f);
    const auto gap = std::max (room - 2.0f * bar, 2.0f);
    return {{left, top, bar, barHeight}, {left + bar + gap, top, bar, barHeight}};
}

float timelineMeterFillHeight (float barHeight, float level) noexcept
{
    // The square root makes quiet signals visible: level 0.25 lights half the bar, 0.01 a tenth.
    const auto root = std::sqrt (std::clamp (level, 0.0f, 1.0f));
    return root > 0.0f ? std::max (barHeight * root, 1.0f) : 0.0f;
}

} // namespace qo::desktop
