/*
 * Carries a changed setting to the settings file and to whatever uses or shows it, and records the
 * change for undo. Most settings have a pair of operations: apply sets a value and updates its
 * users, and record reads the old value, calls apply and hands the undo history an action with
 * both values and a callback into the same apply. The old value has to be read first, because
 * after apply the stored or open state is already the new one. The metronome is the exception: its
 * caller applies first and passes in both values. Members of the view link may be empty and are
 * tested before each call.
 */
#include "desktop/settings/DesktopSettingChanges.h"

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include "audio/devices/InputSourceIds.h"
#include "audio/devices/RecordingInputSources.h"
#include "desktop/settings/AudioImportSettings.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/MetronomeSettingsStorage.h"
#include "desktop/settings/SettingChangeStepNames.h"
#include "desktop/undo/AudioTrackInputSourceUndoAction.h"
#include "desktop/undo/DesktopSettingUndoAction.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace qo::desktop
{

// Settings changed from the settings pages, the AI tools and the chrome, each applied at once
// and then recorded as an undo step that applies the value before or after through the same
// operation. The settings file is the only store of the switches; the controller keeps its own
// copy of the import format and the metronome. Message thread only.

namespace
{
    constexpr const char* invertPadsKey = "desktop.ui.invertPads";
    constexpr const char* stemServiceKeyKey = "desktop.aiStems.lalalLicenseKey";

    // Walks the tree depth first, starting with the component itself, so a host that is a pads
    // workspace is found too. The walk does not go below a workspace it has found.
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

    // 0 stands for "no open device"; recordAudioBlockSizeChange relies on it to leave out steps
    // that have no size to return to.
    int openDeviceBufferSize (juce::AudioDeviceManager& manager)
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() ? device->getCurrentBufferSizeSamples() : 0;
    }
} // namespace

DesktopSettingChanges::DesktopSettingChanges (Context contextToUse)
    : context (std::move (contextToUse))
    , timelineSettingsStandIn ([this] { return context.deviceCoordinator.defaultTrackInputSourceId(); })
{
}

void DesktopSettingChanges::initialise()
{
    // The stored values are applied but not written back: the metronome is applied with `store`
    // false, and the import format goes to the session and the view alone.
    loadMetronomeSettings();
    loadAudioImportSettings();
    refreshTimelineWaveformLod();
    refreshInvertPads();

    // From here on the theme hands over the palettes before and after a preset choice, and
    // recordThemePalettePresetChange turns them into a step.
    context.theme.setPresetChangeRecorder (
        [this] (ui::ThemePalettePreset preset, const ui::ThemePalette& before, const ui::ThemePalette& after)
        { recordThemePalettePresetChange (preset, before, after); });
}

// With no link set the modal counts as not showing.
bool DesktopSettingChanges::isSettingsModalShowing() const
{
    return settingViewsLink.isSettingsModalShowing != nullptr && settingViewsLink.isSettingsModalShowing();
}

// The record operations for device values pass false, and their undo callbacks pass true, so the
// section is shown again when a value changes through undo or redo.
void DesktopSettingChanges::refreshSettingsDeviceSection (bool refreshSettings)
{
    if (refreshSettings && isSettingsModalShowing() && settingViewsLink.refreshAudioDeviceSection != nullptr)
        settingViewsLink.refreshAudioDeviceSection();
}

//==============================================================================
// Invert pads

bool DesktopSettingChanges::isInvertPads() const
{
    const auto* settings = context.properties.getUserSettings();
    return settings != nullptr && settings->getBoolValue (invertPadsKey, false);
}

void DesktopSettingChanges::applyInvertPadsTo (juce::Component& host)
{
    const auto inverted = isInvertPads();
    forEachPadsWorkspace (host, [inverted] (ui::PadsWorkspaceComponent& pads) { pads.setPadsInverted (inverted); });
}

// Takes no value but reads the stored flag, so the pads pages and the settings row are given the
// same state.
void DesktopSettingChanges::refreshInvertPads()
{
    if (context.forEachPadsHost != nullptr)
        context.forEachPadsHost ([this] (juce::Component& host) { applyInvertPadsTo (host); });

    if (settingViewsLink.showInvertPads != nullptr)
        settingViewsLink.showInvertPads (isInvertPads());
}

