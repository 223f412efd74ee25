#pragma once

#include "desktop/diagnostics/DesktopDiagnosticsProcessIdentity.h"
#include "desktop/diagnostics/DesktopDiagnosticsSnapshot.h"
#include "desktop/diagnostics/DesktopSupportBundle.h"
#include "desktop/diagnostics/SessionMarkerWriter.h"
#include "desktop/diagnostics/SupportPathHash.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

namespace qo::desktop
{

/** What the application tells the diagnostics service at start. The command
    line is only ever reported as present or absent, never logged. */
struct DesktopDiagnosticsStartInfo
{
    juce::String applicationName;
    juce::String appVersion;
    juce::String desktopBuildVersion;
    juce::String commandLine;
};

/** Where the service keeps its files, what time it is and how the session
    marker reaches the disk. Empty members take the real ones: the "QO Studio"
    folder of the user's configuration folder, the system clock and
    `replacePrivateFile`. Tests give a temporary folder, a fixed clock and a
    writer that counts. `writeMarker` runs on the marker's writing thread. */
struct DesktopDiagnosticsEnvironment
{
    juce::File productFolder;
    std::function<juce::Time()> now;
    std::function<bool (const juce::File& marker, const juce::MemoryBlock& content)> writeMarker = {};
};

/**
    The local, crash-safe record of every run of the desktop application.

    `start` rotates the logs ("Logs/qostudio-current.log" becomes
    "qostudio-previous.log" and an archive in "Logs/sessions", at most 8 kept),
    installs a process-wide JUCE file logger, reports an unclean previous run,
    writes the start-up block and the session marker
    "Diagnostics/sessions/current-session.json", then rewrites the marker every
    15 s from its timer. `shutdown` marks the run "clean-shutdown" and removes
    the logger. The next start reads the marker to learn whether this run
    ended cleanly.

    Several instances may run at once. A marker left "running" by a process
    that is still alive belongs to that instance, not to a crashed run: the
    newcomer then leaves the shared current log and marker to their owner and
    keeps its own log in "Logs/sessions" and its own marker
    "Diagnostics/sessions/instance-<session id>.json".

    Every file the service writes is readable by the user only; the folders
    it creates are 0700.

    Message thread only; log lines may come from any thread through the JUCE
    logger, which serialises them.
*/
class DesktopDiagnosticsService final : private juce::Timer
{
public:
    static constexpr int heartbeatIntervalMs = 15000;
    static constexpr int maximumArchivedLogs = 8;
    static constexpr juce::int64 initialLogSizeLimitBytes = 1024 * 1024;
    /** Session markers are a few KiB; a larger file at a marker's path is not read. */
    static constexpr std::size_t largestMarkerBytes = 1024 * 1024;

    DesktopDiagnosticsService();
    explicit DesktopDiagnosticsService (DesktopDiagnosticsEnvironment environment);
    ~DesktopDiagnosticsService() override;

    /** The "QO Studio" folder in $XDG_CONFIG_HOME, else in ~/.config. */
    static juce::File defaultProductFolder();

    /** Begins a run; a run already going is first shut down cleanly. */
    void start (const DesktopDiagnosticsStartInfo& info);

    /** Ends a run: marker "clean-shutdown", last log line, logger removed.
        Does nothing more than stop the timer when not started. */
    void shutdown();

    /** The heartbeat: the marker with status "running", written off the message thread. The
        timer calls it every 15 s; tests call it directly. */
    void timerCallback() override;

    /** Stores the controller's latest status and, when started, rewrites the marker off the
        message thread, unless it would hold what it already holds apart from its heartbeat
        time: the controller publishes every 2 s, mostly without news. */
    void updateStatusSnapshot (DesktopDiagnosticsSnapshot snapshot);

    /** Records the crash-recovery prompt's safe-mode request: the flag, a log
        line and, when started, the marker with status "safe-mode-requested". */
    void requestSafeMode();

    /** Replaces this run's marker, and waits until it is on disk; does nothing unless started. */
    void writeSessionMarker (bool cleanExit, const juce::String& status);

    /** Waits until the markers the heartbeat and the snapshots handed to the writing thread
        are on disk. */
    void waitForMarkerWrites() { markerWriter.waitUntilWritten(); }

    /** How much of each file a bundle copies: a log that grew without bound must not take
        the memory of the program that bundles it. */
    static constexpr juce::int64 largestCopiedFileBytes = 16 * 1024 * 1024;

    /** Writes a support bundle "Diagnostics/bundles/qostudio-support-<first 8 characters of
        the crashed run's id, else this run's>-<stamp>.zip" (0600): the logs, this run's
        marker rewritten just before, the kept marker of an unclean previous run (under
        "sessions/" and as "crash-marker.json"), the generated documents and the extra files,
        each deflated at level 9. Of a file longer than `largestCopiedBytes` only its last
        `largestCopiedBytes` are copied, after a line saying how many bytes were left out.
        File entries that sit directly in the settings folder (the settings file, the hash
        key) are never added. The zip is written through a temporary file: a failed export
        leaves no file behind. Returns the bundle, or an empty file when not started or when
        writing failed. */
    juce::File exportSupportBundle (const DesktopSupportBundleContents& contents,
                                    juce::int64 largestCopiedBytes = largestCopiedFileBytes);

