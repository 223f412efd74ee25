/*
 * Turns engine figures, audio device state, plug-in scan results and a kept session marker into
 * JSON values, text lines and status structs. The functions are free and keep no state between
 * calls, so they need no call order. The engine figures reach the marker's snapshot through
 * copyEngineFiguresIntoSnapshot() and a JSON object through audioPerformanceToJson(), and both
 * take the per-plug-in list from externalPluginStatsToJson(). JSON objects are made with new and
 * then wrapped in a juce::var, whose reference count frees them, so a new object must reach a var
 * on each path out.
 */
#include "desktop/diagnostics/DesktopDiagnosticsReport.h"

#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/diagnostics/DesktopSupportBundle.h"
#include "desktop/workspace/Page.h"

namespace qo::desktop
{
namespace
{
    // Rounds to a fixed two places: 5.3333 gives "5.33" and 2 gives "2.00".
    juce::String twoDecimals (double value)
    {
        return juce::String (value, 2);
    }

    // Text made of whitespace alone also becomes "none", because the emptiness test comes after
    // the trim.
    juce::String trimmedOrNone (const std::string& text)
    {
        const auto trimmed = juce::String::fromUTF8 (text.c_str()).trim();
        return trimmed.isEmpty() ? juce::String ("none") : trimmed;
    }

    // juce::var has no unsigned 64-bit form, so counters go in as int64. Values up to 2^63 - 1 are
    // kept; a larger one would turn negative.
    juce::var count (std::uint64_t value)
    {
        return juce::var ((juce::int64)value);
    }
} // namespace

// The check comes first so that pageName() is not called with a page number that isKnownPage()
// rejects.
juce::String workspaceModeName (int page)
{
    return isKnownPage (page) ? pageName (page) : juce::String ("unknown");
}

juce::StringArray describeMidiPorts (const std::vector<audio::MidiPortChoice>& ports)
{
    juce::StringArray lines;

    for (const auto& port : ports)
        lines.add (port.name + " [" + port.identifier + "]");

    return lines;
}

// Entries keep the order of `plugins`. No plug-ins gives an empty array rather than a void var, so
// a reader of the JSON finds a list either way.
juce::var externalPluginStatsToJson (const std::vector<audio::EnginePluginProcessEntry>& plugins)
{
    juce::Array<juce::var> entries;

    for (const auto& plugin : plugins)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("processCalls", count (plugin.processCalls));
        entry->setProperty ("averageProcessMs", plugin.averageProcessMs);
        entry->setProperty ("maximumProcessMs", plugin.maximumProcessMs);
        entry->setProperty ("maximumProcessBlockSize", plugin.maximumProcessBlockSize);
        entry->setProperty ("effectId", juce::String::fromUTF8 (plugin.effectId.c_str()));
        entry->setProperty ("pluginName", juce::String::fromUTF8 (plugin.pluginName.c_str()));
        entries.add (juce::var (entry));
    }

    return entries;
}

// xruns is the count of missed callback deadlines, and dropouts repeats the render-ahead underruns
// already shown as raUnderruns. With a last callback of 1.234 ms and a deadline of 5.333 ms the
// line opens with "cbMs=1.23/5.33". audioPerformanceToJson() pairs the same names with the same
// counters, so a change here belongs there too.
juce::String formatPerformanceLine (const audio::EnginePerformanceStats& s)
{
    return "cbMs=" + twoDecimals (s.callbackLastMs) + "/" + twoDecimals (s.callbackDeadlineMs) +
           " max=" + twoDecimals (s.callbackMaximumMs) + " fifo=" + juce::String (s.renderAheadFifoSamples) + "/" +
           juce::String (s.renderAheadFifoCapacitySamples) +
           " raUnderruns=" + juce::String ((juce::int64)s.renderAheadUnderruns) +
           " xruns=" + juce::String ((juce::int64)s.callbackDeadlineMisses) +
           " dropouts=" + juce::String ((juce::int64)s.renderAheadUnderruns) +
           " pluginAvgMaxMs=" + twoDecimals (s.externalPluginProcessAverageMs) + "/" +
           twoDecimals (s.externalPluginProcessMaximumMs);
}

