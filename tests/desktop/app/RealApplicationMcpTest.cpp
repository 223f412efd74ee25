/*
 * Runs two end-to-end checks against the tool server of a started application; before each body
 * the fixture has launched it and waited for the discovery file. The first test starts a client
 * script itself, parses the JSON it prints and compares that with fixed expectations, using two
 * small helpers to search the tool list the client saw. The second goes through callTools, which
 * starts a new client process per call, and sets the tool results against the pixels of one header
 * field. Its steps depend on their order: settle, screenshot, change, wait, undo, wait, read.
 */
#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/controller/DesktopPlayerLayout.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"

#include <gtest/gtest.h>

// The real application with the tool server switched on in its settings: it publishes the
// discovery file in its settings folder, and the official MCP client, knowing nothing but that
// file, connects, reads the server's identity and instructions, lists its tools and reads the
// project through the state tool; a tempo set through the tool shows in the header and is the
// user's own step, undone from the Edit menu.

using namespace qo::test;

namespace
{
/** The tools the running program lists, in order (comma-separated), and one to call with its
    arguments (none when the name is empty). */
constexpr const char* expectedTools =
    "qo_get_workspace_window_state,qo_toggle_workspace,qo_set_workspace_detached,"
    "qo_set_workspace_pane_page,qo_set_workspace_split_ratio,qo_get_project_state,qo_load_project,"
    "qo_get_diagnostics_status,qo_export_support_bundle,qo_list_diagnostic_sessions,"
    "qo_get_last_crash_summary,qo_clear_old_diagnostics,qo_get_desktop_diagnostics,"
    "qo_export_desktop_support_bundle,qo_request_desktop_safe_mode,qo_list_vst_scan_paths,"
    "qo_get_plugin_scan_format,qo_list_scanned_plugins,qo_set_scanned_plugin_enabled,"
    "qo_set_plugin_scan_format,qo_add_vst_scan_path,qo_remove_vst_scan_path,qo_list_midi_mappings,"
    "qo_set_midi_mapping,qo_remove_midi_mapping,qo_list_midi_mapping_presets,qo_save_midi_mapping_preset,"
    "qo_remove_midi_mapping_preset,qo_load_midi_mapping_preset,"
    "qo_browser_get_state,qo_browser_list_current_folder,qo_browser_list_"
    "instruments,qo_browser_open_folder,qo_browser_search,qo_browser_set_tag_filters,qo_browser_assign_tags_to_audio,"
    "qo_browser_analyze_tags,qo_browser_get_analyze_status,qo_browser_preview_audio,qo_browser_stop_preview,qo_browser_"
    "list_folder_slots,qo_browser_assign_folder_slot,qo_browser_clear_folder_slot,qo_browser_add_tag,qo_browser_remove_"
    "tag,qo_browser_prune_missing_tags,qo_browser_find_samples,qo_browser_load_audio_to_pad,"
    "qo_browser_load_instrument_to_pad,"
    "qo_pad_open_instrument_editor,qo_list_midi_instrument_io,"
    "qo_pad_set_source_type,qo_pad_set_instrument_note,qo_pad_set_instrument_instance,qo_pad_remove_instrument,"
    "qo_clear_pad,qo_copy_pad_source,qo_rename_pad,qo_pad_set_midi_instrument_output,"
    "qo_pad_set_midi_instrument_root_note,qo_pad_set_midi_instrument_audio_input,"
    "qo_pad_set_midi_instrument_latency_compensation,qo_browser_add_audio_to_song_timeline,"
    "qo_browser_add_audio_files_to_song_timeline,qo_timeline_create_audio_clip,qo_get_pad,qo_get_pattern,qo_transport,"
    "qo_set_metronome,"
    "qo_get_audio_device_settings,qo_set_audio_block_size,"
    "qo_set_audio_input_channel,qo_get_audio_import_settings,qo_set_audio_import_settings,"
    "qo_get_ui_theme_palette,qo_set_ui_theme_palette,qo_get_ui_invert_pads,qo_set_ui_invert_pads,"
    "qo_set_tempo,qo_set_signature,"
    "qo_song_add_pattern_block,qo_timeline_create_pattern_clips,qo_song_add_sequence_block,"
    "qo_timeline_create_sequence_block,qo_timeline_move_item,qo_timeline_delete_item,qo_list_automation_targets,"
    "qo_list_automation_parameters,qo_get_automation_lanes,qo_get_automation_value,qo_set_automation_lane,"
    "qo_remove_automation_lane,qo_erase_timeline_item,qo_timeline_resize_midi_clip,qo_timeline_split_midi_clip,"
    "qo_timeline_duplicate_midi_clip,qo_timeline_draw_midi_clip,qo_midi_clip_add_note,qo_midi_clip_remove_note,"
    "qo_midi_clip_move_note,qo_midi_clip_set_note_range,qo_midi_clip_set_note_velocity,"
    "qo_create_pattern,qo_create_sequence,qo_sequence_assign_pattern,qo_sequence_move_pattern_clip,"
    "qo_sequence_remove_pattern_clip,qo_update_pattern,qo_duplicate_pattern,qo_delete_pattern,qo_clear_pattern,"
    "qo_double_pattern,qo_clear_pad_phrase,qo_set_pad_phrase_probability,qo_add_pattern_event,"
    "qo_update_pattern_event,qo_remove_pattern_event,qo_set_step,qo_move_step,qo_set_pad_pitch,"
    "qo_set_pad_trigger_mode,qo_set_pad_adsr,qo_set_pad_region,qo_set_pad_chop,qo_analyze_pad_waveform,"
    "qo_chop_pad_by_transients,qo_set_timeline_track_color,qo_set_mixer_channel,qo_truncate_pad,qo_normalize_pad,"
    "qo_analyze_pad_sample,qo_set_pad_sample_bpm,qo_resample_pad,qo_stretch_pad,qo_stretch_audio_clip,"
    "qo_bend_audio_clip,qo_set_audio_clip_reverse,qo_analyze_audio_clip_silence,qo_remove_silence_from_audio_clip,"
    "qo_remove_silence_from_audio_track,qo_get_job_status,qo_get_internal_"
    "effect_types,qo_get_external_insert_plugins,"
    "qo_get_insert_chain,qo_add_insert,qo_reorder_insert,qo_duplicate_insert,qo_set_insert_bypass,qo_remove_insert,"
    "qo_replace_insert,qo_replace_external_plugin_insert,qo_set_insert_param,qo_set_internal_effect_param,"
    "qo_render_song_master,qo_render_song_stems,qo_separate_timeline_stem,qo_get_stem_separation_job,"
    "qo_cancel_stem_separation_job,qo_request_stem_separation,qo_cancel_stem_separation,"
    "qo_add_audio_track,qo_add_instrument_track,qo_duplicate_timeline_track,qo_set_instrument_track_input,"
    "qo_open_instrument_track_editor,qo_set_instrument_track_record_arm,qo_set_instrument_track_midi_input_source,"
    "qo_delete_instrument_track,qo_separate_audio_clip_lr,qo_extract_audio_clip_to_midi,qo_cancel_audio_midi_"
    "extraction,"
    "qo_rename_audio_track,qo_set_audio_clip_mute,"
    "qo_set_midi_clip_mute,qo_set_timeline_tool,qo_set_timeline_waveform_lod,qo_clear_timeline_mutes,"
    "qo_clear_timeline_solos,qo_get_recording_state,qo_set_audio_track_record_arm,qo_set_audio_track_input,"
    "qo_start_live_midi_bounce_to_new_track,qo_bounce_to_new_track,qo_bounce_in_place";

/** The tools the client saw marked read-only, in list order. */
juce::StringArray readOnlyTools (const juce::var& seen)
{
    // Keeps the order of the client's list, which matters because the caller compares the result
    // with an ordered array.
    juce::StringArray names;

    // getArray gives null when the output has no such list, so a broken reply ends as an empty
    // result and a failed comparison, not a crash. A tool without annotations, or without the
    // hint, reads as false and is left out.
    if (const auto* listed = seen["listed"].getArray())
        for (const auto& tool : *listed)
            if (static_cast<bool> (tool["annotations"]["readOnlyHint"]))
                names.add (tool["name"].toString());

    // Holds names only; the caller's expected array has 36 of them.
    return names;
}

/** The input schema the client saw for `name`. */
juce::var listedSchema (const juce::var& seen, const juce::String& name)
{
    // The name must match exactly, case included, and the first match wins.
    if (const auto* listed = seen["listed"].getArray())
        for (const auto& tool : *listed)
            if (tool["name"].toString() == name)
                return tool["inputSchema"];

    // A void value stands for a tool that was not listed. Looking up properties in it is still
    // allowed and gives void again, with size 0.
    return {};
}
// The last checks of the first test read this tool's result (27 properties, ticksPerBar and so
// on), so another tool here needs other checks there.
constexpr const char* toolToCall = "qo_get_project_state";
// JSON text for one object, handed to the script as a single argument; the state tool is called
// with no arguments.
constexpr const char* toolArguments = "{}";

} // namespace

