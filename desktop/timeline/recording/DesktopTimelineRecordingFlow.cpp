/*
 * Ties the transport to the input recorder and turns finished takes into audio clips.
 * `syncTimelineInputRecording` compares the transport state with the recorder and either starts it
 * with the armed tracks or calls `finishTimelineRecording`. That stops the recorder through
 * `importRecordedTakes`, which offers the result to a live bounce and otherwise imports take by
 * take inside one project edit. The flow keeps no state beyond its context, so the recorder's
 * `isRecording` is what tells a new recording from a running one.
 */
#include "desktop/timeline/recording/DesktopTimelineRecordingFlow.h"

#include "audio/devices/InputSourceIds.h"
#include "audio/devices/SystemAudioCapture.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/devices/DesktopAudioDevices.h"
#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"
#include "runtime/ProjectSession.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cmath>
#include <optional>

namespace qo::desktop
{

namespace
{
    juce::String recordingLogPrefix()
    {
        return "QO Studio timeline recording: ";
    }

    /** Frames at a rate and tempo as song ticks, rounded; 0 when either is not positive. */
    sequencer::Tick recordedTicks (std::int64_t frames, double sampleRate, double tempoBpm)
    {
        if (sampleRate <= 0.0 || tempoBpm <= 0.0)
            return 0;

        // For example, 96000 frames at 48000 Hz and 120 BPM are two seconds, or 4 quarter notes:
        // 96000 * 120 / (48000 * 60) = 4, times the ticks per quarter note.
        return static_cast<sequencer::Tick> (std::llround (static_cast<double> (frames) * tempoBpm *
                                                           static_cast<double> (sequencer::ticksPerQuarterNote) /
                                                           (sampleRate * 60.0)));
    }

