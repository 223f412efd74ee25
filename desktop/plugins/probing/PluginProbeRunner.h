#pragma once

#include "desktop/plugins/ExternalPluginLoadResult.h"
#include "desktop/plugins/probing/PluginProbeRequest.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <vector>

/*
    One probe of one plug-in in a child process, before the host creates it
    in the program: the child (the program's own executable in its probe
    mode) creates, prepares, opens the editor of, runs for three blocks and
    releases the plug-in with the settings the host is about to use, and
    reports in a result file. The verdict is an ExternalPluginLoadResult:
    {true, "PLUGIN PROBE OK"}, or a refusal whose message says what the child
    reported, that it crashed (with its exit code), or that it timed out.

    A plug-in file outside the plug-in folders is refused before any child
    starts. The request and result files live in a private folder made for
    this probe and gone when it returns, on every path. A result file above
    1 MiB is never read into the program (the plug-in in the child wrote
    into it): it counts as no result.

    Synchronous: blocks the calling thread for the child's run (at most the
    time limit plus start and read). Any thread that does not render.
*/
namespace qo::desktop
{

struct PluginProbeRunnerOptions
{
    /** The program whose probe mode runs; the running executable when empty. */
    juce::File executable;
    /** The child is killed when it runs longer. */
    std::chrono::milliseconds timeLimit{45000};
    /** Where the private exchange folder is made; the temporary folder when empty. */
    juce::File exchangeRoot;
    /** The folders a plug-in file must lie in. */
    std::vector<juce::File> pluginFolders;
    /** Polled while the child runs; true ends the probe with "PLUGIN PROBE STOPPED". */
    std::function<bool()> shouldStop;
    /** Receives each log line without the runtime prefix. */
    std::function<void (const juce::String&)> log;
};

/** The uncached probe. */
ExternalPluginLoadResult runPluginProbe (const domain::ExternalPluginInsertState& plugin,
                                         const PluginProbeSettings& settings, const PluginProbeRunnerOptions& options);

namespace probeVerdicts
{
    inline constexpr const char* ok = "PLUGIN PROBE OK";
    inline constexpr const char* invalidState = "INVALID PLUGIN STATE";
    inline constexpr const char* couldNotStart = "PLUGIN PROBE COULD NOT START";
    inline constexpr const char* timedOut = "PLUGIN PROBE TIMED OUT";
    inline constexpr const char* stopped = "PLUGIN PROBE STOPPED";
    inline constexpr const char* invalidResult = "PLUGIN PROBE RETURNED INVALID RESULT";
} // namespace probeVerdicts

} // namespace qo::desktop
