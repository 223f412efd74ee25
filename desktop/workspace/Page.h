#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/** The eight pages of the lower workspace. The values index the one table of page names the
    whole shell uses (mode bar, footers, undo step names, settings texts). */
enum class Page : int
{
    pads = 0,
    steps = 1,
    piano = 2,
    sequence = 3,
    pool = 4,
    mixer = 5,
    live = 6,
    browser = 7,
};

inline constexpr int pageCount = 8;

/** A value of the table (0..7). */
bool isKnownPage (int value) noexcept;

/** "PADS", "STEPS", "PIANO", "SEQUENCE", "POOL", "MIXER", "LIVE", "BROWSER"; "PADS" for a value
    outside the table. */
juce::String pageName (int value);
juce::String pageName (Page page);

} // namespace qo::desktop