bool DesktopSettingChanges::applyInvertPads (bool inverted)
{
    if (auto* settings = context.properties.getUserSettings())
    {
        // Stored before the refresh, which reads the flag back from the settings; in the other
        // order the pads would get the old value.
        settings->setValue (invertPadsKey, inverted);
        DesktopSettingsStore::saveIfNeeded (context.properties);
    }

    refreshInvertPads();
    return true;
}

void DesktopSettingChanges::recordInvertPadsChange (bool inverted)
{
    // Read before applyInvertPads overwrites the stored flag. Switching on from off keeps false
    // and true: undo calls applyInvertPads (false), redo applyInvertPads (true).
    const auto before = isInvertPads();

    if (before == inverted)
        return;

    applyInvertPads (inverted);
    context.undoHistory.perform (std::make_unique<DesktopBooleanSettingUndoAction> (
                                     [this] (bool value) { return applyInvertPads (value); }, before, inverted),
                                 switchSettingStepName (inverted, invertPadsStepEnding), true);
}

//==============================================================================
// Timeline waveform detail

bool DesktopSettingChanges::isTimelineWaveformLodOnMovement() const
{
    return readTimelineWaveformLodSwitches (context.properties.getUserSettings()).onMovement;
}

bool DesktopSettingChanges::isTimelineWaveformLodOnAudioClipEdit() const
{
    return readTimelineWaveformLodSwitches (context.properties.getUserSettings()).onAudioClipEdit;
}

bool DesktopSettingChanges::isTimelineWaveformLodOnPlay() const
{
    return readTimelineWaveformLodSwitches (context.properties.getUserSettings()).onPlay;
}

void DesktopSettingChanges::refreshTimelineWaveformLod()
{
    // The timeline is skipped when it already holds this set. If its link has no getter there is
    // nothing to compare with, and the set is pushed each time. The settings rows are updated in
    // both cases.
    const auto stored = readTimelineWaveformLodSwitches (context.properties.getUserSettings());

    // The track area rebuilds its waveform tiles on a change: an unchanged set is not pushed.
    if (timelineSettingsLink.setWaveformLodSwitches != nullptr &&
        (timelineSettingsLink.waveformLodSwitches == nullptr || timelineSettingsLink.waveformLodSwitches() != stored))
        timelineSettingsLink.setWaveformLodSwitches (stored);

    if (settingViewsLink.showWaveformLodSwitches != nullptr)
        settingViewsLink.showWaveformLodSwitches (stored);
}

// Writes the key of one switch, then refreshes from the file, so the other two keep their stored
// values.
bool DesktopSettingChanges::applyTimelineWaveformLod (TimelineWaveformLodSwitch which, bool on)
{
    if (auto* settings = context.properties.getUserSettings())
    {
        settings->setValue (timelineWaveformLodKey (which), on);
        DesktopSettingsStore::saveIfNeeded (context.properties);
    }

    refreshTimelineWaveformLod();
    return true;
}

// Shared by the three public record operations. The undo callback captures `which`, so undoing a
// change of the onPlay switch leaves onMovement and onAudioClipEdit as they are at that time.
void DesktopSettingChanges::recordTimelineWaveformLodChange (TimelineWaveformLodSwitch which, bool on)
{
    const auto before = readTimelineWaveformLodSwitches (context.properties.getUserSettings()).get (which);

    if (before == on)
        return;

    applyTimelineWaveformLod (which, on);
    context.undoHistory.perform (
        std::make_unique<DesktopBooleanSettingUndoAction> (
            [this, which] (bool value) { return applyTimelineWaveformLod (which, value); }, before, on),
        switchSettingStepName (on, timelineWaveformLodStepEnding (which)), true);
}

void DesktopSettingChanges::recordTimelineWaveformLodOnMovementChange (bool on)
{
    recordTimelineWaveformLodChange (TimelineWaveformLodSwitch::onMovement, on);
}

void DesktopSettingChanges::recordTimelineWaveformLodOnAudioClipEditChange (bool on)
{
    recordTimelineWaveformLodChange (TimelineWaveformLodSwitch::onAudioClipEdit, on);
}

