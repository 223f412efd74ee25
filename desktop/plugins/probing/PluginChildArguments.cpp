/*
 * Splits the child's command-line text into tokens and finds a switch among them. Quotes stay on
 * through splitting and matching and come off only the arguments after the switch, so a quoted
 * switch name does not match.
 */
#include "desktop/plugins/probing/PluginChildArguments.h"

namespace qo::desktop
{

juce::StringArray splitPluginChildArguments (const juce::String& parameterText)
{
    juce::StringArray tokens;
    tokens.addTokens (parameterText, " \t\r\n", "\"");
    tokens.removeEmptyStrings();
    return tokens;
}

juce::String unquotePluginChildArgument (const juce::String& argument)
{
    auto text = argument;

    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
        text = text.substring (1);

    // Each end is tested on its own, so the quotes need not pair; a lone quote is already gone
    // here.
    if (text.endsWithChar ('"') || text.endsWithChar ('\''))
        text = text.dropLastCharacters (1);

    return text;
}

bool findPluginChildSwitch (const juce::StringArray& tokens, const juce::String& switchName,
                            juce::StringArray& argumentsAfter)
{
    argumentsAfter.clear();

    for (int i = 0; i < tokens.size(); ++i)
    {
        if (tokens[i] != switchName)
            continue;

        for (int j = i + 1; j < tokens.size(); ++j)
            argumentsAfter.add (unquotePluginChildArgument (tokens[j]));

        return true;
    }

    return false;
}

} // namespace qo::desktop
