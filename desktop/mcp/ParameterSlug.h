#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/**
    The id an effect parameter's name takes in the AI tools' JSON ("paramId"): the text
    trimmed and lower-cased, a-z and 0-9 kept, every other run of characters one "-", never
    at the start or the end ("Low Cut (Hz)" gives "low-cut-hz"). The parameter tools match a
    named parameter against these ids, so the rule must not change. Pure; any thread.
*/
juce::String makeSlug (const juce::String& text);

} // namespace qo::desktop