void DesktopSettingChanges::recordTimelineWaveformLodOnPlayChange (bool on)
{
    recordTimelineWaveformLodChange (TimelineWaveformLodSwitch::onPlay, on);
}

//==============================================================================
// Device values

juce::String DesktopSettingChanges::applyAudioBlockSize (int samples, bool refreshSettings)
{
    const auto error = context.deviceCoordinator.setBufferSize (samples);
    // Refreshed after a failure too, so the section can show the state the device was left in.
    refreshSettingsDeviceSection (refreshSettings);
    return error;
}

juce::String DesktopSettingChanges::recordAudioBlockSizeChange (int samples)
{
    // Taken from the open device rather than from the settings: this is the size undo has to bring
    // back.
    const auto before = openDeviceBufferSize (context.deviceManager);

    if (samples == before)
        return {};

    if (auto error = applyAudioBlockSize (samples, false); error.isNotEmpty())
        return error;

    // The device may take another size than the one asked for: the step holds what it took.
    const auto after = openDeviceBufferSize (context.deviceManager);

    // If the device runs at 512, is asked for 100 and takes 128, the step holds 512 and 128. If it
    // stays at 512 there is no step. A size of 0 on either side means no open device, so there is
    // no value that undo or redo could ask for.
    if (before > 0 && after > 0 && before != after && ! context.undoHistory.isPerformingUndoRedo())
        context.undoHistory.perform (
            std::make_unique<DesktopIntSettingUndoAction> (
                [this] (int value) { return applyAudioBlockSize (value, true).isEmpty(); }, before, after),
            deviceBlockSizeStepName (after), true);

    return {};
}

juce::String DesktopSettingChanges::applyAudioProcessBlockSize (int samples, bool refreshSettings)
{
    const auto error = context.deviceCoordinator.setProcessBlockSize (samples);

    // The engine is touched only after the coordinator accepted the size. It gets the effective
    // size, which can differ from the requested one, and gets it before the restart so that
    // render-ahead starts again with the new size.
    if (error.isEmpty())
    {
        context.engine.setRenderAheadBlockSize (context.deviceCoordinator.getEffectiveProcessBlockSize());
        context.engine.restartRenderAhead();
    }

    refreshSettingsDeviceSection (refreshSettings);
    return error;
}

juce::String DesktopSettingChanges::recordAudioProcessBlockSizeChange (int samples)
{
    auto& store = context.deviceCoordinator.getStore();
    const auto before = store.getStoredProcessBlockSize();

    // The request is normalised before it is compared, as the stored size is what it would become.
    // A request that normalises to the current setting changes nothing and does not restart
    // render-ahead.
    if (audio::AudioDeviceSettingsStore::normaliseProcessBlockSize (samples) == before)
        return {};

    if (auto error = applyAudioProcessBlockSize (samples, false); error.isNotEmpty())
        return error;

    // Read back from the store, so undo and redo pass on the stored setting and not the raw
    // request.
    const auto after = store.getStoredProcessBlockSize();

    // Unlike the device buffer size, a stored size of 0 is not excluded here: both values come
    // from the settings and need no open device.
    if (before != after && ! context.undoHistory.isPerformingUndoRedo())
        context.undoHistory.perform (
            std::make_unique<DesktopIntSettingUndoAction> (
                [this] (int value) { return applyAudioProcessBlockSize (value, true).isEmpty(); }, before, after),
            processBlockSizeStepName (after, context.deviceCoordinator.getEffectiveProcessBlockSize()), true);

    return {};
}

juce::String DesktopSettingChanges::trackInputSourceIdForCurrentInput()
{
    // Built from the coordinator's stored snapshot, so recordAudioInputChannelChange can compare
    // the input before and after as ids of the same form.
    const auto snapshot = context.deviceCoordinator.getStore().getDeviceSnapshot();
    return audio::makeInputSourceId (snapshot.inputChannelStart, snapshot.inputChannelCount);
}

juce::String DesktopSettingChanges::inputChannelLabelForSource (const juce::String& sourceId)
{
    return audio::inputChannelLabelForSource (context.deviceCoordinator.getStore().getInputChannelChoices(), sourceId);
}

