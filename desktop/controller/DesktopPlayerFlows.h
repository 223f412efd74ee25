#pragma once

// The flows and components the player controller owns, declared without their headers: the
// controller's header names them, and each flow's header is included only by the controller
// files that build or call it (and by its other users), so editing a flow's header rebuilds
// only those.

namespace qo::audio
{
class SystemAudioCapture;
}

namespace qo::ui
{
struct MainWindowLayout;
struct PadMidiOutputChoice;
} // namespace qo::ui

namespace qo::desktop
{

class DesktopAudioDevices;
class DesktopDiagnosticsFlows;
class DesktopHeader;
class DesktopInsertEffectEditorModal;
class DesktopInsertFlows;
class DesktopInstrumentFlows;
class DesktopKeyboardWindowFlow;
class DesktopLiveMidiBounce;
class DesktopMcpServerSwitch;
class DesktopMcpService;
class DesktopMetronomeWindowFlow;
class DesktopMidiClipEditorFlow;
class DesktopMidiInputRouting;
class DesktopMidiMappingFlow;
class DesktopMidiMonitorSwitch;
class DesktopMidiOutputs;
class DesktopPadAudition;
class DesktopPluginScanFlow;
class DesktopProjectFlows;
class DesktopSettingChanges;
class DesktopSettingTools;
class DesktopSettingsModalFlow;
class DesktopShortcuts;
class DesktopTempoSignatureChanges;
class DesktopTimelineCommandTarget;
class DesktopTimelineCommands;
class DesktopTimelineInputRecorder;
class DesktopTimelineListen;
class DesktopTimelineRecordingFlow;
class DesktopTimelineWorkspace;
class DesktopTransportFooter;
class DesktopTransportRecording;
class DesktopUndoSteps;
class DesktopWorkspaceModeBar;
class SettingsModal;
class SongRenderFlow;
class StemSeparations;
class StemServiceKeyFlow;
class TimelineBounces;
struct DesktopMcpHostHooks;
struct DesktopRenderSetup;
struct DesktopTimelineSettingsLink;
struct StemServiceKeyContext;

} // namespace qo::desktop
