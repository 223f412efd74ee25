#include "desktop/plugins/scanning/OutOfProcessPluginScanner.h"

#include "desktop/plugins/probing/PluginChildRunner.h"
#include "desktop/plugins/probing/PluginExchangeFolder.h"
#include "desktop/plugins/scanning/PluginDescriptionRules.h"

namespace qo::desktop
{

OutOfProcessPluginScanner::OutOfProcessPluginScanner (OutOfProcessPluginScannerOptions optionsToUse)
    : options (std::move (optionsToUse))
{
}

void OutOfProcessPluginScanner::log (const juce::String& line) const
{
    if (options.log != nullptr)
        options.log (line);
}

void OutOfProcessPluginScanner::fail (const juce::String& format, const juce::String& plugin,
                                      const juce::String& reason) const
{
    if (options.onFailure != nullptr)
        options.onFailure (format, plugin, reason);
}

bool OutOfProcessPluginScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                                    juce::OwnedArray<juce::PluginDescription>& results,
                                                    const juce::String& fileOrIdentifier)
{
    return scanFile (format.getName(), results, fileOrIdentifier);
}

bool OutOfProcessPluginScanner::scanFile (const juce::String& formatName,
                                          juce::OwnedArray<juce::PluginDescription>& results,
                                          const juce::String& plugin)
{
    const auto where = "format=" + formatName + " plugin=" + plugin;

    if (options.isQuarantined != nullptr && options.isQuarantined (formatName, plugin))
    {
        log ("worker quarantine skipped " + where);
        return true;
    }

    if (formatName.equalsIgnoreCase ("AudioUnit") && plugin.endsWithIgnoreCase (".appex"))
    {
        log ("au scan skipped AUv3 plugin=" + plugin);
        return true;
    }

    // Its own 0700 folder: no other user can read the result or plant one (gone on every path).
    const PluginExchangeFolder exchange (options.exchangeRoot);
    const auto resultFile = exchange.newFile ("QOStudioPluginScan-");
    const auto executable = options.executable != juce::File()
                                ? options.executable
                                : juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    log ("worker start " + where);

    if (! exchange.isReady())
    {
        log ("worker failed-to-start " + where);
        return false;
    }

    const auto run =
        runPluginChild (executable, {"--qostudio-scan-plugin", formatName, plugin, resultFile.getFullPathName()},
                        {options.timeLimit, options.shouldStop});

    switch (run.ending)
    {
    case PluginChildRun::Ending::notStarted:
        log ("worker failed-to-start " + where);
        return false;
    case PluginChildRun::Ending::timedOut:
        log ("worker timeout " + where);
        resultFile.deleteFile();
        fail (formatName, plugin, "timeout");
        return false;
    case PluginChildRun::Ending::stopped:
        // The program is closing: the plug-in is not to blame.
        log ("worker stopped " + where);
        resultFile.deleteFile();
        return true;
    case PluginChildRun::Ending::exited:
        break;
    }

    if (run.exitCode != 0)
    {
        log ("worker crashed " + where + " exit=" + juce::String (run.exitCode));
        resultFile.deleteFile();
        fail (formatName, plugin, "crashed exit " + juce::String (run.exitCode));
        return false;
    }

    const auto result = PluginExchangeFolder::readResult (resultFile);
    resultFile.deleteFile();

    if (result == nullptr || ! result->hasTagName ("QOSTUDIO_PLUGIN_SCAN_RESULT"))
    {
        log ("worker invalid-result " + where);
        fail (formatName, plugin, "invalid result");
        return false;
    }

    if (const auto status = result->getStringAttribute ("status"); status != "ok")
    {
        log ("worker result-status " + where + " status=" + status + " error=" + result->getStringAttribute ("error"));
        fail (formatName, plugin, status);
        return false;
    }

    auto accepted = 0;
    auto skipped = 0;

    for (auto* element : result->getChildWithTagNameIterator ("PLUGIN"))
    {
        juce::PluginDescription description;

        if (! description.loadFromXml (*element))
        {
            ++skipped;
            log ("worker skipped invalid-description " + where);
            continue;
        }

        if (! isUsableDescription (description))
        {
            ++skipped;
            log ("worker skipped unusable-description " + where + " name=" + description.name +
                 " category=" + description.category + " isInstrument=" + (description.isInstrument ? "1" : "0") +
                 " inputs=" + juce::String (description.numInputChannels) +
                 " outputs=" + juce::String (description.numOutputChannels));
            continue;
        }

        results.add (new juce::PluginDescription (description));
        ++accepted;
    }

    log ("worker done " + where + " plugins=" + juce::String (accepted) + " skipped=" + juce::String (skipped));
    return true;
}

} // namespace qo::desktop
