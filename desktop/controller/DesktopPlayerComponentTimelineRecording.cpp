#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "audio/devices/InputSourceIds.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"

#include <cmath>
#include <optional>

namespace qo::desktop
{

// The song's input recording on the controller's side: the transport starts and stops the
// recorder, the takes become audio clips over the ranges they recorded, and a start that fails
// says why. Message thread.

namespace
{
    juce::String logPrefix()
    {
        return "QO Studio timeline recording: ";
    }

    /** Frames at a rate and tempo as song ticks, rounded; 0 when either is not positive. */
    sequencer::Tick recordedTicks (std::int64_t frames, double sampleRate, double tempoBpm)
    {
        if (sampleRate <= 0.0 || tempoBpm <= 0.0)
            return 0;

        return static_cast<sequencer::Tick> (std::llround (static_cast<double> (frames) * tempoBpm *
                                                           static_cast<double> (sequencer::ticksPerQuarterNote) /
                                                           (sampleRate * 60.0)));
    }

    void deleteTakeFile (const RecordedTimelineTake& take)
    {
        const juce::File file (juce::String::fromUTF8 (take.filePath.c_str()));

        if (file.existsAsFile())
            file.deleteFile();
    }
} // namespace

void DesktopPlayerComponent::Impl::createTimelineInputRecorder()
{
    timelineInputRecorder = std::make_unique<DesktopTimelineInputRecorder> (engine, systemAudioCapture.get());

    if (auto* page = findTimelineWorkspace())
        page->getTrackArea().setLiveTakes (timelineInputRecorder.get());
}

std::vector<TimelineRecordingTarget> DesktopPlayerComponent::Impl::makeTimelineRecordingTargets()
{
    std::vector<TimelineRecordingTarget> targets;

    for (const auto trackId : armedTimelineTracks())
    {
        // An armed id the session no longer has would record a take nothing can import.
        if (session.findAudioTrack (trackId) == nullptr)
            continue;

        const auto source = settingChanges->getAudioTrackInputSource (trackId);
        TimelineRecordingTarget target;
        target.trackId = trackId;
        target.sourceId = source.toStdString();
        target.firstChannel = std::max (0, audio::parseInputSourceChannel (source));
        target.channelCount = source.startsWith (audio::deviceMonoSourcePrefix) ? 1 : 2;
        targets.push_back (std::move (target));
    }

    return targets;
}

void DesktopPlayerComponent::Impl::syncTimelineInputRecording()
{
    if (timelineInputRecorder == nullptr)
        return;

    const auto recording = session.getTransportState() == runtime::ProjectSession::TransportState::recording;

    if (! recording)
    {
        if (timelineInputRecorder->isRecording())
            finishTimelineRecording();

        return;
    }

    if (timelineInputRecorder->isRecording() || ! session.getActivePlaybackTarget().isSong())
        return;

    const auto targets = makeTimelineRecordingTargets();

    if (targets.empty())
    {
        juce::Logger::writeToLog (logPrefix() + "no armed audio tracks selected");
        return;
    }

    if (const auto error = updateTimelineHardwareInputs();
        error.isNotEmpty() && requiredTimelineInputChannelCount() > 0)
    {
        showRecordingStartFailure (error);
        return;
    }

    auto* device = deviceManager->getCurrentAudioDevice();
    const auto sampleRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;

    if (! timelineInputRecorder->start (session.getSessionDirectory().getChildFile ("recordings"), sampleRate, targets))
    {
        juce::Logger::writeToLog (logPrefix() + "failed to start input recorder");
        showRecordingStartFailure (timelineInputRecorder->getLastError());
    }

    diagnosticsFlows->publishDiagnosticsSnapshot();
}

void DesktopPlayerComponent::Impl::finishTimelineRecording()
{
    importRecordedTakes();
    updateTimelineHardwareInputs();
    diagnosticsFlows->publishDiagnosticsSnapshot();
}

void DesktopPlayerComponent::Impl::importRecordedTakes()
{
    auto result = timelineInputRecorder->stop();

    if (handOverRecordingToLiveMidiBounce (result))
        return;

    if (! result.hasAudio)
    {
        for (const auto& take : result.takes)
            deleteTakeFile (take);

        return;
    }

    if (result.takes.empty())
        return;

    const auto name = juce::Time::getCurrentTime().formatted ("REC %H.%M.%S");
    const auto startTick = static_cast<sequencer::Tick> (result.captureStartTick);
    const auto lengthTicks = recordedTicks (result.totalSamples, result.sampleRate, engine.getTempoBpm());
    auto imported = false;

    beginProjectEdit ("Record audio");

    for (const auto& take : result.takes)
    {
        const auto lane = findTimelineTrack (take.trackId);
        const juce::File file (juce::String::fromUTF8 (take.filePath.c_str()));

        // The take's range is cleared before the import puts the take there; a take that
        // cannot be imported gives its lane back as it was, and keeps its file.
        std::optional<sequencer::SequencerArrangement> laneBefore;

        if (lane != 0 && lengthTicks > 0)
        {
            laneBefore = engine.getArrangement();

            if (! transportRecording->clearAudioLaneRange (lane, startTick, startTick + lengthTicks))
                laneBefore.reset();
        }

        // A lane that goes away with its last clip leaves the take to the track.
        const auto importLane = engine.getArrangement().findAudioLane (lane) != nullptr ? lane : 0;
        const auto outcome = session.addAudioClipFromFile (engine, file, startTick, importLane,
                                                           importLane == 0 ? take.trackId : 0, name);

        if (outcome.ok)
        {
            imported = true;
            file.deleteFile();
        }
        else if (laneBefore.has_value())
        {
            engine.getArrangement() = std::move (*laneBefore);
        }

        auto line = logPrefix() + "import track=" + juce::String (static_cast<juce::uint64> (take.trackId)) +
                    " source=" + juce::String::fromUTF8 (take.sourceId.c_str()) +
                    " lane=" + juce::String (static_cast<juce::uint64> (lane)) +
                    " peak=" + juce::String (take.peak, 4) + " sampleRate=" + juce::String (result.sampleRate, 1) +
                    " succeeded=" + (outcome.ok ? "yes" : "no");

        if (outcome.message.isNotEmpty())
            line << " error=" << outcome.message;

        juce::Logger::writeToLog (line);

        if (! outcome.ok && outcome.message.isNotEmpty())
            showAudioImportFailed (outcome.message);
    }

    // A range is only left cleared under an imported take, which the session has committed.
    if (imported)
        commitProjectEdit();
    else
        cancelProjectEdit();
}

void DesktopPlayerComponent::Impl::showRecordingStartFailure (const juce::String& message)
{
    auto text = message;

    if (text.isEmpty() && systemAudioCapture != nullptr)
        text = systemAudioCapture->getStatus().detail;

    if (text.isEmpty())
        text = "Timeline recording could not start.";

    showProblemOverlay (DesktopProjectFlows::problemTitle, "Recording failed", text);
}

std::uint64_t DesktopPlayerComponent::Impl::findTimelineTrack (std::uint64_t trackId) const
{
    for (const auto& lane : engine.getArrangement().audioLanes())
        if (lane.outputRouteId == trackId)
            return lane.audioLaneId;

    return 0;
}

} // namespace qo::desktop
