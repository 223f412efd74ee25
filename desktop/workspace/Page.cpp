/*
 * Turns page values into names through one table, whose order must follow the `Page` enumerators.
 */
#include "desktop/workspace/Page.h"

#include <array>

namespace qo::desktop
{

bool isKnownPage (int value) noexcept
{
    return value >= 0 && value < pageCount;
}

juce::String pageName (int value)
{
    static constexpr std::array<const char*, pageCount> names{"PADS", "STEPS", "PIANO", "SEQUENCE",
                                                              "POOL", "MIXER", "LIVE",  "BROWSER"};
    // Checked before the cast, since -1 would become a huge index; it reads entry 0 instead.
    return names[static_cast<std::size_t> (isKnownPage (value) ? value : 0)];
}

juce::String pageName (Page page)
{
    return pageName (static_cast<int> (page));
}

} // namespace qo::desktop
