#pragma once

#include "audio/devices/RecordingInputSources.h"
#include "desktop/settings/DesktopMetronomeSettings.h"
#include "desktop/settings/DesktopSettingViewsLink.h"
#include "desktop/settings/DesktopTimelineSettingsLink.h"
#include "desktop/settings/TimelineSettingsStandIn.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "project/AudioAssetImport.h"
#include "ui/theme/ThemePresets.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace juce
{
class ApplicationProperties;
class AudioDeviceManager;
class Component;
} // namespace juce

namespace qo::audio
{
class PadAuditionEngine;
class SafeAudioDeviceCoordinator;
} // namespace qo::audio

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

class DesktopUndoHistory;

/**
    Setting changes with undo: a setting changed from the settings pages, the AI tools or the
    workspace chrome is applied at once and then recorded as one undo step whose first perform
    does nothing; undo and redo call the same apply operation with the value before or after. A
    value equal to the current one records nothing, and nothing is recorded while an undo or redo
    runs.

    The settings file is the only store of the switches; the import format and the metronome
    are also kept here, as the session and the engine use them. The windows that show settings
    (`DesktopSettingViewsLink`) and the song timeline (`DesktopTimelineSettingsLink`, its stand-in
    while there is no timeline page) are reached through links.

    Message thread only. Everything in the context outlives this object.
*/
class DesktopSettingChanges final
{
public:
    struct Context
    {
        juce::ApplicationProperties& properties;
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopUndoHistory& undoHistory;
        ui::ThemeSettings& theme;
        audio::SafeAudioDeviceCoordinator& deviceCoordinator;
        juce::AudioDeviceManager& deviceManager;
        /** Calls its argument with every component that holds pads pages (the lower workspace
            hosts of both windows). */
        std::function<void (const std::function<void (juce::Component&)>&)> forEachPadsHost;
        /** The metronome's count-in and type reach the transport recording. */
        std::function<void (const DesktopMetronomeSettings&)> applyMetronomeToTransport;
        /** The device inputs changed (an input channel or a track's source): the hardware
            inputs follow and the engine resyncs. */
        std::function<void()> onInputsChanged;
        /** The device's input channels changed: the song timeline repaints its inputs. */
        std::function<void()> onDeviceInputChannelsChanged;
        /** The recording inputs a track may take now. */
        std::function<std::vector<audio::RecordingInputSourceChoice>()> recordingInputSourceChoices;
    };

    explicit DesktopSettingChanges (Context context);

    /** At construction: the metronome, the import format, the LOD switches, the pads and the
        theme's recorder. */
    void initialise();

    /** "desktop.ui.invertPads" (false when absent) on every pads page of every workspace host
        and on the settings modal's row. */
    void recordInvertPadsChange (bool inverted);
    bool applyInvertPads (bool inverted);
    void refreshInvertPads();
    bool isInvertPads() const;
    /** The invert flag on every pads workspace of one host. */
    void applyInvertPadsTo (juce::Component& host);

    /** The song timeline's waveform detail switches, each its own setting. */
    void recordTimelineWaveformLodOnMovementChange (bool on);
    void recordTimelineWaveformLodOnAudioClipEditChange (bool on);
    void recordTimelineWaveformLodOnPlayChange (bool on);
    bool isTimelineWaveformLodOnMovement() const;
    bool isTimelineWaveformLodOnAudioClipEdit() const;
    bool isTimelineWaveformLodOnPlay() const;
    /** Pushes the stored switches to the timeline (when they differ) and the settings rows. */
    void refreshTimelineWaveformLod();

    /** Device values through the coordinator: each returns its error text (empty on success)
        and records no step when it fails or when the device ends where it was. */
    juce::String recordAudioBlockSizeChange (int samples);
    juce::String applyAudioBlockSize (int samples, bool refreshSettings);
    juce::String recordAudioProcessBlockSizeChange (int samples);
    juce::String applyAudioProcessBlockSize (int samples, bool refreshSettings);
    juce::String recordAudioInputChannelChange (const juce::String& sourceId);
    /** "INPUT CHANNEL UNAVAILABLE" for an id that names no device channel. */
    juce::String applyAudioInputChannel (const juce::String& sourceId, bool refreshSettings);
    /** "device:" or "device-mono:" and the stored first input channel. */
    juce::String trackInputSourceIdForCurrentInput();
    juce::String inputChannelLabelForSource (const juce::String& sourceId);
    /** The settings modal's device section shown again, when asked and the modal shows. */
    void refreshSettingsDeviceSection (bool refreshSettings);

