/*
 * Connects the AI tool service to the controller: it builds the service, starts or stops its
 * server from a stored setting, and supplies the callbacks through which tools act on the
 * application. Control enters in two ways. The modal calls the enable and regenerate methods,
 * which change the service and then publish a fresh state snapshot, while tool calls arrive
 * through the hooks and are forwarded to the session, the undo transactions and the other flows.
 * Project loading and metronome changes have their own entries here, which check the request first
 * and answer in JSON. The hooks hold a plain pointer to the controller, so the service must not
 * call them once the controller is gone.
 */
#include "desktop/browser/DesktopBrowserPageInstall.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/controller/DesktopProjectLibrary.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/MidiInstrumentIoJson.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/SettingChangeStepNames.h"
#include "mcp/ToolArguments.h"

namespace qo::desktop
{

// The controller's side of the AI tool service: the service built last in the construction
// (and destroyed first), the enable switch and the token regeneration of the tool server modal
// with their log lines, and the host hooks through which the tools reach the footer's
// transport, the undo steps, the project load and the workspace window. Message thread.

namespace
{
    /** Owns the service in the controller's slot for the service it destroys first. */
    struct McpServiceHolder final : DesktopControllerService
    {
        explicit McpServiceHolder (std::unique_ptr<DesktopMcpService> serviceToOwn)
            : service (std::move (serviceToOwn))
        {
        }

        std::unique_ptr<DesktopMcpService> service;
    };

