/*
 * Builds the input recorder, shows its live takes in the timeline's track area, and then builds
 * the recording flow around it. The flow gets references to the controller's devices, settings and
 * transport, plus callbacks for project edits, error messages and handing a result to the live
 * MIDI bounce.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/midi/DesktopLiveMidiBounce.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"

namespace qo::desktop
{

// The song's input recorder and its flow (desktop/timeline/recording), built after the timeline
// page whose lanes show the growing takes. Message thread.

void DesktopPlayerComponent::Impl::createTimelineInputRecorder()
{
    // Must come first, since both the track area and the flow below refer to this object. The
    // controller keeps ownership; the track area gets only a raw pointer.
    timelineInputRecorder = std::make_unique<DesktopTimelineInputRecorder> (engine, systemAudioCapture.get());

    if (auto* page = findTimelineWorkspace())
        page->getTrackArea().setLiveTakes (timelineInputRecorder.get());

    // The dereferenced members must exist by now, whereas the live MIDI bounce is checked only
    // when a result arrives.
    timelineRecording = std::make_unique<DesktopTimelineRecordingFlow> (DesktopTimelineRecordingFlow::Context{
        session, engine, *deviceManager, *timelineInputRecorder, *audioDevices, *settingChanges, *diagnosticsFlows,
        *transportRecording, systemAudioCapture.get(),
        [this] (TimelineRecordingResult& result)
        { return liveMidiBounce != nullptr && liveMidiBounce->handOverRecordingToLiveMidiBounce (result); },
        [this] (const juce::String& name) { beginProjectEdit (name); }, [this] { commitProjectEdit(); },
        [this] { cancelProjectEdit(); }, [this] (const juce::String& message) { showAudioImportFailed (message); },
        [this] (const juce::String& title, const juce::String& heading, const juce::String& message)
        { showProblemOverlay (title, heading, message); }});
}

} // namespace qo::desktop