    /** The format of imported audio: this copy, the session's and the settings'. */
    project::AudioAssetImportOptions loadAudioImportSettings();
    bool applyAudioImportOptions (const project::AudioAssetImportOptions& options, bool refreshSettings, bool store);
    void recordAudioImportSettingsChange (const project::AudioAssetImportOptions& options);
    const project::AudioAssetImportOptions& getAudioImportOptions() const noexcept { return audioImportOptions; }

    /** The metronome: the engine's clicks and count-in, the metronome window and the file. */
    void loadMetronomeSettings();
    bool applyMetronomeSettings (const DesktopMetronomeSettings& settings, bool refreshWindow, bool store);
    void storeMetronomeSettings();
    void recordMetronomeSettingsChange (const DesktopMetronomeSettings& before, const DesktopMetronomeSettings& after,
                                        const juce::String& stepName);
    const DesktopMetronomeSettings& getMetronomeSettings() const noexcept { return metronomeSettings; }

    /** The theme's preset choice (installed as its preset change recorder). */
    void recordThemePalettePresetChange (ui::ThemePalettePreset preset, const ui::ThemePalette& before,
                                         const ui::ThemePalette& after);
    bool applyThemePalette (const ui::ThemePalette& palette);
    /** The preset the palette was last set to match; none for a palette of the user's own. */
    std::optional<ui::ThemePalettePreset> getMatchedPalettePreset() const noexcept { return matchedPalettePreset; }

    /** The user's key of the stem-separation service ("desktop.aiStems.lalalLicenseKey"). */
    juce::String getAiStemsLicenseKey() const;
    /** Writes the key and saves the settings file at once (the key flow records the step). */
    void storeAiStemsLicenseKey (const juce::String& key);

    /** An audio track's recording input: false for a missing or instrument track or a source
        that is not valid; true without a step when it is the current one. */
    bool setAudioTrackInputSourceWithUndo (std::uint64_t trackId, const juce::String& sourceId);
    bool applyAudioTrackInputSource (std::uint64_t trackId, const juce::String& sourceId);
    bool isValidAudioTrackInputSource (const juce::String& sourceId);
    /** The stored source, else the timeline's default, else "device:0". */
    juce::String getAudioTrackInputSource (std::uint64_t trackId) const;

    /** The windows that show settings; members may stay empty. */
    void setSettingViewsLink (DesktopSettingViewsLink link) { settingViewsLink = std::move (link); }
    DesktopSettingViewsLink& getSettingViewsLink() noexcept { return settingViewsLink; }
    /** The song timeline's part; an empty link puts the stand-in back. */
    void setTimelineSettingsLink (DesktopTimelineSettingsLink link);
    DesktopTimelineSettingsLink& getTimelineSettingsLink() noexcept { return timelineSettingsLink; }
    const DesktopTimelineSettingsLink& getTimelineSettingsLink() const noexcept { return timelineSettingsLink; }
    TimelineSettingsStandIn& getTimelineSettingsStandIn() noexcept { return timelineSettingsStandIn; }

private:
    bool applyTimelineWaveformLod (TimelineWaveformLodSwitch which, bool on);
    void recordTimelineWaveformLodChange (TimelineWaveformLodSwitch which, bool on);
    bool isSettingsModalShowing() const;

    Context context;
    project::AudioAssetImportOptions audioImportOptions{44100.0, 2};
    DesktopMetronomeSettings metronomeSettings;
    std::optional<ui::ThemePalettePreset> matchedPalettePreset;
    DesktopSettingViewsLink settingViewsLink;
    TimelineSettingsStandIn timelineSettingsStandIn;
    DesktopTimelineSettingsLink timelineSettingsLink = timelineSettingsStandIn.makeLink();

    JUCE_DECLARE_NON_COPYABLE (DesktopSettingChanges)
};

} // namespace qo::desktop
