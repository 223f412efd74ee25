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
    the upper and lower half clear of their controls, or both in the upper
    part in automation view, pad rows indented), in the row kind's colour and
    font. The backgrounds, buttons and meters are the track headers' own
    (desktop/timeline/headers). Rows outside the graphics clip are skipped.
    Callable without a window; message thread.
*/

/** The meter column at the right of the track list, which the texts leave free. */
inline constexpr int timelineMeterColumnWidth = 36;

/** Where a row's title goes in its header rectangle. */
juce::Rectangle<int> trackHeaderTitleBounds (const TimelineRow& row, juce::Rectangle<int> header,
                                             bool automationView = false) noexcept;
/** Where its subtitle goes; empty for a pad row. */
juce::Rectangle<int> trackHeaderSubtitleBounds (const TimelineRow& row, juce::Rectangle<int> header,
                                                bool automationView = false) noexcept;

/** One row's title and subtitle in its header rectangle. */
void paintTrackHeaderText (juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> header, bool automationView,
                           const ui::ThemeSettings& theme);

/** `body` is the track list below the band; rows start at its top less `scrollY`. */
void paintTrackHeaderTexts (juce::Graphics& g, juce::Rectangle<int> body, const std::vector<TimelineRow>& rows,
                            int scrollY, const ui::ThemeSettings& theme);

} // namespace qo::desktop