// Follows the path of an outside client: take the port from the discovery file, confirm it in the
// log, let the script connect through the same file, then check what it reports. The ASSERT lines
// guard values that later lines build on, while the EXPECT lines let one run show several
// differences.
TEST_F (RealApplicationMcpServer, TheOfficialClientFindsTheServerThroughTheDiscoveryFile)
{
    // The fixture waited for the file in the settings folder to name the token.
    const auto discoveryFile = application->productFolder().getChildFile ("mcp-server.json");

    // A file that does not parse, or has no port, gives 0 here, which the range check then
    // rejects.
    const auto port = static_cast<int> (juce::JSON::parse (discoveryFile.loadFileAsString())["port"]);
    // Both ends count, so 16 ports are accepted: 55124 passes and 55140 does not. The port is not
    // fixed, so every later check uses the one read here.
    ASSERT_TRUE (port >= 55124 && port <= 55139) << discoveryFile.loadFileAsString();
    // Waits for the log line instead of reading once, so it does not matter which of the two files
    // the application writes first.
    EXPECT_TRUE (application->waitForFileContaining (
        application->logFile(), "QO Studio MCP server listening on 127.0.0.1:" + juce::String (port)));

    // The parts are the node program, the script, the discovery file and the whole tool list as
    // one comma-separated argument. Adding, removing or moving a tool in the application means
    // editing that list too.
    juce::StringArray command{qo::mcp::test::findNode().getFullPathName(),
                              qo::mcp::test::mcpClientFolder().getChildFile ("check-app-server.mjs").getFullPathName(),
                              discoveryFile.getFullPathName(), expectedTools};
    // With a name set the command grows from four parts to six. With an empty name the script gets
    // no tool to call, and the checks on the called result below would have nothing to read.
    if (juce::String (toolToCall).isNotEmpty())
        command.addArray (juce::StringArray{toolToCall, toolArguments});

    // The script gives up on its own after 120 s; the bound only ends a client that hangs.
    const auto client = runBoundedCommand (command, {std::chrono::seconds (180), 1, {}});
    // Kept as a string because it serves both the parsing and the failure messages.
    const juce::String output (client.output);
    // Stops before parsing, so a client that failed or hung is reported with its own output and
    // errors instead of a row of empty values.
    ASSERT_TRUE (client.succeeded()) << output << client.errors << client.report;

    // Skips whatever is printed before the first brace and keeps the brace itself. Without a brace
    // the text is empty, the parsed value holds nothing and the checks below fail.
    const auto seen = juce::JSON::parse (output.fromFirstOccurrenceOf ("{", true, false));
    EXPECT_EQ (static_cast<int> (seen["port"]), port);
    EXPECT_EQ (seen["server"]["name"].toString(), "vi-vidiza") << output;
    EXPECT_EQ (seen["server"]["title"].toString(), "QO Studio MCP");
    EXPECT_EQ (seen["server"]["version"].toString(), "0.2.1");
    // Compared word for word, so a change to the server's instructions has to be repeated here.
    EXPECT_EQ (seen["instructions"].toString(),
               "QO Studio is a groove-box style DAW: up to 8 groups of 16 pads, patterns edited as steps or "
               "piano-roll events, sequences, and a song timeline. Call qo_get_project_state first. Every result "
               "includes modelGeneration; pass it back as expectedGeneration in mutating calls so a change is "
               "refused instead of racing an edit the user made in the UI. All mutations land in the user's undo "
               "history.");

    // The order counts as well as the names, and it follows expectedTools. A name is no guide to
    // the mark: qo_analyze_pad_waveform is in this list, qo_analyze_pad_sample and
    // qo_browser_search are not.
    EXPECT_EQ (readOnlyTools (seen), juce::StringArray ({"qo_get_workspace_window_state",
                                                         "qo_get_project_state",
                                                         "qo_get_diagnostics_status",
                                                         "qo_list_diagnostic_sessions",
                                                         "qo_get_last_crash_summary",
                                                         "qo_get_desktop_diagnostics",
                                                         "qo_list_vst_scan_paths",
                                                         "qo_get_plugin_scan_format",
                                                         "qo_list_scanned_plugins",
                                                         "qo_list_midi_mappings",
                                                         "qo_list_midi_mapping_presets",
                                                         "qo_browser_get_state",
                                                         "qo_browser_list_current_folder",
                                                         "qo_browser_list_instruments",
                                                         "qo_browser_get_analyze_status",
                                                         "qo_browser_list_folder_slots",
                                                         "qo_browser_find_samples",
                                                         "qo_list_midi_instrument_io",
                                                         "qo_get_pad",
                                                         "qo_get_pattern",
                                                         "qo_get_audio_device_settings",
                                                         "qo_get_audio_import_settings",
                                                         "qo_get_ui_theme_palette",
                                                         "qo_get_ui_invert_pads",
                                                         "qo_list_automation_targets",
                                                         "qo_list_automation_parameters",
                                                         "qo_get_automation_lanes",
                                                         "qo_get_automation_value",
                                                         "qo_analyze_pad_waveform",
                                                         "qo_analyze_audio_clip_silence",
                                                         "qo_get_job_status",
                                                         "qo_get_internal_effect_types",
                                                         "qo_get_external_insert_plugins",
                                                         "qo_get_insert_chain",
                                                         "qo_get_stem_separation_job",
                                                         "qo_get_recording_state"}));
    // Compares the schema as one-line text, so the order of its properties matters too. A tool
    // without parameters still gets an object schema, one that refuses extra properties.
    EXPECT_EQ (juce::JSON::toString (listedSchema (seen, "qo_list_automation_targets"), true),
               R"({"type": "object", "additionalProperties": false})");
    // Every argument of these two create tools is optional, so the schema has no required list at
    // all.
    EXPECT_FALSE (listedSchema (seen, "qo_create_pattern").hasProperty ("required"));
    EXPECT_FALSE (listedSchema (seen, "qo_create_sequence").hasProperty ("required"));
    // Only the number of timing values is pinned, not their names. A missing tool or property
    // would give size 0.
    EXPECT_EQ (listedSchema (seen, "qo_update_pattern")["properties"]["timing"]["enum"].size(), 20);

    // Null unless the result is a JSON object. The pointer belongs to the value inside seen, so it
    // is valid only as long as seen is.
    auto* state = seen["called"]["result"].getDynamicObject();
    ASSERT_NE (state, nullptr) << output;
    // Counts top-level properties only, so a new field in the project state changes this number.
    // The message is cut to 2000 characters because the whole state is long.
    EXPECT_EQ (state->getProperties().size(), 27) << output.substring (0, 2000);
    EXPECT_EQ (seen["called"]["result"]["audioImportSettings"]["managedFormat"].toString(), "wav");
    // Expected to be true even though the fixture runs the application without an audio server or
    // sound card.
    EXPECT_TRUE (static_cast<bool> (seen["called"]["result"]["audioDeviceSettings"]["ok"]));
    EXPECT_EQ (seen["called"]["result"]["metronome"]["type"].toString(), "REC");
    EXPECT_TRUE (static_cast<bool> (seen["called"]["result"]["ok"]));
    EXPECT_EQ (static_cast<int> (seen["called"]["result"]["ticksPerBar"]), 384);
}

