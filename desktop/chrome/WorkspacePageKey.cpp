/*
 * Turns pages into text keys and back; parsing compares against pageKey itself, so both directions
 * stay in step.
 */
#include "desktop/chrome/WorkspacePageKey.h"

namespace qo::desktop
{

juce::String pageKey (Page page)
{
    if (page == Page::pool)
        return "song";

    return pageName (page).toLowerCase();
}

std::optional<Page> parsePageKey (const juce::String& text)
{
    auto key = text.trim().toLowerCase();

    // Needed because pageKey never yields "pool" for that page.
    if (key == "pool")
        key = "song";

    for (int value = 0; value < pageCount; ++value)
        if (pageKey (static_cast<Page> (value)) == key)
            return static_cast<Page> (value);

    return std::nullopt;
}

} // namespace qo::desktop
