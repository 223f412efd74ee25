/*
 * Calls the settings tools by name with JSON arguments and checks three things together: the JSON
 * answer, the names on the undo stack and the setting itself. A tool can turn a request down in
 * two ways, by an error whose text the refusal helper returns or by an answer with "ok" false.
 * Undo is run through the controller, so these tests also show that a change made by a tool can be
 * taken back like one made on the page.
 */
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/settings/DesktopSettingChanges.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

// The settings tools on the real controller over a fake device offering 256 and 512 samples and
// four inputs: every change is the settings page's own undo step, a value already in place opens
// none, and the refusals leave the settings as they were.

namespace qo::desktop::test
{
namespace
{
    using Steps = std::vector<juce::String>;

    // Opens the controller with one named device, so device names, block sizes and input ids are
    // known in advance.
    struct ControllerSettingTools : ControllerFixture
    {
        ControllerSettingTools() { open ({qo::test::outputDevice ("Speakers", 2, 4)}); }

        // Looks the tool up in the service's current list and runs its handler directly, without a
        // transport in between. An error raised by the handler passes through to the caller, which
        // is what refusal() relies on.
        juce::var call (const juce::String& name, const char* arguments)
        {
            return qo::test::findTool (controller().getMcpService()->getTools(), name)
                .handler (qo::test::parseToolArguments (arguments));
        }

        // Expects the call to be turned down and returns the text of the error. The answer of the
        // call is dropped, so a tool that reports failure inside its answer has to be tested with
        // call() instead.
        std::string refusal (const juce::String& name, const char* arguments)
        {
            return qo::test::toolRefusal ([&] { call (name, arguments); });
        }

        // Refers to the live history, so a later call shows later steps. Copy the size or the
        // names to compare before and after, as the last test does.
        const Steps& undoSteps() { return controller().getUndoHistory().getUndoStepNames(); }
    };

    // "Dark-2" is matched without regard to case and hyphen and comes back as the id "dark2".
    // Choosing that palette again or naming an unknown one leaves the single step in place, so one
    // undo is enough to return to "dark".
    TEST_F (ControllerSettingTools, APaletteIsChosenByAnySpellingAndUndoneToTheOneBefore)
    {
        const auto answer = call ("qo_set_ui_theme_palette", R"({"preset": "Dark-2"})");
        EXPECT_TRUE (static_cast<bool> (answer["changed"]));
        EXPECT_EQ (answer["activePreset"].toString(), "dark2");
        EXPECT_EQ (answer["activePresetLabel"].toString(), "DARK 2");
        EXPECT_EQ (qo::test::oneLineJson (answer["presets"][2]),
                   R"({"id": "dark2", "label": "DARK 2", "active": true})");
        EXPECT_EQ (undoSteps(), Steps{"Change UI palette to DARK 2"});

        // The palette shown already: no step.
        EXPECT_FALSE (static_cast<bool> (call ("qo_set_ui_theme_palette", R"({"preset": "dark2"})")["changed"]));
        EXPECT_EQ (refusal ("qo_set_ui_theme_palette", R"({"preset": "sepia"})"),
                   "Unknown UI theme palette preset: sepia");
        EXPECT_EQ (undoSteps(), Steps{"Change UI palette to DARK 2"});

        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (call ("qo_get_ui_theme_palette", "{}")["activePreset"].toString(), "dark");
        // Checks the theme itself as well, because the tool's answer alone would not show that the
        // colours in use went back.
        EXPECT_TRUE (controller().getTheme().getPalette() ==
                     ui::ThemePalette::fromPreset (ui::ThemePalettePreset::dark));
    }

    // The switch starts off, so the first call is a change and the second is not. One step on the
    // stack means one undo turns it off again.
    TEST_F (ControllerSettingTools, InvertPadsIsOneSwitchStepAndTheSameValueChangesNothing)
    {
        EXPECT_EQ (qo::test::oneLineJson (call ("qo_get_ui_invert_pads", "{}")), R"({"ok": true, "enabled": false})");
        EXPECT_EQ (qo::test::oneLineJson (call ("qo_set_ui_invert_pads", R"({"enabled": true})")),
                   R"({"ok": true, "enabled": true, "changed": true})");
        EXPECT_FALSE (static_cast<bool> (call ("qo_set_ui_invert_pads", R"({"enabled": true})")["changed"]));
        EXPECT_EQ (undoSteps(), Steps{"Enable invert pads"});
        EXPECT_TRUE (controller().getSettingChanges().isInvertPads());

        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_FALSE (static_cast<bool> (call ("qo_get_ui_invert_pads", "{}")["enabled"]));
    }

