/*
 * Answers the tool service's requests about audio, import, palette and pad settings with JSON
 * objects, through callbacks that `fillHooks` installs. A setter that can refuse its argument does
 * so before anything is recorded; an accepted value goes to the shared change recorder or to the
 * theme. The setter then builds its answer with the matching getter, so the caller sees the state
 * the change led to, not an echo of the request. "changed" comes from comparing that state before
 * and after, so asking for the value already in force succeeds with "changed" false.
 */
#include "desktop/settings/DesktopSettingTools.h"

#include "audio/devices/InputSourceIds.h"
#include "audio/devices/RecordingInputSources.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/settings/AudioImportSettings.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/settings/SettingToolArguments.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    // The order in which the palette answer lists its presets. A preset left out here would not be
    // offered and, if it were the active one, no entry would be marked active.
    constexpr ui::ThemePalettePreset palettePresetsInOrder[] = {
        ui::ThemePalettePreset::dark, ui::ThemePalettePreset::light, ui::ThemePalettePreset::dark2,
        ui::ThemePalettePreset::light2};

    // A `juce::var` shares its object by reference count, so setting the property through the
    // pointer also shows in the returned `answer`. A value that is not an object comes back
    // unchanged, without the flag.
    juce::var settingAnswerWithChanged (juce::var answer, bool changed)
    {
        if (auto* object = answer.getDynamicObject())
            object->setProperty ("changed", changed);

        return answer;
    }

    // 480 samples at 48000 Hz give 480 * 1000 / 48000 = 10 ms. A zero sample rate or sample count
    // gives 0.0, which also keeps the division away from a zero rate.
    double millisecondsOfPeriod (int samples, double sampleRate)
    {
        return samples > 0 && sampleRate > 0.0 ? samples * 1000.0 / sampleRate : 0.0;
    }

    juce::Array<juce::var> sizeChoiceValues (const std::vector<audio::AudioSizeChoice>& choices)
    {
        juce::Array<juce::var> values;

        for (const auto& choice : choices)
            values.add (choice.value);

        return values;
    }

    // Asks the device itself rather than the settings store, so it tells what size is really
    // running. No device, or one that is closed, counts as 0; a change from 512 that leaves the
    // device closed therefore reads as a difference.
    int currentDeviceBufferSize (juce::AudioDeviceManager& manager)
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() ? device->getCurrentBufferSizeSamples() : 0;
    }
} // namespace

DesktopSettingTools::DesktopSettingTools (Context contextToUse)
    : context (contextToUse)
{
}

// Each hook captures `this`, so the hooks must not be called after this object is gone.
void DesktopSettingTools::fillHooks (DesktopMcpHostHooks& hooks)
{
    hooks.getAudioDeviceSettings = [this] { return audioDeviceSettingsJson(); };
    hooks.setAudioBlockSize = [this] (const juce::var& arguments) { return setAudioBlockSizeForTool (arguments); };
    hooks.setAudioInputChannel = [this] (const juce::var& arguments)
    { return setAudioInputChannelForTool (arguments); };
    hooks.getAudioImportSettings = [this] { return audioImportSettingsJson(); };
    hooks.setAudioImportSettings = [this] (const juce::var& arguments)
    { return setAudioImportSettingsForTool (arguments); };
    hooks.getUiThemePalette = [this] { return uiThemePaletteJson(); };
    hooks.setUiThemePalette = [this] (const juce::String& preset) { return setUiThemePaletteForTool (preset); };
    hooks.getUiInvertPads = [this] { return uiInvertPadsJson(); };
    hooks.setUiInvertPads = [this] (bool enabled) { return setUiInvertPadsForTool (enabled); };
}

//==============================================================================
// Audio device

