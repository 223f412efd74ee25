/*
 * Checks the settings tools against fake controller hooks that write each call into a list and
 * return a preset answer. A test calls a tool by name, then looks at what reached the hooks and at
 * what came back as a result or a tool error. Tests steer the controller's side by replacing the
 * answer, or take the settings hooks away by installing the plain recording hooks again. The same
 * hooks also feed the project state, which the last two tests read.
 */
#include "desktop/mcp/tools/settings/SettingsTools.h"

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The settings tools check what the service owns (which size or channel argument is there,
// the preset and switch types), then hand the call to the controller's hook and turn its
// refusals into tool errors.

namespace qo::desktop
{
namespace
{
    class SettingsToolsTest : public qo::test::McpToolTestHost
    {
    protected:
        SettingsToolsTest()
        {
            // Starts from the host's recording hooks and fills in the settings on top, so the
            // other hooks stay as the host made them.
            auto hooks = recordingHooks();
            const auto reader = [this] (const char* name)
            {
                // The name is captured by value because the outer parameter is gone by the time
                // the hook runs. The answer is read through this at call time, so a test can
                // replace it after construction.
                return [this, name]
                {
                    asked.add (name);
                    return answer;
                };
            };
            const auto setter = [this] (const char* name)
            {
                return [this, name] (const juce::var& arguments)
                {
                    // Logs the arguments as one JSON line after the hook's name, which shows
                    // whether the service changed, dropped or added a key on the way.
                    asked.add (juce::String (name) + " " + qo::test::oneLineJson (arguments));
                    return answer;
                };
            };
            hooks.getAudioDeviceSettings = reader ("device");
            hooks.getAudioImportSettings = reader ("import");
            hooks.getUiThemePalette = reader ("palette");
            hooks.getUiInvertPads = reader ("invert");
            hooks.setAudioBlockSize = setter ("block");
            hooks.setAudioInputChannel = setter ("input");
            hooks.setAudioImportSettings = setter ("import");
            // The palette and invert hooks take the single value already unpacked, not the
            // argument object, so the service must have checked its type before calling. Their log
            // entries carry the bare value.
            hooks.setUiThemePalette = [this] (const juce::String& preset)
            {
                asked.add ("palette " + preset);
                return answer;
            };
            hooks.setUiInvertPads = [this] (bool enabled)
            {
                asked.add (enabled ? "invert on" : "invert off");
                return answer;
            };
            useHooks (hooks);
        }

        juce::StringArray asked;
        // Default for tests that only care about the call: an accepted setting, so no tool turns
        // it into an error.
        juce::var answer = juce::JSON::parse (R"({"ok": true, "changed": false})");
    };

    TEST_F (SettingsToolsTest, SettersPassTheirArgumentsToTheController)
    {
        // The block size goes in as text under bufferSize and must come out the same; making sense
        // of it is left to the controller.
        call ("qo_set_audio_block_size", R"({"bufferSize": "512 SAMPLES"})");
        call ("qo_set_audio_input_channel", R"({"firstChannel": 2, "channelCount": 1})");
        call ("qo_set_audio_import_settings", R"({"bitDepth": "32-bit float"})");
        call ("qo_set_ui_theme_palette", R"({"preset": "Dark-2"})");
        call ("qo_set_ui_invert_pads", R"({"enabled": true})");
        for (const auto* reader : {"qo_get_audio_device_settings", "qo_get_audio_import_settings",
                                   "qo_get_ui_theme_palette", "qo_get_ui_invert_pads"})
            call (reader, "{}");

        // One joined string checks content, order and number of calls together: five setters, then
        // four readers, with no extra call in between. Readers log the bare name, so "palette" and
        // "palette Dark-2" tell reading from setting.
        EXPECT_EQ (asked.joinIntoString ("|"), R"(block {"bufferSize": "512 SAMPLES"}|)"
                                               R"(input {"firstChannel": 2, "channelCount": 1}|)"
                                               R"(import {"bitDepth": "32-bit float"}|palette Dark-2|invert on|)"
                                               "device|import|palette|invert");
        // Settings are not project edits: no step is recorded and the model generation stays at
        // its starting 0.
        EXPECT_TRUE (steps.calls.empty());
        EXPECT_EQ (session.getModelGeneration(), 0);
    }

    TEST_F (SettingsToolsTest, TheServicesOwnChecksComeBeforeTheController)
    {
        struct Case
        {
            const char* tool;
            const char* arguments;
            // The expected text, not to be confused with the host's refusal() helper that fetches
            // the actual one.
            std::string refusal;
        };

        // Two rows lack the argument that says what to set; a channelCount alone does not say
        // which channel. The other two have the wrong JSON type: the number 2 is not turned into a
        // preset name, nor the text "true" into a boolean.
        const Case cases[] = {
            {"qo_set_audio_block_size", "{}", "Set blockSize."},
            {"qo_set_audio_input_channel", R"({"channelCount": 1})", "Set sourceId or firstChannel."},
            {"qo_set_ui_theme_palette", R"({"preset": 2})", "preset must be a string"},
            {"qo_set_ui_invert_pads", R"({"enabled": "true"})", "enabled must be a boolean"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (refusal (c.tool, c.arguments), c.refusal) << c.tool;

        // An empty log shows that each refusal was made before any hook was called.
        EXPECT_TRUE (asked.isEmpty());
    }

    TEST_F (SettingsToolsTest, TheControllersRefusalsBecomeToolErrors)
    {
        answer =
            juce::JSON::parse (R"({"ok": false, "error": "blockSize is not available for the current audio device."})");
        // 300 passes the service's own check, which only wants the argument to be there, so the
        // text must come from the controller word for word.
        EXPECT_EQ (refusal ("qo_set_audio_block_size", R"({"blockSize": 300})"),
                   "blockSize is not available for the current audio device.");

        // A refusal without an error text makes each tool fall back on its own wording.
        answer = juce::JSON::parse (R"({"ok": false})");
        const std::pair<const char*, std::string> fallbacks[] = {
            {"qo_set_audio_block_size", "Audio block size was rejected"},
            {"qo_set_audio_input_channel", "Audio input channel was rejected"},
            {"qo_set_audio_import_settings", "Audio import settings were rejected"},
            {"qo_set_ui_theme_palette", "UI theme palette preset was rejected"},
        };

        // One argument object serves all four tools: blockSize, sourceId and a text preset get
        // each of them past the service's checks and on to the hook. Keys a tool has no use for do
        // not get in the way.
        for (const auto& [tool, text] : fallbacks)
            EXPECT_EQ (refusal (tool, R"({"blockSize": 1, "sourceId": "device:0", "preset": "x"})"), text) << tool;
    }

    TEST_F (SettingsToolsTest, AHostWithoutTheSettingSaysSo)
    {
        // Replaces the hooks set by the constructor with ones that have no settings functions.
        useHooks (recordingHooks());

        const std::pair<const char*, std::string> cases[] = {
            {"qo_get_audio_device_settings", "Audio device settings are not available in this host"},
            {"qo_set_audio_block_size", "Audio device settings are not available in this host"},
            {"qo_set_audio_input_channel", "Audio device settings are not available in this host"},
            {"qo_get_audio_import_settings", "Audio import settings are not available in this host"},
            {"qo_set_audio_import_settings", "Audio import settings are not available in this host"},
            {"qo_get_ui_theme_palette", "UI theme palette settings are not available in this host"},
            {"qo_set_ui_theme_palette", "UI theme palette settings are not available in this host"},
            {"qo_get_ui_invert_pads", "UI invert pads setting is not available in this host"},
            {"qo_set_ui_invert_pads", "UI invert pads setting is not available in this host"},
        };

        // Neither preset nor enabled is given, yet the palette and invert setters still report the
        // missing setting, so availability is checked ahead of their arguments.
        for (const auto& [tool, text] : cases)
            EXPECT_EQ (refusal (tool, R"({"blockSize": 256, "sourceId": "device:0"})"), text) << tool;

        // The project state leaves out what the host does not offer.
        const auto state = call ("qo_get_project_state", "{}");
        // The keys must be absent altogether, not present with null or an error object.
        EXPECT_FALSE (state.hasProperty ("audioDeviceSettings"));
        EXPECT_FALSE (state.hasProperty ("audioImportSettings"));
    }

    TEST_F (SettingsToolsTest, TheProjectStateCarriesBothSettingsObjects)
    {
        // The marker is a made-up key: finding it in the state shows that the hook's object is put
        // in whole rather than rebuilt from known fields.
        answer = juce::JSON::parse (R"({"ok": true, "marker": 1})");
        const auto state = call ("qo_get_project_state", "{}");
        EXPECT_EQ (qo::test::oneLineJson (state["audioDeviceSettings"]), R"({"ok": true, "marker": 1})");
        EXPECT_EQ (qo::test::oneLineJson (state["audioImportSettings"]), R"({"ok": true, "marker": 1})");
    }

} // namespace
} // namespace qo::desktop
