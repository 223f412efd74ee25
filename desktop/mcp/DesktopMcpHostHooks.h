#pragma once

#include "desktop/mcp/McpExternalPluginListItem.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"
#include "runtime/TimelineBounceRenderRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qo::desktop
{

/**
    What the AI tool service asks of the application controller: the footer's transport, undo
    steps, the project load, pages, settings, devices, plug-in scanning, stem separation and
    diagnostics. The controller fills the record in its constructor with lambdas that capture
    it and hands it to `DesktopMcpService`, which keeps its own copy for its whole life and
    never holds the controller itself.

    Any member may be empty (a host that offers less, a test host): the tool that needs it then
    fails with its own "unavailable" text, or does without it where noted here. Results named
    `juce::var` are JSON objects; the controller refuses with {"ok": false, "error": text}.

    Called only on the message thread, inside a tool handler or a job completion, never while
    the service holds its lock.
*/
struct DesktopMcpHostHooks
{
    using Json = juce::var;

    //==============================================================================
    // Transport (an empty one does nothing)

    /** The footer's play: plays the active playback target. */
    std::function<void()> transportPlay;
    /** Pauses at the current position, stops the session's transport, re-applies the
        metronome to the engine. */
    std::function<void()> transportPause;
    /** The footer's stop. */
    std::function<void()> transportStop;
    /** The footer's record arm. */
    std::function<void()> transportRecordArm;
    /** The session's hard stop: everything silent at once. */
    std::function<void()> transportPanic;

    //==============================================================================
    // Project and undo steps

    /** Loads a package, or imports another project file, for a tool (path, allow discarding
        unsaved changes). Empty: "Project loading is unavailable". */
    std::function<Json (const juce::File&, bool allowDiscardUnsaved)> loadProject;
    /** Opens a sequencer step unless one is pending or an undo or redo runs; true when it
        opened one now. Empty: the edit runs without a step. */
    std::function<bool (const juce::String& stepName)> beginSequencerEdit;
    /** Closes it, recording it when the sequencer state changed. */
    std::function<void()> commitSequencerEdit;
    /** Opens a project step (a snapshot of the project) unless one is pending or an undo or
        redo runs; true when it opened one now. */
    std::function<bool (const juce::String& stepName)> beginProjectEdit;
    /** Closes the project step under the name given when it opened. */
    std::function<void()> commitProjectEdit;
    /** Drops the pending project step; nothing is recorded. */
    std::function<void()> cancelProjectEdit;
    /** Drops the pending project step and puts back the project it captured, then refreshes
        the pages. Empty: `cancelProjectEdit` is used. */
    std::function<void()> revertProjectEdit;

    //==============================================================================
    // Pages, editors and instruments

    /** One sample browser command on the browser page that shows. Empty: "Browser workspace is
        not available". */
    std::function<Json (const juce::String& command, const Json& arguments)> runBrowserTool;
    /** Empty or false: "Instrument editor could not be opened". */
    std::function<bool (domain::PadTrackId)> openPadInstrumentEditor;
    /** Empty or false: "Instrument track editor could not be opened". */
    std::function<bool (std::uint64_t audioTrackId)> openInstrumentTrackEditor;
    /** MIDI outputs and audio input channel choices. Empty: "MIDI instrument IO provider
        unavailable". */
    std::function<Json()> getMidiInstrumentIo;

    //==============================================================================
    // Settings and devices

    /** The metronome state. Empty: the project state has no "metronome". */
    std::function<Json()> getMetronomeState;
    /** Empty: "Metronome settings are not available in this host". */
    std::function<Json (const Json& arguments)> setMetronomeSettings;
    /** Empty: "Audio device settings are not available in this host" (the project state
        leaves out "audioDeviceSettings"). */
    std::function<Json()> getAudioDeviceSettings;
    std::function<Json (const Json& arguments)> setAudioBlockSize;
    std::function<Json (const Json& arguments)> setAudioInputChannel;
    /** Empty: "Audio import settings are not available in this host" (the project state leaves
        out "audioImportSettings"). */
    std::function<Json()> getAudioImportSettings;
    std::function<Json (const Json& arguments)> setAudioImportSettings;
    /** Empty: "UI theme palette settings are not available in this host". */
    std::function<Json()> getUiThemePalette;
    std::function<Json (const juce::String& preset)> setUiThemePalette;
    /** Empty: "UI invert pads setting is not available in this host". */
    std::function<Json()> getUiInvertPads;
    std::function<Json (bool enabled)> setUiInvertPads;

    //==============================================================================
    // Workspace window (each answers the workspace window state object)

    /** Empty: "Workspace window state is unavailable". */
    std::function<Json()> getWorkspaceWindowState;
    /** Empty: "Workspace toggle is unavailable". */
    std::function<Json()> toggleWorkspace;
    /** Empty: "Workspace detach control is unavailable". */
    std::function<Json (bool detached)> setWorkspaceDetached;
    /** Empty: "Workspace pane page control is unavailable". */
    std::function<Json (const juce::String& pane, const juce::String& page)> setWorkspacePanePage;
    /** Empty: "Workspace split control is unavailable". */
    std::function<Json (float ratio)> setWorkspaceSplitRatio;

    //==============================================================================
    // Plug-in scanning

    /** "vst", "au" or "vst_au". */
    std::function<juce::String()> getPluginScanFormatMode;
    /** "VST", "AU" or "VST + AU". */
    std::function<juce::String()> getPluginScanFormatLabel;
    /** Empty: "Plugin scan format setter is unavailable". */
    std::function<bool (const juce::String& mode)> setPluginScanFormat;
    /** Empty: "Scanned plugin provider is unavailable". */
    std::function<std::vector<McpExternalPluginListItem>()> listScannedPlugins;
    /** The enabled effect plug-ins offered for inserts. Empty: "External insert plugin provider
        is unavailable". */
    std::function<std::vector<domain::ExternalPluginInsertState>()> listExternalInsertPlugins;
    /** Empty: "Scanned plugin enabled setter is unavailable". */
    std::function<bool (const juce::String& identifier, bool enabled)> setScannedPluginEnabled;
    /** Empty: "VST scan path provider is unavailable". */
    std::function<std::vector<juce::File>()> getVstScanPaths;
    /** Empty: "VST scan path add provider is unavailable". */
    std::function<bool (const juce::File&)> addVstScanPath;
    /** Empty: "VST scan path remove provider is unavailable". */
    std::function<bool (const juce::File&)> removeVstScanPath;

    //==============================================================================
    // Song timeline, stems and audio-to-MIDI

    /** The timeline and recording dispatcher. Empty: "Timeline workspace is not available". */
    std::function<Json (const juce::String& command, const Json& arguments)> runTimelineTool;
    /** Starts a timeline stem separation (stem id, range and items, import back as a track,
        expected generation or -1). Empty: "Stem separation is not available in this host". */
    std::function<Json (const juce::String& stemId, const runtime::TimelineBounceRenderRequest&, bool importBackTrack,
                        int expectedGeneration)>
        requestStemSeparation;
    /** Empty: "Stem separation job status is not available in this host". */
    std::function<Json (const juce::String& jobId)> getStemSeparationJob;
    /** Empty: "Stem separation cancellation is not available in this host". */
    std::function<Json (const juce::String& jobId)> cancelStemSeparationJob;
    /** {"ok": true, "cancelRequested", "running"}. Empty: "Audio MIDI extraction cancellation
        is not available in this host". */
    std::function<Json()> cancelAudioMidiExtraction;

    //==============================================================================
    // Diagnostics

    /** Empty: "Desktop diagnostics are unavailable". */
    std::function<Json()> getDiagnosticsStatus;
    /** Empty: "Desktop support bundle export is unavailable". */
    std::function<Json()> exportSupportBundle;
    /** Empty: "Desktop safe mode request is unavailable". */
    std::function<Json()> requestSafeMode;
    /** Empty: "Diagnostic session listing is unavailable". */
    std::function<Json()> listDiagnosticSessions;
    /** Empty: "Last crash summary is unavailable". */
    std::function<Json()> getLastCrashSummary;
    /** {"ok": true, "removedFileCount"}. Empty: "Clearing old diagnostics is unavailable". */
    std::function<Json()> clearOldDiagnostics;
};

} // namespace qo::desktop