// Touches the engine fields alone; whatever else the caller has put in the snapshot stays.
// Figures, plug-in list and performance line come from the same `s`, so they agree with each
// other.
void copyEngineFiguresIntoSnapshot (const audio::EnginePerformanceStats& s, DesktopDiagnosticsSnapshot& snapshot)
{
    snapshot.callbackBlocks = (juce::int64)s.callbackBlocks;
    snapshot.callbackMisses = (juce::int64)s.callbackMisses;
    snapshot.callbackDeadlineMisses = (juce::int64)s.callbackDeadlineMisses;
    snapshot.actualCallbackBlockSize = s.actualCallbackBlockSize;
    snapshot.callbackDeadlineMs = s.callbackDeadlineMs;
    snapshot.callbackLastMs = s.callbackLastMs;
    snapshot.callbackAverageMs = s.callbackAverageMs;
    snapshot.callbackMaximumMs = s.callbackMaximumMs;
    snapshot.renderAheadUnderruns = (juce::int64)s.renderAheadUnderruns;
    snapshot.renderAheadBlocksRendered = (juce::int64)s.renderAheadBlocksRendered;
    snapshot.renderAheadBlocksConsumed = (juce::int64)s.renderAheadBlocksConsumed;
    snapshot.renderAheadFifoSamples = s.renderAheadFifoSamples;
    snapshot.renderAheadFifoCapacitySamples = s.renderAheadFifoCapacitySamples;
    snapshot.renderAheadFifoFillPercent = s.renderAheadFifoFillPercent;
    snapshot.renderAheadProcessBlockSize = s.renderAheadProcessBlockSize;
    snapshot.insertLockSkips = (juce::int64)s.insertLockSkips;
    snapshot.externalPluginProcessCalls = (juce::int64)s.externalPluginProcessCalls;
    snapshot.externalPluginProcessAverageMs = s.externalPluginProcessAverageMs;
    snapshot.externalPluginProcessMaximumMs = s.externalPluginProcessMaximumMs;
    snapshot.externalPluginProcessMaximumBlockSize = s.externalPluginProcessMaximumBlockSize;
    // The snapshot shows "none" when no plug-in is named, while audioPerformanceToJson() passes
    // the text on untrimmed and leaves it empty.
    snapshot.externalPluginProcessMaximumPluginName = trimmedOrNone (s.externalPluginProcessMaximumPluginName);
    snapshot.externalPluginProcessMaximumEffectId = trimmedOrNone (s.externalPluginProcessMaximumEffectId);
    snapshot.externalPlugins = externalPluginStatsToJson (s.externalPlugins);
    snapshot.performance = formatPerformanceLine (s);
}

// Uses the snapshot's field names as keys and adds "xruns" and "dropouts" as second names for the
// deadline misses and the render-ahead underruns. It has no performance line.
juce::var audioPerformanceToJson (const audio::EnginePerformanceStats& s)
{
    auto* performance = new juce::DynamicObject();
    // Captures the bare pointer: the object gains its owner at the return, so an early exit added
    // in between would leak it.
    const auto set = [performance] (const char* key, const juce::var& value) { performance->setProperty (key, value); };

    set ("callbackBlocks", count (s.callbackBlocks));
    set ("callbackMisses", count (s.callbackMisses));
    set ("callbackDeadlineMisses", count (s.callbackDeadlineMisses));
    set ("xruns", count (s.callbackDeadlineMisses));
    set ("actualCallbackBlockSize", s.actualCallbackBlockSize);
    set ("callbackDeadlineMs", s.callbackDeadlineMs);
    set ("callbackLastMs", s.callbackLastMs);
    set ("callbackAverageMs", s.callbackAverageMs);
    set ("callbackMaximumMs", s.callbackMaximumMs);
    set ("renderAheadUnderruns", count (s.renderAheadUnderruns));
    set ("dropouts", count (s.renderAheadUnderruns));
    set ("renderAheadBlocksRendered", count (s.renderAheadBlocksRendered));
    set ("renderAheadBlocksConsumed", count (s.renderAheadBlocksConsumed));
    set ("renderAheadFifoSamples", s.renderAheadFifoSamples);
    set ("renderAheadFifoCapacitySamples", s.renderAheadFifoCapacitySamples);
    set ("renderAheadFifoFillPercent", s.renderAheadFifoFillPercent);
    set ("renderAheadProcessBlockSize", s.renderAheadProcessBlockSize);
    set ("insertLockSkips", count (s.insertLockSkips));
    set ("externalPluginProcessCalls", count (s.externalPluginProcessCalls));
    set ("externalPluginProcessAverageMs", s.externalPluginProcessAverageMs);
    set ("externalPluginProcessMaximumMs", s.externalPluginProcessMaximumMs);
    set ("externalPluginProcessMaximumBlockSize", s.externalPluginProcessMaximumBlockSize);
    set ("externalPluginProcessMaximumPluginName",
         juce::String::fromUTF8 (s.externalPluginProcessMaximumPluginName.c_str()));
    set ("externalPluginProcessMaximumEffectId",
         juce::String::fromUTF8 (s.externalPluginProcessMaximumEffectId.c_str()));
    set ("externalPlugins", externalPluginStatsToJson (s.externalPlugins));
    return juce::var (performance);
}