juce::String DesktopSettingChanges::applyAudioInputChannel (const juce::String& sourceId, bool refreshSettings)
{
    const auto firstChannel = audio::parseInputSourceChannel (sourceId);
    const auto channelCount = audio::inputSourceChannelCount (sourceId);

    // An id has to give both a first channel and a channel count; otherwise it is refused here,
    // before the coordinator or the open device is touched.
    if (firstChannel < 0 || channelCount == 0)
        return "INPUT CHANNEL UNAVAILABLE";

    const auto error = context.deviceCoordinator.setInputChannels (firstChannel, channelCount);
    refreshSettingsDeviceSection (refreshSettings);

    // Both callbacks are held back on failure. The inputs are brought up to date first, then the
    // timeline is told to show them.
    if (error.isEmpty())
    {
        if (context.onInputsChanged != nullptr)
            context.onInputsChanged();

        if (context.onDeviceInputChannelsChanged != nullptr)
            context.onDeviceInputChannelsChanged();
    }

    return error;
}

juce::String DesktopSettingChanges::recordAudioInputChannelChange (const juce::String& sourceId)
{
    const auto before = trackInputSourceIdForCurrentInput();

    if (sourceId == before)
        return {};

    if (auto error = applyAudioInputChannel (sourceId, false); error.isNotEmpty())
        return error;

    // Read back instead of reusing sourceId, so the step and its name describe the channels that
    // were stored. If these are the same as before, no step is recorded.
    const auto after = trackInputSourceIdForCurrentInput();

    if (after != before && ! context.undoHistory.isPerformingUndoRedo())
        context.undoHistory.perform (
            std::make_unique<DesktopStringSettingUndoAction> (
                [this] (juce::String value) { return applyAudioInputChannel (value, true).isEmpty(); }, before, after),
            inputChannelsStepName (inputChannelLabelForSource (after)), true);

    return {};
}

//==============================================================================
// Audio import format

project::AudioAssetImportOptions DesktopSettingChanges::loadAudioImportSettings()
{
    audioImportOptions = loadAudioImportOptions (context.properties.getUserSettings());
    context.session.setAudioImportOptions (audioImportOptions);

    if (settingViewsLink.showAudioImportOptions != nullptr)
        settingViewsLink.showAudioImportOptions (audioImportOptions);

    return audioImportOptions;
}

bool DesktopSettingChanges::applyAudioImportOptions (const project::AudioAssetImportOptions& options,
                                                     bool refreshSettings, bool store)
{
    // Normalised before anything uses it, so this copy, the session, the settings view and the
    // file receive the same format.
    audioImportOptions = normaliseAudioImportOptions (options);
    context.session.setAudioImportOptions (audioImportOptions);

    if (refreshSettings && settingViewsLink.showAudioImportOptions != nullptr)
        settingViewsLink.showAudioImportOptions (audioImportOptions);

    if (auto* settings = context.properties.getUserSettings(); store && settings != nullptr)
    {
        storeAudioImportOptions (*settings, audioImportOptions);
        DesktopSettingsStore::saveIfNeeded (context.properties);
    }

    return true;
}

void DesktopSettingChanges::recordAudioImportSettingsChange (const project::AudioAssetImportOptions& options)
{
    // Has to be a copy: applyAudioImportOptions overwrites audioImportOptions below, and a
    // reference would make both ends of the step equal.
    const auto before = audioImportOptions;
    const auto after = normaliseAudioImportOptions (options);

    // Compares the normalised format, so options that normalise to the current one count as no
    // change.
    if (isSameAudioImportFormat (before, after))
        return;

    applyAudioImportOptions (after, true, true);

    // Tested after the apply: during an undo or redo the format still takes effect and is stored,
    // and only the step is left out.
    if (context.undoHistory.isPerformingUndoRedo())
        return;

    context.undoHistory.perform (
        std::make_unique<DesktopAudioImportSettingsUndoAction> ([this] (project::AudioAssetImportOptions value)
                                                                { return applyAudioImportOptions (value, true, true); },
                                                                before, after),
        audioImportChangeStepName (before, after), true);
}

//==============================================================================
// Metronome

void DesktopSettingChanges::loadMetronomeSettings()
{
    // The qualified name selects the free function, since the plain name would find this member.
    // Neither flag is set: the values come from the settings, so writing them back would change
    // nothing.
    applyMetronomeSettings (
        qo::desktop::loadMetronomeSettings (context.properties.getUserSettings(), metronomeSettings), false, false);
}

