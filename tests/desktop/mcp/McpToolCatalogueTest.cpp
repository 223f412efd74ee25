/*
 * Compares what the service publishes about its tools with expectations written out here.
 * McpToolTestHost supplies the service and the lookup tool(name); schemaOf reduces a schema to one
 * line of JSON and propertyShape to a short list of names and types, so one string comparison
 * covers order and content. The tests go from the whole name list and the positions to the schemas
 * of one tool family after another, and the last one compares the records built by
 * publishedRecords with the stored fixture. Handlers are tested for presence but not called.
 */
#include "tests/desktop/mcp/McpToolTestHost.h"
#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

// What tools/list publishes of the registered tools: the catalogue order by position, the
// read-only hints, and schemas whose members and bounds match the handlers' checks. The
// published record of every tool is kept in tests/desktop/mcp/fixtures/tool-catalogue.json,
// written out once from the catalogue's entries and checked by hand; a change of a schema
// shows there as a change of the file. QO_UPDATE_TOOL_CATALOGUE=1 writes it anew.

namespace qo::desktop
{
namespace
{
    constexpr const char* catalogueFixture = "desktop/mcp/fixtures/tool-catalogue.json";

    class McpToolCatalogueTest : public qo::test::McpToolTestHost
    {
    protected:
        // Comparing this text checks more than the members: key order, the order of enum words and
        // number format count too, so a bound of 30.0 and one of 30 give different text.
        juce::String schemaOf (const juce::String& name) const
        {
            return qo::test::oneLineJson (tool (name).inputSchema);
        }

        /** "name:type" per property in order, with "!" for required ones. */
        juce::String propertyShape (const juce::String& name) const
        {
            // The copy of the var keeps the schema object alive while the pointers below look into
            // it.
            const auto schema = tool (name).inputSchema;
            juce::StringArray required;
            // A schema without "required" yields a void var here, whose getArray is null; the list
            // stays empty and no property gets a "!".
            if (const auto* list = schema["required"].getArray())
                for (const auto& entry : *list)
                    required.add (entry.toString());

            // A required string path followed by an optional integer bpm gives "path:string!
            // bpm:integer". Bounds, enums and descriptions do not show, so tests that care about
            // them read the schema itself. Without "properties" the shape is an empty string.
            juce::StringArray shape;
            if (auto* properties = schema["properties"].getDynamicObject())
                for (const auto& property : properties->getProperties())
                    shape.add (property.name.toString() + ":" + property.value["type"].toString() +
                               (required.contains (property.name.toString()) ? "!" : ""));
            return shape.joinIntoString (" ");
        }

        /** What tools/list shows of each tool, with its position, in catalogue order. */
        juce::var publishedRecords() const
        {
            juce::Array<juce::var> records;

            // The keys are set in this order and the fixture keeps it. The handler is left out, as
            // code has no JSON form, so a tool whose behaviour alone changes gives the same
            // record.
            for (const auto& entry : service->getCatalogue())
                records.add (makeJsonObject ({{"position", entry.position},
                                              {"name", entry.definition.name},
                                              {"title", entry.definition.title},
                                              {"readOnlyHint", entry.definition.readOnly},
                                              {"inputSchema", entry.definition.inputSchema}}));

            return records;
        }
    };