// Checks one tempo change from two sides, the state tool and the screen. The field is never read
// as text: its picture must first differ from the one taken at 120 and later equal it again.
TEST_F (RealApplicationMcpServer, AToolTempoShowsInTheHeaderAndTheEditMenuUndoesIt)
{
    // A screenshot of a window still being laid out would be useless as the reference that both
    // later waits compare with.
    ASSERT_TRUE (waitForLowerPaneBackground().has_value()) << "the window never settled: " << lastSeen;

    // The header's TEMPO field, on the screen.
    const auto player = window.withTrimmedTop (menuBarHeight);
    // The layout is computed as if the player began at 0,0, so the positions of header and player
    // have to be added back to reach the screen.
    const auto header =
        qo::desktop::computeDesktopPlayerLayout (player.withZeroOrigin(), 0.5f, false, false).window.headerArea;
    // For example, with the player at 10,44, the header at 0,0 inside it and the stepper at 300,8
    // inside the header, the field lies at 310,52 on the screen.
    const auto tempoField = qo::desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).tempoStepper +
                            header.getPosition() + player.getPosition();
    // Must be taken before the tempo changes, as it is the only record of how 120 looks.
    const auto before = takeScreenshot (tempoField);
    ASSERT_TRUE (before.has_value());

    // A client run of its own, because the generation it returns goes into the arguments of the
    // next one.
    const auto read = callTools ({"qo_get_project_state", "{}"});
    ASSERT_EQ (read.size(), 1);
    // The number the tempo call passes back as expectedGeneration; by the server's instructions a
    // change is refused when the project has moved on since.
    const auto generation = static_cast<int> (read[0]["modelGeneration"]);
    EXPECT_DOUBLE_EQ (static_cast<double> (read[0]["tempoBpm"]), 120.0) << juce::JSON::toString (read[0]);

    // Names and arguments alternate, so these four strings make two calls in one client run. If
    // the generation read was 7, the first sends bpm 140 with expectedGeneration 7 and the second
    // must report 8.
    const auto changed =
        callTools ({"qo_set_tempo", R"({"bpm": 140, "expectedGeneration": )" + juce::String (generation) + "}",
                    "qo_get_project_state", "{}"});
    // Both results are needed below; callTools itself only records a failure and returns what it
    // got.
    ASSERT_EQ (changed.size(), 2);
    EXPECT_DOUBLE_EQ (static_cast<double> (changed[0]["tempoBpm"]), 140.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (changed[1]["tempoBpm"]), 140.0);
    // Exactly one step further: the tempo change counts as a single edit, and nothing else touched
    // the project between the two reads.
    EXPECT_EQ (static_cast<int> (changed[1]["modelGeneration"]), generation + 1);

    // This wait has to come before the undo. The window may be redrawn later than the tool
    // answers, and without it the wait for the old picture could succeed at once on a field that
    // had not changed yet.
    EXPECT_TRUE (waitForScreen (tempoField, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }))
        << "the TEMPO field never changed";

    // Edit > Undo: the File menu opened with a click, right to Edit, down to Undo, Return.
    const auto walked = walkMenuBar (windowId, window, menuBarHeight, {"Right", "Down", "Return"});
    // The walk returns an empty string on success and otherwise the reason, which becomes the
    // failure message.
    ASSERT_TRUE (walked.isEmpty()) << walked;

    // The keys only start the undo, so the test waits until the field matches the first picture
    // again.
    EXPECT_TRUE (waitForScreen (tempoField, [&] (const Screenshot& shot) { return shot.sameAs (*before); }))
        << "the TEMPO field never showed 120 again";
    // Read after the screen has gone back, so the call does not race the key presses. It shows
    // that the project itself returned to 120, not just the drawing.
    const auto undone = callTools ({"qo_get_project_state", "{}"});
    ASSERT_EQ (undone.size(), 1);
    EXPECT_DOUBLE_EQ (static_cast<double> (undone[0]["tempoBpm"]), 120.0);
}
