#pragma once

#include "desktop/settings/DesktopMetronomeSettings.h"
#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "project/AudioAssetImport.h"
#include "ui/theme/ThemePresets.h"

#include <functional>
#include <optional>

namespace qo::desktop
{

/**
    What the controller's setting changes tell the windows that show
    settings (the settings modal and the metronome window), so that they show
    the values an undo or redo put back. Those windows set these members when
    they are built; every member may stay empty: without the window nothing
    is showing and there is nothing to refresh, and a window reads every
    value afresh when it shows.

    Message thread only.
*/
struct DesktopSettingViewsLink
{
    /** The settings modal is on screen; empty means it is not. */
    std::function<bool()> isSettingsModalShowing;
    /** Drops the buffer-size cache and rebuilds the device texts (only while showing). */
    std::function<void()> refreshAudioDeviceSection;
    /** The SAMPLE RATE and BIT RATE rows. */
    std::function<void (const project::AudioAssetImportOptions&)> showAudioImportOptions;
    /** The INVERT PADS row, set without calling its toggle callback. */
    std::function<void (bool inverted)> showInvertPads;
    /** The LOD ON MOVEMENT, LOD ON EDIT AUDIO CLIP and LOD ON PLAY rows. */
    std::function<void (const TimelineWaveformLodSwitches&)> showWaveformLodSwitches;
    /** The palette row: the preset the palette matches, none for a palette of the user's own. */
    std::function<void (std::optional<ui::ThemePalettePreset>)> showPalettePreset;
    /** The STEMS page's key editor and its status, after the stored key changed. */
    std::function<void (const juce::String& key)> showStemServiceKey;
    /** The metronome window's shown settings. */
    std::function<void (const DesktopMetronomeSettings&)> showMetronomeSettings;
};

} // namespace qo::desktop