    TEST_F (McpToolCatalogueTest, TheToolsAreListedInCatalogueOrderWithTheirReadOnlyHints)
    {
        juce::StringArray names;
        juce::StringArray readOnly;
        for (const auto& tool : service->getTools())
        {
            names.add (tool.name);
            // Collected in the same pass, so this list follows catalogue order as well.
            if (tool.readOnly)
                readOnly.add (tool.name);
            // An std::function without a target converts to false, so this catches a tool that is
            // published but cannot be called.
            EXPECT_TRUE (static_cast<bool> (tool.handler)) << tool.name;
            // A void var converts to false too, so this rules out a schema open to unknown
            // members; that the false is written out is seen where whole schemas are compared.
            EXPECT_FALSE (static_cast<bool> (tool.inputSchema["additionalProperties"])) << tool.name;
        }

        // The order is part of the expectation. A new tool has to be put in at its place, and the
        // pieces need their trailing space, because adjacent literals join with nothing between
        // them.
        EXPECT_EQ (
            names.joinIntoString (" "),
            "qo_get_workspace_window_state qo_toggle_workspace qo_set_workspace_detached "
            "qo_set_workspace_pane_page qo_set_workspace_split_ratio qo_get_project_state "
            "qo_load_project qo_get_diagnostics_status qo_export_support_bundle "
            "qo_list_diagnostic_sessions qo_get_last_crash_summary qo_clear_old_diagnostics "
            "qo_get_desktop_diagnostics qo_export_desktop_support_bundle qo_request_desktop_safe_mode "
            "qo_list_vst_scan_paths qo_get_plugin_scan_format qo_list_scanned_plugins "
            "qo_set_scanned_plugin_enabled qo_set_plugin_scan_format qo_add_vst_scan_path "
            "qo_remove_vst_scan_path qo_list_midi_mappings qo_set_midi_mapping qo_remove_midi_mapping "
            "qo_list_midi_mapping_presets qo_save_midi_mapping_preset qo_remove_midi_mapping_preset "
            "qo_load_midi_mapping_preset qo_browser_get_state qo_browser_list_current_folder "
            "qo_browser_list_instruments qo_browser_open_folder qo_browser_search qo_browser_set_tag_filters "
            "qo_browser_assign_tags_to_audio qo_browser_analyze_tags qo_browser_get_analyze_status "
            "qo_browser_preview_audio qo_browser_stop_preview qo_browser_list_folder_slots "
            "qo_browser_assign_folder_slot qo_browser_clear_folder_slot qo_browser_add_tag qo_browser_remove_tag "
            "qo_browser_prune_missing_tags qo_browser_find_samples qo_browser_load_audio_to_pad "
            "qo_browser_load_instrument_to_pad qo_pad_open_instrument_editor "
            "qo_list_midi_instrument_io qo_pad_set_source_type qo_pad_set_instrument_note "
            "qo_pad_set_instrument_instance qo_pad_remove_instrument qo_clear_pad qo_copy_pad_source qo_rename_pad "
            "qo_pad_set_midi_instrument_output qo_pad_set_midi_instrument_root_note "
            "qo_pad_set_midi_instrument_audio_input qo_pad_set_midi_instrument_latency_compensation "
            "qo_browser_add_audio_to_song_timeline qo_browser_add_audio_files_to_song_timeline "
            "qo_timeline_create_audio_clip qo_get_pad "
            "qo_get_pattern qo_transport qo_set_metronome "
            "qo_get_audio_device_settings qo_set_audio_block_size qo_set_audio_input_channel "
            "qo_get_audio_import_settings qo_set_audio_import_settings qo_get_ui_theme_palette "
            "qo_set_ui_theme_palette qo_get_ui_invert_pads qo_set_ui_invert_pads qo_set_tempo "
            "qo_set_signature qo_song_add_pattern_block qo_timeline_create_pattern_clips "
            "qo_song_add_sequence_block qo_timeline_create_sequence_block qo_timeline_move_item "
            "qo_timeline_delete_item qo_list_automation_targets qo_list_automation_parameters "
            "qo_get_automation_lanes qo_get_automation_value qo_set_automation_lane qo_remove_automation_lane "
            "qo_erase_timeline_item qo_timeline_resize_midi_clip qo_timeline_split_midi_clip "
            "qo_timeline_duplicate_midi_clip qo_timeline_draw_midi_clip qo_midi_clip_add_note "
            "qo_midi_clip_remove_note qo_midi_clip_move_note qo_midi_clip_set_note_range "
            "qo_midi_clip_set_note_velocity qo_create_pattern qo_create_sequence qo_sequence_assign_pattern "
            "qo_sequence_move_pattern_clip qo_sequence_remove_pattern_clip qo_update_pattern "
            "qo_duplicate_pattern qo_delete_pattern qo_clear_pattern qo_double_pattern qo_clear_pad_phrase "
            "qo_set_pad_phrase_probability qo_add_pattern_event qo_update_pattern_event "
            "qo_remove_pattern_event qo_set_step qo_move_step qo_set_pad_pitch qo_set_pad_trigger_mode "
            "qo_set_pad_adsr qo_set_pad_region qo_set_pad_chop qo_analyze_pad_waveform qo_chop_pad_by_transients "
            "qo_set_timeline_track_color qo_set_mixer_channel qo_truncate_pad qo_normalize_pad "
            "qo_analyze_pad_sample qo_set_pad_sample_bpm qo_resample_pad qo_stretch_pad qo_stretch_audio_clip "
            "qo_bend_audio_clip qo_set_audio_clip_reverse qo_analyze_audio_clip_silence "
            "qo_remove_silence_from_audio_clip qo_remove_silence_from_audio_track "
            "qo_get_job_status qo_get_internal_effect_types qo_get_external_insert_plugins qo_get_insert_chain "
            "qo_add_insert qo_reorder_insert qo_duplicate_insert qo_set_insert_bypass qo_remove_insert "
            "qo_replace_insert qo_replace_external_plugin_insert qo_set_insert_param "
            "qo_set_internal_effect_param qo_render_song_master qo_render_song_stems qo_separate_timeline_stem "
            "qo_get_stem_separation_job qo_cancel_stem_separation_job qo_request_stem_separation "
            "qo_cancel_stem_separation qo_add_audio_track qo_add_instrument_track qo_duplicate_timeline_track "
            "qo_set_instrument_track_input qo_open_instrument_track_editor qo_set_instrument_track_record_arm "
            "qo_set_instrument_track_midi_input_source qo_delete_instrument_track qo_separate_audio_clip_lr "
            "qo_extract_audio_clip_to_midi qo_cancel_audio_midi_extraction qo_rename_audio_track "
            "qo_set_audio_clip_mute qo_set_midi_clip_mute qo_set_timeline_tool qo_set_timeline_waveform_lod "
            "qo_clear_timeline_mutes qo_clear_timeline_solos qo_get_recording_state qo_set_audio_track_record_arm "
            "qo_set_audio_track_input qo_start_live_midi_bounce_to_new_track qo_bounce_to_new_track "
            "qo_bounce_in_place");
        // A name does not settle the hint: qo_analyze_pad_waveform and qo_browser_find_samples are
        // listed here, while qo_analyze_pad_sample and qo_browser_search are not.
        EXPECT_EQ (
            readOnly.joinIntoString (" "),
            "qo_get_workspace_window_state qo_get_project_state qo_get_diagnostics_status "
            "qo_list_diagnostic_sessions qo_get_last_crash_summary qo_get_desktop_diagnostics "
            "qo_list_vst_scan_paths qo_get_plugin_scan_format qo_list_scanned_plugins "
            "qo_list_midi_mappings qo_list_midi_mapping_presets qo_browser_get_state qo_browser_list_current_folder "
            "qo_browser_list_instruments qo_browser_get_analyze_status qo_browser_list_folder_slots "
            "qo_browser_find_samples qo_list_midi_instrument_io qo_get_pad qo_get_pattern "
            "qo_get_audio_device_settings qo_get_audio_import_settings qo_get_ui_theme_palette "
            "qo_get_ui_invert_pads "
            "qo_list_automation_targets qo_list_automation_parameters qo_get_automation_lanes "
            "qo_get_automation_value qo_analyze_pad_waveform qo_analyze_audio_clip_silence qo_get_job_status "
            "qo_get_internal_effect_types qo_get_external_insert_plugins qo_get_insert_chain "
            "qo_get_stem_separation_job qo_get_recording_state");
    }

