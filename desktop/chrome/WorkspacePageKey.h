#pragma once

#include "desktop/workspace/Page.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace qo::desktop
{

/** The text form of a page in settings and tool requests: its name in lower case, except
    POOL, whose key is "song"; "pads" for a value outside the table. */
juce::String pageKey (Page page);

/** Trimmed and case-blind; "pool" reads as "song". Nothing for any other text. */
std::optional<Page> parsePageKey (const juce::String& text);

} // namespace qo::desktop
