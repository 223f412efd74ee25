/*
 * Works out how many device input channels the armed timeline tracks need, opens or closes
 * hardware inputs to match, and writes each armed track's channels into the engine mix state. The
 * armed set and the recording state come through the timeline settings link, and a running input
 * recorder takes precedence over the link. Arming changes and explicit refreshes both update the
 * hardware first and then sync the engine.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/settings/DesktopSettingChanges.h"

#include "desktop/diagnostics/DesktopDiagnosticsFlows.h"

#include "audio/devices/InputSourceIds.h"

#include <algorithm>

namespace qo::desktop
{

// The device inputs the song timeline's armed tracks need, and their routing into the engine's
// mix state. Message thread only.

namespace
{
    constexpr int maximumTimelineInputs = 16;
} // namespace

// Gives an empty set while the link has no callback for it.
std::set<std::uint64_t> DesktopPlayerComponent::Impl::armedTimelineTracks() const
{
    return settingChanges->getTimelineSettingsLink().armedTrackIds != nullptr
               ? settingChanges->getTimelineSettingsLink().armedTrackIds()
               : std::set<std::uint64_t>{};
}

TimelineInputRecordingState DesktopPlayerComponent::Impl::timelineInputRecording() const
{
    if (timelineInputRecorder != nullptr && timelineInputRecorder->isRecording())
        return {true, timelineInputRecorder->recordsDeviceInput()};

    return settingChanges->getTimelineSettingsLink().inputRecording != nullptr
               ? settingChanges->getTimelineSettingsLink().inputRecording()
               : TimelineInputRecordingState{};
}

int DesktopPlayerComponent::Impl::requiredTimelineInputChannelCount()
{
    auto need = 0;

    for (const auto trackId : armedTimelineTracks())
    {
        if (session.findAudioTrack (trackId) == nullptr)
            continue;

        const auto source = settingChanges->getAudioTrackInputSource (trackId);

        // The device opens its first N channels, so the need is the highest zero-based channel
        // used, plus one. A mono source on channel 2 needs 3, a stereo source starting there needs
        // 4. A negative channel adds no need.
        if (const auto channel = audio::parseInputSourceChannel (source); channel >= 0)
            need = std::max (need, channel + 1 + (audio::inputSourceChannelCount (source) > 1 ? 1 : 0));
    }

    // A need of 18 is cut to 16.
    if (need > 0)
        return std::min (need, maximumTimelineInputs);

    // A recording from a device input whose track was disarmed meanwhile keeps its channels.
    return timelineInputRecording().recordsDeviceInput ? maximumTimelineInputs : 0;
}

// Returns an empty string on success or when nothing had to change, otherwise the device error.
juce::String DesktopPlayerComponent::Impl::updateTimelineHardwareInputs()
{
    const auto required = requiredTimelineInputChannelCount();
    auto& store = deviceCoordinator.getStore();
    juce::String error;

    if (required == 0)
    {
        if (! store.hasActiveInputChannels())
            return {};

        error = deviceCoordinator.disableInputMonitoring();
    }
    else
    {
        // The match is exact, so going from four needed channels to two also reconfigures the
        // device.
        if (store.hasExactlyFirstInputChannels (required))
            return {};

        error = deviceCoordinator.enableInputMonitoringChannels (required);
    }

    // Runs before the error check, so the settings page is refreshed after a failed change too.
    settingChanges->refreshSettingsDeviceSection (true);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog (juce::String ("QO Studio desktop audio: ") + (required > 0 ? "enable" : "disable") +
                                  " timeline hardware input failed requiredInputs=" + juce::String (required) +
                                  " error=" + error);
        return error;
    }

    diagnosticsFlows->publishDiagnosticsSnapshot();
    return {};
}

// Expects track ids and the track count to be filled in already. Entries that are not armed, and
// all entries when nothing is armed, are left untouched.
void DesktopPlayerComponent::Impl::fillTrackInputRouting (audio::EngineMixState& mixState)
{
    const auto armed = armedTimelineTracks();

    if (armed.empty())
        return;

    // Keeps the loop inside the fixed track array even if the count is negative or too large.
    const auto count = std::clamp (mixState.audioTrackCount, 0, audio::engineAudioTrackCapacity);

    for (int index = 0; index < count; ++index)
    {
        auto& entry = mixState.audioTracks[static_cast<std::size_t> (index)];

        if (entry.trackId == 0 || armed.count (entry.trackId) == 0)
            continue;

        // System audio is no device channel: such an entry keeps what the builder gave it.
        const auto source = settingChanges->getAudioTrackInputSource (entry.trackId);
        const auto channel = audio::parseInputSourceChannel (source);

        if (channel < 0)
            continue;

        entry.inputFirstChannel = channel;
        // The id's prefix decides the width: a device source takes two channels from the first
        // one, any other takes one.
        entry.inputChannelCount = source.startsWith (audio::deviceSourcePrefix) ? 2 : 1;
        entry.inputEnabled = 1;
    }
}

void DesktopPlayerComponent::Impl::timelineArmingChanged()
{
    // The returned error is dropped here; the call has already logged it.
    updateTimelineHardwareInputs();
    syncAudioEngineNow (false, false);
}

void DesktopPlayerComponent::Impl::refreshTimelineHardwareInputs()
{
    updateTimelineHardwareInputs();
    engineSync.clearPlayheadPosition (false);
    syncAudioEngineNow (false, false);
}

std::vector<audio::RecordingInputSourceChoice> DesktopPlayerComponent::Impl::recordingInputSourceChoices()
{
    return deviceViewLists.recordingInputChoices();
}

} // namespace qo::desktop
