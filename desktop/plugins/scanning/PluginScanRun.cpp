#include "desktop/plugins/scanning/PluginScanRun.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr const char* deadMansPedalFileName = "QO Studio Plugin Scan DeadMansPedal.txt";
}

PluginScanRun::PluginScanRun (Environment environmentToUse)
    : environment (std::move (environmentToUse))
{
}

PluginScanRun::~PluginScanRun()
{
    stopRequested.store (true);

    if (thread.joinable())
        thread.join();
}

void PluginScanRun::log (const juce::String& text) const
{
    if (environment.log != nullptr)
        environment.log->write (text);
}

void PluginScanRun::emitScanStatus (const ExternalPluginScanStatusCallback& callback, ExternalPluginScanStatus status)
{
    if (callback == nullptr)
        return;

    juce::MessageManager::callAsync ([callback, status] { callback (status); });
}

void PluginScanRun::start (ExternalPluginScanStatusCallback callback)
{
    if (scanning.exchange (true))
    {
        emitScanStatus (callback, {true, 0.0f, 0, "SCAN ALREADY RUNNING"});
        return;
    }

    stopRequested.store (false);

    if (thread.joinable())
        thread.join();

    // Said here, before the thread exists: a second request's "SCAN ALREADY RUNNING" always
    // follows it, however the threads are scheduled.
    const auto mode = environment.settings->readScanFormatMode();
    log ("start requested mode=" + scanFormatModeLabel (mode));
    emitScanStatus (callback, {true, 0.0f, 0, "STARTING " + scanFormatModeLabel (mode) + " PLUGIN SCAN"});

    thread =
        std::thread ([this, mode, callback = std::move (callback)]() mutable { run (std::move (callback), mode); });
}

juce::FileSearchPath PluginScanRun::getScanSearchPath (juce::AudioPluginFormat& format) const
{
    juce::FileSearchPath path;

    if (environment.defaultFolders != nullptr)
    {
        for (const auto& folder : environment.defaultFolders (format))
            path.add (folder);
    }
    else
    {
        path = format.getDefaultLocationsToSearch();
    }

    const auto custom = environment.settings->readCustomScanPaths();

    for (const auto& folder : custom)
    {
        auto present = false;

        for (int i = 0; i < path.getNumPaths(); ++i)
            present = present || path[i].getFullPathName().equalsIgnoreCase (juce::File (folder).getFullPathName());

        if (! present)
            path.add (juce::File (folder));
    }

    return path;
}

void PluginScanRun::run (ExternalPluginScanStatusCallback callback, PluginScanFormatMode mode)
{
    juce::Thread::setCurrentThreadName ("QO plug-in scan");
    auto& settings = *environment.settings;
    const auto label = scanFormatModeLabel (mode);

    // The run's own list: the host's stays readable until the swap at the end.
    juce::KnownPluginList list;
    auto childOptions = environment.childOptions;
    childOptions.isQuarantined = [&settings] (const juce::String& format, const juce::String& plugin)
    { return settings.isQuarantined (format, plugin); };
    childOptions.onFailure =
        [this, &settings] (const juce::String& format, const juce::String& plugin, const juce::String& reason)
    {
        if (settings.addToScanQuarantine (format, plugin))
            log ("worker quarantined format=" + format + " plugin=" + plugin + " reason=" + reason);
    };
    childOptions.log = [this] (const juce::String& line) { log (line); };
    childOptions.shouldStop = [this] { return stopRequested.load(); };
    list.setCustomScanner (std::make_unique<OutOfProcessPluginScanner> (std::move (childOptions)));

    const auto settingsFolder = settings.getSettingsFolder();
    const auto pedal =
        (settingsFolder != juce::File() ? settingsFolder : juce::File::getSpecialLocation (juce::File::tempDirectory))
            .getChildFile (deadMansPedalFileName);

    auto& formats = *environment.formats;
    auto scannable = 0;

    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (auto* format = formats.getFormat (i);
            format != nullptr && isFormatScannableInMode (format->getName(), mode))
            ++scannable;

    const auto formatCount = std::max (1, scannable);
    log ("dead-mans-pedal=" + pedal.getFullPathName());
    log ("scannable-format-count=" + juce::String (formatCount));

    auto done = 0;

    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        if (stopRequested.load())
        {
            log ("stop requested before next format");
            break;
        }

        auto* format = formats.getFormat (i);

        if (format == nullptr)
        {
            log ("null format skipped index=" + juce::String (i));
            continue;
        }

        if (! isFormatScannableInMode (format->getName(), mode))
        {
            log ("format skipped index=" + juce::String (i) + " name=" + format->getName());
            continue;
        }

        const auto path = getScanSearchPath (*format);
        log ("format begin index=" + juce::String (i) + " mode=" + label + " name=" + format->getName() +
             " paths=" + path.toString());

        juce::PluginDirectoryScanner scanner (list, *format, path, true, pedal, false);

        while (! stopRequested.load())
        {
            const auto name = scanner.getNextPluginFileThatWillBeScanned();
            const auto progress = ((float)done + scanner.getProgress()) / (float)formatCount;
            log ("next progress=" + juce::String (progress, 3) + " known=" + juce::String (list.getNumTypes()) +
                 " plugin=" + name);
            log ("scanNextFile begin plugin=" + name);
            emitScanStatus (callback,
                            {true, std::clamp (progress, 0.0f, 1.0f), list.getNumTypes(), "SCANNING " + name});

            juce::String scannedName;
            const auto keepScanning = scanner.scanNextFile (true, scannedName);
            log ("scanNextFile done keepScanning=" + juce::String (keepScanning ? 1 : 0) +
                 " scannedName=" + scannedName + " known=" + juce::String (list.getNumTypes()));

            if (! keepScanning)
                break;
        }

        list.scanFinished();

        if (const auto failed = scanner.getFailedFiles(); ! failed.isEmpty())
            log ("format failed-files=" + failed.joinIntoString (" | "));

        log ("format end index=" + juce::String (i) + " known=" + juce::String (list.getNumTypes()));
        ++done;
    }

    const auto stopped = stopRequested.load();
    auto known = 0;

    if (! stopped)
    {
        log ("store known plugin list");
        known = environment.publish != nullptr ? environment.publish (list) : list.getNumTypes();
    }
    else if (environment.knownCount != nullptr)
    {
        known = environment.knownCount();
    }

    scanning.store (false);
    log ((stopped ? "stopped" : "complete") + juce::String (" known=") + juce::String (known));
    emitScanStatus (callback, {false, 1.0f, known, stopped ? "SCAN STOPPED" : "SCAN COMPLETE"});
}

} // namespace qo::desktop
