#pragma once

#include <juce_core/juce_core.h>

/*
    The command line of the plug-in child modes, as the application's
    initialise receives it: one text. Split at spaces, tabs, carriage returns
    and line feeds, text between double quotes staying one token; a switch is
    matched exactly and case-sensitively anywhere; the arguments after it are
    unquoted (one leading and one trailing quote character, " or ', removed).
    Any thread.
*/
namespace qo::desktop
{

/** The tokens of the parameter text, quotes still on. */
juce::StringArray splitPluginChildArguments (const juce::String& parameterText);

/** One leading and one trailing " or ' removed. */
juce::String unquotePluginChildArgument (const juce::String& argument);

/** The unquoted arguments after the first exact `switchName`; none found: false. */
bool findPluginChildSwitch (const juce::StringArray& tokens, const juce::String& switchName,
                            juce::StringArray& argumentsAfter);

} // namespace qo::desktop