juce::var DesktopSettingTools::audioDeviceSettingsJson()
{
    auto& store = context.deviceCoordinator.getStore();
    // Device fields below come from this one snapshot, so that sizes, latencies and sample rate
    // belong together. The status and the plug-in compensation are read separately.
    const auto snapshot = store.getDeviceSnapshot();
    const auto status = context.deviceCoordinator.getStatus();
    // A negative start channel is raised to 0 for the id only: a stored start of -1 with two
    // channels gives the id for channels from 0, while "inputChannelStart" still reports -1.
    const auto sourceId =
        audio::makeInputSourceId (std::max (0, snapshot.inputChannelStart), snapshot.inputChannelCount);

    juce::Array<juce::var> inputChannels;

    // Only choices of the "device" kind are listed; other kinds of recording source are not
    // hardware channels that the input channel setter could select.
    for (const auto& choice : audio::makeRecordingInputSourceChoices (snapshot.inputChannelChoices))
        if (choice.kind == "device")
            inputChannels.add (makeJsonObject ({{"sourceId", choice.sourceId},
                                                {"firstChannel", choice.firstChannel},
                                                {"channelCount", choice.channelCount},
                                                {"label", choice.label},
                                                {"mono", choice.channelCount < 2}}));

    // Taken from the engine at this moment, not from the snapshot; the snapshot supplies only the
    // rate that turns it into milliseconds, for example 240 samples at 48000 Hz into 5 ms.
    const auto compensation = context.engine.getPluginCompensationSamples();

    return makeJsonObject (
        {{"ok", true},
         {"audioDeviceOpen", snapshot.audioDeviceOpen},
         {"deviceName", snapshot.deviceName},
         {"sampleRate", snapshot.sampleRate},
         {"inputLatencySamples", snapshot.inputLatencySamples},
         {"outputLatencySamples", snapshot.outputLatencySamples},
         {"inputLatencyMs", millisecondsOfPeriod (snapshot.inputLatencySamples, snapshot.sampleRate)},
         {"outputLatencyMs", millisecondsOfPeriod (snapshot.outputLatencySamples, snapshot.sampleRate)},
         {"inputDeviceName", snapshot.inputDeviceName},
         {"outputDeviceName", snapshot.outputDeviceName},
         {"inputChannelStart", snapshot.inputChannelStart},
         {"inputChannelCount", snapshot.inputChannelCount},
         {"inputChannelSourceId", sourceId},
         {"inputChannelLabel", audio::inputChannelLabelForSource (snapshot.inputChannelChoices, sourceId)},
         {"availableInputChannels", inputChannels},
         {"blockSize", snapshot.bufferSize},
         {"blockSizeLabel", audio::formatBlockSizeLabel (snapshot.bufferSize)},
         {"bufferSize", snapshot.bufferSize},
         {"availableBlockSizes", sizeChoiceValues (snapshot.bufferSizeChoices)},
         {"processBlockSize", snapshot.processBlockSize},
         {"processBlockSizeLabel",
          audio::formatProcessBlockSizeLabel (snapshot.processBlockSize, snapshot.effectiveProcessBlockSize)},
         {"effectiveProcessBlockSize", snapshot.effectiveProcessBlockSize},
         {"processLatencySamples", snapshot.processLatencySamples},
         {"processLatencyMs", snapshot.processLatencyMs},
         {"pluginCompensationSamples", compensation},
         {"pluginCompensationMs", snapshot.sampleRate > 0.0 ? compensation * 1000.0 / snapshot.sampleRate : 0.0},
         {"pluginCompensationKnown", true},
         {"availableProcessBlockSizes", sizeChoiceValues (snapshot.processBlockSizeChoices)},
         {"status", status.state},
         {"statusReason", status.reason},
         {"statusError", status.error},
         {"statusGeneration", status.generation}});
}