    // Starts with the refusals, which must leave no steps, then makes three real changes and one
    // repeat. The three steps at the end therefore match the three changes in order.
    TEST_F (ControllerSettingTools, TheImportFormatTakesRatesAndDepthWordsAsThePageStepsName)
    {
        EXPECT_EQ (refusal ("qo_set_audio_import_settings", R"({"sampleRate": "48 kHz"})"),
                   "sampleRate must be 44100 or 48000");
        EXPECT_EQ (refusal ("qo_set_audio_import_settings", R"({"bitRate": "12 BIT"})"),
                   "bitRate must be 16 BIT, 24 BIT, or 32 BIT FLOAT");
        // The rate is valid and the depth is not: the whole call is refused and the rate is not
        // applied on its own. The boolean true must not be read as the number 1.
        EXPECT_EQ (refusal ("qo_set_audio_import_settings", R"({"sampleRate": 48000, "bitDepth": true})"),
                   "bitDepth must be 16, 24, or 32");
        EXPECT_EQ (refusal ("qo_set_audio_import_settings", R"({})"), "Set sampleRate, bitRate, or bitDepth.");
        EXPECT_TRUE (undoSteps().empty());

        // A fractional rate is rounded, so 48000.4 becomes 48000. The bit depth was not named in
        // the call and keeps its value of 24.
        const auto rate = call ("qo_set_audio_import_settings", R"({"sampleRate": 48000.4})");
        EXPECT_EQ (qo::test::oneLineJson (rate),
                   R"({"ok": true, "sampleRate": 48000, "sampleRateLabel": "48000 HZ", "bitRate": "24 BIT", )"
                   R"("bitDepth": 24, "floatingPoint": false, "managedFormat": "wav", "convertedOnImport": true, )"
                   R"("changed": true})");
        call ("qo_set_audio_import_settings", R"({"bitDepth": "32-bit float"})");
        // Both names set the same value. When they disagree bitDepth wins, so "24 bit" with 16
        // gives 16 BIT and opens one step, not two.
        const auto both = call ("qo_set_audio_import_settings", R"({"bitRate": "24 bit", "bitDepth": 16})");
        EXPECT_EQ (both["bitRate"].toString(), "16 BIT");
        EXPECT_FALSE (static_cast<bool> (call ("qo_set_audio_import_settings", R"({"bitDepth": 16})")["changed"]));

        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the list at its commas into several macro arguments.
        EXPECT_EQ (undoSteps(), (Steps{"Change SAMPLE RATE to 48000 HZ for audio import",
                                       "Change BIT RATE to 32 BIT FLOAT for audio import",
                                       "Change BIT RATE to 16 BIT for audio import"}));
        // The session does not store the bit count itself: after 16 BIT has been chosen the value
        // is 1.
        EXPECT_EQ (session().getAudioImportOptions().bitDepth, 1);
    }

    // The size can be given as blockSize or bufferSize, as a number or in the words of the label.
    // 300 is a positive number the device does not offer and 0 is not a valid count at all, so the
    // two get different messages.
    TEST_F (ControllerSettingTools, TheBlockSizeIsOneOfTheDevicesSizesAndTheStepHoldsIt)
    {
        const auto before = call ("qo_get_audio_device_settings", "{}");
        EXPECT_EQ (before["deviceName"].toString(), "Speakers");
        EXPECT_EQ (qo::test::oneLineJson (before["availableBlockSizes"]), "[256, 512]");
        EXPECT_EQ (static_cast<int> (before["blockSize"]), 512);
        EXPECT_EQ (before["blockSizeLabel"].toString(), "512 SAMPLES");

        EXPECT_EQ (refusal ("qo_set_audio_block_size", R"({"blockSize": 300})"),
                   "blockSize is not available for the current audio device.");
        EXPECT_EQ (refusal ("qo_set_audio_block_size", R"({"blockSize": 0})"),
                   "blockSize must be a positive integer sample count.");
        // 512 is in use already, so naming it in words must be understood and still open no step.
        EXPECT_FALSE (
            static_cast<bool> (call ("qo_set_audio_block_size", R"({"bufferSize": "512 SAMPLES"})")["changed"]));
        EXPECT_TRUE (undoSteps().empty());

        const auto answer = call ("qo_set_audio_block_size", R"({"bufferSize": "256 SAMPLES"})");
        EXPECT_TRUE (static_cast<bool> (answer["changed"]));
        EXPECT_EQ (static_cast<int> (answer["bufferSize"]), 256);
        EXPECT_EQ (undoSteps(), Steps{"Change BLOCK SIZE to 256 SAMPLES"});

        // Undo has to reach the device setting and not just the stack, so the size is read back
        // through the tool.
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (static_cast<int> (call ("qo_get_audio_device_settings", "{}")["blockSize"]), 512);
    }