    /** Adds one generated document: the value on one line as UTF-8, stamped with the export
        time, with the contents' secrets redacted (and the home folder shown as "~" when
        asked). A void or undefined value adds nothing. */
    void addGeneratedJsonEntry (juce::ZipFile::Builder& builder, const juce::var& value, const juce::String& entryName,
                                const DesktopSupportBundleContents& privacy, bool showHomeAsTilde) const;

    /** The key of this installation's path hashes, read from (or made in) the settings
        folder on first use. */
    const SupportPathHashKey& getPathHashKey() const;

    /** The folder holding the settings file, the logs and the diagnostics. */
    juce::File getProductFolder() const;

    /** This run's marker and every other marker file, newest first. */
    juce::Array<juce::File> listSessionMarkers() const;

    /** Every support bundle in "Diagnostics/bundles", newest first. */
    juce::Array<juce::File> listSupportBundles() const;

    /** Deletes older archives, unclean-run markers and bundles, keeping this
        run's own; logs and returns how many files were deleted. */
    int clearOldDiagnostics();

    bool isStarted() const { return sessionId.isNotEmpty(); }
    bool isHeartbeatRunning() const { return isTimerRunning(); }
    int getHeartbeatIntervalMs() const { return getTimerInterval(); }

    /** True when this run found another live instance owning the shared
        current log and marker, and so writes files of its own. */
    bool isSharingWithLiveInstance() const { return sharingWithLiveInstance; }

    const juce::File& getLogsDirectory() const { return logsDirectory; }
    const juce::File& getSupportDirectory() const { return supportDirectory; }
    const juce::File& getCurrentLog() const { return currentLog; }
    const juce::File& getPreviousLog() const { return previousLog; }
    const juce::File& getSessionArchiveLog() const { return sessionArchiveLog; }
    const juce::File& getCurrentSessionMarker() const { return currentSessionMarker; }
    const juce::File& getPreviousUncleanSessionMarker() const { return previousUncleanSessionMarker; }
    juce::File getSessionMarkerFolder() const { return supportDirectory.getChildFile ("sessions"); }
    juce::File getSessionArchiveFolder() const { return logsDirectory.getChildFile ("sessions"); }
    juce::File getSupportBundleFolder() const { return supportDirectory.getChildFile ("bundles"); }

    const juce::String& getSessionId() const { return sessionId; }
    const juce::String& getPreviousSessionId() const { return previousSessionId; }
    const juce::String& getApplicationName() const { return applicationName; }
    const juce::String& getAppVersion() const { return appVersion; }
    const juce::String& getDesktopHeaderBuildVersion() const { return desktopHeaderBuildVersion; }
    juce::int64 getStartedAt() const { return startedAt; }
    const DesktopDiagnosticsSnapshot& getStatusSnapshot() const { return statusSnapshot; }
    bool didPreviousSessionExitUncleanly() const { return previousSessionDidNotExitCleanly; }
    bool isSafeModeRequested() const { return safeModeRequested; }

private:
    /** What a marker left on disk says about the run that wrote it. */
    struct PreviousMarker
    {
        bool exists = false;
        bool clean = false;
        /** Empty when the marker names no usable id. */
        juce::String sessionId;
        bool ownerAlive = false;
    };

    static PreviousMarker readMarker (const juce::File& marker);

    juce::Time now() const;
    void computeFiles (bool ownFiles);
    void createFolders();
    void rotateLogs();
    void pruneArchive();
    void installLogger();
    void checkPreviousRun (const PreviousMarker& previous);
    void adoptOrphanedInstanceMarkers();
    void reportUncleanRun (const juce::File& marker, const juce::String& id);
    void writeStartupBlock (bool commandLinePresent);
    /** Hands the marker to the writing thread; `onlyWhenChanged`: not when it would hold what
        the last one held apart from its times. */
    void handSessionMarker (bool cleanExit, const juce::String& status, bool onlyWhenChanged);
    juce::var makeSessionMarker (bool cleanExit, const juce::String& status, const juce::String& timeNow) const;

    juce::File logsDirectory;
    juce::File supportDirectory;
    juce::File currentLog;
    juce::File previousLog;
    juce::File sessionArchiveLog;
    juce::File currentSessionMarker;
    juce::File previousUncleanSessionMarker;
    juce::String sessionId;
    juce::String applicationName;
    juce::String appVersion;
    juce::String desktopHeaderBuildVersion;
    juce::String previousSessionId;
    juce::int64 startedAt = 0;
    DesktopDiagnosticsSnapshot statusSnapshot;
    std::unique_ptr<juce::FileLogger> fileLogger;
    bool previousSessionDidNotExitCleanly = false;
    bool safeModeRequested = false;
    /** The last marker handed to the writer, without its times. */
    juce::String lastWrittenMarkerState;

    /** Adds a file's copy under each of `entryNames`, from one read of the file. */
    void addFileEntry (juce::ZipFile::Builder& builder, const juce::File& file, const juce::StringArray& entryNames,
                       const DesktopSupportBundleContents& privacy, juce::int64 largestCopiedBytes) const;

    DesktopDiagnosticsEnvironment environment;
    mutable std::optional<SupportPathHashKey> pathHashKey;
    DesktopDiagnosticsProcessIdentity process;
    bool sharingWithLiveInstance = false;
    /** Last: its thread ends (after writing what is pending) before the rest goes. */
    SessionMarkerWriter markerWriter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopDiagnosticsService)
};

} // namespace qo::desktop
