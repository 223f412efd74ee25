#pragma once

#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "ui/theme/ThemePresets.h"

#include <juce_core/juce_core.h>

namespace juce
{
class AudioDeviceManager;
}

namespace qo::audio
{
class PadAuditionEngine;
class SafeAudioDeviceCoordinator;
} // namespace qo::audio

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

class DesktopSettingChanges;

/**
    The controller's side of the AI settings tools: the audio device and import settings, the
    colour palette and the invert-pads switch, read as the tools' JSON objects and changed
    through `DesktopSettingChanges`, so that each change is the same undo step as the settings
    page's. Refusals are answers {"ok": false, "error": text}, never exceptions.

    The controller owns one and fills the tool service's nine settings hooks with it
    (`fillHooks`). Message thread only; everything in the context outlives this object.
*/
class DesktopSettingTools final
{
public:
    struct Context
    {
        DesktopSettingChanges& settingChanges;
        audio::SafeAudioDeviceCoordinator& deviceCoordinator;
        juce::AudioDeviceManager& deviceManager;
        ui::ThemeSettings& theme;
        audio::PadAuditionEngine& engine;
    };

    explicit DesktopSettingTools (Context context);

    /** Sets `getAudioDeviceSettings` … `setUiInvertPads` to this object's bodies. */
    void fillHooks (DesktopMcpHostHooks& hooks);

    /** The AUDIO page's device state: the device and its latencies, the stored and offered
        input channels, the block and processing block sizes, the plug-in compensation and the
        coordinator's status. */
    juce::var audioDeviceSettingsJson();
    /** "blockSize" (or "bufferSize"): one of the device's buffer-size choices; the device
        object with "changed". */
    juce::var setAudioBlockSizeForTool (const juce::var& arguments);
    /** "sourceId", or "firstChannel" with "channelCount": one of the device's input channel
        choices, compared exactly; the device object with "changed". */
    juce::var setAudioInputChannelForTool (const juce::var& arguments);

    /** {"ok", "sampleRate", "sampleRateLabel", "bitRate", "bitDepth", "floatingPoint",
        "managedFormat", "convertedOnImport"}. */
    juce::var audioImportSettingsJson() const;
    /** "sampleRate", "bitRate", "bitDepth" (which wins over "bitRate"); the import object with
        "changed". */
    juce::var setAudioImportSettingsForTool (const juce::var& arguments);

    /** {"ok", "activePreset", "activePresetLabel", "presets": [{"id", "label", "active"}]}. */
    juce::var uiThemePaletteJson() const;
    /** A preset name as `ui::parseThemePalettePreset` reads it; the palette object with
        "changed", or {"ok": false, "error", "expected"} for an unknown name. */
    juce::var setUiThemePaletteForTool (const juce::String& presetText);

    /** {"ok": true, "enabled"}. */
    juce::var uiInvertPadsJson() const;
    juce::var setUiInvertPadsForTool (bool enabled);

private:
    Context context;
    /** The preset named last, shown as active while the palette matches none. */
    ui::ThemePalettePreset lastChosenPreset = ui::ThemePalettePreset::dark;

    JUCE_DECLARE_NON_COPYABLE (DesktopSettingTools)
};

} // namespace qo::desktop