// `status` is used only when there is no device. A device that exists but is closed still gives
// the full line, with open=false. The channel figures count the set bits of the active channel
// masks, so active inputs 0 and 3 give inputs=2.
juce::String describeAudioDevice (juce::AudioIODevice* device, const audio::SafeAudioDeviceCoordinator::Status& status)
{
    if (device == nullptr)
        return "none state=" + status.state + " reason=" + status.reason;

    return device->getName() + " open=" + (device->isOpen() ? "true" : "false") +
           " sampleRate=" + juce::String (device->getCurrentSampleRate()) +
           " bufferSize=" + juce::String (device->getCurrentBufferSizeSamples()) +
           " inputs=" + juce::String (device->getActiveInputChannels().countNumberOfSetBits()) +
           " outputs=" + juce::String (device->getActiveOutputChannels().countNumberOfSetBits());
}

// `stats` is taken by value so that its plug-in list can be cleared and the rest moved on without
// changing the caller's object.
runtime::PerformanceStatusSnapshot
makePerformanceStatusSnapshot (const audio::SafeAudioDeviceCoordinator::Status& status, juce::AudioIODevice* device,
                               audio::EnginePerformanceStats stats)
{
    runtime::PerformanceStatusSnapshot snapshot;
    snapshot.status = status.state.toStdString();
    snapshot.statusReason = status.reason.toStdString();
    snapshot.statusError = status.error.toStdString();

    if (device != nullptr)
    {
        snapshot.deviceName = device->getName().toStdString();
        snapshot.sampleRate = device->getCurrentSampleRate();
        snapshot.bufferSize = device->getCurrentBufferSizeSamples();
        snapshot.inputLatencySamples = device->getInputLatencyInSamples();
        snapshot.outputLatencySamples = device->getOutputLatencyInSamples();

        // The rate is copied when the lambda is made, so snapshot.sampleRate must be set before
        // this point. 256 samples at 48000 Hz give 256 * 1000 / 48000 = 5.33 ms. A sample count or
        // rate of zero or less gives 0, which also avoids dividing by zero.
        const auto toMs = [rate = snapshot.sampleRate] (int samples)
        { return samples > 0 && rate > 0.0 ? samples * 1000.0 / rate : 0.0; };

        snapshot.inputLatencyMs = toMs (snapshot.inputLatencySamples);
        snapshot.outputLatencyMs = toMs (snapshot.outputLatencySamples);
        snapshot.audioDeviceOpen = device->isOpen();
    }

    snapshot.statusGeneration = status.generation;
    // The per-plug-in list stays with the diagnostics documents.
    stats.externalPlugins.clear();
    // The move comes last because `stats` has no dependable content after it.
    snapshot.engine = std::move (stats);
    return snapshot;
}