bool DesktopSettingChanges::applyMetronomeSettings (const DesktopMetronomeSettings& settings, bool refreshWindow,
                                                    bool store)
{
    // Set before the rest because storeMetronomeSettings writes this member, not the argument.
    metronomeSettings = clampMetronomeLevels (settings);

    // A count-in of none leaves the engine's beat count as it was.
    if (metronomeSettings.countIn != 0)
        context.engine.setCountInBeats (metronomeSettings.countIn == 8 ? 8 : 4);

    // The order follows the engine's struct: division, then bar, quarter, eighth and sixteenth
    // accent. The type is not part of it and goes out with the transport callback below.
    context.engine.setMetronomeSettings ({metronomeSettings.division, metronomeSettings.barAccent,
                                          metronomeSettings.quarterAccent, metronomeSettings.eighthAccent,
                                          metronomeSettings.sixteenthAccent});
    // Receives the whole value, including a count-in of 0, which the engine call above leaves out.
    if (context.applyMetronomeToTransport != nullptr)
        context.applyMetronomeToTransport (metronomeSettings);

    if (refreshWindow && settingViewsLink.showMetronomeSettings != nullptr)
        settingViewsLink.showMetronomeSettings (metronomeSettings);

    if (store)
        storeMetronomeSettings();

    return true;
}

// Writes the settings as last applied, so a caller must have run applyMetronomeSettings first.
void DesktopSettingChanges::storeMetronomeSettings()
{
    if (auto* settings = context.properties.getUserSettings())
    {
        qo::desktop::storeMetronomeSettings (*settings, metronomeSettings);
        DesktopSettingsStore::saveIfNeeded (context.properties);
    }
}

