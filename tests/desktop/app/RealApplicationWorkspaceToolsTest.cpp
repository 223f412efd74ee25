#include "audio/devices/AudioDeviceSettingsStore.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/controller/DesktopExternalAudioDrag.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/plugins/PluginEditorWindow.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "runtime/MixerInsertTarget.h"
#include "tests/audio/support/JackMidiSender.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"
#include "tests/desktop/plugins/PluginFixtures.h"
#include "ui/theme/ThemePresets.h"

#include <gtest/gtest.h>

// The workspace, diagnostics, plug-in scan, MIDI mapping and settings tools in the real
// application on a private display and JACK server, with the "A1 Sine" project (plus a song
// audio clip "TAKE" and the gain fixture on group A) and a JACK client of the test as a MIDI
// controller, all in one start: every tool answers once and refuses once where it can; CC 7
// mapped by a tool onto group 1's level silences A1 and two Ctrl+Z take the level and the
// mapping back; with the pads inverted the grid's bottom-left cell plays A1; the LIGHT palette
// paints the header and Ctrl+Z brings DARK back; the song clip dragged with SHIFT onto the gain
// fixture's open editor becomes one WAV in the drag-export folder while the editor is held on
// top (the X11 file drag itself has no drop target here); a detached workspace is a second
// window whose bottom pane shows the mixer, gone again once attached.

using namespace qo::test;

namespace real_application_workspace_tools_test
{

constexpr int rate = ApplicationOnJack::sampleRate;

/** One tool call of the tour: what it is sent, and the error it must answer (empty: it must
    succeed) or a text its answer must hold. */
struct TourCall
{
    const char* tool;
    juce::String arguments;
    juce::String error;
    juce::String holds;
};

/** The header's background where nothing is drawn over it, on the screen. */
juce::Point<int> headerProbe (const WindowPlaces& places)
{
    const auto header = places.inWindow (places.playerLayout().headerArea);
    return places.onScreen ({header.getX() + 30, header.getY() + 3});
}

juce::Colour paletteColour (qo::ui::ThemePalettePreset preset, qo::ui::ThemeColourRole role)
{
    return qo::ui::ThemePalette::fromPreset (preset).getColour (role).withAlpha (1.0f);
}

/** The TAKE renders of drags out, in the drag-export folder or a private one beside it. */
juce::Array<juce::File> dragExportsOfTake()
{
    const auto folder = qo::desktop::DesktopExternalAudioDragExports::defaultFolder();
    juce::Array<juce::File> files;

    for (const auto& candidate :
         folder.getParentDirectory().findChildFiles (juce::File::findDirectories, false, folder.getFileName() + "*"))
        files.addArray (candidate.findChildFiles (juce::File::findFiles, false, "TAKE*.wav"));

    return files;
}

juce::String findWorkspaceWindow()
{
    return runTool ({"xdotool", "search", "--onlyvisible", "--name", "^QO Studio Workspace$"})
        .value_or ("")
        .trim()
        .upToFirstOccurrenceOf ("\n", false, false);
}

} // namespace real_application_workspace_tools_test

namespace tools_tour = real_application_workspace_tools_test;

