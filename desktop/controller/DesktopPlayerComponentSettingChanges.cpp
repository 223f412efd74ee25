/*
 * Applies settings, shows them in the open views and makes each change undoable. Most settings
 * have a pair of methods: the apply method sets the value and refreshes what depends on it, while
 * the record method notes the old value, calls apply and adds an undo step whose callback is that
 * same apply method. Undoing therefore never passes through a record method and adds no step of
 * its own. Views are reached through link structs whose callbacks may be null, so each is tested
 * before use. Device values are read back after the change, because the device or store may settle
 * on another value.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "audio/devices/InputSourceIds.h"
#include "audio/devices/RecordingInputSources.h"
#include "desktop/settings/AudioImportSettings.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/MetronomeSettingsStorage.h"
#include "desktop/settings/SettingChangeStepNames.h"
#include "desktop/undo/AudioTrackInputSourceUndoAction.h"
#include "desktop/undo/DesktopSettingUndoAction.h"
#include "desktop/workspace/DesktopDetachedWorkspaceWindow.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace qo::desktop
{

// Settings changed from the settings pages, the AI tools and the chrome, each applied at once
// and then recorded as an undo step that applies the value before or after through the same
// operation. The settings file is the only store of the switches; the controller keeps its own
// copy of the import format and the metronome. Message thread only.

namespace
{
    // These strings name the entries in the user's settings file. After renaming one, a value
    // saved earlier is no longer found and the setting reads as its default.
    constexpr const char* invertPadsKey = "desktop.ui.invertPads";
    constexpr const char* stemServiceKeyKey = "desktop.aiStems.lalalLicenseKey";

    // Walks the component tree depth first. It does not look inside a pads workspace once found,
    // but goes on through the siblings, so a host with several of them has each one visited.
    void forEachPadsWorkspace (juce::Component& component, const std::function<void (ui::PadsWorkspaceComponent&)>& use)
    {
        if (auto* pads = dynamic_cast<ui::PadsWorkspaceComponent*> (&component))
        {
            use (*pads);
            return;
        }

        for (auto* child : component.getChildren())
            forEachPadsWorkspace (*child, use);
    }

    // Returns 0 when there is no device or it is not open. Callers treat 0 as "no size known",
    // never as a size to go back to.
    int openDeviceBufferSize (juce::AudioDeviceManager& manager)
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() ? device->getCurrentBufferSizeSamples() : 0;
    }
} // namespace

// Brings the stored values into the engine, session and views without recording undo steps. The
// transport object must already exist, since loading the metronome settings reaches into it. The
// palette recorder is installed after the loads.
void DesktopPlayerComponent::Impl::initialiseSettingChanges()
{
    loadMetronomeSettings();
    loadAudioImportSettings();
    refreshTimelineWaveformLod();
    refreshInvertPads();

    theme.setPresetChangeRecorder (
        [this] (ui::ThemePalettePreset preset, const ui::ThemePalette& before, const ui::ThemePalette& after)
        { recordThemePalettePresetChange (preset, before, after); });
}

// An unset callback counts as "not showing", so this can be asked before any settings page has
// been linked.
bool DesktopPlayerComponent::Impl::isSettingsModalShowing() const
{
    return settingViewsLink.isSettingsModalShowing != nullptr && settingViewsLink.isSettingsModalShowing();
}

// The record methods pass false, as the change is then already on its way from its source; the
// undo callbacks pass true, because the page would otherwise keep showing the value from before
// the undo.
void DesktopPlayerComponent::Impl::refreshSettingsDeviceSection (bool refreshSettings)
{
    if (refreshSettings && isSettingsModalShowing() && settingViewsLink.refreshAudioDeviceSection != nullptr)
        settingViewsLink.refreshAudioDeviceSection();
}

//==============================================================================
// Invert pads

bool DesktopPlayerComponent::Impl::isInvertPads() const
{
    // No settings file and no stored entry both read as not inverted.
    const auto* settings = applicationProperties.getUserSettings();
    return settings != nullptr && settings->getBoolValue (invertPadsKey, false);
}

void DesktopPlayerComponent::Impl::applyInvertPadsTo (DesktopLowerWorkspaceHost& host)
{
    const auto inverted = isInvertPads();
    forEachPadsWorkspace (host, [inverted] (ui::PadsWorkspaceComponent& pads) { pads.setPadsInverted (inverted); });
}

// Pushes the stored value to the pads of the main workspace, to both halves of the detached window
// if there is one, and to the settings page. Since it reads the settings itself, a new value has
// to be written before this is called.
void DesktopPlayerComponent::Impl::refreshInvertPads()
{
    applyInvertPadsTo (lowerWorkspaceHost);

    if (detachedWindow != nullptr)
    {
        applyInvertPadsTo (detachedWindow->getContent().getTopHost());
        applyInvertPadsTo (detachedWindow->getContent().getBottomHost());
    }

    if (settingViewsLink.showInvertPads != nullptr)
        settingViewsLink.showInvertPads (isInvertPads());
}

// Writes first and refreshes second, because the refresh reads the value back from the settings.
// The result is fixed at true, for the undo action that uses this as its callback.
bool DesktopPlayerComponent::Impl::applyInvertPads (bool inverted)
{
    if (auto* settings = applicationProperties.getUserSettings())
    {
        settings->setValue (invertPadsKey, inverted);
        DesktopSettingsStore::saveIfNeeded (applicationProperties);
    }

    refreshInvertPads();
    return true;
}

void DesktopPlayerComponent::Impl::recordInvertPadsChange (bool inverted)
{
    // Read before applying, which overwrites the stored value; read afterwards, it would equal
    // `inverted` and the undo would have nothing to go back to.
    const auto before = isInvertPads();

    if (before == inverted)
        return;

    applyInvertPads (inverted);
    // The step keeps only the two values and a way to apply them, so undo and redo take the same
    // path as the original change, saving and refreshing included.
    undoHistory.perform (std::make_unique<DesktopBooleanSettingUndoAction> (
                             [this] (bool value) { return applyInvertPads (value); }, before, inverted),
                         switchSettingStepName (inverted, invertPadsStepEnding), true);
}

//==============================================================================
// Timeline waveform detail

bool DesktopPlayerComponent::Impl::isTimelineWaveformLodOnMovement() const
{
    // Like the two getters below, it reads the settings again on each call, so no copy can differ
    // from the file's values.
    return readTimelineWaveformLodSwitches (applicationProperties.getUserSettings()).onMovement;
}

bool DesktopPlayerComponent::Impl::isTimelineWaveformLodOnAudioClipEdit() const
{
    return readTimelineWaveformLodSwitches (applicationProperties.getUserSettings()).onAudioClipEdit;
}

bool DesktopPlayerComponent::Impl::isTimelineWaveformLodOnPlay() const
{
    return readTimelineWaveformLodSwitches (applicationProperties.getUserSettings()).onPlay;
}

void DesktopPlayerComponent::Impl::refreshTimelineWaveformLod()
{
    // The track area is compared first, but without a getter to compare with the set is pushed
    // every time. The settings page is cheap to update and gets the set unconditionally.
    const auto stored = readTimelineWaveformLodSwitches (applicationProperties.getUserSettings());

    // The track area rebuilds its waveform tiles on a change: an unchanged set is not pushed.
    if (timelineSettingsLink.setWaveformLodSwitches != nullptr &&
        (timelineSettingsLink.waveformLodSwitches == nullptr || timelineSettingsLink.waveformLodSwitches() != stored))
        timelineSettingsLink.setWaveformLodSwitches (stored);

    if (settingViewsLink.showWaveformLodSwitches != nullptr)
        settingViewsLink.showWaveformLodSwitches (stored);
}

// Stores one switch, then refreshes all of them from the settings, so the order of the two steps
// must stay.
bool DesktopPlayerComponent::Impl::applyTimelineWaveformLod (TimelineWaveformLodSwitch which, bool on)
{
    if (auto* settings = applicationProperties.getUserSettings())
    {
        settings->setValue (timelineWaveformLodKey (which), on);
        DesktopSettingsStore::saveIfNeeded (applicationProperties);
    }

    refreshTimelineWaveformLod();
    return true;
}

// Covers one switch per step. If movement detail goes from off to on, the step holds false and
// true for `onMovement`; undoing writes false to that entry and leaves the other two switches as
// they are by then.
void DesktopPlayerComponent::Impl::recordTimelineWaveformLodChange (TimelineWaveformLodSwitch which, bool on)
{
    const auto before = readTimelineWaveformLodSwitches (applicationProperties.getUserSettings()).get (which);

    if (before == on)
        return;

    applyTimelineWaveformLod (which, on);
    undoHistory.perform (
        std::make_unique<DesktopBooleanSettingUndoAction> (
            [this, which] (bool value) { return applyTimelineWaveformLod (which, value); }, before, on),
        switchSettingStepName (on, timelineWaveformLodStepEnding (which)), true);
}

void DesktopPlayerComponent::Impl::recordTimelineWaveformLodOnMovementChange (bool on)
{
    recordTimelineWaveformLodChange (TimelineWaveformLodSwitch::onMovement, on);
}

void DesktopPlayerComponent::Impl::recordTimelineWaveformLodOnAudioClipEditChange (bool on)
{
    recordTimelineWaveformLodChange (TimelineWaveformLodSwitch::onAudioClipEdit, on);
}

void DesktopPlayerComponent::Impl::recordTimelineWaveformLodOnPlayChange (bool on)
{
    recordTimelineWaveformLodChange (TimelineWaveformLodSwitch::onPlay, on);
}

//==============================================================================
// Device values

juce::String DesktopPlayerComponent::Impl::applyAudioBlockSize (int samples, bool refreshSettings)
{
    // An empty string means success. The settings section is refreshed after a failure as well, so
    // it shows what the device is really using and not the refused request.
    const auto error = deviceCoordinator.setBufferSize (samples);
    refreshSettingsDeviceSection (refreshSettings);
    return error;
}

// Returns the error text for the page to show, or an empty string when the size was set or was
// already in use. A failed change adds no undo step.
juce::String DesktopPlayerComponent::Impl::recordAudioBlockSizeChange (int samples)
{
    const auto before = openDeviceBufferSize (*deviceManager);

    if (samples == before)
        return {};

    if (auto error = applyAudioBlockSize (samples, false); error.isNotEmpty())
        return error;

    // The device may take another size than the one asked for: the step holds what it took.
    const auto after = openDeviceBufferSize (*deviceManager);

    // Suppose the device runs at 256 and 300 is asked for. If it settles on 512, the step goes
    // from 256 to 512; if it stays at 256, there is no step. A size of 0 on either side means no
    // open device, so there is nothing to return to, and a change made during an undo or redo must
    // not record a step of its own.
    if (before > 0 && after > 0 && before != after && ! undoHistory.isPerformingUndoRedo())
        undoHistory.perform (
            std::make_unique<DesktopIntSettingUndoAction> (
                [this] (int value) { return applyAudioBlockSize (value, true).isEmpty(); }, before, after),
            deviceBlockSizeStepName (after), true);

    return {};
}

juce::String DesktopPlayerComponent::Impl::applyAudioProcessBlockSize (int samples, bool refreshSettings)
{
    const auto error = deviceCoordinator.setProcessBlockSize (samples);

    if (error.isEmpty())
    {
        // The engine gets the effective size from the coordinator, not the requested number, and
        // gets it before the restart so that rendering ahead resumes with the new size. On an
        // error both calls are skipped and the engine carries on as before.
        engine.setRenderAheadBlockSize (deviceCoordinator.getEffectiveProcessBlockSize());
        engine.restartRenderAhead();
    }

    refreshSettingsDeviceSection (refreshSettings);
    return error;
}

juce::String DesktopPlayerComponent::Impl::recordAudioProcessBlockSizeChange (int samples)
{
    auto& store = deviceCoordinator.getStore();
    // This works with the stored setting, not with the effective size, so undo brings back the
    // user's choice and not a size derived from it.
    const auto before = store.getStoredProcessBlockSize();

    // Normalised before comparing, because a request may differ from the stored number and still
    // end up as the same setting.
    if (audio::AudioDeviceSettingsStore::normaliseProcessBlockSize (samples) == before)
        return {};

    if (auto error = applyAudioProcessBlockSize (samples, false); error.isNotEmpty())
        return error;

    const auto after = store.getStoredProcessBlockSize();

    // No test for an open device is needed here, as both values come from the store. The step's
    // name is given the effective size too, next to the stored one.
    if (before != after && ! undoHistory.isPerformingUndoRedo())
        undoHistory.perform (
            std::make_unique<DesktopIntSettingUndoAction> (
                [this] (int value) { return applyAudioProcessBlockSize (value, true).isEmpty(); }, before, after),
            processBlockSizeStepName (after, deviceCoordinator.getEffectiveProcessBlockSize()), true);

    return {};
}

juce::String DesktopPlayerComponent::Impl::trackInputSourceIdForCurrentInput()
{
    // Builds the id from the first channel and the channel count in the device snapshot, so it
    // describes the input now selected, in the same form that `applyAudioInputChannel` takes apart
    // again.
    const auto snapshot = deviceCoordinator.getStore().getDeviceSnapshot();
    return audio::makeInputSourceId (snapshot.inputChannelStart, snapshot.inputChannelCount);
}

juce::String DesktopPlayerComponent::Impl::inputChannelLabelForSource (const juce::String& sourceId)
{
    return audio::inputChannelLabelForSource (deviceCoordinator.getStore().getInputChannelChoices(), sourceId);
}

juce::String DesktopPlayerComponent::Impl::applyAudioInputChannel (const juce::String& sourceId, bool refreshSettings)
{
    const auto firstChannel = audio::parseInputSourceChannel (sourceId);
    const auto channelCount = audio::inputSourceChannelCount (sourceId);

    // An id that yields no channel is refused before the device is touched, so the current input
    // keeps running.
    if (firstChannel < 0 || channelCount == 0)
        return "INPUT CHANNEL UNAVAILABLE";

    const auto error = deviceCoordinator.setInputChannels (firstChannel, channelCount);
    refreshSettingsDeviceSection (refreshSettings);

    if (error.isEmpty())
    {
        // Only after the device accepted the channels are the timeline's hardware inputs updated
        // and the engine synchronised, in that order; the repaint follows so the timeline does not
        // keep showing the old input.
        updateTimelineHardwareInputs();
        syncAudioEngineNow (false, false);

        if (timelineWorkspace != nullptr)
            timelineWorkspace->repaint();
    }

    return error;
}

juce::String DesktopPlayerComponent::Impl::recordAudioInputChannelChange (const juce::String& sourceId)
{
    const auto before = trackInputSourceIdForCurrentInput();

    if (sourceId == before)
        return {};

    if (auto error = applyAudioInputChannel (sourceId, false); error.isNotEmpty())
        return error;

    // Read back from the device instead of taken from `sourceId`, so the step and its label name
    // the input actually in use.
    const auto after = trackInputSourceIdForCurrentInput();

    if (after != before && ! undoHistory.isPerformingUndoRedo())
        undoHistory.perform (
            std::make_unique<DesktopStringSettingUndoAction> (
                [this] (juce::String value) { return applyAudioInputChannel (value, true).isEmpty(); }, before, after),
            inputChannelsStepName (inputChannelLabelForSource (after)), true);

    return {};
}

//==============================================================================
// Audio import format

project::AudioAssetImportOptions DesktopPlayerComponent::Impl::loadAudioImportSettings()
{
    // The controller's copy and the session's must agree: imports use the session's, while
    // `recordAudioImportSettingsChange` takes its old value from the controller's.
    audioImportOptions = loadAudioImportOptions (applicationProperties.getUserSettings());
    session.setAudioImportOptions (audioImportOptions);

    if (settingViewsLink.showAudioImportOptions != nullptr)
        settingViewsLink.showAudioImportOptions (audioImportOptions);

    return audioImportOptions;
}

bool DesktopPlayerComponent::Impl::applyAudioImportOptions (const project::AudioAssetImportOptions& options,
                                                            bool refreshSettings, bool store)
{
    // Everything below uses the normalised copy, so the session, the page and the file all receive
    // the same options.
    audioImportOptions = normaliseAudioImportOptions (options);
    session.setAudioImportOptions (audioImportOptions);

    if (refreshSettings && settingViewsLink.showAudioImportOptions != nullptr)
        settingViewsLink.showAudioImportOptions (audioImportOptions);

    // With `store` false the change lasts only in memory; a missing settings file has the same
    // effect.
    if (auto* settings = applicationProperties.getUserSettings(); store && settings != nullptr)
    {
        storeAudioImportOptions (*settings, audioImportOptions);
        DesktopSettingsStore::saveIfNeeded (applicationProperties);
    }

    return true;
}

void DesktopPlayerComponent::Impl::recordAudioImportSettingsChange (const project::AudioAssetImportOptions& options)
{
    // A copy, because applying replaces `audioImportOptions`. The new value is normalised before
    // the comparison, so a request that differs only in what normalising removes leaves no step.
    const auto before = audioImportOptions;
    const auto after = normaliseAudioImportOptions (options);

    if (isSameAudioImportFormat (before, after))
        return;

    applyAudioImportOptions (after, true, true);

    // Tested after applying: during an undo or redo the change still takes effect but is not
    // recorded.
    if (undoHistory.isPerformingUndoRedo())
        return;

    undoHistory.perform (
        std::make_unique<DesktopAudioImportSettingsUndoAction> ([this] (project::AudioAssetImportOptions value)
                                                                { return applyAudioImportOptions (value, true, true); },
                                                                before, after),
        audioImportChangeStepName (before, after), true);
}

//==============================================================================
// Metronome

void DesktopPlayerComponent::Impl::loadMetronomeSettings()
{
    // The qualified name is needed because this member hides the free function of the same name.
    // Both flags are false: the values have just come from the file, so they are not written back,
    // and no window is refreshed.
    applyMetronomeSettings (
        qo::desktop::loadMetronomeSettings (applicationProperties.getUserSettings(), metronomeSettings), false, false);
}

bool DesktopPlayerComponent::Impl::applyMetronomeSettings (const DesktopMetronomeSettings& settings, bool refreshWindow,
                                                           bool store)
{
    // The clamped copy is the one passed on and stored, so levels outside the range reach neither
    // the engine nor the file.
    metronomeSettings = clampMetronomeLevels (settings);

    // A count-in of none leaves the engine's beat count as it was.
    if (metronomeSettings.countIn != 0)
        engine.setCountInBeats (metronomeSettings.countIn == 8 ? 8 : 4);

    engine.setMetronomeSettings ({metronomeSettings.division, metronomeSettings.barAccent,
                                  metronomeSettings.quarterAccent, metronomeSettings.eighthAccent,
                                  metronomeSettings.sixteenthAccent});
    // The transport always gets the count-in, 0 included, and so knows when there is none. A
    // count-in of 8 sets 8 beats in the engine and any other non-zero value sets 4; a later 0
    // leaves the engine's number alone but reaches the transport here.
    transportRecording->setMetronomeCountIn (metronomeSettings.countIn);
    transportRecording->setMetronomeType (metronomeSettings.type);
    // Comes after the engine settings, count-in and type, so the update works with the new values.
    transportRecording->updateMetronomeForTransport();

    if (refreshWindow && settingViewsLink.showMetronomeSettings != nullptr)
        settingViewsLink.showMetronomeSettings (metronomeSettings);

    // Callers pass false while a value is still moving, which avoids a file write for each passing
    // level.
    if (store)
        storeMetronomeSettings();

    return true;
}

void DesktopPlayerComponent::Impl::storeMetronomeSettings()
{
    if (auto* settings = applicationProperties.getUserSettings())
    {
        // Qualified for the same reason as in `loadMetronomeSettings`: the plain name would find
        // this member.
        qo::desktop::storeMetronomeSettings (*settings, metronomeSettings);
        DesktopSettingsStore::saveIfNeeded (applicationProperties);
    }
}

// Takes both values from the caller, since `metronomeSettings` already holds the new one by now.
// The undo callback does store and refresh the window, because an undo arrives as one finished
// change.
void DesktopPlayerComponent::Impl::recordMetronomeSettingsChange (const DesktopMetronomeSettings& before,
                                                                  const DesktopMetronomeSettings& after,
                                                                  const juce::String& stepName)
{
    if (metronomeSettingsEqual (before, after) || undoHistory.isPerformingUndoRedo())
        return;

    undoHistory.perform (
        std::make_unique<DesktopMetronomeSettingsUndoAction> ([this] (const DesktopMetronomeSettings& value)
                                                              { return applyMetronomeSettings (value, true, true); },
                                                              before, after),
        metronomeSettingsStepName (stepName), true);

    // The change was applied without storing (a knob drag applies every level it passes):
    // the step is where it reaches the file.
    storeMetronomeSettings();
}

//==============================================================================
// Theme palette

bool DesktopPlayerComponent::Impl::applyThemePalette (const ui::ThemePalette& palette)
{
    // The theme's change notification writes the colour keys (themeChanged).
    theme.setPalette (palette);
    // Cleared first, so a palette that equals no preset ends with no match. For the `dark2`
    // palette the loop passes `dark` and `light`, matches the third entry and stops.
    matchedPalettePreset.reset();

    for (const auto preset : {ui::ThemePalettePreset::dark, ui::ThemePalettePreset::light,
                              ui::ThemePalettePreset::dark2, ui::ThemePalettePreset::light2})
        if (ui::ThemePalette::fromPreset (preset) == palette)
        {
            matchedPalettePreset = preset;
            break;
        }

    // Called with the empty value too, so the page can drop its mark from a preset that no longer
    // applies.
    if (settingViewsLink.showPalettePreset != nullptr)
        settingViewsLink.showPalettePreset (matchedPalettePreset);

    return true;
}

void DesktopPlayerComponent::Impl::recordThemePalettePresetChange (ui::ThemePalettePreset preset,
                                                                   const ui::ThemePalette& before,
                                                                   const ui::ThemePalette& after)
{
    // A palette restored by undo or redo must not be recorded as a fresh choice, which would add a
    // step while the history is in use.
    if (before == after || undoHistory.isPerformingUndoRedo())
        return;

    // The theme holds the new palette already; this brings the preset row in line with it.
    applyThemePalette (after);
    undoHistory.perform (std::make_unique<DesktopThemePaletteUndoAction> (
                             [this] (ui::ThemePalette value) { return applyThemePalette (value); }, before, after),
                         ui::themePresetChangeStepName (preset), true);
}

//==============================================================================
// Stem-service key

juce::String DesktopPlayerComponent::Impl::getAiStemsLicenseKey() const
{
    const auto* settings = applicationProperties.getUserSettings();
    return settings != nullptr ? settings->getValue (stemServiceKeyKey) : juce::String();
}

StemServiceKeyContext DesktopPlayerComponent::Impl::makeStemServiceKeyContext()
{
    StemServiceKeyContext context;
    // Reads the settings at each call, so a key changed or restored by undo is seen the next time
    // it is needed.
    context.loadKey = [this] { return getAiStemsLicenseKey(); };
    // The settings file is kept private (0600) by its save: the key is the user's secret.
    context.storeKey = [this] (const juce::String& key)
    {
        // Without a settings file the key is not kept, and a later load returns an empty one.
        if (auto* settings = applicationProperties.getUserSettings())
        {
            settings->setValue (stemServiceKeyKey, key);
            DesktopSettingsStore::saveIfNeeded (applicationProperties);
        }
    };
    context.showKey = [this] (const juce::String& key)
    {
        if (settingViewsLink.showStemServiceKey != nullptr)
            settingViewsLink.showStemServiceKey (key);
    };
    context.showStatus = [this] (const juce::String& text, bool isError)
    {
        if (auto* modal = getSettingsModal())
            modal->setStemsStatus (text, isError);
    };
    context.setControlsEnabled = [this] (bool enabled)
    {
        if (auto* modal = getSettingsModal())
            modal->setAiStemsControlsEnabled (enabled);
    };
    context.performStep = [this] (std::unique_ptr<juce::UndoableAction> step, const juce::String& name)
    { undoHistory.perform (std::move (step), name, true); };
    // Separations run in this same worker slot, so checking a key and separating share one worker.
    // The flag the thread passes is dropped, since `work` takes no arguments.
    context.startWorker = [this] (std::function<void()> work)
    { return startWorkerThread (WorkerSlot::stemSeparation, [work] (const std::atomic<bool>&) { work(); }); };
    context.postToMessageThread = [this] (std::function<void()> call) { postToMessageThread (std::move (call)); };

    // The service's address; a start-up override (tests, a staging service) only when permitted.
    juce::String ignored;
    context.service = &stemService;
    context.apiBaseUrl = runtime::LalalAiStemSeparationService::chooseApiBaseUrl (
        juce::SystemStats::getEnvironmentVariable (runtime::LalalAiStemSeparationService::apiBaseUrlVariable, {}),
        ignored);

    if (ignored.isNotEmpty())
        juce::Logger::writeToLog ("QO Studio stems: " + ignored);

    return context;
}

//==============================================================================
// Audio track inputs

void DesktopPlayerComponent::Impl::setTimelineSettingsLink (DesktopTimelineSettingsLink link)
{
    timelineSettingsLink = link.setTrackInputSource != nullptr || link.setWaveformLodSwitches != nullptr
                               ? std::move (link)
                               : timelineSettingsStandIn.makeLink();
}

bool DesktopPlayerComponent::Impl::isValidAudioTrackInputSource (const juce::String& sourceId)
{
    // Checked against the choices as they are now, so a source that was valid earlier can be
    // refused once it is no longer offered.
    return audio::isValidTrackInputSource (recordingInputSourceChoices(), sourceId);
}

juce::String DesktopPlayerComponent::Impl::getAudioTrackInputSource (std::uint64_t trackId) const
{
    // The track's own choice wins. Without one, the default input decides, or an empty string when
    // the link offers no default.
    if (timelineSettingsLink.trackInputSource != nullptr)
        if (auto stored = timelineSettingsLink.trackInputSource (trackId))
            return *stored;

    return audio::effectiveTrackInputSourceId ({}, timelineSettingsLink.defaultInputSource != nullptr
                                                       ? timelineSettingsLink.defaultInputSource()
                                                       : juce::String());
}

bool DesktopPlayerComponent::Impl::applyAudioTrackInputSource (std::uint64_t trackId, const juce::String& sourceId)
{
    // The track is looked up by id on each call, as an undo may run long after the change, when
    // the track may be gone. Then, or for an instrument track or a source no longer offered, it
    // returns false with nothing changed.
    const auto* track = session.findAudioTrack (trackId);

    if (track == nullptr || track->isInstrument() || ! isValidAudioTrackInputSource (sourceId) ||
        timelineSettingsLink.setTrackInputSource == nullptr)
        return false;

    // The choice is stored first, because the hardware inputs and then the engine are brought in
    // line with it.
    timelineSettingsLink.setTrackInputSource (trackId, sourceId);
    updateTimelineHardwareInputs();
    syncAudioEngineNow (false, false);
    return true;
}

// True means the track has the requested source, including when it had it already, in which case
// no step is added. False means the request was refused and nothing was recorded.
bool DesktopPlayerComponent::Impl::setAudioTrackInputSourceWithUndo (std::uint64_t trackId,
                                                                     const juce::String& sourceId)
{
    const auto* track = session.findAudioTrack (trackId);

    if (track == nullptr || track->isInstrument() || ! isValidAudioTrackInputSource (sourceId))
        return false;

    // For a track without a choice of its own this is the default input's id, so undoing sets that
    // id on the track explicitly.
    const auto before = getAudioTrackInputSource (trackId);

    if (sourceId == before)
        return true;

    if (! applyAudioTrackInputSource (trackId, sourceId))
        return false;

    // Looked up again instead of using the pointer from before the change, since applying also
    // synchronises the engine. If the track is not found, the name is empty and the step name
    // still has the id to go by.
    const auto* named = session.findAudioTrack (trackId);
    const auto label = audio::recordingInputSourceLabel (recordingInputSourceChoices(), sourceId);
    undoHistory.perform (
        std::make_unique<AudioTrackInputSourceUndoAction> ([this] (std::uint64_t id, const juce::String& value)
                                                           { return applyAudioTrackInputSource (id, value); },
                                                           trackId, before, sourceId),
        audioTrackInputStepName (label, named != nullptr ? juce::String (named->name()) : juce::String(), trackId),
        true);
    return true;
}

} // namespace qo::desktop
