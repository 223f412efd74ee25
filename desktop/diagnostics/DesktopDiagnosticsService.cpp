/*
 * Runs diagnostics for one application run: it chooses the log and marker files, sends the process
 * log to a file and records the run's state in a session marker. start() looks at the marker an
 * earlier run left before it prepares files, because that marker decides whether this run may take
 * over the shared files or needs its own. After that a timer and updateStatusSnapshot() hand over
 * fresh "running" markers. shutdown() writes the clean marker and detaches the logger before
 * destroying it. The file paths outlive shutdown(), so the listing functions still work then.
 */
#include "desktop/diagnostics/DesktopDiagnosticsService.h"

#include "audio/logging/ProcessLog.h"
#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"

#include <cstdlib>

namespace qo::desktop
{

DesktopDiagnosticsService::DesktopDiagnosticsService()
    : DesktopDiagnosticsService (DesktopDiagnosticsEnvironment{})
{
}

// The writer is chosen from the `environment` member, as the parameter has been moved from by
// then. Members initialise in declaration order, so `environment` must stay declared ahead of
// `markerWriter`.
DesktopDiagnosticsService::DesktopDiagnosticsService (DesktopDiagnosticsEnvironment environmentToUse)
    : environment (std::move (environmentToUse))
    , markerWriter (environment.writeMarker != nullptr ? environment.writeMarker
                                                       : SessionMarkerWriter::Write (replacePrivateFile))
{
}

// A run that ends by destruction alone still gets its clean marker, and the process log loses its
// pointer to the logger before the logger goes.
DesktopDiagnosticsService::~DesktopDiagnosticsService()
{
    shutdown();
}

// An unset, empty or relative variable falls back to .config in the home folder. With
// XDG_CONFIG_HOME=/srv/conf the result is "/srv/conf/QO Studio".
juce::File DesktopDiagnosticsService::defaultProductFolder()
{
    const auto* configHome = std::getenv ("XDG_CONFIG_HOME");

    // The XDG rules ignore a relative path.
    if (configHome != nullptr && juce::File::isAbsolutePath (configHome))
        return juce::File (configHome).getChildFile ("QO Studio");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".config")
        .getChildFile ("QO Studio");
}

juce::Time DesktopDiagnosticsService::now() const
{
    return environment.now ? environment.now() : juce::Time::getCurrentTime();
}

// The order of the steps matters: each one relies on paths, folders or state that earlier ones
// have set.
void DesktopDiagnosticsService::start (const DesktopDiagnosticsStartInfo& info)
{
    // Ends a run that is still open while its id, paths and logger are in place; the lines below
    // overwrite them.
    shutdown();

    applicationName = info.applicationName;
    appVersion = info.appVersion;
    desktopHeaderBuildVersion = info.desktopBuildVersion;

    sessionId = juce::Uuid().toString();
    startedAt = now().toMilliseconds();

    statusSnapshot = {};
    previousSessionDidNotExitCleanly = false;
    safeModeRequested = false;
    previousUncleanSessionMarker = juce::File();
    previousSessionId = {};
    process = DesktopDiagnosticsProcessIdentity::current();

    // The shared paths come first even if this run ends up with its own: they name the marker to
    // inspect, and they set the archive slot that computeFiles (true) reuses.
    computeFiles (false);

    // A marker still "running" under a live process belongs to another
    // instance: that run owns the shared current log and marker, and this one
    // writes files of its own rather than rotating them away under it.
    const auto previous = readMarker (currentSessionMarker);
    // All three conditions must hold. After a crash the marker exists and is not clean, but its
    // owner is dead, so this run takes the shared files and rotates the old log.
    sharingWithLiveInstance = previous.exists && ! previous.clean && previous.ownerAlive;

    if (sharingWithLiveInstance)
        computeFiles (true);

    createFolders();

    if (! sharingWithLiveInstance)
        rotateLogs();

    // Pruning follows the rotation so that the log just archived counts towards the limit.
    pruneArchive();
    installLogger();
    // The startup block prints the unclean-exit fields, which were cleared above, so the check of
    // the previous run goes before it. Both come after installLogger() so that their log lines
    // have the new file to go to.
    checkPreviousRun (previous);
    writeStartupBlock (info.commandLine.isNotEmpty());
    writeSessionMarker (false, "running");
    startTimer (heartbeatIntervalMs);
}