juce::var DesktopSettingTools::setAudioBlockSizeForTool (const juce::var& arguments)
{
    const auto* object = arguments.getDynamicObject();
    // "blockSize" decides alone whenever it is present, even with a bad value; "bufferSize" is
    // looked at only in its absence. Arguments that are no object yield an empty value for the
    // reader below to judge.
    const auto value = object == nullptr                   ? juce::var()
                       : object->hasProperty ("blockSize") ? object->getProperty ("blockSize")
                                                           : object->getProperty ("bufferSize");
    const auto size = readBlockSizeArgument (value);

    if (! size.has_value())
        return makeToolErrorResult ("blockSize must be a positive integer sample count.");

    const auto choices = context.deviceCoordinator.getStore().getBufferSizeChoices (false);

    // The size must equal an offered choice and is not rounded to the nearest: with 128 and 256 on
    // offer, 200 is refused.
    if (std::none_of (choices.begin(), choices.end(), [&] (const auto& choice) { return choice.value == *size; }))
        return makeToolErrorResult ("blockSize is not available for the current audio device.");

    // Must be read before the change is recorded, since the comparison at the end needs the old
    // size.
    const auto before = currentDeviceBufferSize (context.deviceManager);

    // An empty string means success; other text is the reason for the failure and goes to the
    // caller as it is.
    if (const auto error = context.settingChanges.recordAudioBlockSizeChange (*size); error.isNotEmpty())
        return makeToolErrorResult (error);

    // Compares the running size, not the requested one: if the device stays at 256 after 128 was
    // asked for, "changed" is false and the answer shows the state as it is.
    return settingAnswerWithChanged (audioDeviceSettingsJson(),
                                     currentDeviceBufferSize (context.deviceManager) != before);
}

juce::var DesktopSettingTools::setAudioInputChannelForTool (const juce::var& arguments)
{
    // An empty id stands for arguments that name no input at all. Whether a named input exists is
    // decided separately, against the device's choices.
    const auto sourceId = readInputSourceIdArguments (arguments);

    if (sourceId.isEmpty())
        return makeToolErrorResult ("Set sourceId or firstChannel.");

    const auto choices = context.deviceCoordinator.getStore().getInputChannelChoices();

    // Each choice is turned into an id by the same function that builds "inputChannelSourceId", so
    // first channel and channel count must both match. A mono choice on channel 0 does not satisfy
    // a request for the stereo pair starting there.
    if (std::none_of (choices.begin(), choices.end(),
                      [&] (const auto& choice)
                      { return audio::makeInputSourceId (choice.firstChannel, choice.channelCount) == sourceId; }))
        return makeToolErrorResult ("input channel is not available for the current audio device.");

    // The comparison uses the source id of the current input as the change recorder sees it, read
    // once before and once after the change.
    const auto before = context.settingChanges.trackInputSourceIdForCurrentInput();

    if (const auto error = context.settingChanges.recordAudioInputChannelChange (sourceId); error.isNotEmpty())
        return makeToolErrorResult (error);

    return settingAnswerWithChanged (audioDeviceSettingsJson(),
                                     context.settingChanges.trackInputSourceIdForCurrentInput() != before);
}

//==============================================================================
// Audio import format

juce::var DesktopSettingTools::audioImportSettingsJson() const
{
    const auto options = normaliseAudioImportOptions (context.settingChanges.getAudioImportOptions());
    // The rate is a floating-point number, so a threshold just under 48000 replaces an equality
    // test: 48000.0 gives 48000, and 44100.0 gives 44100.
    const auto rate = options.targetSampleRate > 47999.0 ? 48000 : 44100;
    // `options.bitDepth` is a code, not a number of bits: 1 means 16, 3 means 32 and the remaining
    // value means 24. Code 3 is also the one reported as floating point.
    const auto bitDepth = options.bitDepth == 1 ? 16 : options.bitDepth == 3 ? 32 : 24;

    return makeJsonObject ({{"ok", true},
                            {"sampleRate", rate},
                            {"sampleRateLabel", audioImportSampleRateText (rate)},
                            {"bitRate", audioImportBitDepthText (options.bitDepth)},
                            {"bitDepth", bitDepth},
                            {"floatingPoint", options.bitDepth == 3},
                            {"managedFormat", "wav"},
                            {"convertedOnImport", true}});
}