    // Positions have to be unique and lie from 1 to 184. A gap in the numbers would pass here; a
    // tool that is gone shows in the name list of the test above.
    TEST_F (McpToolCatalogueTest, EveryToolHasItsOwnPositionAndTheFirstSevenKeepTheirs)
    {
        std::set<int> positions;
        // Filled for the lookups at the end, where operator[] needs a map that is not const.
        std::map<juce::String, int> positionOf;

        for (const auto& entry : service->getCatalogue())
        {
            EXPECT_GE (entry.position, 1) << entry.definition.name;
            EXPECT_LE (entry.position, 184) << entry.definition.name;
            // insert reports false in second when the number was already taken, so the message
            // names the later of two tools with one position.
            EXPECT_TRUE (positions.insert (entry.position).second) << entry.definition.name;
            positionOf[entry.definition.name] = entry.position;
        }

        // Many rows are the ends of a run of neighbouring tools, which pins those between by
        // count: 23 for qo_list_midi_mappings and 29 for qo_load_midi_mapping_preset leave five
        // places for the five tools listed between them. The rows themselves need no order, since
        // they are looked up by name.
        const std::pair<const char*, int> landed[] = {
            {"qo_get_workspace_window_state", 1},
            {"qo_set_workspace_split_ratio", 5},
            {"qo_get_diagnostics_status", 8},
            {"qo_request_desktop_safe_mode", 15},
            {"qo_list_vst_scan_paths", 16},
            {"qo_remove_vst_scan_path", 22},
            {"qo_list_midi_mappings", 23},
            {"qo_load_midi_mapping_preset", 29},
            {"qo_get_audio_device_settings", 70},
            {"qo_set_ui_invert_pads", 78},
            {"qo_get_project_state", 6},
            {"qo_load_project", 7},
            {"qo_transport", 68},
            {"qo_set_metronome", 69},
            {"qo_set_tempo", 79},
            {"qo_set_signature", 80},
            {"qo_get_job_status", 141},
            {"qo_get_pattern", 67},
            {"qo_create_pattern", 103},
            {"qo_double_pattern", 112},
            {"qo_clear_pad_phrase", 113},
            {"qo_move_step", 119},
            {"qo_song_add_pattern_block", 81},
            {"qo_timeline_delete_item", 86},
            {"qo_list_automation_targets", 87},
            {"qo_remove_automation_lane", 92},
            {"qo_erase_timeline_item", 93},
            {"qo_midi_clip_set_note_velocity", 102},
            {"qo_set_midi_clip_mute", 174},
            {"qo_pad_open_instrument_editor", 50},
            {"qo_pad_set_midi_instrument_latency_compensation", 62},
            {"qo_browser_load_audio_to_pad", 48},
            {"qo_browser_load_instrument_to_pad", 49},
            {"qo_browser_add_audio_to_song_timeline", 63},
            {"qo_timeline_create_audio_clip", 65},
            {"qo_get_pad", 66},
            {"qo_set_pad_pitch", 120},
            {"qo_set_pad_chop", 124},
            {"qo_chop_pad_by_transients", 126},
            {"qo_truncate_pad", 129},
            {"qo_stretch_pad", 134},
            {"qo_stretch_audio_clip", 135},
            {"qo_remove_silence_from_audio_track", 140},
            {"qo_separate_audio_clip_lr", 169},
            {"qo_cancel_audio_midi_extraction", 171},
            {"qo_set_audio_clip_mute", 173},
            {"qo_set_instrument_track_record_arm", 166},
            {"qo_set_timeline_tool", 175},
            {"qo_get_recording_state", 179},
            {"qo_start_live_midi_bounce_to_new_track", 182},
            {"qo_set_mixer_channel", 128},
            {"qo_render_song_master", 154},
            {"qo_cancel_stem_separation", 160},
            {"qo_bounce_to_new_track", 183},
            {"qo_bounce_in_place", 184},
        };

        // operator[] inserts 0 for a name that is not in the catalogue. As positions start at 1, a
        // renamed or lost tool fails here with its name.
        for (const auto& [name, position] : landed)
            EXPECT_EQ (positionOf[name], position) << name;
    }

