/*
 * Publishes application settings to the AI as pairs of one reading tool and one changing tool. A
 * tool is a record of name, schema and handler; the handler holds a reference to the service and
 * looks up its host hook when it is called, not when the catalogue is built. requireSettingsHook
 * stops a call the host cannot serve, then the hook does the work. Readers ignore their arguments
 * and return what the hook gives. acceptedAnswer sits between hook and caller where a setter's
 * answer can be a refusal, and turns that refusal into a thrown tool error.
 */
#include "desktop/mcp/tools/settings/SettingsTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "mcp/ToolSchema.h"

namespace qo::desktop
{
namespace
{
    // The reader and the setter of one setting share a text, so a host without that setting
    // answers both in the same words. The device text also covers the input channel tool.
    constexpr const char* audioDeviceUnavailable = "Audio device settings are not available in this host";
    constexpr const char* audioImportUnavailable = "Audio import settings are not available in this host";
    constexpr const char* paletteUnavailable = "UI theme palette settings are not available in this host";
    constexpr const char* invertPadsUnavailable = "UI invert pads setting is not available in this host";

    /** {"type": "integer", "enum": values}: no description. */
    juce::var makeIntegerEnumProperty (std::initializer_list<int> values)
    {
        // Collected as juce::var values, because a var built from this array becomes a JSON list
        // and keeps the order of the call.
        juce::Array<juce::var> list;

        for (const auto value : values)
            list.add (value);

        return makeJsonObject ({{"type", "integer"}, {"enum", list}});
    }

    /** A reader's schema: an empty "properties" object, so no argument is admitted. */
    juce::var makeReaderSchema()
    {
        // The var takes shared ownership of the new DynamicObject, so nothing here has to delete
        // it. The empty braces mean that no argument is required.
        return mcp::makeObjectSchema (juce::var (new juce::DynamicObject()), {}, mcp::SchemaProperties::alwaysWrite);
    }

    /** The controller's answer, or its refusal as a tool error. */
    juce::var acceptedAnswer (juce::var answer, const char* fallback)
    {
        // The default of false makes success explicit: an answer without "ok", or one that is no
        // object at all, counts as refused. Hooks whose answer comes through here must therefore
        // set "ok" to true.
        if (! static_cast<bool> (answer.getProperty ("ok", false)))
        {
            // A missing "error" reads as an empty text, and the fallback then takes its place, so
            // the caller always gets a message. For example {"ok": false} sent through the block
            // size tool reads "Audio block size was rejected".
            const auto error = answer.getProperty ("error", {}).toString();
            throw mcp::ToolError (error.isNotEmpty() ? error.toStdString() : std::string (fallback));
        }

        return answer;
    }

    // Hands back the very hook it was given, so a caller can test and call it in one expression
    // without copying it. The hook must outlive that call. Being a template, it takes hooks of
    // differing signatures as long as they can be tested as a bool.
    template <typename Hook> const Hook& requireSettingsHook (const Hook& hook, const char* unavailable)
    {
        // Tested before the call, so that an unset hook ends in a readable tool error and is never
        // invoked.
        if (! hook)
            throw mcp::ToolError (unavailable);

        return hook;
    }

    mcp::ToolDefinition makeGetAudioDeviceTool (McpToolContext& service)
    {
        // The second pair of parentheses in the handler calls the hook that requireSettingsHook
        // returned; it takes no arguments, and its answer goes back unchanged.
        return {.name = "qo_get_audio_device_settings",
                .title = "Get Audio Device Settings",
                .description = "Read the audio device state of the settings' AUDIO page: the device, its latencies, "
                               "the active input channel source and the available stereo and mono input channels "
                               "(availableInputChannels), the block size (blockSize, bufferSize) and the available "
                               "block sizes, and the processing block size.",
                .inputSchema = makeReaderSchema(),
                .readOnly = true,
                .handler = [&service] (const juce::var&)
                { return requireSettingsHook (service.getHooks().getAudioDeviceSettings, audioDeviceUnavailable)(); }};
    }