// The timer stops first so that no heartbeat can follow the clean marker with "running".
void DesktopDiagnosticsService::shutdown()
{
    stopTimer();

    if (isStarted())
        writeSessionMarker (true, "clean-shutdown");

    // Detaches only if the process log still points at this logger; a destination set by someone
    // else stays in place.
    if (fileLogger != nullptr && audio::getProcessLogDestination() == fileLogger.get())
    {
        juce::Logger::writeToLog ("QO Studio diagnostics: shutdown");
        // Waits for a job thread's line being written to the file, so the logger may go now.
        audio::setProcessLogDestination (nullptr);
    }

    fileLogger.reset();
    sessionId = {};
    lastWrittenMarkerState = {};
}

// An empty folder in the environment means that none was chosen.
juce::File DesktopDiagnosticsService::getProductFolder() const
{
    return environment.productFolder != juce::File() ? environment.productFolder : defaultProductFolder();
}

// Loads the key on first use and keeps it, so later calls do not read the file again. The folder
// is made first because the key file may have to be created in it.
const SupportPathHashKey& DesktopDiagnosticsService::getPathHashKey() const
{
    if (! pathHashKey.has_value())
    {
        createPrivateDirectory (getProductFolder());
        pathHashKey = SupportPathHashKey::loadOrCreate (SupportPathHashKey::fileIn (getProductFolder()));
    }

    return *pathHashKey;
}

// With `ownFiles` true this relies on an earlier call with false, which set sessionArchiveLog. It
// also needs sessionId, which keeps the markers of instances running side by side apart.
void DesktopDiagnosticsService::computeFiles (bool ownFiles)
{
    const auto root = getProductFolder();

    logsDirectory = root.getChildFile ("Logs");
    supportDirectory = root.getChildFile ("Diagnostics");
    previousLog = logsDirectory.getChildFile ("qostudio-previous.log");

    if (ownFiles)
    {
        // The archive slot of this start is this run's own log from the outset.
        currentLog = sessionArchiveLog;
        currentSessionMarker = getSessionMarkerFolder().getChildFile ("instance-" + sessionId + ".json");
        return;
    }

    currentLog = logsDirectory.getChildFile ("qostudio-current.log");
    sessionArchiveLog =
        getSessionArchiveFolder().getChildFile ("qostudio-" + formatDiagnosticsTimestamp (now()) + ".log");
    currentSessionMarker = getSessionMarkerFolder().getChildFile ("current-session.json");
}

void DesktopDiagnosticsService::createFolders()
{
    createPrivateDirectory (logsDirectory);
    createPrivateDirectory (supportDirectory);
    createPrivateDirectory (getSessionArchiveFolder());
}

// The ended log is kept twice, as the previous log and in the archive. The copy must come before
// the move, which takes the source away. Without a current log the previous one is left as it is.
void DesktopDiagnosticsService::rotateLogs()
{
    if (! currentLog.existsAsFile())
        return;

    previousLog.deleteFile();
    copyPrivateFile (currentLog, previousLog);
    currentLog.moveFileTo (sessionArchiveLog);
}

// Removes one file per pass, the one with the oldest modification time, until the limit is met:
// two files too many take two passes. Names play no part in the age.
void DesktopDiagnosticsService::pruneArchive()
{
    auto archives = getSessionArchiveFolder().findChildFiles (juce::File::findFiles, false, "qostudio-*.log");

    while (archives.size() > maximumArchivedLogs)
    {
        int oldest = 0;

        for (int index = 1; index < archives.size(); ++index)
            if (archives.getReference (index).getLastModificationTime() <
                archives.getReference (oldest).getLastModificationTime())
                oldest = index;

        // Leaves the list even when the deletion fails, so the loop ends.
        archives.getReference (oldest).deleteFile();
        archives.remove (oldest);
    }
}

void DesktopDiagnosticsService::installLogger()
{
    // Made private before the logger first opens it; the logger's trimming may
    // replace the file, so the mode is set again afterwards.
    createPrivateFile (currentLog);

    // The size limit trims a file that already exists when the logger opens it; it does not cap
    // later growth.
    auto logger =
        std::make_unique<juce::FileLogger> (currentLog, "QO Studio desktop diagnostics", initialLogSizeLimitBytes);
    createPrivateFile (currentLog);

    // The destination is switched before the assignment below, which would destroy a logger still
    // held there. Moving the unique_ptr leaves the registered address unchanged.
    audio::setProcessLogDestination (logger.get());
    fileLogger = std::move (logger);
}

