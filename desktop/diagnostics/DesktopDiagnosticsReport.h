#pragma once

#include "audio/devices/AudioDeviceChoices.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/EnginePerformanceStats.h"
#include "desktop/diagnostics/DesktopDiagnosticsSnapshot.h"
#include "desktop/diagnostics/SupportPathHash.h"
#include "runtime/PerformanceStatusProvider.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace qo::desktop
{

/**
    The pieces of the diagnostics documents that depend on nothing but their
    inputs: names, device lines, the engine figures as JSON and as the
    marker's one-line summary, the plug-in scan summary and the summary of a
    kept session marker. The controller assembles the documents from them
    (DesktopPlayerComponentDiagnostics.cpp).

    JSON objects keep their properties in the order written here; counters
    are integers, times and percentages doubles. Message thread.
*/

/** "PADS" ... "BROWSER" for pages 0 to 7, "unknown" otherwise. */
juce::String workspaceModeName (int page);

/** One "name [identifier]" per port, in the given order. */
juce::StringArray describeMidiPorts (const std::vector<audio::MidiPortChoice>& ports);

/** One object per plug-in slot: "processCalls", "averageProcessMs", "maximumProcessMs",
    "maximumProcessBlockSize", "effectId", "pluginName". */
juce::var externalPluginStatsToJson (const std::vector<audio::EnginePluginProcessEntry>& plugins);

/** "cbMs=<last>/<deadline> max=<maximum> fifo=<samples>/<capacity> raUnderruns=<n> xruns=<n>
    dropouts=<n> pluginAvgMaxMs=<average>/<maximum>", every time with two decimals. */
juce::String formatPerformanceLine (const audio::EnginePerformanceStats& stats);

/** Copies the engine figures into the marker's snapshot (plug-in texts trimmed, "none" when
    empty) together with the per-plug-in list and the performance line. */
void copyEngineFiguresIntoSnapshot (const audio::EnginePerformanceStats& stats, DesktopDiagnosticsSnapshot& snapshot);

/** The "audioPerformance" object of the audio and MIDI status. */
juce::var audioPerformanceToJson (const audio::EnginePerformanceStats& stats);

/** "<name> open=<bool> sampleRate=<rate> bufferSize=<n> inputs=<n> outputs=<n>" of a device,
    or "none state=<state> reason=<reason>" without one. */
juce::String describeAudioDevice (juce::AudioIODevice* device, const audio::SafeAudioDeviceCoordinator::Status& status);

/** The main window's audio status: coordinator texts, the device's figures (defaults without
    one) and the engine figures without the per-plug-in list. */
runtime::PerformanceStatusSnapshot
makePerformanceStatusSnapshot (const audio::SafeAudioDeviceCoordinator::Status& status, juce::AudioIODevice* device,
                               audio::EnginePerformanceStats stats);

/** The summary of a kept session marker: "marker", "found", then either "parseError" or the
    marker's identity, "cleanExit" and "operations". */
juce::var describeSessionMarkerJson (const juce::File& marker);

/** A known plug-in as the plug-in host lists it. */
struct PluginScanListItem
{
    juce::String name, descriptiveName, formatName, identifierString, fileOrIdentifier, manufacturerName, category;
    bool enabled = true;
};

/** What the plug-in host tells diagnostics about its scanning. The defaults are those of a
    host that has never scanned: VST folders only, nothing known, no log. */
struct PluginScanReport
{
    juce::String scanFormatMode{"vst"};
    juce::String scanFormatLabel{"VST"};
    juce::Array<juce::File> customScanPaths;
    std::vector<PluginScanListItem> scannedPlugins;
    /** Keys "<format>\t<plug-in file or identifier>". */
    juce::StringArray quarantine;
    juce::File scanLogFile;
};

/** The bundle's "vst-scan-summary.json": every path hashed with `key`. */
juce::var buildVstScanSummaryJson (const PluginScanReport& report, const SupportPathHashKey& key);

} // namespace qo::desktop