    void writeLogLine (const juce::String& line)
    {
        juce::Logger::writeToLog (line);
    }
} // namespace

// Needs diagnosticsFlows and settingTools to exist already, because both are dereferenced during
// this call. The other flows named in the hook lambdas are reached when a tool runs. The server is
// started as the last step, after the service is stored and its MIDI device source and diagnostics
// sources are set.
void DesktopPlayerComponent::Impl::createMcpService()
{
    auto* settings = applicationProperties.getUserSettings();
    // Without a settings file the folder is an empty File, so the service is still built and
    // receives no usable path.
    const auto settingsFolder = settings != nullptr ? settings->getFile().getParentDirectory() : juce::File();
    auto service = std::make_unique<DesktopMcpService> (session, engine, makeMcpHostHooks(), settingsFolder);
    // The raw pointer is taken before the move, since service is null afterwards. The holder owns
    // the object and mcpService merely refers to it.
    auto* created = service.get();
    setToolService (std::make_unique<McpServiceHolder> (std::move (service)));
    mcpService = created;
    mcpService->setMidiInputDevices ([this] { return midiPortsInUse().availableInputs(); });

    // Support bundles carry the tool-call history and must never carry the token.
    diagnosticsFlows->sources.toolCallHistory = [this]
    { return mcpService != nullptr ? mcpService->toolCallHistoryToJson() : juce::var(); };
    // Port 0 stands for "not running": a stopped server reports 0 here even if the service still
    // holds a port number.
    diagnosticsFlows->sources.toolServerPort = [this]
    { return mcpService != nullptr && mcpService->isServerRunning() ? mcpService->getServerPort() : 0; };
    diagnosticsFlows->sources.toolServerToken = [this]
    { return mcpService != nullptr ? mcpService->getToken() : juce::String(); };

    // The three outcomes are told apart in the log: off by setting, listening with its port, or
    // wanted but not started. The last leaves the setting as it is.
    if (! isMcpServerEnabledSetting())
        writeLogLine ("QO Studio MCP server disabled in app settings");
    else if (mcpService->start())
        writeLogLine ("QO Studio MCP server listening on 127.0.0.1:" + juce::String (mcpService->getServerPort()));
    else
        writeLogLine ("QO Studio MCP server not started (no free port)");
}

// The stored wish, not the actual state of the server: it can be true while the server failed to
// start. Missing settings or a missing key both read as false, so the server stays off until it is
// switched on.
bool DesktopPlayerComponent::Impl::isMcpServerEnabledSetting() const
{
    auto* settings = applicationProperties.getUserSettings();
    return settings != nullptr && settings->getBoolValue (mcpServerEnabledKey, false);
}

void DesktopPlayerComponent::Impl::setMcpServerEnabled (bool enabled)
{
    // Compares with the stored setting rather than with the running server. Switching on when the
    // setting is already on therefore returns here, with no new start, no log line and no
    // notification.
    if (enabled == isMcpServerEnabledSetting() || mcpService == nullptr)
        return;

    if (auto* settings = applicationProperties.getUserSettings())
    {
        // Stored and saved before the server is touched, so the choice is kept whatever start()
        // returns. The notification below also reads the setting back through getMcpServerState,
        // so it has to be written by then.
        settings->setValue (mcpServerEnabledKey, enabled);
        DesktopSettingsStore::saveIfNeeded (applicationProperties);
    }

    if (! enabled)
    {
        mcpService->stop();
        writeLogLine ("QO Studio MCP server disabled");
    }
    else if (mcpService->start())
    {
        writeLogLine ("QO Studio MCP server enabled on 127.0.0.1:" + juce::String (mcpService->getServerPort()));
    }
    else
    {
        // The setting stays on: the next start-up or regeneration tries again.
        writeLogLine ("QO Studio MCP server enable failed (no free port)");
    }

    // Reached after a stop, a successful start and a failed start alike, so the views also learn
    // of "enabled but not running".
    notifyMcpServerStateChanged();
}

// Changes the token whether or not the server runs. The start that may follow needs three things:
// regenerateToken() returned true, the setting is on, and the server is not running. A server
// switched off by the user thus stays off.
void DesktopPlayerComponent::Impl::regenerateMcpToken()
{
    if (mcpService == nullptr)
        return;

    // A server that had failed to start gets another attempt with the new token.
    if (mcpService->regenerateToken() && isMcpServerEnabledSetting() && ! mcpService->isServerRunning())
        mcpService->start();

    // Asks for the running state after the possible restart above, so a server that has just come
    // up is logged as running.
    writeLogLine (mcpService->isServerRunning() ? "QO Studio MCP server token regenerated"
                                                : "QO Studio MCP server token regenerated while server is off");
    notifyMcpServerStateChanged();
}

// Builds a snapshot by value from the setting and the service. Without a service, enabled still
// follows the setting while the other fields keep the defaults of McpServerState.
McpServerState DesktopPlayerComponent::Impl::getMcpServerState() const
{
    McpServerState state;
    state.enabled = isMcpServerEnabledSetting();

    if (mcpService != nullptr)
    {
        state.running = mcpService->isServerRunning();
        // Port and token are copied even when the server is stopped, so a reader must look at
        // running before treating the port as open.
        state.port = mcpService->getServerPort();
        state.token = mcpService->getToken();
    }

    return state;
}

void DesktopPlayerComponent::Impl::notifyMcpServerStateChanged()
{
    // Taken once, so the modal and the listener receive the same values.
    const auto state = getMcpServerState();

    // An OFF while the modal is open shows at once.
    if (mcpModal.isVisible())
        mcpModal.setServerState (state);

    if (onMcpServerStateChanged != nullptr)
        onMcpServerStateChanged (state);
}

void DesktopPlayerComponent::Impl::showMcpModal()
{
    // The bounds are set on each showing, so the modal fits the window's present size, and the
    // state is read anew with them.
    mcpModal.setBounds (getLocalBounds());
    mcpModal.show (getMcpServerState());
}

//==============================================================================
DesktopMcpHostHooks DesktopPlayerComponent::Impl::makeMcpHostHooks()
{
    // The lambdas look up their members when a tool calls them, so they follow later changes. The
    // two fill calls run at once, while the service is still being constructed and mcpService is
    // not yet set.
    DesktopMcpHostHooks hooks;
    fillPluginScanHooks (hooks);
    hooks.openPadInstrumentEditor = [this] (domain::PadTrackId pad)
    { return instrumentFlows->openPadInstrumentEditor (pad); };
    hooks.openInstrumentTrackEditor = [this] (std::uint64_t trackId)
    { return instrumentFlows->openInstrumentTrackEditor (trackId); };
    hooks.getMidiInstrumentIo = [this]
    {
        // The double call is intended: the first pair of parentheses gets the provider function,
        // the second runs it. Outputs and the current audio device are thus read afresh for each
        // request.
        return makeMidiInstrumentIoJson (midiOutputChoicesProvider()(),
                                         inputChannelNamesOf (deviceManager->getCurrentAudioDevice()));
    };
    settingTools->fillHooks (hooks);

    hooks.transportPlay = [this]
    {
        // The footer's button toggles; "play" while already running changes nothing.
        using State = runtime::ProjectSession::TransportState;
        const auto state = session.getTransportState();

        if (state != State::playing && state != State::recording)
            transportRecording->togglePlayback();
    };
    hooks.transportPause = [this] { transportRecording->pausePlayback(); };
    hooks.transportStop = [this] { transportRecording->handleStopButton(); };
    hooks.transportRecordArm = [this] { transportRecording->handleRecordButton(); };
    hooks.transportPanic = [this] { session.hardStopTransport (&engine); };

    hooks.loadProject = [this] (const juce::File& file, bool allowDiscardUnsaved)
    { return loadProjectForTool (file, allowDiscardUnsaved); };
    hooks.runBrowserTool = [this] (const juce::String& command, const juce::var& arguments)
    { return runBrowserToolOn (lowerWorkspaceHost, command, arguments); };

    hooks.beginSequencerEdit = [this] (const juce::String& name)
    {
        // An edit already open is refused with false, so a tool cannot slip its changes into
        // someone else's undo step or commit it early.
        if (editTransactions.isSequencerEditOpen())
            return false;

        editTransactions.beginSequencerEdit (name);
        // The answer is read back from the transactions instead of assumed, so true means that an
        // edit is really open and the caller has one to commit.
        return editTransactions.isSequencerEditOpen();
    };
    hooks.commitSequencerEdit = [this] { editTransactions.commitSequencerEdit(); };
    hooks.beginProjectEdit = [this] (const juce::String& name)
    {
        if (editTransactions.isProjectEditOpen())
            return false;

        editTransactions.beginProjectEdit (name);
        return editTransactions.isProjectEditOpen();
    };
    hooks.commitProjectEdit = [this] { editTransactions.commitProjectEdit(); };
    hooks.cancelProjectEdit = [this] { editTransactions.cancelProjectEdit(); };
    hooks.revertProjectEdit = [this]
    {
        // The refresh runs only if the revert reports that it did something; otherwise the views
        // are left alone.
        if (editTransactions.revertProjectEdit())
            refreshAfterUndoRedo();
    };

    hooks.getMetronomeState = [this] { return metronomeStateJson(); };
    hooks.setMetronomeSettings = [this] (const juce::var& arguments) { return setMetronomeForTool (arguments); };

    hooks.getWorkspaceWindowState = [this] { return workspaceWindow->workspaceWindowStateJson(); };
    hooks.toggleWorkspace = [this]
    {
        workspaceWindow->toggleWorkspaceVisibility();
        // The state is read after the toggle, so the tool's answer describes the result of its own
        // call.
        return workspaceWindow->workspaceWindowStateJson();
    };
    hooks.setWorkspaceDetached = [this] (bool detached)
    {
        if (detached)
            workspaceWindow->detachWorkspaceWindow();
        else
            workspaceWindow->attachWorkspaceWindow();

        return workspaceWindow->workspaceWindowStateJson();
    };
    hooks.setWorkspacePanePage = [this] (const juce::String& pane, const juce::String& page)
    { return workspaceWindow->setWorkspacePanePageForTool (pane, page); };
    hooks.setWorkspaceSplitRatio = [this] (float ratio)
    {
        workspaceWindow->setDetachedWorkspaceSplit (ratio);
        return workspaceWindow->workspaceWindowStateJson();
    };

    hooks.getDiagnosticsStatus = [this] { return diagnosticsFlows->getDiagnosticsStatusJson(); };
    hooks.exportSupportBundle = [this] { return diagnosticsFlows->exportSupportBundleJson(); };
    hooks.requestSafeMode = [this] { return diagnosticsFlows->requestSafeModeJson(); };
    hooks.listDiagnosticSessions = [this] { return diagnosticsFlows->listDiagnosticSessionsJson(); };
    hooks.getLastCrashSummary = [this] { return diagnosticsFlows->getLastCrashSummaryJson(); };
    hooks.clearOldDiagnostics = [this] { return diagnosticsFlows->clearOldDiagnosticsJson(); };
    // The SONG stem separation's tool entry and its job; their answers pass through unchanged.
    hooks.requestStemSeparation = [this] (const juce::String& stemId,
                                          const runtime::TimelineBounceRenderRequest& request, bool importBackTrack,
                                          int expectedGeneration) {
        return stemSeparations->getTimeline().separateTimelineStem (stemId, request, importBackTrack,
                                                                    expectedGeneration);
    };
    hooks.getStemSeparationJob = [this] (const juce::String& jobId)
    { return stemSeparations->getTimeline().jobToJson (jobId); };
    hooks.cancelStemSeparationJob = [this] (const juce::String& jobId)
    { return stemSeparations->getTimeline().cancelJob (jobId); };

    return hooks;
}

//==============================================================================
juce::var DesktopPlayerComponent::Impl::loadProjectForTool (const juce::File& file, bool allowDiscardUnsaved)
{
    // Tested ahead of exists(), which is also false for an empty path, so that the caller gets the
    // more exact message.
    if (file.getFullPathName().isEmpty())
        return mcp::makeToolErrorResult ("Project path is empty.");

    if (! file.exists())
        return mcp::makeToolErrorResult ("Project path does not exist.");

    // The first of two guards on the current state. allowDiscardUnsaved lifts this one alone: with
    // unsaved changes and an open project edit, passing true still ends in the refusal below.
    if (session.hasUnsavedChanges() && ! allowDiscardUnsaved)
        return mcp::makeToolErrorResult (
            "Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway.");

    if (editTransactions.isProjectEditOpen() || undoHistory.isPerformingUndoRedo())
        return mcp::makeToolErrorResult ("Project load is unavailable while another undo gesture is active.");

    // As a load from the menu: the outcome's handling clears the history on success (the
    // replaced project is not brought back into the loaded package by an undo) and shows the
    // problem overlay on failure.
    const auto outcome = session.loadProject (projectSourceForChosenFile (file), &engine);
    // Runs for success and failure alike, before the answer is built, so the interface has handled
    // the outcome by the time the tool hears of it.
    projectFlows->handleProjectOperationOutcome (outcome);

    if (! outcome.succeeded)
        return mcp::makeToolErrorResult (outcome.message.empty() ? juce::String ("Project load failed.")
                                                                 : juce::String::fromUTF8 (outcome.message.c_str()));

    // The name, location and generation come from the session after the load and so describe the
    // new project. sourcePath repeats the file asked for, which can differ from projectLocation
    // because the session was given projectSourceForChosenFile (file).
    return makeJsonObject ({{"ok", true},
                            {"message", juce::String::fromUTF8 (outcome.message.c_str())},
                            {"sourcePath", file.getFullPathName()},
                            {"projectLocation", session.getProjectLocation().getFullPathName()},
                            {"projectName", juce::String::fromUTF8 (session.getProjectName().c_str())},
                            {"modelGeneration", session.getModelGeneration()}});
}

//==============================================================================
juce::var DesktopPlayerComponent::Impl::metronomeStateJson() const
{
    const auto& settings = settingChanges->getMetronomeSettings();
    return makeJsonObject ({{"ok", true},
                            {"division", metronomeDivisionText (settings.division)},
                            {"type", metronomeTypeText (settings.type)},
                            {"countIn", metronomeCountInText (settings.countIn)},
                            {"barAccent", settings.barAccent},
                            {"quarterAccent", settings.quarterAccent},
                            {"eighthAccent", settings.eighthAccent},
                            {"sixteenthAccent", settings.sixteenthAccent},
                            {"enabledForCurrentTransport", transportRecording->isMetronomeActiveForTransport()},
                            {"modelGeneration", session.getModelGeneration()}});
}

namespace
{
    /** A choice argument read with its parser; none when absent, the refusal text when its
        text is not one of the choices. */
    template <typename Value, typename Parse>
    juce::String readMetronomeChoice (const juce::var& arguments, const char* name, Parse parse, Value& target,
                                      const char* refusal)
    {
        // An empty result means "no objection" and covers both an absent argument and an accepted
        // one. In the absent case target keeps its present value, which is what allows partial
        // updates.
        if (! mcp::hasJsonProperty (arguments, name))
            return {};

        // The value is turned into text before parsing, so a JSON value of another type is judged
        // by its text form and refused if that is no choice.
        const auto parsed = parse (arguments[name].toString());

        if (! parsed.has_value())
            return refusal;

        target = static_cast<Value> (*parsed);
        return {};
    }
} // namespace

// Applies a partial change: arguments that are left out keep their current values. With
// {"division": "1/8", "type": "X"} the division is written into the local copy, the type is
// refused, and the copy is dropped, so the live settings stay untouched.
juce::var DesktopPlayerComponent::Impl::setMetronomeForTool (const juce::var& arguments)
{
    const auto refuse = [this] (const juce::String& error) {
        return makeJsonObject ({{"ok", false}, {"error", error}, {"modelGeneration", session.getModelGeneration()}});
    };

    if (arguments.getDynamicObject() == nullptr)
        return refuse ("Arguments must be an object");

    // A copy, as auto drops the reference; the edits below stay local until
    // applyMetronomeSettings.
    auto next = settingChanges->getMetronomeSettings();

    // The first refused choice wins, in this order; nothing is applied after one.
    for (const auto& error : {readMetronomeChoice (arguments, "division", parseMetronomeDivision, next.division,
                                                   "division must be one of 1/4, 1/8, 1/16"),
                              readMetronomeChoice (arguments, "type", parseMetronomeType, next.type,
                                                   "type must be one of REC, PLAY, PLAY + REC, NO METRONOME"),
                              readMetronomeChoice (arguments, "countIn", parseMetronomeCountIn, next.countIn,
                                                   "countIn must be one of 4 BEATS, 8 BEATS, NO COUNT IN")})
        if (error.isNotEmpty())
            return refuse (error);

    // Levels convert as JSON values do: a numeric text is read, true is 1, anything else 0.
    for (auto [name, level] :
         {std::pair{"barAccent", &next.barAccent}, std::pair{"quarterAccent", &next.quarterAccent},
          std::pair{"eighthAccent", &next.eighthAccent}, std::pair{"sixteenthAccent", &next.sixteenthAccent}})
        if (mcp::hasJsonProperty (arguments, name))
            *level = static_cast<float> (static_cast<double> (arguments[name]));

    // Must be a copy taken before the apply. A reference would show the new values afterwards, and
    // the undo step would have the same state on both sides.
    const auto before = settingChanges->getMetronomeSettings();
    settingChanges->applyMetronomeSettings (clampMetronomeLevels (next), true, true);
    // The "after" side is read back from the settings in force rather than taken from next, whose
    // levels may have been clamped on the way. The step then records what was really applied.
    settingChanges->recordMetronomeSettingsChange (before, settingChanges->getMetronomeSettings(),
                                                   metronomeSettingsStepName ({}));
    // Answers with the full current state, so the caller can see clamped levels and the values it
    // did not send.
    return metronomeStateJson();
}

} // namespace qo::desktop