    mcp::ToolDefinition makeSetBlockSizeTool (McpToolContext& service)
    {
        // One list serves both property names, so the two spellings cannot drift apart in what
        // they admit. It holds the powers of two from 8 to 2048; a device may offer fewer, which
        // is why the description points to availableBlockSizes.
        const auto sizes = {8, 16, 32, 64, 128, 256, 512, 1024, 2048};
        const auto properties = makeJsonObject (
            {{"blockSize", makeIntegerEnumProperty (sizes)}, {"bufferSize", makeIntegerEnumProperty (sizes)}});

        // The schema marks neither name as required, since either one is enough. The handler makes
        // up for that with its own check.
        return {.name = "qo_set_audio_block_size",
                .title = "Set Audio Block Size",
                .description = "Set the AUDIO BLOCK SIZE setting: the active audio device's buffer size in samples, "
                               "one of availableBlockSizes of qo_get_audio_device_settings. bufferSize is another "
                               "name for blockSize. Undoable as \"Change BLOCK SIZE to <n> SAMPLES\".",
                .inputSchema = mcp::makeObjectSchema (properties),
                .handler = [&service] (const juce::var& arguments)
                {
                    // At least one of the two names must be there: {"bufferSize": 256} passes and
                    // {} is refused. When both are given, both reach the hook, which has to choose
                    // between them.
                    if (! hasJsonProperty (arguments, "blockSize") && ! hasJsonProperty (arguments, "bufferSize"))
                        throw mcp::ToolError ("Set blockSize.");

                    // Looked up after the argument check, so an empty call hears about its missing
                    // argument even in a host without audio settings.
                    const auto& hook =
                        requireSettingsHook (service.getHooks().setAudioBlockSize, audioDeviceUnavailable);
                    // The hook receives the whole argument object rather than a number, because it
                    // has to see which of the two names was used.
                    return acceptedAnswer (hook (arguments), "Audio block size was rejected");
                }};
    }

    mcp::ToolDefinition makeSetInputChannelTool (McpToolContext& service)
    {
        // Two ways to name an input: a source id, or a first channel with a count. Channels count
        // from zero, so the range 0 to 127 covers 128 inputs. The id is free text here because the
        // available sources depend on the device.
        const auto properties = makeJsonObject (
            {{"sourceId", mcp::makeStringProperty ("An input channel source id from availableInputChannels")},
             {"firstChannel", mcp::makeIntegerProperty (0, 127,
                                                        "Zero-based first device input channel, kept for "
                                                        "compatibility")},
             {"channelCount", mcp::makeIntegerProperty (1, 2, "1 for mono, 2 for stereo")}});

        return {.name = "qo_set_audio_input_channel",
                .title = "Set Audio Input Channel",
                .description = "Set the AUDIO INPUT CHANNELS setting. Prefer a sourceId from the "
                               "availableInputChannels list of qo_get_audio_device_settings, for example "
                               "\"device:0\" for stereo inputs 1/2 or \"device-mono:0\" for mono input 1. Undoable "
                               "as \"Change INPUT CHANNELS to <label>\".",
                .inputSchema = mcp::makeObjectSchema (properties),
                .handler = [&service] (const juce::var& arguments)
                {
                    // channelCount alone does not say which input is meant, so {"channelCount": 2}
                    // is refused while {"firstChannel": 0} goes on to the hook.
                    if (! hasJsonProperty (arguments, "sourceId") && ! hasJsonProperty (arguments, "firstChannel"))
                        throw mcp::ToolError ("Set sourceId or firstChannel.");

                    // From here on the arguments are passed as they came; matching a source id to
                    // the device is left to the hook.
                    const auto& hook =
                        requireSettingsHook (service.getHooks().setAudioInputChannel, audioDeviceUnavailable);
                    return acceptedAnswer (hook (arguments), "Audio input channel was rejected");
                }};
    }

    mcp::ToolDefinition makeGetImportTool (McpToolContext& service)
    {
        // Answers with the same two values that qo_set_audio_import_settings changes, so a caller
        // can read them before and after a change.
        return {.name = "qo_get_audio_import_settings",
                .title = "Get Audio Import Settings",
                .description = "Read the sample import format of the settings' AUDIO page: newly loaded samples are "
                               "converted to this sampleRate and bitRate.",
                .inputSchema = makeReaderSchema(),
                .readOnly = true,
                .handler = [&service] (const juce::var&)
                { return requireSettingsHook (service.getHooks().getAudioImportSettings, audioImportUnavailable)(); }};
    }

    mcp::ToolDefinition makeSetImportTool (McpToolContext& service)
    {
        // bitRate and bitDepth are two spellings of one choice, as text and as a number, so their
        // lists must be kept in step: "24 BIT" goes with 24 and "32 BIT FLOAT" with 32.
        const auto properties =
            makeJsonObject ({{"sampleRate", makeIntegerEnumProperty ({44100, 48000})},
                             {"bitRate", mcp::makeStringEnumProperty ({"16 BIT", "24 BIT", "32 BIT FLOAT"})},
                             {"bitDepth", makeIntegerEnumProperty ({16, 24, 32})}});

        return {.name = "qo_set_audio_import_settings",
                .title = "Set Audio Import Settings",
                .description = "Set the format newly loaded samples are converted to: sampleRate 44100 or 48000, and "
                               "the bit depth as bitRate text or bitDepth number (bitDepth wins when both are "
                               "given). Undoable as a setting step of the AUDIO page.",
                .inputSchema = mcp::makeObjectSchema (properties),
                .handler = [&service] (const juce::var& arguments)
                {
                    // No argument is required and none is checked here, so a call may change the
                    // sample rate alone or the depth alone. An empty object reaches the hook too,
                    // and its answer decides the outcome.
                    const auto& hook =
                        requireSettingsHook (service.getHooks().setAudioImportSettings, audioImportUnavailable);
                    return acceptedAnswer (hook (arguments), "Audio import settings were rejected");
                }};
    }