    TEST_F (McpToolCatalogueTest, SchemasMatchTheChecksOfTheirHandlers)
    {
        EXPECT_EQ (schemaOf ("qo_transport"),
                   R"({"type": "object", "properties": {"action": {"type": "string", "enum": ["play", "pause", )"
                   R"("stop", "record_arm", "panic"]}}, "required": ["action"], "additionalProperties": false})");
        EXPECT_EQ (schemaOf ("qo_get_job_status"),
                   R"({"type": "object", "properties": {"jobId": {"type": "string"}}, "required": ["jobId"], )"
                   R"("additionalProperties": false})");
        // The expected text stops at the opening of the guard's description, so the bounds are
        // pinned and the wording stays free.
        EXPECT_TRUE (schemaOf ("qo_set_tempo")
                         .startsWith (R"({"type": "object", "properties": {"bpm": {"type": "number", "minimum": 30.0, )"
                                      R"("maximum": 320.0}, "expectedGeneration": {"type": "integer", "minimum": 0, )"
                                      R"("maximum": 2147483647, "description": )"))
            << schemaOf ("qo_set_tempo");

        // expectedGeneration has no "!" in this or the next two shapes, so a client may leave it
        // out.
        EXPECT_EQ (propertyShape ("qo_load_project"),
                   "path:string! allowDiscardUnsaved:boolean expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_set_signature"),
                   "numerator:integer! denominator:integer! expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_set_metronome"),
                   "division:string type:string countIn:string barAccent:number quarterAccent:number "
                   "eighthAccent:number sixteenthAccent:number expectedGeneration:integer");
        // An empty list is not published; the member is left out altogether.
        EXPECT_FALSE (tool ("qo_set_metronome").inputSchema.hasProperty ("required")) << "every argument is optional";
        // The enum holds the labels with their capitals and spaces, so "play" does not validate
        // against it.
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_set_metronome").inputSchema["properties"]["type"]),
                   R"({"type": "string", "enum": ["REC", "PLAY", "PLAY + REC", "NO METRONOME"]})");
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_set_metronome").inputSchema["properties"]["countIn"]["enum"]),
                   R"(["4 BEATS", "8 BEATS", "NO COUNT IN"])");
        // juce::var compares numbers by value, so these bounds do not depend on int or double; the
        // text comparisons do.
        EXPECT_EQ (tool ("qo_set_metronome").inputSchema["properties"]["barAccent"]["maximum"], juce::var (1.0));
        EXPECT_EQ (tool ("qo_set_signature").inputSchema["properties"]["numerator"]["maximum"], juce::var (16));
        // The count alone is pinned, so a third argument is noticed without the two being named.
        EXPECT_EQ (tool ("qo_get_project_state").inputSchema.getDynamicObject()->getProperties().size(), 2);
    }

    TEST_F (McpToolCatalogueTest, TheWorkspaceSettingsAndMappingToolsPublishTheirArguments)
    {
        // Argument-free tools have only "type" and "additionalProperties"; the settings readers
        // an empty "properties" object besides.
        for (const auto* name : {"qo_get_workspace_window_state", "qo_toggle_workspace", "qo_get_diagnostics_status",
                                 "qo_clear_old_diagnostics", "qo_list_vst_scan_paths", "qo_list_midi_mappings"})
            EXPECT_EQ (schemaOf (name), R"({"type": "object", "additionalProperties": false})") << name;

        for (const auto* name : {"qo_get_audio_device_settings", "qo_get_audio_import_settings",
                                 "qo_get_ui_theme_palette", "qo_get_ui_invert_pads"})
            EXPECT_EQ (schemaOf (name), R"({"type": "object", "properties": {}, "additionalProperties": false})")
                << name;

        // Pane and page are both needed, and both enums are closed: a page name such as "pads" is
        // no valid pane.
        EXPECT_EQ (schemaOf ("qo_set_workspace_pane_page"),
                   R"({"type": "object", "properties": {"pane": {"type": "string", "enum": ["top", "bottom", )"
                   R"("left", "right"]}, "page": {"type": "string", "enum": ["pads", "steps", "piano", "sequence", )"
                   R"("song", "pool", "mixer", "live", "browser"]}}, "required": ["pane", "page"], )"
                   R"("additionalProperties": false})");
        // The ratio is bounded on both sides, so neither 0 nor 1 can be asked for.
        EXPECT_EQ (tool ("qo_set_workspace_split_ratio").inputSchema["properties"]["ratio"]["minimum"],
                   juce::var (0.25));
        EXPECT_EQ (tool ("qo_set_workspace_split_ratio").inputSchema["properties"]["ratio"]["maximum"],
                   juce::var (0.75));

        // groupIndex, padIndex and audioTrackId carry no "!", so the schema accepts a mapping
        // without them whatever the targetKind; parameterId is demanded in either case.
        EXPECT_EQ (propertyShape ("qo_set_midi_mapping"),
                   "sourceKind:string! sourceChannel:integer! sourceNumber:integer! targetKind:string! "
                   "groupIndex:integer padIndex:integer audioTrackId:integer parameterId:string! targetLabel:string "
                   "parameterLabel:string expectedGeneration:integer");
        // Removal goes by the target: it has the members of qo_set_midi_mapping from targetKind on
        // and none of the three about the source.
        EXPECT_EQ (propertyShape ("qo_remove_midi_mapping"),
                   "targetKind:string! groupIndex:integer padIndex:integer audioTrackId:integer parameterId:string! "
                   "targetLabel:string parameterLabel:string expectedGeneration:integer");
        const auto mapping = tool ("qo_remove_midi_mapping").inputSchema["properties"];
        // These bounds are wider than the 1 to 8 and 1 to 16 that parseMixerTarget allows, so
        // putting both behind one shared range would change what this tool publishes.
        EXPECT_EQ (mapping["groupIndex"]["maximum"], juce::var (26));
        EXPECT_EQ (mapping["padIndex"]["maximum"], juce::var (128));
        EXPECT_FALSE (mapping["parameterId"].hasProperty ("description"));
        EXPECT_EQ (
            qo::test::oneLineJson (mapping["expectedGeneration"]),
            R"({"type": "integer", "minimum": 0, "maximum": 2147483647, "description": "Optional stale-write guard"})");
        // Name and path are both optional, so the schema leaves open which of them picks the
        // preset.
        EXPECT_FALSE (tool ("qo_load_midi_mapping_preset").inputSchema.hasProperty ("required"));
        EXPECT_EQ (propertyShape ("qo_load_midi_mapping_preset"), "name:string path:string expectedGeneration:integer");

        EXPECT_FALSE (tool ("qo_set_audio_block_size").inputSchema.hasProperty ("required"));
        // Doublings from 8 to 2048. It is a list and not a range, so a size between two of them,
        // such as 100, does not validate.
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_set_audio_block_size").inputSchema["properties"]["bufferSize"]),
                   R"({"type": "integer", "enum": [8, 16, 32, 64, 128, 256, 512, 1024, 2048]})");
        // Neither this tool nor the next takes expectedGeneration, unlike the mapping tools above.
        EXPECT_EQ (propertyShape ("qo_set_audio_import_settings"),
                   "sampleRate:integer bitRate:string bitDepth:integer");
        EXPECT_EQ (propertyShape ("qo_set_audio_input_channel"),
                   "sourceId:string firstChannel:integer channelCount:integer");
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_set_ui_invert_pads").inputSchema["properties"]),
                   R"({"enabled": {"type": "boolean"}})");
    }

    TEST_F (McpToolCatalogueTest, ThePatternAndStepToolsPublishTheirArgumentsInTheirOrder)
    {
        // No argument is mandatory for creating a pattern or a sequence, so {} validates for both.
        EXPECT_FALSE (tool ("qo_create_pattern").inputSchema.hasProperty ("required"));
        EXPECT_FALSE (tool ("qo_create_sequence").inputSchema.hasProperty ("required"));
        EXPECT_EQ (propertyShape ("qo_create_pattern"),
                   "name:string groupIndex:integer bars:integer timing:string swingPercent:integer "
                   "humanizePercent:integer probabilityPercent:integer signatureNumerator:integer "
                   "signatureDenominator:integer expectedGeneration:integer");
        // An event is placed by startTick, a step by stepIndex. lengthTicks also stands in a
        // different place in the two tools, after startTick here and after key in qo_set_step, so
        // the shapes cannot share one string.
        EXPECT_EQ (propertyShape ("qo_add_pattern_event"),
                   "patternId:integer! groupIndex:integer! padIndex:integer! startTick:integer! lengthTicks:integer "
                   "velocity:integer nudgePercent:integer panPercent:integer key:integer sliceNumber:integer "
                   "expectedGeneration:integer");
        // enabled is required, so the call has to say whether the step is to be on or off.
        EXPECT_EQ (propertyShape ("qo_set_step"),
                   "patternId:integer! groupIndex:integer! padIndex:integer! stepIndex:integer! enabled:boolean! "
                   "velocity:integer nudgePercent:integer panPercent:integer key:integer lengthTicks:integer "
                   "sliceNumber:integer expectedGeneration:integer");
        // A clip is named by sequence, group, pattern and start tick, as no clip id is among the
        // arguments. Moving therefore needs the old tick to find it and the new one to place it,
        // and removal just the one.
        EXPECT_EQ (propertyShape ("qo_sequence_move_pattern_clip"),
                   "sequenceNumber:integer! groupIndex:integer! patternId:integer! oldStartTick:integer! "
                   "newStartTick:integer! expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_sequence_remove_pattern_clip"),
                   "sequenceNumber:integer! groupIndex:integer! patternId:integer! startTick:integer! "
                   "expectedGeneration:integer");
        // The same words in the same order as makeGridNameSchema is expected to give, engine
        // labels last, so a change of the grid words has to be made in both expectations.
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_update_pattern").inputSchema["properties"]["timing"]["enum"]),
                   R"(["quarter", "quarter_triplet", "eighth", "eighth_triplet", "sixteenth", "sixteenth_triplet", )"
                   R"("thirty_second", "thirty_second_triplet", "no", "none", "off", "NO", "1/4", "1/4t", "1/8", )"
                   R"("1/8t", "1/16", "1/16t", "1/32", "1/32t"])");
        // This reader has nothing to write, so it takes no stale-write guard.
        EXPECT_FALSE (tool ("qo_get_pattern").inputSchema["properties"].hasProperty ("expectedGeneration"));
    }

    TEST_F (McpToolCatalogueTest, TheTimelineAndAutomationToolsPublishTheirArgumentsInTheirOrder)
    {
        EXPECT_EQ (schemaOf ("qo_list_automation_targets"), R"({"type": "object", "additionalProperties": false})");

        // Each pair of placement tools runs one body: same arguments, ranges and required list.
        for (const auto& [legacy, current] :
             {std::pair{"qo_song_add_pattern_block", "qo_timeline_create_pattern_clips"},
              std::pair{"qo_song_add_sequence_block", "qo_timeline_create_sequence_block"}})
        {
            // The shape covers names, types, order and required marks; the bounds need the
            // comparisons that follow.
            EXPECT_EQ (propertyShape (legacy), propertyShape (current));

            // The whole text of these arguments is compared, so range and description must agree
            // between the two names.
            for (const auto* argument : {"repeatCount", "expectedGeneration"})
                EXPECT_EQ (qo::test::oneLineJson (tool (legacy).inputSchema["properties"][argument]),
                           qo::test::oneLineJson (tool (current).inputSchema["properties"][argument]));

            // For the start tick the upper bound alone is compared, which leaves the wording free
            // to differ.
            EXPECT_EQ (tool (legacy).inputSchema["properties"]["timelineStartTick"]["maximum"],
                       tool (current).inputSchema["properties"]["timelineStartTick"]["maximum"]);
        }

        EXPECT_EQ (propertyShape ("qo_song_add_pattern_block"),
                   "patternId:integer! repeatCount:integer timelineStartTick:integer expectedGeneration:integer");
        // kind stands beside itemId, as in qo_timeline_delete_item, so an item is addressed by the
        // pair and not by the id alone.
        EXPECT_EQ (propertyShape ("qo_timeline_move_item"),
                   "kind:string! itemId:integer! timelineStartTick:integer! destinationAudioLaneId:integer "
                   "expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_timeline_delete_item"),
                   "kind:string! itemId:integer! expectedGeneration:integer");
        // Just the target and the parameter are demanded. curve, enabled, points, value and
        // endBeat are optional, so the schema does not show what a call without them does.
        EXPECT_EQ (propertyShape ("qo_set_automation_lane"),
                   "target:object! parameterId:string! curve:string enabled:boolean points:array value:number "
                   "endBeat:number expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_get_automation_value"),
                   "target:object! parameterId:string! timelineTick:integer!");
        // Schema of one element of points. A point needs both members, so a beat without a value
        // does not validate.
        const auto point = tool ("qo_set_automation_lane").inputSchema["properties"]["points"]["items"];
        EXPECT_EQ (qo::test::oneLineJson (point["required"]), R"(["beat", "value"])");
        EXPECT_FALSE (static_cast<bool> (point["additionalProperties"]));
        EXPECT_EQ (point["properties"]["beat"]["maximum"], juce::var (1000000.0));
        // A value may be as low as minus one million, so negative parameter values pass the
        // schema.
        EXPECT_EQ (point["properties"]["value"]["minimum"], juce::var (-1000000.0));
        EXPECT_EQ (propertyShape ("qo_midi_clip_add_note"),
                   "midiClipId:integer! startTick:integer! lengthTicks:integer! key:integer! velocity:integer "
                   "expectedGeneration:integer");
        // noteId and startTick are both optional, so the schema leaves open which of them names
        // the note. velocity is required here but optional in qo_midi_clip_add_note.
        EXPECT_EQ (propertyShape ("qo_midi_clip_set_note_velocity"),
                   "midiClipId:integer! noteId:integer startTick:integer velocity:integer! expectedGeneration:integer");
        EXPECT_FALSE (tool ("qo_add_audio_track").inputSchema.hasProperty ("required"));
        // The guard is the single argument: a name cannot be given.
        EXPECT_EQ (propertyShape ("qo_add_instrument_track"), "expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_rename_audio_track"),
                   "audioTrackId:integer! name:string! expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_set_timeline_track_color"),
                   "target:object! colorHex:string! expectedGeneration:integer");
        // target is the one required member, so a call can set the level and leave pan
        // unmentioned.
        EXPECT_EQ (propertyShape ("qo_set_mixer_channel"),
                   "target:object! levelDecibels:number pan:number sendALevel:number sendBLevel:number "
                   "muted:boolean soloed:boolean expectedGeneration:integer");
        // One id or a list of ids: both are optional and muted is the sole required member, so the
        // schema itself does not demand a clip.
        EXPECT_EQ (propertyShape ("qo_set_midi_clip_mute"),
                   "midiClipId:integer midiClipIds:array muted:boolean! expectedGeneration:integer");
        // Tick 0 is the earliest start of a clip and nothing lies to its left, so the first tick a
        // split can use is 1. The start tick of a resize may be 0.
        EXPECT_EQ (tool ("qo_timeline_split_midi_clip").inputSchema["properties"]["splitTick"]["minimum"],
                   juce::var (1));
        EXPECT_EQ (tool ("qo_timeline_resize_midi_clip").inputSchema["properties"]["timelineStartTick"]["minimum"],
                   juce::var (0));
    }

    TEST_F (McpToolCatalogueTest, ThePadToolsPublishTheirArgumentsInTheirOrder)
    {
        // An empty "properties" is published here, not left out as in qo_list_automation_targets;
        // the text comparison tells the two apart.
        EXPECT_EQ (schemaOf ("qo_list_midi_instrument_io"),
                   R"({"type": "object", "properties": {}, "additionalProperties": false})");
        EXPECT_EQ (propertyShape ("qo_get_pad"), "groupIndex:integer! padIndex:integer!");
        // The envelope is sent whole: its five numbers are required, so none of them can be sent
        // alone.
        EXPECT_EQ (propertyShape ("qo_set_pad_adsr"),
                   "groupIndex:integer! padIndex:integer! attackFraction:number! attackLevel:number! "
                   "decayFraction:number! sustainLevel:number! releaseFraction:number! expectedGeneration:integer");
        // The cue positions are required and creationMode is not, though it comes first: required
        // members need not lead the list.
        EXPECT_EQ (propertyShape ("qo_set_pad_chop"),
                   "groupIndex:integer! padIndex:integer! creationMode:string cuePositionsNormalized:array! "
                   "expectedGeneration:integer");
        // Two pad addresses in one call, told apart by the source and target prefixes and required
        // in full.
        EXPECT_EQ (propertyShape ("qo_copy_pad_source"),
                   "sourceGroupIndex:integer! sourcePadIndex:integer! targetGroupIndex:integer! "
                   "targetPadIndex:integer! expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_pad_set_midi_instrument_audio_input"),
                   "groupIndex:integer! padIndex:integer! audioInputFirstChannel:integer! audioInputName:string "
                   "expectedGeneration:integer");
        const auto cue = tool ("qo_set_pad_chop").inputSchema["properties"]["cuePositionsNormalized"];
        // The bound lies just below 1.0, so a cue at 1.0 itself does not validate.
        EXPECT_EQ (cue["items"]["maximum"], juce::var (0.999999));
        // Bounds the array itself: a 65th cue is one too many.
        EXPECT_EQ (cue["maxItems"], juce::var (64));
        // -1 is part of the range although the argument is required: it is a value a caller may
        // send, and raising the minimum to 0 would refuse it.
        EXPECT_EQ (tool ("qo_pad_set_midi_instrument_audio_input")
                       .inputSchema["properties"]["audioInputFirstChannel"]["minimum"],
                   juce::var (-1));
        // The lower bound differs from that of qo_set_tempo, which is 30.0, so 25 is a valid
        // sample BPM here but no valid project tempo.
        EXPECT_EQ (tool ("qo_set_pad_sample_bpm").inputSchema["properties"]["bpm"]["minimum"], juce::var (20.0));
        EXPECT_FALSE (tool ("qo_get_pad").inputSchema["properties"].hasProperty ("expectedGeneration"));
    }

    TEST_F (McpToolCatalogueTest, TheSongPageAndAudioClipToolsPublishTheirArgumentsInTheirOrder)
    {
        // Shared by the three shapes below. It is a plain C string, so the lines that use it start
        // from a juce::String; two C strings cannot be added.
        const auto silenceSettings = "thresholdDb:number minSilenceMs:number paddingMs:number";
        // Analysis ends in includeAudioSegments and has no guard; the two removers below have the
        // guard instead.
        EXPECT_EQ (propertyShape ("qo_analyze_audio_clip_silence"),
                   juce::String ("audioClipId:integer! ") + silenceSettings + " includeAudioSegments:boolean");
        EXPECT_EQ (propertyShape ("qo_remove_silence_from_audio_clip"),
                   juce::String ("audioClipId:integer! ") + silenceSettings + " expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_remove_silence_from_audio_track"),
                   juce::String ("audioTrackId:integer! ") + silenceSettings + " expectedGeneration:integer");
        // 0 dB is the top of the range, so a positive threshold does not validate.
        EXPECT_EQ (tool ("qo_analyze_audio_clip_silence").inputSchema["properties"]["thresholdDb"]["maximum"],
                   juce::var (0.0));
        EXPECT_EQ (propertyShape ("qo_stretch_audio_clip"),
                   "audioClipId:integer! timelineStartTick:integer! timelineLengthTicks:integer! "
                   "expectedGeneration:integer");
        // A stretched clip keeps at least one tick of length. The bend target below is a position,
        // so 0 is allowed there.
        EXPECT_EQ (tool ("qo_stretch_audio_clip").inputSchema["properties"]["timelineLengthTicks"]["minimum"],
                   juce::var (1));
        EXPECT_EQ (tool ("qo_bend_audio_clip").inputSchema["properties"]["targetTimelineTick"]["minimum"],
                   juce::var (0));
        // reverse is optional, in contrast to muted in the next shape, which the schema demands.
        EXPECT_EQ (propertyShape ("qo_set_audio_clip_reverse"),
                   "audioClipId:integer! reverse:boolean expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_set_audio_clip_mute"),
                   "audioClipId:integer audioClipIds:array muted:boolean! expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_extract_audio_clip_to_midi"),
                   "audioClipId:integer! mode:string! expectedGeneration:integer");
        // Cancelling takes no id, so the request cannot say which extraction is meant.
        EXPECT_EQ (schemaOf ("qo_cancel_audio_midi_extraction"),
                   R"({"type": "object", "properties": {}, "additionalProperties": false})");

        // Both members are required and there is no expectedGeneration, unlike in the clip edits
        // above.
        EXPECT_EQ (propertyShape ("qo_set_instrument_track_record_arm"), "audioTrackId:integer! armed:boolean!");
        EXPECT_EQ (schemaOf ("qo_set_timeline_tool"),
                   R"({"type": "object", "properties": {"tool": {"type": "string", "enum": ["select", "cut", )"
                   R"("erase", "listen", "bend", "draw"]}}, "required": ["tool"], "additionalProperties": false})");
        // There is no "required" member, so the three switches can be sent one at a time.
        EXPECT_EQ (schemaOf ("qo_set_timeline_waveform_lod"),
                   R"({"type": "object", "properties": {"lodOnMovement": {"type": "boolean"}, )"
                   R"("lodOnAudioClipEdit": {"type": "boolean"}, "lodOnPlay": {"type": "boolean"}}, )"
                   R"("additionalProperties": false})");
        // There is no "properties" at all here, whereas qo_cancel_audio_midi_extraction publishes
        // an empty one. Making the two alike would change the published text and with it the
        // fixture.
        EXPECT_EQ (schemaOf ("qo_get_recording_state"), R"({"type": "object", "additionalProperties": false})");
        EXPECT_EQ (propertyShape ("qo_clear_timeline_solos"), "expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_set_audio_track_input"),
                   "audioTrackId:integer! sourceId:string firstChannel:integer channelCount:integer");
        EXPECT_EQ (tool ("qo_set_audio_track_input").inputSchema["properties"]["firstChannel"]["maximum"],
                   juce::var (15));
        // Four lists of ids, none of them required by the schema.
        EXPECT_EQ (propertyShape ("qo_start_live_midi_bounce_to_new_track"),
                   "sequenceBlockIds:array padClipIds:array audioClipIds:array midiClipIds:array "
                   "expectedGeneration:integer");
        // Range and description sit on the element, in the form makePositiveIntegerArraySchema
        // gives.
        EXPECT_EQ (
            qo::test::oneLineJson (
                tool ("qo_start_live_midi_bounce_to_new_track").inputSchema["properties"]["padClipIds"]["items"]),
            R"({"type": "integer", "minimum": 1, "maximum": 2147483647, "description": "A pad/pattern clip id )"
            R"(on the SONG timeline"})");
    }

    TEST_F (McpToolCatalogueTest, TheRenderStemAndBounceToolsPublishTheirArgumentsInTheirOrder)
    {
        // A juce::String because the stems shape below appends to it.
        const auto renderOptions = juce::String ("range:string destinationDirectory:string name:string fileType:string "
                                                 "sampleRate:integer bitDepth:integer mp3BitRateKbps:integer");
        EXPECT_EQ (propertyShape ("qo_render_song_master"), renderOptions);
        // With no required member, {} validates as a request to render the master.
        EXPECT_FALSE (tool ("qo_render_song_master").inputSchema.hasProperty ("required"));
        // Same options in the same order, with the list of stems added at the end and required.
        EXPECT_EQ (propertyShape ("qo_render_song_stems"), renderOptions + " stems:array!");
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_render_song_master").inputSchema["properties"]["bitDepth"]),
                   R"({"type": "integer", "enum": [16, 24, 32], "description": "WAV bit depth. MP3 is always )"
                   R"(written as 16-bit encoder input."})");
        // An enum and not a range, so 46000, between the two rates, does not validate.
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_render_song_master").inputSchema["properties"]["sampleRate"]),
                   R"({"type": "integer", "enum": [44100, 48000]})");

        const auto stems = tool ("qo_render_song_stems").inputSchema["properties"]["stems"];
        // Equal bounds mean exactly one stem per call, even though the argument is an array.
        EXPECT_EQ (stems["minItems"], juce::var (1));
        EXPECT_EQ (stems["maxItems"], juce::var (1));
        // The delimiter x is needed because the description itself contains )" after padIndex - 1,
        // which would end a plain raw string. The formula explains the upper bound: group 1, pad 1
        // is 0 and group 8, pad 16 is 7 * 16 + 15 = 127.
        EXPECT_EQ (
            qo::test::oneLineJson (stems["items"]),
            R"x({"type": "object", "properties": {"name": {"type": "string"}, "globalPadIndices": {"type": )x"
            R"x("array", "items": {"type": "integer", "minimum": 0, "maximum": 127, "description": "Global pad )x"
            R"x(index: (groupIndex - 1) * 16 + (padIndex - 1)"}}, "audioTrackIds": {"type": "array", "items": )x"
            R"x({"type": "integer", "minimum": 1, "maximum": 2147483647, "description": "An audio track id )x"
            R"x(from the audioTracks list of qo_get_project_state"}}}, "additionalProperties": false})x");

        // A time span can be given in two forms, as a range object or as startTick and endTick
        // beside it; neither form is required.
        const auto separation = juce::String ("stem:string! audioClipIds:array audioTrackId:integer range:object "
                                              "startTick:integer endTick:integer importBackTrack:boolean "
                                              "expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_separate_timeline_stem"), separation);
        // Two names for one set of arguments; the whole text is compared, so bounds and
        // descriptions must stay equal as well.
        EXPECT_EQ (schemaOf ("qo_request_stem_separation"), schemaOf ("qo_separate_timeline_stem"));
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_separate_timeline_stem").inputSchema["properties"]["stem"]["enum"]),
                   R"(["vocals", "drum", "bass", "piano", "electric_guitar", "acoustic_guitar", "synthesizer", )"
                   R"("strings", "wind"])");
        // Inside the range object both ends are required, unlike the flat startTick and endTick
        // next to it.
        const auto range = tool ("qo_separate_timeline_stem").inputSchema["properties"]["range"];
        EXPECT_EQ (qo::test::oneLineJson (range["required"]), R"(["startTick", "endTick"])");
        // A range that starts at tick 0 has to end at 1 or later to hold anything, so 0 is no
        // valid end.
        EXPECT_EQ (range["properties"]["endTick"]["minimum"], juce::var (1));

        for (const auto* name : {"qo_get_stem_separation_job", "qo_cancel_stem_separation_job"})
        {
            // jobId is optional here, while qo_get_job_status requires it.
            EXPECT_EQ (propertyShape (name), "jobId:string") << name;
            EXPECT_FALSE (tool (name).inputSchema.hasProperty ("required")) << name;
        }

        // This one takes no jobId at all, unlike qo_cancel_stem_separation_job.
        EXPECT_EQ (schemaOf ("qo_cancel_stem_separation"),
                   R"({"type": "object", "properties": {}, "additionalProperties": false})");

        EXPECT_EQ (propertyShape ("qo_bounce_to_new_track"),
                   "sequenceBlockIds:array padClipIds:array audioClipIds:array midiClipIds:array "
                   "expectedGeneration:integer");
        EXPECT_FALSE (tool ("qo_bounce_to_new_track").inputSchema.hasProperty ("required"));
        // The lists of qo_bounce_to_new_track, plus a required destinationAudioLaneId ahead of the
        // guard.
        EXPECT_EQ (propertyShape ("qo_bounce_in_place"),
                   "sequenceBlockIds:array padClipIds:array audioClipIds:array midiClipIds:array "
                   "destinationAudioLaneId:integer! expectedGeneration:integer");
        EXPECT_EQ (qo::test::oneLineJson (tool ("qo_bounce_in_place").inputSchema["properties"]["padClipIds"]),
                   R"({"type": "array", "items": {"type": "integer", "minimum": 1, "maximum": 2147483647, )"
                   R"("description": "A pad/pattern clip id on the SONG timeline"}})");
    }

    TEST_F (McpToolCatalogueTest, TheBrowserLoadToolsPublishTheirArgumentsInTheirOrder)
    {
        EXPECT_EQ (propertyShape ("qo_browser_load_audio_to_pad"),
                   "path:string! groupIndex:integer! padIndex:integer! displayName:string expectedGeneration:integer");
        EXPECT_EQ (propertyShape ("qo_browser_load_instrument_to_pad"),
                   "plugin:object! groupIndex:integer! padIndex:integer! expectedGeneration:integer");
        // The instrument entry is the one argument object open to any members.
        EXPECT_EQ (
            juce::JSON::toString (tool ("qo_browser_load_instrument_to_pad").inputSchema["properties"]["plugin"], true),
            R"({"type": "object", "additionalProperties": true})");
        // Lane and track are separate optional arguments, so a call may give either, both or
        // neither as far as the schema goes.
        EXPECT_EQ (propertyShape ("qo_browser_add_audio_to_song_timeline"),
                   "path:string! timelineStartTick:integer destinationAudioLaneId:integer "
                   "destinationAudioTrackId:integer displayName:string expectedGeneration:integer");
        // The texts must be equal, so a change to the arguments of one tool has to be made to the
        // other too.
        EXPECT_EQ (schemaOf ("qo_timeline_create_audio_clip"), schemaOf ("qo_browser_add_audio_to_song_timeline"));
        EXPECT_EQ (propertyShape ("qo_browser_add_audio_files_to_song_timeline"),
                   "paths:array! timelineStartTick:integer expectedGeneration:integer");
        // An empty list of paths does not validate.
        EXPECT_EQ (tool ("qo_browser_add_audio_files_to_song_timeline").inputSchema["properties"]["paths"]["minItems"],
                   juce::var (1));
    }

    TEST_F (McpToolCatalogueTest, EveryPublishedRecordIsTheKeptOne)
    {
        const auto fixture = qo::test::testFixture (catalogueFixture);

        // A first character of 1 switches the update on; an unset variable or a value such as 0
        // leaves the file alone. The test goes on after writing and reads the file back, so the
        // written text is checked as well.
        if (const auto* update = std::getenv ("QO_UPDATE_TOOL_CATALOGUE"); update != nullptr && *update == '1')
        {
            // Written over several lines, not in the one-line form, so a changed schema shows as
            // changed lines. If the file cannot be written the test stops, since it would
            // otherwise go on to compare with the old content.
            ASSERT_TRUE (fixture.replaceWithText (juce::JSON::toString (publishedRecords()) + "\n"));
        }

        // kept owns the array that keptRecords points into, so it has to live until the loop is
        // done. A missing or malformed file parses to something that is no array.
        const auto kept = juce::JSON::parse (fixture.loadFileAsString());
        const auto* keptRecords = kept.getArray();
        // This has to be an ASSERT: the pointer is used below, and null means the file is absent
        // or holds no array.
        ASSERT_NE (keptRecords, nullptr) << fixture.getFullPathName();
        // Built anew after a possible write. The two sides are compared as one-line text, which
        // undoes the line breaks of the file and keeps key order in the comparison.
        const auto published = publishedRecords();

        // Record by record, so a failure names the tool that changed.
        for (int index = 0; index < std::max (keptRecords->size(), published.size()); ++index)
            EXPECT_EQ (qo::test::oneLineJson (published[index]), qo::test::oneLineJson ((*keptRecords)[index]))
                << "record " << index;
    }

} // namespace
} // namespace qo::desktop
