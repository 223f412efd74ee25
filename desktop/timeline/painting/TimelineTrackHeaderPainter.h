#pragma once

#include "desktop/timeline/rows/TimelineRow.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qo::desktop
{

/**
    The texts of the track list: each row's title and subtitle where its
    header shows them (group headers after their expand button, track rows in
    the upper and lower half, pad rows indented), in the row kind's colour and
    font. The header backgrounds, edge strips, buttons and meters come with the
    track headers. Rows outside the graphics clip are skipped. Callable without
    a window; message thread.
*/

/** The meter column at the right of the track list, which the texts leave free. */
inline constexpr int timelineMeterColumnWidth = 36;

/** Where a row's title goes in its header rectangle. */
juce::Rectangle<int> trackHeaderTitleBounds (const TimelineRow& row, juce::Rectangle<int> header) noexcept;
/** Where its subtitle goes; empty for a pad row. */
juce::Rectangle<int> trackHeaderSubtitleBounds (const TimelineRow& row, juce::Rectangle<int> header) noexcept;

/** `body` is the track list below the band; rows start at its top less `scrollY`. */
void paintTrackHeaderTexts (juce::Graphics& g, juce::Rectangle<int> body, const std::vector<TimelineRow>& rows,
                            int scrollY, const ui::ThemeSettings& theme);

} // namespace qo::desktop
