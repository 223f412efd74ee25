#pragma once

#include <juce_core/juce_core.h>

/*
    What the scan and the probe child modes share: how a child ends and where
    its result goes. Message thread of the child.
*/
namespace qo::desktop
{

/** Sets the application's return value (when there is an application) and asks it to quit. */
void finishPluginChildProcess (int exitCode);

/** The file an absolute path argument names; none for "" or a relative path. */
juce::File pluginChildFileArgument (const juce::String& path);

/** Writes (replaces) the result file in JUCE's default XML text format; nothing without a file. */
void writePluginChildResult (const juce::XmlElement& result, const juce::File& file);

} // namespace qo::desktop
