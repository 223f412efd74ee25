#pragma once

#include <juce_core/juce_core.h>

#include <exception>

/*
    The plug-in host's runtime log: its lines and how they name what a plug-in threw. Any thread
    but the rendering threads (the logger allocates and writes).
*/
namespace qo::desktop
{

/** What every line of the runtime log starts with. */
inline constexpr const char* pluginRuntimeLogPrefix = "QO Studio VST runtime: ";

/** One line of the runtime log. */
inline void writePluginRuntimeLog (const juce::String& line)
{
    juce::Logger::writeToLog (pluginRuntimeLogPrefix + line);
}

/** " message=" and the text of a standard exception; nothing for anything else thrown. */
inline juce::String exceptionMessagePart (const std::exception* exception)
{
    return exception != nullptr ? " message=" + juce::String::fromUTF8 (exception->what()) : juce::String();
}

} // namespace qo::desktop