    mcp::ToolDefinition makeGetPaletteTool (McpToolContext& service)
    {
        // Takes no preset argument: the active preset and the available ones come back in a single
        // answer.
        return {.name = "qo_get_ui_theme_palette",
                .title = "Get UI Theme Palette",
                .description = "Read the active colour palette preset and the available presets.",
                .inputSchema = makeReaderSchema(),
                .readOnly = true,
                .handler = [&service] (const juce::var&)
                { return requireSettingsHook (service.getHooks().getUiThemePalette, paletteUnavailable)(); }};
    }

    mcp::ToolDefinition makeSetPaletteTool (McpToolContext& service)
    {
        // These ids are written out here and again in the description, so a new preset has to be
        // added in both places as well as in the host.
        const auto properties = makeJsonObject (
            {{"preset", mcp::makeStringEnumProperty ({"dark", "light", "dark2", "light2"}, "Palette preset id")}});

        return {.name = "qo_set_ui_theme_palette",
                .title = "Set UI Theme Palette",
                .description = "Set the colour palette preset: dark, light, dark2 or light2. Undoable as \"Change UI "
                               "palette to <NAME>\"; the palette already shown changes nothing.",
                .inputSchema = mcp::makeObjectSchema (properties, {"preset"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // The hook comes first, so a host without palettes says so even when "preset"
                    // is missing.
                    const auto& hook = requireSettingsHook (service.getHooks().setUiThemePalette, paletteUnavailable);
                    // Unlike the audio setters, this passes only the preset text and not the
                    // argument object. requireString reads it before the hook runs, so a call
                    // without a usable text changes nothing.
                    return acceptedAnswer (hook (requireString (arguments, "preset")),
                                           "UI theme palette preset was rejected");
                }};
    }

    mcp::ToolDefinition makeGetInvertPadsTool (McpToolContext& service)
    {
        // Shares its unavailable text with the setter below, but each looks up a hook of its own,
        // so a host can offer reading without changing.
        return {.name = "qo_get_ui_invert_pads",
                .title = "Get UI Invert Pads",
                .description = "Read the UI INVERT PADS switch. When it is on, the PADS, NOTES and SLICES grids place "
                               "pad 1 at the bottom left and pad 16 at the top right.",
                .inputSchema = makeReaderSchema(),
                .readOnly = true,
                .handler = [&service] (const juce::var&)
                { return requireSettingsHook (service.getHooks().getUiInvertPads, invertPadsUnavailable)(); }};
    }

    mcp::ToolDefinition makeSetInvertPadsTool (McpToolContext& service)
    {
        // A bare boolean without a description, as the tool's own text already explains both
        // states of the switch.
        const auto properties = makeJsonObject ({{"enabled", makeJsonObject ({{"type", "boolean"}})}});

        return {.name = "qo_set_ui_invert_pads",
                .title = "Set UI Invert Pads",
                .description = "Set the UI INVERT PADS switch (pad 1 at the bottom left of the PADS, NOTES and SLICES "
                               "grids when on). Undoable as \"Enable invert pads\" or \"Disable invert pads\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"enabled"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // The hook lookup again precedes reading "enabled". The caller states the
                    // wanted state instead of toggling, so repeating a call asks for the same
                    // result.
                    const auto& hook = requireSettingsHook (service.getHooks().setUiInvertPads, invertPadsUnavailable);
                    return hook (requireBool (arguments, "enabled"));
                }};
    }
} // namespace

// The handlers keep a reference to the service, so it must outlive the returned records.
std::vector<CataloguedTool> makeSettingsTools (McpToolContext& service)
{
    // Each position stands beside its record, so it travels with the record when rows are moved.
    // The numbers run without a gap, reader before setter for each setting, except that one device
    // reader serves the two setters after it.
    return {{70, makeGetAudioDeviceTool (service)},  {71, makeSetBlockSizeTool (service)},
            {72, makeSetInputChannelTool (service)}, {73, makeGetImportTool (service)},
            {74, makeSetImportTool (service)},       {75, makeGetPaletteTool (service)},
            {76, makeSetPaletteTool (service)},      {77, makeGetInvertPadsTool (service)},
            {78, makeSetInvertPadsTool (service)}};
}

} // namespace qo::desktop