class RealApplicationWorkspaceTools : public RealApplicationMcpServerOnJack
{
protected:
    void SetUp() override
    {
        if (const auto why = qo::desktop::test::whyPluginFixturesAreMissing(); why.isNotEmpty())
            GTEST_SKIP() << why;

        RealApplicationMcpServerOnJack::SetUp();
    }

    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        auto application = std::make_unique<ApplicationOnJack> (tools_tour::rate / 2);
        application->prepareHome = [] (const juce::File& home)
        {
            qo::desktop::test::installFixture (qo::desktop::test::gainFixtureBundle, "QoGainFixture",
                                               home.getChildFile (".vst3"));
        };
        application->editProject =
            [made = application.get()] (qo::runtime::ProjectSession& session, const juce::File& home)
        {
            // A song audio clip "TAKE" of the sine on the first row, and the gain fixture on group A.
            qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
            std::uint64_t track = 0;

            if (! session.appendAudioTrack (engine, track, qo::domain::AudioTrackChannelMode::stereo))
                return false;

            std::uint64_t lane = 0;

            for (const auto& candidate : engine.getArrangement().audioLanes())
                if (candidate.outputRouteId == track && lane == 0)
                    lane = candidate.audioLaneId;

            const auto gain = qo::desktop::test::scanFixture (home.getChildFile (".vst3/QoGainFixture.vst3"));
            return session.addAudioClipFromFile (engine, made->sample, 0, lane, track, "TAKE").ok && gain.isValid() &&
                   session.addExternalPluginInsert (qo::runtime::MixerInsertTarget::forGroup (1), gain);
        };
        application->onServerStarted = [this]() -> juce::String
        {
            controller = std::make_unique<JackMidiSender> ("qo-test-controller");
            return controller->isOpen() ? juce::String() : "the test controller could not join the JACK server";
        };
        application->storeSettings = [this] (juce::PropertiesFile& settings)
        { settings.setValue (qo::audio::AudioDeviceSettingKeys::midiInputIdentifier, controller->identifier()); };
        return application;
    }

    /** The calls of the tour in one client session: each call's {"name", "isError", "result"}. */
    juce::Array<juce::var> callTour (const std::vector<tools_tour::TourCall>& tour) const
    {
        juce::StringArray arguments;

        for (const auto& call : tour)
            arguments.addArray ({call.tool, call.arguments});

        const auto seen = runClient ("call-app-tools.mjs", arguments);
        return seen["calls"].getArray() != nullptr ? *seen["calls"].getArray() : juce::Array<juce::var>();
    }

    /** Presses `quiet` (an empty pad: it takes the selection), then records while `loud` is
        pressed, for 1.5 s after; the first channel. */
    juce::AudioBuffer<float> recordPress (int quiet, int loud, juce::String& problem)
    {
        if (! app->pressPadCell (quiet))
        {
            problem = "the press on the empty pad was not taken";
            return {};
        }

        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        double recordedRate = 0.0;

        if (! capture.waitUntilRecording())
            problem = "jack_capture did not record";
        else if (! app->pressPadCell (loud))
            problem = "the press on A1's cell was not taken";
        else if (! capture.waitForMoreThan (capture.bytesWritten(), 1.5, 2, tools_tour::rate) || ! capture.stop())
            problem = "jack_capture ended early";

        auto recorded = problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();

        if (problem.isEmpty() && recordedRate != tools_tour::rate)
            problem = "the recording is not at the server's rate";

        if (problem.isNotEmpty())
            problem += "; jack_capture: " + capture.logText();

        return recorded;
    }

    /** The sent controller message moved the group strip beside the pads. */
    bool sendAndSeeStripChange (const juce::MidiMessage& message)
    {
        const auto strip = app->places.padsStrip (false) + app->places.window.getPosition();
        const auto before = takeScreenshot (strip);
        return before.has_value() && controller->send (message) &&
               waitForScreen (strip, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value();
    }

    bool headerShows (juce::Colour colour)
    {
        const auto probe = tools_tour::headerProbe (app->places);
        return waitForScreen (app->places.window,
                              [&] (const Screenshot& shot) { return shot.at (probe.x, probe.y) == colour; })
            .has_value();
    }

    std::unique_ptr<JackMidiSender> controller;
};

