/*
 * Checks a saved plug-in, writes a request file, runs the child on it and turns the exit code and
 * result file into a verdict. Refusals that need no child come first, then the ways a run can end
 * without an exit, and only then is the result file read. Success needs three things together:
 * exit code 0, the expected root tag and the status "ok". Everything else returns false with a
 * message, and nearly all outcomes are logged.
 */
#include "desktop/plugins/probing/PluginProbeRunner.h"

#include "desktop/plugins/PluginFileLocation.h"
#include "desktop/plugins/probing/PluginChildRunner.h"
#include "desktop/plugins/probing/PluginExchangeFolder.h"
#include "project/Utf8Text.h"

namespace qo::desktop
{

using project::toJuceString;

namespace
{
    juce::String labelOf (const domain::ExternalPluginInsertState& plugin)
    {
        return toJuceString (plugin.displayName());
    }

    // Status "create-failed" with error "no licence" gives "PLUGIN PROBE FAILED: CREATE-FAILED no
    // licence". Without a status the exit code takes its place, as in "PLUGIN PROBE FAILED EXIT
    // 1".
    juce::String failureMessage (const juce::String& status, const juce::String& error, int exitCode)
    {
        auto message = status.isNotEmpty() ? "PLUGIN PROBE FAILED: " + status.toUpperCase()
                                           : "PLUGIN PROBE FAILED EXIT " + juce::String (exitCode);

        if (error.isNotEmpty())
            message << " " << error;

        return message;
    }
} // namespace

ExternalPluginLoadResult runPluginProbe (const domain::ExternalPluginInsertState& plugin,
                                         const PluginProbeSettings& settings, const PluginProbeRunnerOptions& options)
{
    const auto log = [&options] (const juce::String& line)
    {
        // Calling an empty std::function throws, so a missing log is skipped here once for all
        // callers.
        if (options.log != nullptr)
            options.log (line);
    };

    const auto label = labelOf (plugin);

    if (! plugin.isValid())
        return {false, probeVerdicts::invalidState};

    // A project names the file: nothing outside the plug-in folders ever reaches a child.
    if (! isPluginFileInPluginFolder (toJuceString (plugin.fileOrIdentifier), options.pluginFolders))
    {
        log ("probe worker refused plugin=" + label + " file=" + toJuceString (plugin.fileOrIdentifier) +
             " message=" + pluginFileNotInPluginFolderMessage);
        return {false, pluginFileNotInPluginFolderMessage};
    }

    // Its destructor deletes both files, so it must stay alive until the result has been read.
    const PluginExchangeFolder exchange (options.exchangeRoot);
    const auto requestFile = exchange.newFile ("QOStudioPluginProbeRequest-");
    const auto resultFile = exchange.newFile ("QOStudioPluginProbe-");

    // isReady() comes first so that nothing is written when there is no private folder to hold it.
    if (! exchange.isReady() ||
        ! PluginExchangeFolder::writeExchangeFile (*createProbeRequestXml (plugin, settings), requestFile))
    {
        log ("probe worker failed-to-start plugin=" + label);
        return {false, probeVerdicts::couldNotStart};
    }

    const auto executable = options.executable != juce::File()
                                ? options.executable
                                : juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    log ("probe worker start plugin=" + label + " file=" + toJuceString (plugin.fileOrIdentifier) +
         " identifier=" + toJuceString (plugin.identifier) + " format=" + toJuceString (plugin.formatName) +
         " rate=" + juce::String (settings.sampleRate, 1) + " block=" + juce::String (settings.blockSize) +
         " inputs=" + juce::String (settings.inputChannels) + " outputs=" + juce::String (settings.outputChannels));

    // Two paths after the switch select the child's request-file form. The result file does not
    // exist yet; the child has to create it.
    const auto run = runPluginChild (
        executable, {"--qostudio-probe-vst3", requestFile.getFullPathName(), resultFile.getFullPathName()},
        {options.timeLimit, options.shouldStop});

    // Only a child that exited by itself goes on to the result file; the other endings return
    // here.
    switch (run.ending)
    {
    case PluginChildRun::Ending::notStarted:
        log ("probe worker failed-to-start plugin=" + label);
        return {false, probeVerdicts::couldNotStart};
    case PluginChildRun::Ending::timedOut:
        log ("probe worker timeout plugin=" + label);
        return {false, probeVerdicts::timedOut};
    case PluginChildRun::Ending::stopped:
        log ("probe worker stopped plugin=" + label);
        return {false, probeVerdicts::stopped};
    case PluginChildRun::Ending::exited:
        break;
    }

    const auto result = PluginExchangeFolder::readResult (resultFile);

    // A readable result means the child lived long enough to report. Without one the exit is
    // treated as a crash, for instance "PLUGIN PROBE CRASHED EXIT 139"; a result that is too large
    // or unparsable counts the same.
    if (run.exitCode != 0)
    {
        juce::String message;

        if (result != nullptr)
        {
            message = failureMessage (result->getStringAttribute ("status"), result->getStringAttribute ("error"),
                                      run.exitCode);
        }
        else
        {
            message = "PLUGIN PROBE CRASHED EXIT " + juce::String (run.exitCode);

            if (juce::juce_isRunningUnderDebugger())
                message << " DEBUGGER ATTACHED";
        }

        log ("probe worker failed plugin=" + label + " detail=" + message);
        return {false, message.toStdString()};
    }

    // Exit code 0 alone is not enough: a missing file or another root tag falls through to the
    // invalid result.
    if (result != nullptr && result->hasTagName ("QOSTUDIO_PLUGIN_PROBE_RESULT"))
    {
        const auto status = result->getStringAttribute ("status");

        if (status == "ok")
        {
            log ("probe worker done plugin=" + label + " debugger=" + result->getStringAttribute ("debugger"));
            return {true, probeVerdicts::ok};
        }

        auto message = "PLUGIN PROBE FAILED: " + status.toUpperCase();

        if (const auto error = result->getStringAttribute ("error"); error.isNotEmpty())
            message << " " << error;

        log ("probe worker result-status plugin=" + label + " detail=" + message);
        return {false, message.toStdString()};
    }

    log ("probe worker invalid-result plugin=" + label);
    return {false, probeVerdicts::invalidResult};
}

} // namespace qo::desktop