// The result is an object in each case, and its keys tell how far the reading got. A missing file
// stops at found=false, a file without a JSON object adds parseError=true, and the marker's own
// values follow only when parsing worked. A reader should test the keys in that order.
juce::var describeSessionMarkerJson (const juce::File& marker)
{
    auto* summary = new juce::DynamicObject();
    summary->setProperty ("marker", describeFileJson (marker));

    if (! marker.existsAsFile())
    {
        summary->setProperty ("found", false);
        return juce::var (summary);
    }

    summary->setProperty ("found", true);
    // Text that is not valid JSON parses to a void var, so the object check below catches bad text
    // together with valid JSON of another kind, such as a bare number.
    const auto parsed =
        juce::JSON::parse (readSmallRegularFile (marker, DesktopDiagnosticsService::largestMarkerBytes));

    // An array is no object here, though juce::var counts it as one.
    if (parsed.getDynamicObject() == nullptr)
    {
        summary->setProperty ("parseError", true);
        return juce::var (summary);
    }

    // These values come out as text whatever their type in the marker, so a number 12 becomes
    // "12". A key the marker lacks gives an empty string, which keeps the set of keys the same for
    // each parsed marker.
    for (const auto* key : {"sessionId", "startedAt", "lastHeartbeatAt", "status", "appVersion",
                            "desktopHeaderBuildVersion", "os", "workspaceMode"})
        summary->setProperty (key, parsed.getProperty (key, juce::String()).toString());

    // A marker without this key counts as not cleanly ended. Missing operations stay a void var,
    // which JSON writes as null.
    summary->setProperty ("cleanExit", (bool)parsed.getProperty ("cleanExit", false));
    summary->setProperty ("operations", parsed.getProperty ("operations", juce::var()));
    return juce::var (summary);
}

// Builds one list from each part of the report and then the summary around them. Whether folders
// and the scan log exist is asked of the disk during the call, so the same report can give
// different results later.
juce::var buildVstScanSummaryJson (const PluginScanReport& report, const SupportPathHashKey& key)
{
    juce::Array<juce::var> paths, plugins, quarantine;

    for (const auto& folder : report.customScanPaths)
    {
        auto* entry = new juce::DynamicObject();
        // The last part of the path stays readable while the full path goes in as a hash: a folder
        // /a/b/vst gets the name "vst".
        entry->setProperty ("name", folder.getFileName());
        entry->setProperty ("pathHash", supportPathHash (folder.getFullPathName(), key));
        entry->setProperty ("exists", folder.exists());
        entry->setProperty ("isDirectory", folder.isDirectory());
        paths.add (juce::var (entry));
    }

    for (const auto& plugin : report.scannedPlugins)
    {
        // Takes the first text that is not empty: descriptive name, then name, then identifier.
        // With all three empty the plug-in is still listed, under an empty name.
        auto name = plugin.descriptiveName;

        if (name.isEmpty())
            name = plugin.name;

        if (name.isEmpty())
            name = plugin.identifierString;

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", name);
        entry->setProperty ("format", plugin.formatName);
        entry->setProperty ("manufacturer", plugin.manufacturerName);
        entry->setProperty ("category", plugin.category);
        entry->setProperty ("enabled", plugin.enabled);
        entry->setProperty ("identifierHash", supportPathHash (plugin.identifierString, key));
        entry->setProperty ("fileOrIdentifier", describePathForSupportBundle (plugin.fileOrIdentifier, key));
        plugins.add (juce::var (entry));
    }

    for (const auto& quarantineKey : report.quarantine)
    {
        // The first tab splits the key: "VST3\t/a/b.vst3" has tab = 4 and gives the format "VST3"
        // and the plug-in "/a/b.vst3". A further tab would stay in the plug-in part. A key without
        // a tab is kept whole as the format, with an empty plug-in text.
        const auto tab = quarantineKey.indexOfChar ('\t');

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("format", tab < 0 ? quarantineKey : quarantineKey.substring (0, tab));
        entry->setProperty (
            "plugin", describePathForSupportBundle (tab < 0 ? juce::String() : quarantineKey.substring (tab + 1), key));
        // The hash is taken over the whole key, format and tab included, not over the plug-in part
        // alone.
        entry->setProperty ("keyHash", supportPathHash (quarantineKey, key));
        quarantine.add (juce::var (entry));
    }

    auto* summary = new juce::DynamicObject();
    summary->setProperty ("schemaVersion", 1);
    summary->setProperty ("scanFormatMode", report.scanFormatMode);
    summary->setProperty ("scanFormatLabel", report.scanFormatLabel);
    summary->setProperty ("customScanPaths", paths);
    summary->setProperty ("scannedPlugins", plugins);
    summary->setProperty ("quarantine", quarantine);
    // Tells whether the log file exists at this moment. A report without a log gives false, since
    // an empty juce::File does not exist as a file.
    summary->setProperty ("pluginScanLogIncluded", report.scanLogFile.existsAsFile());
    return juce::var (summary);
}

} // namespace qo::desktop