TEST_F (RealApplicationWorkspaceTools, AnAssistantLaysOutTheWorkspaceMapsAControlAndChangesSettingsAsSteps)
{
    ASSERT_TRUE (waitFor ([&] { return jackPorts().contains ("QO Studio MIDI:midi_in_1"); }, std::chrono::seconds (30)))
        << jackPorts().joinIntoString (", ");
    ASSERT_TRUE (app->loadRecentProject()) << "File > Load Recent did not load the project";

    // The tour: each tool once answered and once refused where it can refuse.
    const auto folder = app->folder.file.getChildFile ("scan folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto folderText = juce::JSON::toString (folder.getFullPathName());
    const auto presetCopy = juce::JSON::toString (app->folder.file.getChildFile ("shared").getFullPathName());
    const std::vector<tools_tour::TourCall> tour{
        {"qo_get_workspace_window_state", "{}", {}, "\"detached\": false"},
        {"qo_set_workspace_split_ratio", R"({"ratio": 0.8})", "ratio must be between 0.25 and 0.75", {}},
        {"qo_set_workspace_split_ratio", R"({"ratio": 0.4})", {}, "\"splitRatio\": 0.4"},
        {"qo_set_workspace_pane_page", R"({"pane": "middle", "page": "mixer"})", "Unknown workspace pane or page", {}},
        {"qo_get_diagnostics_status", "{}", {}, "\"reportId\": \"unknown\""},
        {"qo_get_desktop_diagnostics", "{}", {}, "\"safeModeRequested\": false"},
        {"qo_list_diagnostic_sessions", "{}", {}, "\"sessions\""},
        {"qo_get_last_crash_summary", "{}", {}, "\"found\": false"},
        {"qo_export_support_bundle", "{}", {}, "\"existsAsFile\": true"},
        {"qo_export_desktop_support_bundle", "{}", {}, "\"existsAsFile\": true"},
        {"qo_clear_old_diagnostics", "{}", {}, "\"removedFileCount\""},
        {"qo_clear_old_diagnostics", "{}", {}, "\"removedFileCount\": 0"},
        {"qo_request_desktop_safe_mode", "{}", {}, "\"safeModeRequested\": true"},
        {"qo_list_vst_scan_paths", "{}", {}, "\"customPaths\""},
        {"qo_get_plugin_scan_format", "{}", {}, "\"scanFormatMode\": \"vst\""},
        {"qo_set_plugin_scan_format", R"({"mode": "vst+au"})", "mode must be one of: vst, au, vst_au", {}},
        {"qo_set_plugin_scan_format", R"({"mode": " VST_AU "})", {}, "\"scanFormatLabel\": \"VST + AU\""},
        {"qo_add_vst_scan_path", R"({"path": "/etc/hostname"})", "path must be an existing directory", {}},
        {"qo_add_vst_scan_path", "{\"path\": " + folderText + "}", {}, "\"changed\": true"},
        {"qo_remove_vst_scan_path", R"({"path": "  "})", "path must not be empty", {}},
        {"qo_remove_vst_scan_path", "{\"path\": " + folderText + "}", {}, "\"customPaths\": []"},
        {"qo_list_scanned_plugins", "{}", {}, "\"plugins\""},
        {"qo_set_scanned_plugin_enabled",
         R"({"identifier": " ", "enabled": false})",
         "identifier must not be empty",
         {}},
        {"qo_set_scanned_plugin_enabled", R"({"identifier": "no.such.plugin", "enabled": false})", {}, "\"changed\""},
        {"qo_list_midi_mappings", "{}", {}, "\"mappings\": []"},
        {"qo_set_midi_mapping",
         R"({"sourceKind": "pitch_wheel", "sourceChannel": 1, "sourceNumber": 1, "targetKind": "master", "parameterId": "mix.levelDecibels"})",
         "sourceNumber must be 0 for pitch_wheel and channel_pressure",
         {}},
        {"qo_remove_midi_mapping",
         R"({"targetKind": "master", "parameterId": "mix.levelDecibels"})",
         "MIDI mapping remove was rejected",
         {}},
        {"qo_save_midi_mapping_preset", "{\"name\": \" Tour:1 \", \"path\": " + presetCopy + "}", {}, "\"Tour_1\""},
        {"qo_list_midi_mapping_presets", "{}", {}, "\"Tour_1\""},
        {"qo_load_midi_mapping_preset", R"({"name": "Nothing"})", "MIDI mapping preset file does not exist", {}},
        {"qo_load_midi_mapping_preset", R"({"name": "Tour_1"})", {}, "\"mappings\": []"},
        {"qo_remove_midi_mapping_preset", R"({"name": "Nothing"})", "MIDI mapping preset does not exist", {}},
        {"qo_remove_midi_mapping_preset", R"({"name": "Tour_1"})", {}, "\"presets\": []"},
        {"qo_get_audio_device_settings", "{}", {}, "\"audioDeviceOpen\": true"},
        {"qo_set_audio_block_size",
         R"({"blockSize": 300})",
         "blockSize is not available for the current audio device.",
         {}},
        // On JACK the server's period is the one size offered.
        {"qo_set_audio_block_size",
         "{\"bufferSize\": \"" + juce::String (ApplicationOnJack::period) + " SAMPLES\"}",
         {},
         "\"changed\": false"},
        {"qo_set_audio_input_channel",
         R"({"sourceId": "DEVICE:0"})",
         "input channel is not available for the current audio device.",
         {}},
        {"qo_get_audio_import_settings", "{}", {}, "\"sampleRate\": 44100"},
        {"qo_set_audio_import_settings", R"({"sampleRate": "48 kHz"})", "sampleRate must be 44100 or 48000", {}},
        {"qo_set_audio_import_settings", R"({"sampleRate": 48000.4})", {}, "\"sampleRateLabel\": \"48000 HZ\""},
        {"qo_get_ui_theme_palette", "{}", {}, "\"activePreset\": \"dark\""},
        {"qo_set_ui_theme_palette", R"({"preset": "sepia"})", "Unknown UI theme palette preset: sepia", {}},
        {"qo_get_ui_invert_pads", "{}", {}, "\"enabled\": false"},
        {"qo_set_ui_invert_pads", R"({"enabled": "yes"})", "enabled must be a boolean", {}},
    };
    const auto answers = callTour (tour);
    ASSERT_EQ (answers.size(), static_cast<int> (tour.size()));

    for (size_t index = 0; index < tour.size(); ++index)
    {
        const auto& call = tour[index];
        const auto& answer = answers[static_cast<int> (index)];
        const auto text = juce::JSON::toString (answer["result"], true);

        // A refusal is a tool error, or (an unknown pane or page) an answer with "ok" false.
        if (call.error.isNotEmpty())
        {
            EXPECT_TRUE (! static_cast<bool> (answer["result"]["ok"]) &&
                         answer["result"]["error"].toString() == call.error)
                << call.tool << " " << call.arguments << ": " << text;
        }
        else
        {
            EXPECT_FALSE (static_cast<bool> (answer["isError"])) << call.tool << " " << call.arguments << ": " << text;
        }

        EXPECT_TRUE (text.contains (call.holds)) << call.tool << " " << call.arguments << ": " << text;
    }

    EXPECT_TRUE (app->folder.file.getChildFile ("shared.qomidimap").existsAsFile());

    // A1 as the musician hears it before any mapping.
    juce::String problem;
    const auto reference = recordPress (1, 0, problem);
    ASSERT_EQ (problem, "");
    const auto heardA1 = findBurst (reference.getReadPointer (0), reference.getNumSamples(), tools_tour::rate);
    ASSERT_GT (heardA1.length(), 0) << "A1 did not sound";

    // CC 7 mapped by a tool onto group 1's level: at 0 a press on A1 is silent.
    ASSERT_EQ (callTools ({"qo_set_midi_mapping", R"({"sourceKind": "controller", "sourceChannel": 1,
                               "sourceNumber": 7, "targetKind": "group", "groupIndex": 1,
                               "parameterId": "mix.levelDecibels"})"})
                   .size(),
               1);
    ASSERT_TRUE (sendAndSeeStripChange (juce::MidiMessage::controllerEvent (1, 7, 0)))
        << "the mapped controller did not move the group's level";
    const auto silent = recordPress (1, 0, problem);
    ASSERT_EQ (problem, "");
    EXPECT_LT (silent.getMagnitude (0, 0, silent.getNumSamples()), juce::Decibels::decibelsToGain (-90.0f))
        << "A1 sounded with its group's level at the controller's 0";

    // Two Ctrl+Z: the level, then the mapping; the controller then moves nothing and A1 sounds.
    ASSERT_TRUE (pressKeys ({"ctrl+z", "ctrl+z"}));
    const auto unmapped = waitForState ([] (const juce::var&) { return true; });
    ASSERT_EQ (callTools ({"qo_list_midi_mappings", "{}"})[0]["mappings"].size(), 0) << juce::JSON::toString (unmapped);
    ASSERT_TRUE (controller->send (juce::MidiMessage::controllerEvent (1, 7, 0)));
    const auto heard = recordPress (1, 0, problem);
    ASSERT_EQ (problem, "");
    const auto burst = findBurst (heard.getReadPointer (0), heard.getNumSamples(), tools_tour::rate);
    EXPECT_GT (burst.length(), 0) << "A1 stayed silent after the mapping was undone";
    EXPECT_NEAR (juce::Decibels::gainToDecibels (burst.peak / heardA1.peak), 0.0f, 0.5f) << "the level came back";

    // Inverted pads: the grid's bottom-left cell is pad 1 and plays A1.
    ASSERT_EQ (callTools ({"qo_set_ui_invert_pads", R"({"enabled": true})"}).size(), 1);
    const auto inverted = recordPress (13, 12, problem);
    ASSERT_EQ (problem, "");
    EXPECT_GT (findBurst (inverted.getReadPointer (0), inverted.getNumSamples(), tools_tour::rate).length(), 0)
        << "the bottom-left cell did not play A1";

    // LIGHT paints the header; Ctrl+Z brings DARK back.
    using qo::ui::ThemePalettePreset;
    const auto headerRole = qo::ui::ThemeColourRole::headerBackground;
    ASSERT_TRUE (headerShows (tools_tour::paletteColour (ThemePalettePreset::dark, headerRole)));
    const auto light = callTools ({"qo_set_ui_theme_palette", R"({"preset": "light"})"});
    ASSERT_EQ (light.size(), 1);
    EXPECT_TRUE (static_cast<bool> (light[0]["changed"]));
    EXPECT_TRUE (headerShows (tools_tour::paletteColour (ThemePalettePreset::light, headerRole)))
        << "LIGHT did not paint the header";
    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    EXPECT_TRUE (headerShows (tools_tour::paletteColour (ThemePalettePreset::dark, headerRole)))
        << "Ctrl+Z did not bring DARK back";

    // The song clip with SHIFT onto the gain fixture's open editor: one WAV of TAKE is rendered
    // into the drag-export folder and the editor is held on top.
    const auto& places = app->places;
    const auto strip = places.padsStrip (false);
    const auto insertList =
        qo::desktop::layoutChannelStrip (strip.withZeroOrigin(), qo::desktop::ChannelStripKind::group, false)
            .insertList +
        strip.getPosition();
    ASSERT_TRUE (clickAt (app->windowId, insertList.getTopLeft() + juce::Point<int> (10, 7)));
    juce::String editorId;
    ASSERT_TRUE (waitFor (
        [&]
        {
            editorId = runTool (commandLine ("xdotool", "search", "--onlyvisible", "--name", "^QoGainFixture$"))
                           .value_or ("")
                           .trim()
                           .upToFirstOccurrenceOf ("\n", false, false);
            return editorId.isNotEmpty();
        },
        std::chrono::seconds (60)))
        << "the gain fixture's editor did not open";
    const auto editor = windowGeometry (editorId);
    const auto exportsBefore = tools_tour::dragExportsOfTake();

    // PIN keeps the editor over the main window, as a musician keeps a plug-in in view to drop
    // onto it (the switch is 76 px wide, 10 px from the strip's right end).
    ASSERT_TRUE (clickAt (editorId, {editor.getWidth() - 10 - 38, qo::desktop::PluginEditorWindow::stripHeight / 2}));

    // The editor's own area as it shows on top, once it has settled.
    const auto editorArea = editor.withTrimmedTop (qo::desktop::PluginEditorWindow::stripHeight).reduced (20);
    std::optional<Screenshot> editorLook;
    ASSERT_TRUE (waitFor (
        [&]
        {
            auto shot = takeScreenshot (editorArea);
            const auto settled = shot.has_value() && editorLook.has_value() && shot->sameAs (*editorLook);
            editorLook = std::move (shot);
            return settled;
        },
        std::chrono::seconds (60)))
        << "the editor never settled";

    const auto layout = places.playerLayout();
    const auto body = places.inWindow (layout.upperBodyArea);
    const auto regions = qo::desktop::computeTimelineAreaRegions (body.getWidth(), body.getHeight(),
                                                                  layout.upperLeftColumnArea.getWidth());
    const qo::desktop::TimelineViewState view;
    const juce::Point<int> clip (body.getX() + qo::desktop::tickToX (view, 384, regions.lanes.getX(), 24),
                                 body.getY() + qo::desktop::timelineBandHeight + qo::desktop::trackRowBaseHeight / 2);
    const auto from = places.onScreen (clip);
    const auto to = editor.getCentre() + juce::Point<int> (0, qo::desktop::PluginEditorWindow::stripHeight / 2);
    juce::StringArray drag{
        "xdotool",   "keydown", "shift", "mousemove", juce::String (from.x), juce::String (from.y), "sleep", "0.2",
        "mousedown", "1",       "sleep", "0.2"};

    for (int step = 1; step <= 12; ++step)
    {
        const auto point = from + (to - from) * step / 12;
        drag.addArray ({"mousemove", juce::String (point.x), juce::String (point.y), "sleep", "0.1"});
    }

    drag.addArray ({"sleep", "0.5", "mouseup", "1", "keyup", "shift"});
    ASSERT_TRUE (runTool (drag, 60000).has_value());
    ASSERT_TRUE (waitFor ([&] { return tools_tour::dragExportsOfTake().size() > exportsBefore.size(); },
                          std::chrono::seconds (60)))
        << "no WAV of TAKE in " << qo::desktop::DesktopExternalAudioDragExports::defaultFolder().getFullPathName();
    EXPECT_EQ (tools_tour::dragExportsOfTake().size(), exportsBefore.size() + 1) << "one pass rendered more than once";
    // Held on top: the drag from the main window left the editor showing over it (the pointer
    // resting on the knob may light a few of its pixels; the main window would change them all).
    const auto afterDrag = takeScreenshot (editorArea);
    ASSERT_TRUE (afterDrag.has_value());
    const auto changed = afterDrag->differingPixelsIn (*editorLook, editorArea);
    EXPECT_LT (changed, editorArea.getWidth() * editorArea.getHeight() / 4)
        << "the editor window did not stay on top: " << changed << " of "
        << editorArea.getWidth() * editorArea.getHeight() << " pixels changed";

    // The mapping's steps left the project changed: Ctrl+S keeps it, so the end asks nothing.
    // The drag's image took the keyboard focus along when it went; a click on the header's
    // title, which takes no focus, gives the window the keys (no window manager does it here),
    // and the window hands Ctrl+S to the player.
    const auto manifest = app->package.getChildFile ("project.json");
    const auto savedBefore = manifest.getLastModificationTime();
    const auto title = qo::desktop::computeDesktopHeaderLayout (layout.headerArea.withZeroOrigin()).title +
                       layout.headerArea.getPosition();
    ASSERT_TRUE (clickAt (app->windowId, places.inWindow (title).getCentre()));
    ASSERT_TRUE (pressKeys ({"ctrl+s"}));
    ASSERT_TRUE (waitFor ([&] { return manifest.getLastModificationTime() != savedBefore; }, std::chrono::seconds (30)))
        << "Ctrl+S saved nothing";

    // Detached: a second top-level window whose bottom pane shows the mixer.
    ASSERT_TRUE (tools_tour::findWorkspaceWindow().isEmpty());
    const auto detached = callTools ({"qo_set_workspace_detached", R"({"detached": true})"});
    ASSERT_EQ (detached.size(), 1);
    EXPECT_TRUE (static_cast<bool> (detached[0]["detachedWindowVisible"]));
    juce::String workspaceWindow;
    ASSERT_TRUE (waitFor ([&] { return (workspaceWindow = tools_tour::findWorkspaceWindow()).isNotEmpty(); },
                          std::chrono::seconds (30)))
        << "no window \"QO Studio Workspace\"";
    const auto bottomBefore = detached[0]["bottomPage"].toString();
    ASSERT_NE (bottomBefore, "mixer");
    const auto workspaceArea = windowGeometry (workspaceWindow);
    const auto beforeMixer = takeScreenshot (workspaceArea);
    ASSERT_TRUE (beforeMixer.has_value());

    const auto mixer = callTools ({"qo_set_workspace_pane_page", R"({"pane": "bottom", "page": "mixer"})"});
    ASSERT_EQ (mixer.size(), 1);
    EXPECT_EQ (mixer[0]["bottomPage"].toString(), "mixer");
    const auto showsMixer =
        waitForScreen (workspaceArea, [&] (const Screenshot& shot) { return ! shot.sameAs (*beforeMixer); });
    ASSERT_TRUE (showsMixer.has_value()) << "the workspace window did not change to the mixer";

    // Attached again by the tool: the second window goes. The layout is no project data, so the
    // saved project asks nothing at the end.
    const auto attached = callTools ({"qo_set_workspace_detached", R"({"detached": false})"});
    ASSERT_EQ (attached.size(), 1);
    EXPECT_TRUE (static_cast<bool> (attached[0]["attached"]));
    EXPECT_TRUE (waitFor ([] { return tools_tour::findWorkspaceWindow().isEmpty(); }, std::chrono::seconds (30)))
        << "the workspace window stayed";
    EXPECT_EQ (whyItDidNotEndCleanly (*app->application), "");
}