    // A channel can be named by its id or by first channel and count, and both forms must match an
    // input the device offers. Ids are compared with their case, so "DEVICE:0" is refused although
    // "device:0" is the one in use.
    TEST_F (ControllerSettingTools, AnInputChannelIsAnOfferedIdComparedExactly)
    {
        const auto settings = call ("qo_get_audio_device_settings", "{}");
        EXPECT_EQ (settings["inputChannelSourceId"].toString(), "device:0");
        const auto* inputs = settings["availableInputChannels"].getArray();
        ASSERT_NE (inputs, nullptr);
        juce::StringArray ids;
        // The mono flag is joined to the id, so one lookup checks both: "device-mono:2 mono" is
        // found only if that input is also marked as mono.
        for (const auto& input : *inputs)
            ids.add (input["sourceId"].toString() + (static_cast<bool> (input["mono"]) ? " mono" : ""));
        EXPECT_TRUE (ids.contains ("device-mono:2 mono")) << ids.joinIntoString (", ");
        EXPECT_TRUE (ids.contains ("device:2")) << ids.joinIntoString (", ");

        EXPECT_EQ (refusal ("qo_set_audio_input_channel", R"({"sourceId": "DEVICE:0"})"),
                   "input channel is not available for the current audio device.");
        // Channel 9 lies beyond the four inputs of the device, so it is refused like an unknown
        // id.
        EXPECT_EQ (refusal ("qo_set_audio_input_channel", R"({"firstChannel": 9})"),
                   "input channel is not available for the current audio device.");

        // First channel 2 with a count of 1 is turned into the id "device-mono:2". Naming that id
        // directly afterwards is therefore no change.
        const auto answer = call ("qo_set_audio_input_channel", R"({"firstChannel": 2, "channelCount": 1})");
        EXPECT_TRUE (static_cast<bool> (answer["changed"]));
        EXPECT_EQ (answer["inputChannelSourceId"].toString(), "device-mono:2");
        ASSERT_EQ (undoSteps().size(), 1u);
        EXPECT_TRUE (undoSteps()[0].startsWith ("Change INPUT CHANNELS to ")) << undoSteps()[0];
        EXPECT_FALSE (
            static_cast<bool> (call ("qo_set_audio_input_channel", R"({"sourceId": "device-mono:2"})")["changed"]));
        EXPECT_EQ (undoSteps().size(), 1u);
    }

    // The project state repeats the device and import settings, so a client can read them with one
    // call. 44100 is the import rate before anything has been changed.
    TEST_F (ControllerSettingTools, TheProjectStateCarriesTheDeviceAndImportSettings)
    {
        const auto state = call ("qo_get_project_state", "{}");
        EXPECT_EQ (state["audioDeviceSettings"]["deviceName"].toString(), "Speakers");
        EXPECT_EQ (static_cast<int> (state["audioImportSettings"]["sampleRate"]), 44100);
    }

    // The pane "Left" is answered as the top page and "Pool" as "song", while the undo step uses
    // the words TOP WORKSPACE and POOL. The workspace is detached first so that it has separate
    // panes to address.
    TEST_F (ControllerSettingTools, APaneAndPageAreReadInAnyCaseWithPoolForTheSongPage)
    {
        call ("qo_set_workspace_detached", R"({"detached": true})");
        const auto answer = call ("qo_set_workspace_pane_page", R"({"pane": "Left", "page": "Pool"})");
        EXPECT_EQ (answer["topPage"].toString(), "song");
        EXPECT_EQ (undoSteps().back(), "Change TOP WORKSPACE to POOL");

        const auto steps = undoSteps().size();
        // This tool reports an unknown pane in its answer instead of raising an error, so call()
        // is used here and not refusal(). The page "mixer" does not help, because the pane has to
        // be known too.
        EXPECT_EQ (
            qo::test::oneLineJson (call ("qo_set_workspace_pane_page", R"({"pane": "middle", "page": "mixer"})")),
            R"({"ok": false, "error": "Unknown workspace pane or page"})");
        EXPECT_EQ (undoSteps().size(), steps);
    }

} // namespace
} // namespace qo::desktop::test