juce::var DesktopSettingTools::setAudioImportSettingsForTool (const juce::var& arguments)
{
    const auto* object = arguments.getDynamicObject();

    if (object == nullptr)
        return makeToolErrorResult ("Set sampleRate, bitRate, or bitDepth.");

    // `after` starts as a copy, so a setting the caller leaves out keeps its present value.
    const auto before = normaliseAudioImportOptions (context.settingChanges.getAudioImportOptions());
    auto after = before;

    // Values are collected in `after` and recorded together at the end. A valid "sampleRate"
    // followed by an unreadable "bitDepth" therefore changes nothing.
    if (object->hasProperty ("sampleRate"))
    {
        const auto rate = readImportSampleRateArgument (object->getProperty ("sampleRate"));

        if (! rate.has_value())
            return makeToolErrorResult ("sampleRate must be 44100 or 48000");

        after.targetSampleRate = *rate;
    }

    if (object->hasProperty ("bitRate"))
    {
        const auto depth = readImportBitDepthArgument (object->getProperty ("bitRate"));

        if (! depth.has_value())
            return makeToolErrorResult ("bitRate must be 16 BIT, 24 BIT, or 32 BIT FLOAT");

        after.bitDepth = *depth;
    }

    // Writes the same field as "bitRate" and runs later, which is why it wins. An unreadable
    // "bitRate" has already been refused by then, even if "bitDepth" is good.
    if (object->hasProperty ("bitDepth"))
    {
        const auto depth = readImportBitDepthArgument (object->getProperty ("bitDepth"));

        if (! depth.has_value())
            return makeToolErrorResult ("bitDepth must be 16, 24, or 32");

        after.bitDepth = *depth;
    }

    // Catches an object without a known setting, such as {}, which would otherwise be recorded as
    // a change of nothing.
    if (! object->hasProperty ("sampleRate") && ! object->hasProperty ("bitRate") && ! object->hasProperty ("bitDepth"))
        return makeToolErrorResult ("Set sampleRate, bitRate, or bitDepth.");

    context.settingChanges.recordAudioImportSettingsChange (after);
    // Read back from the recorder, so "changed" reflects what was stored rather than what was
    // asked for.
    const auto now = context.settingChanges.getAudioImportOptions();
    return settingAnswerWithChanged (audioImportSettingsJson(), ! isSameAudioImportFormat (before, now));
}

//==============================================================================
// Palette and pad layout

juce::var DesktopSettingTools::uiThemePaletteJson() const
{
    // A palette that equals no preset has no true active one, so the last preset chosen through
    // this object stands in, dark at first. The answer thus names an active preset in that case
    // too.
    const auto active = ui::findMatchingThemePalettePreset (context.theme.getPalette()).value_or (lastChosenPreset);
    juce::Array<juce::var> presets;

    for (const auto preset : palettePresetsInOrder)
        presets.add (makeJsonObject ({{"id", ui::themePalettePresetKey (preset)},
                                      {"label", ui::themePalettePresetDisplayName (preset)},
                                      {"active", preset == active}}));

    return makeJsonObject ({{"ok", true},
                            {"activePreset", ui::themePalettePresetKey (active)},
                            {"activePresetLabel", ui::themePalettePresetDisplayName (active)},
                            {"presets", presets}});
}

juce::var DesktopSettingTools::setUiThemePaletteForTool (const juce::String& presetText)
{
    ui::ThemePalettePreset preset{};

    if (! ui::parseThemePalettePreset (presetText, preset))
        return makeJsonObject ({{"ok", false},
                                {"error", "Unknown UI theme palette preset: " + presetText},
                                {"expected", "dark, light, dark2, or light2"}});

    // `const auto` makes this a value of its own, not a reference into the theme, so it still
    // holds the old palette after `choosePreset`.
    const auto before = context.theme.getPalette();
    // Set before the answer is built, because `uiThemePaletteJson` falls back on it. It is
    // remembered even if the palette turns out not to change.
    lastChosenPreset = preset;

    // The theme hands a real change to the settings' preset recorder: the settings page's step.
    context.theme.choosePreset (preset);

    return settingAnswerWithChanged (uiThemePaletteJson(), context.theme.getPalette() != before);
}

juce::var DesktopSettingTools::uiInvertPadsJson() const
{
    return makeJsonObject ({{"ok", true}, {"enabled", context.settingChanges.isInvertPads()}});
}

// Has no refusal: both values of the switch are valid. Setting the present value again answers
// with "changed" false.
juce::var DesktopSettingTools::setUiInvertPadsForTool (bool enabled)
{
    const auto before = context.settingChanges.isInvertPads();
    context.settingChanges.recordInvertPadsChange (enabled);
    return settingAnswerWithChanged (uiInvertPadsJson(), context.settingChanges.isInvertPads() != before);
}

} // namespace qo::desktop
