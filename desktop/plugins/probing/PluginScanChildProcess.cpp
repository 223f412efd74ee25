/*
 * Lists the plug-in types found in one file and writes them, or the reason for failing, to a
 * result file. Two switches lead to the same path, differing only in their arguments. A recognised
 * command line gives an exit code, which is 0 only after the whole list has been added.
 */
#include "desktop/plugins/probing/PluginChildArguments.h"
#include "desktop/plugins/probing/PluginChildModeSupport.h"
#include "desktop/plugins/probing/PluginChildProcessModes.h"

// The scan child: lists the plug-in types of one plug-in file.
namespace qo::desktop
{

namespace
{
    // An exception after the listing replaces "ok" and what came with it.
    void reportScanException (juce::XmlElement& result, const juce::String& error)
    {
        // When the exception came before the listing there is nothing to remove, and both calls do
        // nothing.
        result.removeAttribute ("count");
        result.deleteAllChildElements();
        result.setAttribute ("status", "exception");
        result.setAttribute ("error", error);
    }
} // namespace

std::optional<int> runPluginScanChildMode (const juce::String& parameterText)
{
    const auto tokens = splitPluginChildArguments (parameterText);
    juce::StringArray arguments;
    auto vst3Form = false;

    // The general switch expects format, file and result path; the VST3 switch leaves out the
    // format. An empty optional means neither was given.
    if (! findPluginChildSwitch (tokens, "--qostudio-scan-plugin", arguments))
    {
        if (! findPluginChildSwitch (tokens, "--qostudio-scan-vst3", arguments))
            return std::nullopt;

        vst3Form = true;
    }

    juce::XmlElement result ("QOSTUDIO_PLUGIN_SCAN_RESULT");
    auto exitCode = 1;

    if (arguments.size() < (vst3Form ? 2 : 3))
    {
        // No result path: nothing to write.
        return exitCode;
    }

    // The missing format moves the other arguments down by one, so the file is at index 0 instead
    // of 1.
    const auto formatName = vst3Form ? juce::String ("VST3") : arguments[0];
    const auto plugin = arguments[vst3Form ? 0 : 1];
    const auto resultFile = pluginChildFileArgument (arguments[vst3Form ? 1 : 2]);
    result.setAttribute ("format", formatName);
    result.setAttribute ("plugin", plugin);

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    if (auto* format = findPluginFormatByName (formats, formatName); format == nullptr)
    {
        result.setAttribute ("status", "missing-format");
        result.setAttribute ("format", formatName);
    }
    else
    {
        try
        {
            juce::OwnedArray<juce::PluginDescription> types;
            format->findAllTypesForFile (types, plugin);
            result.setAttribute ("status", "ok");
            result.setAttribute ("count", types.size());

            // The parent element takes ownership of each child, hence release().
            for (const auto* type : types)
                result.addChildElement (type->createXml().release());

            // A file with no types also gets here, with status "ok" and a count of 0.
            exitCode = 0;
        }
        catch (const std::exception& exception)
        {
            reportScanException (result, juce::String::fromUTF8 (exception.what()));
        }
        catch (...)
        {
            reportScanException (result, "unknown");
        }
    }

    // A missing format or an exception is written too, with exit code 1.
    writePluginChildResult (result, resultFile);
    return exitCode;
}

} // namespace qo::desktop
