/*
 * Drives the mapping tools against the fixture's session and checks three things side by side: the
 * answer, the recorded begin, commit and revert calls, and the mappings or files left behind.
 * Setting, removing and loading mappings run inside a step, while saving, listing and removing
 * presets work on files and open none. Presets live in a folder derived from the fixture's
 * settings folder; a second folder outside it stands for files that come from or go to elsewhere.
 * The destructor deletes both, so no test sees the presets of another.
 */
#include "desktop/mcp/tools/midimapping/MidiMappingTools.h"

#include "desktop/midimapping/MidiMappingPresetFiles.h"
#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The MIDI mapping tools on a real session: the checks of the control and the target, the step
// names made of the labels, and the presets shared with the MIDI page through its folder.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class MidiMappingToolsTest : public qo::test::McpToolTestHost
    {
    protected:
        ~MidiMappingToolsTest() override
        {
            // Deletes the parent of the settings folder, not just the folder, so that parent must
            // belong to this fixture alone.
            settingsFolder.getParentDirectory().deleteRecursively();
            outside.deleteRecursively();
        }

        juce::File presetFolder() const { return midiMappingPresetFolder (settingsFolder); }

        // Asks the list tool instead of reading the folder, so names and order are those a client
        // sees. The array is dereferenced unchecked: the answer must hold a "presets" array,
        // though it may be empty.
        juce::StringArray presetNames()
        {
            juce::StringArray names;
            const auto listing = call ("qo_list_midi_mapping_presets", "{}");

            for (const auto& preset : *listing["presets"].getArray())
                names.add (preset["name"].toString());

            return names;
        }

        // For arguments put together at run time. The raw pointer stays valid during the call
        // because the string belongs to the caller.
        juce::var callWith (const char* tool, const juce::String& json) { return call (tool, json.toRawUTF8()); }

        // createTempFile only picks an unused path and creates nothing. A test that writes there
        // itself has to create the folder first.
        juce::File outside = juce::File::createTempFile ("midi-presets-outside");
    };

    TEST_F (MidiMappingToolsTest, ControlAndTargetAreCheckedInOrderBeforeAnyStep)
    {
        struct Case
        {
            const char* arguments;
            std::string refusal;
        };

        // Several rows show the order of the checks. The "cc" and channel 17 rows have no target
        // at all, yet the error names the source, so the source is checked first. Group 9 lies
        // within 1 to 26 and fails only because no such pad exists, whereas 27 fails on the range.
        // For parameterId the number 5 is a type error, while the empty string has the right type
        // and is refused as a value.
        const Case cases[] = {
            {R"({"sourceKind": "pitch_wheel", "sourceChannel": 1, "sourceNumber": 1, "targetKind": "master",
                 "parameterId": "mix.levelDecibels"})",
             "sourceNumber must be 0 for pitch_wheel and channel_pressure"},
            {R"({"sourceKind": "cc", "sourceChannel": 1, "sourceNumber": 1})",
             "sourceKind must be one of: controller, pitch_wheel, channel_pressure, note_pressure"},
            {R"({"sourceKind": "controller", "sourceChannel": 17, "sourceNumber": 1})",
             "sourceChannel must be between 1 and 16"},
            {R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7, "targetKind": "pad",
                 "groupIndex": 9, "padIndex": 1, "parameterId": "pad.start"})",
             "No pad at groupIndex 9, padIndex 1"},
            {R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7, "targetKind": "pad",
                 "groupIndex": 27, "padIndex": 1, "parameterId": "pad.start"})",
             "groupIndex must be between 1 and 26"},
            {R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7, "targetKind": "group",
                 "groupIndex": 12, "parameterId": "mix.levelDecibels"})",
             "No group at groupIndex 12"},
            {R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7, "targetKind": "audio_track",
                 "audioTrackId": 5, "parameterId": "mix.levelDecibels"})",
             "No audio track with id 5"},
            {R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7, "targetKind": "master",
                 "parameterId": 5})",
             "parameterId must be a string"},
            {R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7, "targetKind": "master",
                 "parameterId": ""})",
             "MIDI mapped parameter is invalid"},
            {R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7, "targetKind": "master",
                 "parameterId": "mix.levelDecibels", "targetLabel": 3})",
             "targetLabel must be a string"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (refusal ("qo_set_midi_mapping", c.arguments), c.refusal) << c.arguments;

        // A step opened and then reverted would leave two entries here, so an empty log proves the
        // refusals came before any step began.
        EXPECT_TRUE (steps.calls.empty());
        EXPECT_TRUE (session.getMidiMappings().empty());
    }

    TEST_F (MidiMappingToolsTest, AMappingIsOneStepNamedByItsLabelsAndListedInOrder)
    {
        // The capital in "Controller" is accepted and comes back as "controller". Group 2 and pad
        // 3 give the label GROUP B PAD 3, and without a parameterLabel the parameter id serves as
        // label in both the step name and the answer.
        const auto answer = call ("qo_set_midi_mapping",
                                  R"({"sourceKind": "Controller", "sourceChannel": 2, "sourceNumber": 7,
                                      "targetKind": "pad", "groupIndex": 2, "padIndex": 3, "parameterId": "pad.start"})");
        EXPECT_EQ (steps.calls, (Calls{"begin Map MIDI pad.start for GROUP B PAD 3", "commit"}));
        // The session makes up the pad's track id, so the expected text takes it from the stored
        // mapping instead of a fixed value.
        EXPECT_EQ (
            qo::test::oneLineJson (answer["mappings"]),
            R"([{"source": {"kind": "controller", "channel": 2, "number": 7}, "parameter": {"targetKind": "pad", )"
            R"("parameterId": "pad.start", "targetLabel": "GROUP B PAD 3", "parameterLabel": "pad.start", )"
            R"("padTrackId": ")" +
                juce::String (session.getMidiMappings()[0].parameter.padTrackId.text()) + R"("}}])");

        // The same control for another parameter replaces the first mapping.
        call ("qo_set_midi_mapping", R"({"sourceKind": "controller", "sourceChannel": 2, "sourceNumber": 7,
                                         "targetKind": "group", "groupIndex": 1, "parameterId": "mix.levelDecibels",
                                         "parameterLabel": "LEVEL"})");
        ASSERT_EQ (session.getMidiMappings().size(), 1u);
        EXPECT_EQ (steps.calls.back(), "commit");
        // The log is not cleared in this test: entries 0 and 1 belong to the first call, so entry
        // 2 is the begin of this one.
        EXPECT_EQ (steps.calls[2], "begin Map MIDI LEVEL for GROUP A");

        // The pitch wheel is a different control, so this mapping is added as the second entry and
        // replaces nothing. Its number has to be 0, and a current_pad target takes no group or pad
        // index.
        call ("qo_set_midi_mapping", R"({"sourceKind": "pitch_wheel", "sourceChannel": 1, "sourceNumber": 0,
                                         "targetKind": "current_pad", "parameterId": "pad.pitch"})");
        const auto listing = call ("qo_list_midi_mappings", "{}");
        EXPECT_EQ (listing["mappings"][1]["parameter"]["targetLabel"].toString(), "PADS CURRENT PAD");
        EXPECT_EQ (listing["mappings"][1]["source"]["kind"].toString(), "pitch_wheel");
        EXPECT_EQ (static_cast<int> (listing["modelGeneration"]), session.getModelGeneration());
    }

    TEST_F (MidiMappingToolsTest, RemovingAnUnmappedTargetIsRefusedAndLeavesNoStep)
    {
        EXPECT_EQ (
            refusal ("qo_remove_midi_mapping", R"({"targetKind": "master", "parameterId": "mix.levelDecibels"})"),
            "MIDI mapping remove was rejected");
        // Whether a mapping exists is found out by the session's removal and not by an argument
        // check, so the step is already open and has to be reverted.
        EXPECT_EQ (steps.calls, (Calls{"begin Remove MIDI map for mix.levelDecibels from MASTER", "revert"}));

        call ("qo_set_midi_mapping", R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7,
                                         "targetKind": "master", "parameterId": "mix.levelDecibels"})");
        // Drops the reverted pair and the two entries of the mapping just made, so that the
        // comparison below sees the removal alone.
        steps.calls.clear();
        // The mapping was made without a label and is still found, so the target and the parameter
        // id select it; the label only words the step name.
        const auto answer = call ("qo_remove_midi_mapping", R"({"targetKind": "master", "parameterId":
                                                                "mix.levelDecibels", "parameterLabel": "LEVEL"})");
        EXPECT_EQ (steps.calls, (Calls{"begin Remove MIDI map for LEVEL from MASTER", "commit"}));
        EXPECT_EQ (answer["mappings"].size(), 0);
    }

    TEST_F (MidiMappingToolsTest, PresetNamesBecomeFileNamesInThePresetFolder)
    {
        // Outer spaces are trimmed and the characters : / ? each become an underscore, so " a:b "
        // is stored as a_b.qomidimap. A name of spaces alone gets the default name. An extension
        // that is already there is kept in its own case and not added twice.
        const std::pair<const char*, const char*> cases[] = {
            {R"({"name": " a:b "})", "a_b.qomidimap"},
            {R"({"name": "   "})", "MIDI Mapping Preset.qomidimap"},
            {R"({"name": "Live.QOMIDIMAP"})", "Live.QOMIDIMAP"},
            {R"({"name": "x/y?z"})", "x_y_z.qomidimap"},
        };

        for (const auto& [arguments, fileName] : cases)
        {
            call ("qo_save_midi_mapping_preset", arguments);
            EXPECT_TRUE (presetFolder().getChildFile (fileName).existsAsFile()) << arguments;
        }

        // The order ignores case: a plain byte comparison would put Live before a_b. The extension
        // is cut from the shown name even when it is in capitals.
        EXPECT_EQ (presetNames().joinIntoString ("|"), "a_b|Live|MIDI Mapping Preset|x_y_z");
        EXPECT_EQ (call ("qo_list_midi_mapping_presets", "{}")["presetDirectory"].toString(),
                   presetFolder().getFullPathName());

        // A shared copy takes the preset extension; a relative one is refused after the internal save.
        const auto shared = outside.getChildFile ("shared.json");
        // Nothing has created the outside folder so far, so the save has to create it along with
        // the file.
        callWith ("qo_save_midi_mapping_preset", R"({"name": "Share", "path": ")" + shared.getFullPathName() + "\"}");
        EXPECT_TRUE (outside.getChildFile ("shared.qomidimap").existsAsFile());
        EXPECT_FALSE (shared.exists());
        EXPECT_EQ (refusal ("qo_save_midi_mapping_preset", R"({"name": "Rel", "path": "rel/file"})"),
                   "path must be an absolute path");
        EXPECT_TRUE (presetNames().contains ("Rel"));

        EXPECT_EQ (refusal ("qo_remove_midi_mapping_preset", R"({"name": "nothing"})"),
                   "MIDI mapping preset does not exist");
        call ("qo_remove_midi_mapping_preset", R"({"name": "Share"})");
        EXPECT_FALSE (presetNames().contains ("Share"));
        // Removing a preset deletes the file in the preset folder only; the copy shared elsewhere
        // is left alone.
        EXPECT_TRUE (outside.getChildFile ("shared.qomidimap").existsAsFile());
        EXPECT_TRUE (steps.calls.empty());
    }

    TEST_F (MidiMappingToolsTest, LoadingByPathStoresACopyThatNeverOverwritesAnotherPreset)
    {
        // Saves controller number 7 as "Live", the preset that the load by path must leave as it
        // is.
        call ("qo_set_midi_mapping", R"({"sourceKind": "controller", "sourceChannel": 1, "sourceNumber": 7,
                                         "targetKind": "master", "parameterId": "mix.levelDecibels"})");
        call ("qo_save_midi_mapping_preset", R"({"name": "Live"})");

        // Another "Live" elsewhere, with other mappings.
        ASSERT_TRUE (outside.createDirectory());
        const auto foreign = outside.getChildFile ("Live.qomidimap");
        // Copies the session's mapping and changes just the controller number, so that 7 and 9
        // tell later which of the two files was loaded.
        domain::MidiMapping other = session.getMidiMappings()[0];
        other.source.number = 9;
        juce::String error;
        ASSERT_TRUE (writeMidiMappingPresetFile (foreign, {other}, error)) << error;

        steps.calls.clear();
        const auto answer =
            callWith ("qo_load_midi_mapping_preset", R"({"path": ")" + foreign.getFullPathName() + "\"}");
        // "Live" is taken, so the copy is stored as "Live 2". The step is named after the stored
        // copy, in capitals, and not after the file that was given.
        EXPECT_EQ (steps.calls, (Calls{"begin Load MIDI mapping preset LIVE 2", "commit"}));
        EXPECT_EQ (static_cast<int> (answer["mappings"][0]["source"]["number"]), 9);
        EXPECT_EQ (presetNames().joinIntoString ("|"), "Live|Live 2");

        // The first "Live" still holds its own mapping, and loads by name.
        steps.calls.clear();
        // The session holds number 9 at this point, so a 7 in the answer can only have come from
        // the first preset's file.
        const auto byName = call ("qo_load_midi_mapping_preset", R"({"name": "Live"})");
        EXPECT_EQ (static_cast<int> (byName["mappings"][0]["source"]["number"]), 7);
        EXPECT_EQ (steps.calls, (Calls{"begin Load MIDI mapping preset LIVE", "commit"}));
    }

    TEST_F (MidiMappingToolsTest, LoadRefusalsNameWhatIsMissing)
    {
        // Written by hand because the save tool produces the other extension. The folder must be
        // created first, as this test has saved nothing. The listing shows the file although it
        // holds just an empty object.
        const auto json = presetFolder().getChildFile ("Old.json");
        ASSERT_TRUE (json.getParentDirectory().createDirectory());
        ASSERT_TRUE (json.replaceWithText ("{}"));

        EXPECT_EQ (refusal ("qo_load_midi_mapping_preset", "{}"), "Provide name or path");
        EXPECT_EQ (refusal ("qo_load_midi_mapping_preset", R"({"name": "Unknown"})"),
                   "MIDI mapping preset file does not exist");
        // A ".json" preset is listed by name, but a name looks for the ".qomidimap" file.
        EXPECT_TRUE (presetNames().contains ("Old"));
        EXPECT_EQ (refusal ("qo_load_midi_mapping_preset", R"({"name": "Old"})"),
                   "MIDI mapping preset file does not exist");
        EXPECT_EQ (refusal ("qo_remove_midi_mapping_preset", R"({"name": "Old"})"),
                   "MIDI mapping preset does not exist");
        EXPECT_EQ (refusal ("qo_load_midi_mapping_preset", R"({"path": "relative.qomidimap"})"),
                   "path must be an absolute path");
        // None of these loads got as far as changing the mappings, so no step was opened.
        EXPECT_TRUE (steps.calls.empty());
    }

} // namespace
} // namespace qo::desktop