    void deleteTakeFile (const RecordedTimelineTake& take)
    {
        // Paths travel in the records as UTF-8 in a std::string, so they are decoded as such;
        // names outside ASCII would otherwise not find their file.
        const juce::File file (juce::String::fromUTF8 (take.filePath.c_str()));

        if (file.existsAsFile())
            file.deleteFile();
    }
} // namespace

DesktopTimelineRecordingFlow::DesktopTimelineRecordingFlow (Context contextToUse)
    : context (std::move (contextToUse))
{
}

std::vector<TimelineRecordingTarget> DesktopTimelineRecordingFlow::makeTimelineRecordingTargets()
{
    std::vector<TimelineRecordingTarget> targets;

    for (const auto trackId : context.audioDevices.armedTimelineTracks())
    {
        // An armed id the session no longer has would record a take nothing can import.
        if (context.session.findAudioTrack (trackId) == nullptr)
            continue;

        const auto source = context.settingChanges.getAudioTrackInputSource (trackId);
        TimelineRecordingTarget target;
        target.trackId = trackId;
        target.sourceId = source.toStdString();
        // The parse can answer with a negative number, which becomes channel 0.
        target.firstChannel = std::max (0, audio::parseInputSourceChannel (source));
        target.channelCount = source.startsWith (audio::deviceMonoSourcePrefix) ? 1 : 2;
        targets.push_back (std::move (target));
    }

    return targets;
}

void DesktopTimelineRecordingFlow::syncTimelineInputRecording()
{
    const auto recording = context.session.getTransportState() == runtime::ProjectSession::TransportState::recording;

    if (! recording)
    {
        if (context.recorder.isRecording())
            finishTimelineRecording();

        return;
    }

    // Repeated calls during a recording end here, so a running take is not restarted. A start that
    // failed leaves the recorder idle, and the next call tries again.
    if (context.recorder.isRecording() || ! context.session.getActivePlaybackTarget().isSong())
        return;

    const auto targets = makeTimelineRecordingTargets();

    if (targets.empty())
    {
        juce::Logger::writeToLog (recordingLogPrefix() + "no armed audio tracks selected");
        return;
    }

    // An error from the device inputs matters when the armed tracks need device channels. With
    // none needed, the recording goes ahead in spite of it.
    if (const auto error = context.audioDevices.updateTimelineHardwareInputs();
        error.isNotEmpty() && context.audioDevices.requiredTimelineInputChannelCount() > 0)
    {
        showRecordingStartFailure (error);
        return;
    }

    // Read after the inputs were updated, so the rate is that of the device as it stands now.
    // Without a device it is 0, which the recorder refuses with its own message.
    auto* device = context.deviceManager.getCurrentAudioDevice();
    const auto sampleRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;

    if (! context.recorder.start (context.session.getSessionDirectory().getChildFile ("recordings"), sampleRate,
                                  targets))
    {
        juce::Logger::writeToLog (recordingLogPrefix() + "failed to start input recorder");
        showRecordingStartFailure (context.recorder.getLastError());
    }

    context.diagnosticsFlows.publishDiagnosticsSnapshot();
}

void DesktopTimelineRecordingFlow::finishTimelineRecording()
{
    // Comes first because it stops the recorder; the device inputs are updated once nothing reads
    // from them any more.
    importRecordedTakes();
    context.audioDevices.updateTimelineHardwareInputs();
    context.diagnosticsFlows.publishDiagnosticsSnapshot();
}

void DesktopTimelineRecordingFlow::importRecordedTakes()
{
    auto result = context.recorder.stop();

    // Once a live bounce has taken the result, its files are neither imported nor deleted here.
    if (context.handOverToLiveBounce != nullptr && context.handOverToLiveBounce (result))
        return;

    // No frame was captured, so the files hold no sound and are removed without opening a project
    // edit.
    if (! result.hasAudio)
    {
        for (const auto& take : result.takes)
            deleteTakeFile (take);

        return;
    }

    if (result.takes.empty())
        return;

    // Takes recorded together share one name, such as "REC 14.05.09", and one start tick.
    const auto name = juce::Time::getCurrentTime().formatted ("REC %H.%M.%S");
    const auto startTick = static_cast<sequencer::Tick> (result.captureStartTick);
    // Frames become ticks at the engine's tempo at this moment, after the recording.
    const auto lengthTicks = recordedTicks (result.totalSamples, result.sampleRate, context.engine.getTempoBpm());
    auto imported = false;

    // From here on the method has to reach the commit or cancel at its end, so a failing take does
    // not leave the loop early.
    context.beginProjectEdit ("Record audio");

    for (const auto& take : result.takes)
    {
        const auto lane = findTimelineTrack (take.trackId);
        const juce::File file (juce::String::fromUTF8 (take.filePath.c_str()));

        // The take's range is cleared before the import puts the take there; a take that
        // cannot be imported gives its lane back as it was, and keeps its file.
        std::optional<sequencer::SequencerArrangement> laneBefore;

        if (lane != 0 && lengthTicks > 0)
        {
            // A copy of the whole arrangement, made anew for each take: putting it back undoes
            // this take's clearing but keeps the clips of takes imported before it.
            laneBefore = context.engine.getArrangement();

            if (! context.transportRecording.clearAudioLaneRange (lane, startTick, startTick + lengthTicks))
                laneBefore.reset();
        }

        // A lane that goes away with its last clip leaves the take to the track.
        const auto importLane = context.engine.getArrangement().findAudioLane (lane) != nullptr ? lane : 0;
        // Either the lane or the track is passed, with 0 for the other: a track without a lane, or
        // whose lane went with the clearing, is named by its track id.
        const auto outcome = context.session.addAudioClipFromFile (context.engine, file, startTick, importLane,
                                                                   importLane == 0 ? take.trackId : 0, name);

        if (outcome.ok)
        {
            imported = true;
            // An imported take no longer needs its recording file; a failed one stays in the
            // recordings folder, so its sound is not lost.
            file.deleteFile();
        }
        else if (laneBefore.has_value())
        {
            context.engine.getArrangement() = std::move (*laneBefore);
        }

        // The log names the lane found before the clearing, even when the take was then given to
        // the track instead.
        auto line = recordingLogPrefix() + "import track=" + juce::String (static_cast<juce::uint64> (take.trackId)) +
                    " source=" + juce::String::fromUTF8 (take.sourceId.c_str()) +
                    " lane=" + juce::String (static_cast<juce::uint64> (lane)) +
                    " peak=" + juce::String (take.peak, 4) + " sampleRate=" + juce::String (result.sampleRate, 1) +
                    " succeeded=" + (outcome.ok ? "yes" : "no");

        if (outcome.message.isNotEmpty())
            line << " error=" << outcome.message;

        juce::Logger::writeToLog (line);

        // Each failure with a message is shown by itself, and the remaining takes are still tried.
        if (! outcome.ok && outcome.message.isNotEmpty())
            context.showImportFailed (outcome.message);
    }

    // A range is only left cleared under an imported take, which the session has committed.
    if (imported)
        context.commitProjectEdit();
    else
        context.cancelProjectEdit();
}

void DesktopTimelineRecordingFlow::showRecordingStartFailure (const juce::String& message)
{
    auto text = message;

    if (text.isEmpty() && context.systemAudioCapture != nullptr)
        text = context.systemAudioCapture->getStatus().detail;

    if (text.isEmpty())
        text = "Timeline recording could not start.";

    context.showProblem (DesktopProjectFlows::problemTitle, "Recording failed", text);
}

std::uint64_t DesktopTimelineRecordingFlow::findTimelineTrack (std::uint64_t trackId) const
{
    // A lane belongs to a track when its output route is the track's id; the first match wins. The
    // import takes 0 as "no lane" and hands the clip to the track.
    for (const auto& lane : context.engine.getArrangement().audioLanes())
        if (lane.outputRouteId == trackId)
            return lane.audioLaneId;

    return 0;
}

} // namespace qo::desktop
