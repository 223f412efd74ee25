#pragma once

#include "desktop/plugins/scanning/OutOfProcessPluginScanner.h"
#include "desktop/plugins/scanning/PluginScanLog.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/*
    One plug-in scan at a time, on a thread of its own: every plug-in file of
    the search folders of each format the scan format mode covers goes
    through the out-of-process scanner, into a list of the run's own. Only
    at the end is that list handed to the host (`publish`, a short swap
    under the host's known-list lock) and stored: the known list the choice
    lists and the settings page read stays whole and readable throughout, so
    the message thread never waits for a scan.

    Statuses reach the message thread through posted messages only ("STARTING
    VST PLUGIN SCAN", "SCANNING <file>" once per file, "SCAN COMPLETE"); the
    scan thread never waits for the message thread. Destroying the run while
    it scans kills the running child at once, stores nothing, ends "SCAN
    STOPPED" and joins the thread.

    `start` and the destructor on the message thread.
*/
namespace qo::desktop
{

struct ExternalPluginScanStatus
{
    bool scanning = false;
    float progress = 0.0f;
    int knownPluginCount = 0;
    juce::String message;
};

using ExternalPluginScanStatusCallback = std::function<void (ExternalPluginScanStatus)>;

class PluginScanRun
{
public:
    struct Environment
    {
        juce::AudioPluginFormatManager* formats = nullptr;
        PluginScanSettings* settings = nullptr;
        const PluginScanLog* log = nullptr;
        /** A format's default search folders; empty: the format's own. */
        std::function<std::vector<juce::File> (juce::AudioPluginFormat&)> defaultFolders;
        /** Executable, time limit and exchange root of the scan children (the callbacks are the
            run's). */
        OutOfProcessPluginScannerOptions childOptions;
        /** Takes the new list in place of the host's, answers the known count; scan thread. */
        std::function<int (const juce::KnownPluginList&)> publish;
        /** The known count of the host's list; scan thread. */
        std::function<int()> knownCount;
    };

    explicit PluginScanRun (Environment environment);
    ~PluginScanRun();

    /** Returns at once; a second start while one runs answers "SCAN ALREADY RUNNING". */
    void start (ExternalPluginScanStatusCallback callback);
    bool isScanning() const noexcept { return scanning.load(); }

    /** Posts the status to the message thread; an empty callback drops it. */
    static void emitScanStatus (const ExternalPluginScanStatusCallback& callback, ExternalPluginScanStatus status);

    /** The search folders of a format: its defaults, then each custom folder not already in
        them (ignoring case). */
    juce::FileSearchPath getScanSearchPath (juce::AudioPluginFormat& format) const;

private:
    void run (ExternalPluginScanStatusCallback callback, PluginScanFormatMode mode);
    void log (const juce::String& text) const;

    const Environment environment;
    std::atomic<bool> scanning{false};
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

} // namespace qo::desktop