// Records whether there was a command line, not its text.
void DesktopDiagnosticsService::writeStartupBlock (bool commandLinePresent)
{
    const auto line = [] (const juce::String& key, const juce::String& value)
    { juce::Logger::writeToLog ("  " + key + "=" + value); };

    const auto flag = [] (bool value) { return juce::String (value ? "true" : "false"); };

    juce::Logger::writeToLog ("QO Studio diagnostics: startup");
    line ("application", applicationName);
    line ("appVersion", appVersion);
    line ("desktopBuildVersion", desktopHeaderBuildVersion);
    line ("buildConfiguration", "Release");
    line ("platform", "Linux");
    line ("os", juce::SystemStats::getOperatingSystemName());
    line ("juceVersion", juce::SystemStats::getJUCEVersion());
    line ("cpuVendor", juce::SystemStats::getCpuVendor());
    line ("cpuModel", juce::SystemStats::getCpuModel());
    line ("logicalCpus", juce::String (juce::SystemStats::getNumCpus()));
    line ("physicalCpus", juce::String (juce::SystemStats::getNumPhysicalCpus()));
    line ("cpuMhz", juce::String (juce::SystemStats::getCpuSpeedInMegahertz()));
    line ("commandLinePresent", flag (commandLinePresent));
    line ("logsDirectory", logsDirectory.getFullPathName());
    line ("supportDirectory", supportDirectory.getFullPathName());
    line ("currentLog", currentLog.getFullPathName());
    line ("previousLog", previousLog.getFullPathName());
    line ("sessionArchiveLog", sessionArchiveLog.getFullPathName());
    line ("currentSessionMarker", currentSessionMarker.getFullPathName());
    line ("previousSessionDidNotExitCleanly", flag (previousSessionDidNotExitCleanly));

    if (previousUncleanSessionMarker.existsAsFile())
        line ("previousUncleanSessionMarker", previousUncleanSessionMarker.getFullPathName());
}

// The heartbeat reports the run as not clean, so a process that dies does not leave a clean exit
// behind.
void DesktopDiagnosticsService::timerCallback()
{
    handSessionMarker (false, "running", false);
}

// Replaces the stored snapshot whole, so fields the caller left at their defaults overwrite
// earlier values.
void DesktopDiagnosticsService::updateStatusSnapshot (DesktopDiagnosticsSnapshot snapshot)
{
    statusSnapshot = std::move (snapshot);
    handSessionMarker (false, "running", true);
}

// Before start() this sets the flag and logs, without a marker; start() then clears the flag
// again.
void DesktopDiagnosticsService::requestSafeMode()
{
    safeModeRequested = true;
    juce::Logger::writeToLog ("QO Studio diagnostics: safe mode requested from crash recovery");

    if (isStarted())
        writeSessionMarker (false, "safe-mode-requested");
}

juce::Array<juce::File> DesktopDiagnosticsService::listSessionMarkers() const
{
    juce::Array<juce::File> markers;

    if (supportDirectory == juce::File())
        return markers;

    if (currentSessionMarker.existsAsFile())
        markers.add (currentSessionMarker);

    // The current marker lies in this same folder and was added above, so it is skipped here to
    // keep it from appearing twice.
    for (const auto& file : getSessionMarkerFolder().findChildFiles (juce::File::findFiles, false, "*.json"))
        if (file != currentSessionMarker)
            markers.add (file);

    sortNewestFirst (markers);
    return markers;
}

juce::Array<juce::File> DesktopDiagnosticsService::listSupportBundles() const
{
    if (supportDirectory == juce::File())
        return {};

    auto bundles = getSupportBundleFolder().findChildFiles (juce::File::findFiles, false, "qostudio-support-*.zip");
    sortNewestFirst (bundles);
    return bundles;
}

// Returns the number of files really deleted; one that cannot be deleted is left out of the count.
int DesktopDiagnosticsService::clearOldDiagnostics()
{
    int count = 0;

    const auto clear = [&count] (const juce::File& folder, const juce::String& pattern, const juce::File& keep)
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern))
            if (file != keep && file.existsAsFile() && file.deleteFile())
                ++count;
    };

    // Before the first start no folder is known yet.
    if (logsDirectory != juce::File())
    {
        // The kept archive log is this run's live log when it shares with another instance, and
        // otherwise the slot the last log was rotated into. The marker pattern leaves
        // current-session.json and the instance markers alone, and the empty file passed for the
        // bundles spares none of them.
        clear (getSessionArchiveFolder(), "qostudio-*.log", sessionArchiveLog);
        clear (getSessionMarkerFolder(), "previous-unclean-session-*.json", previousUncleanSessionMarker);
        clear (getSupportBundleFolder(), "qostudio-support-*.zip", juce::File());
    }

    juce::Logger::writeToLog ("QO Studio diagnostics: cleared old diagnostics count=" + juce::String (count));
    return count;
}

} // namespace qo::desktop
