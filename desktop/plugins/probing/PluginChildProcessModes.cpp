/*
 * Joins the child modes to the application and holds the helpers for their results. Each process
 * wrapper runs its mode on the command-line text; if that yields an exit code,
 * finishPluginChildProcess stores it and asks the application to quit. Without one, the wrapper
 * answers false and the application runs on.
 */
#include "desktop/plugins/probing/PluginChildProcessModes.h"

#include "desktop/plugins/probing/PluginChildModeSupport.h"
#include "desktop/plugins/probing/PluginExchangeFolder.h"

namespace qo::desktop
{

void setProbeResultStatus (juce::XmlElement& result, const juce::String& status, const juce::String& errorText)
{
    result.setAttribute ("status", status);

    if (errorText.isNotEmpty())
        result.setAttribute ("error", errorText);
}

juce::AudioPluginFormat* findPluginFormatByName (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format != nullptr && format->getName().equalsIgnoreCase (name))
            return format;

    return nullptr;
}

bool runPluginScanChildProcess (const juce::String& parameterText)
{
    const auto exitCode = runPluginScanChildMode (parameterText);

    // Presence is tested, not the value: exit code 0 is a handled request too.
    if (exitCode.has_value())
        finishPluginChildProcess (*exitCode);

    return exitCode.has_value();
}

bool runPluginProbeChildProcess (const juce::String& parameterText)
{
    const auto exitCode = runPluginProbeChildMode (parameterText);

    if (exitCode.has_value())
        finishPluginChildProcess (*exitCode);

    return exitCode.has_value();
}

void finishPluginChildProcess (int exitCode)
{
    // The return value is set before quitting is asked for, so it is in place when the application
    // shuts down.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->setApplicationReturnValue (exitCode);

    juce::JUCEApplicationBase::quit();
}

juce::File pluginChildFileArgument (const juce::String& path)
{
    // The parent passes absolute paths; a relative one would land wherever the child happens
    // to run, so it counts as none.
    if (! juce::File::isAbsolutePath (path) || ! path.startsWithChar ('/'))
        return {};

    return juce::File (path);
}

void writePluginChildResult (const juce::XmlElement& result, const juce::File& file)
{
    // An empty File, which pluginChildFileArgument gives for a refused path, means no result is
    // written.
    if (file != juce::File())
        PluginExchangeFolder::writeExchangeFile (result, file);
}

} // namespace qo::desktop