// Expects `after` to be applied already, and takes `before` from the caller because
// metronomeSettings no longer holds it. A knob dragged from 0.82 to 0.5 may apply many levels on
// the way but gives one step with these two.
void DesktopSettingChanges::recordMetronomeSettingsChange (const DesktopMetronomeSettings& before,
                                                           const DesktopMetronomeSettings& after,
                                                           const juce::String& stepName)
{
    // Leaving here also skips the write to the file. An undo or redo does not need it, as its
    // callback applies with `store` set. Accents that differ by no more than the comparison's
    // tolerance count as unchanged.
    if (metronomeSettingsEqual (before, after) || context.undoHistory.isPerformingUndoRedo())
        return;

    context.undoHistory.perform (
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

bool DesktopSettingChanges::applyThemePalette (const ui::ThemePalette& palette)
{
    // The theme's change notification writes the colour keys (themeChanged).
    context.theme.setPalette (palette);
    // Cleared before the search, so a palette equal to none of the four presets ends with no match
    // instead of keeping the last one.
    matchedPalettePreset.reset();

    for (const auto preset : {ui::ThemePalettePreset::dark, ui::ThemePalettePreset::light,
                              ui::ThemePalettePreset::dark2, ui::ThemePalettePreset::light2})
        if (ui::ThemePalette::fromPreset (preset) == palette)
        {
            matchedPalettePreset = preset;
            break;
        }

    // Told in both cases; an empty value lets the row show that no preset matches.
    if (settingViewsLink.showPalettePreset != nullptr)
        settingViewsLink.showPalettePreset (matchedPalettePreset);

    return true;
}

void DesktopSettingChanges::recordThemePalettePresetChange (ui::ThemePalettePreset preset,
                                                            const ui::ThemePalette& before,
                                                            const ui::ThemePalette& after)
{
    // The test comes before applyThemePalette, so an equal palette, or a call made during undo or
    // redo, neither sets the palette again nor adds a step.
    if (before == after || context.undoHistory.isPerformingUndoRedo())
        return;

    // The theme holds the new palette already; this brings the preset row in line with it.
    applyThemePalette (after);
    context.undoHistory.perform (std::make_unique<DesktopThemePaletteUndoAction> ([this] (ui::ThemePalette value)
                                                                                  { return applyThemePalette (value); },
                                                                                  before, after),
                                 ui::themePresetChangeStepName (preset), true);
}

//==============================================================================
// Stem-service key

juce::String DesktopSettingChanges::getAiStemsLicenseKey() const
{
    // A missing entry and missing user settings both give an empty string, so a caller can't tell
    // the two apart.
    const auto* settings = context.properties.getUserSettings();
    return settings != nullptr ? settings->getValue (stemServiceKeyKey) : juce::String();
}

void DesktopSettingChanges::storeAiStemsLicenseKey (const juce::String& key)
{
    // The settings file is kept private (0600) by its save: the key is the user's secret.
    if (auto* settings = context.properties.getUserSettings())
    {
        settings->setValue (stemServiceKeyKey, key);
        DesktopSettingsStore::saveIfNeeded (context.properties);
    }
}

//==============================================================================
// Audio track inputs

void DesktopSettingChanges::setTimelineSettingsLink (DesktopTimelineSettingsLink link)
{
    timelineSettingsLink = link.setTrackInputSource != nullptr || link.setWaveformLodSwitches != nullptr
                               ? std::move (link)
                               : timelineSettingsStandIn.makeLink();
}

bool DesktopSettingChanges::isValidAudioTrackInputSource (const juce::String& sourceId)
{
    // The choices are fetched anew on each call, so the answer follows the inputs offered now. A
    // source that was valid when a step was recorded can be refused when the step is undone.
    return audio::isValidTrackInputSource (context.recordingInputSourceChoices(), sourceId);
}

juce::String DesktopSettingChanges::getAudioTrackInputSource (std::uint64_t trackId) const
{
    // A stored source wins even if it is not among the current choices, since validity is tested
    // when a source is set and not when it is read.
    if (timelineSettingsLink.trackInputSource != nullptr)
        if (auto stored = timelineSettingsLink.trackInputSource (trackId))
            return *stored;

    return audio::effectiveTrackInputSourceId ({}, timelineSettingsLink.defaultInputSource != nullptr
                                                       ? timelineSettingsLink.defaultInputSource()
                                                       : juce::String());
}

bool DesktopSettingChanges::applyAudioTrackInputSource (std::uint64_t trackId, const juce::String& sourceId)
{
    // Looked up by id on each call, because undo and redo come back here later, when the track may
    // be gone. The result is then false and nothing is changed.
    const auto* track = context.session.findAudioTrack (trackId);

    if (track == nullptr || track->isInstrument() || ! isValidAudioTrackInputSource (sourceId) ||
        timelineSettingsLink.setTrackInputSource == nullptr)
        return false;

    timelineSettingsLink.setTrackInputSource (trackId, sourceId);

    // Called after the source is set, so that whatever follows the inputs finds the new one.
    if (context.onInputsChanged != nullptr)
        context.onInputsChanged();

    return true;
}

bool DesktopSettingChanges::setAudioTrackInputSourceWithUndo (std::uint64_t trackId, const juce::String& sourceId)
{
    const auto* track = context.session.findAudioTrack (trackId);

    // applyAudioTrackInputSource makes the same tests, but they are needed here too: without them,
    // a source equal to the current one would return true below even for an instrument track or an
    // invalid id.
    if (track == nullptr || track->isInstrument() || ! isValidAudioTrackInputSource (sourceId))
        return false;

    // This is the source in effect, not just a stored one. For a track with none stored it is the
    // default, say "device:0", and undo then sets "device:0" on the track explicitly.
    const auto before = getAudioTrackInputSource (trackId);

    if (sourceId == before)
        return true;

    if (! applyAudioTrackInputSource (trackId, sourceId))
        return false;

    // Looked up again, because applying the source ran callbacks since the first lookup. If the
    // track isn't found, the step name gets an empty track name together with the id.
    const auto* named = context.session.findAudioTrack (trackId);
    const auto label = audio::recordingInputSourceLabel (context.recordingInputSourceChoices(), sourceId);
    context.undoHistory.perform (
        std::make_unique<AudioTrackInputSourceUndoAction> ([this] (std::uint64_t id, const juce::String& value)
                                                           { return applyAudioTrackInputSource (id, value); },
                                                           trackId, before, sourceId),
        audioTrackInputStepName (label, named != nullptr ? juce::String (named->name()) : juce::String(), trackId),
        true);
    return true;
}

} // namespace qo::desktop
