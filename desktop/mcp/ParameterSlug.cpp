/*
 * Builds the id in one pass, adding a separator only after a kept character, so a leading run adds
 * nothing and just the end needs trimming.
 */
#include "desktop/mcp/ParameterSlug.h"

namespace qo::desktop
{

juce::String makeSlug (const juce::String& text)
{
    juce::String slug;

    for (const auto character : text.trim().toLowerCase())
    {
        if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9'))
            slug += juce::String::charToString (character);
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug += "-";
    }

    while (slug.endsWithChar ('-'))
        slug = slug.dropLastCharacters (1);

    return slug;
}

} // namespace qo::desktop
