/*
 * Publishes the tools that read and edit the project's MIDI mappings and that keep them as preset
 * files. Two state functions, one over the session's mappings and one over the preset folder, are
 * made at registration and copied into the handlers, so an editor answers with the same object as
 * the matching reader. A project edit checks the generation, parses its arguments and only then
 * opens a step, while a change of preset files alone opens none. Loading a preset touches both
 * sides: it reads and writes files first, then replaces the session's list in one step.
 */
#include "desktop/mcp/tools/midimapping/MidiMappingTools.h"

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/MidiMappingJson.h"
#include "desktop/midimapping/MidiMappingPresetFiles.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"

#include <functional>

namespace qo::desktop
{
namespace
{
    /** The target properties both mapping editors publish, in their order. */
    void addTargetProperties (juce::DynamicObject& properties, bool describeParameterId)
    {
        // The kind decides which of the index properties below a call must carry. A flat list of
        // required names cannot express that, so the condition stands in the property descriptions
        // and the tools require only targetKind and parameterId of this set.
        properties.setProperty ("targetKind",
                                mcp::makeStringEnumProperty ({"pad", "group", "current_pad", "current_group",
                                                              "audio_track", "send_a", "send_b", "master"}));
        properties.setProperty ("groupIndex",
                                mcp::makeIntegerProperty (1, 26,
                                                          "1-based group index; required for pad and group "
                                                          "targets"));
        properties.setProperty ("padIndex", mcp::makeIntegerProperty (1, 128,
                                                                      "1-based pad index; required for pad "
                                                                      "targets"));
        properties.setProperty ("audioTrackId", mcp::makeIntegerProperty (1, 2147483647,
                                                                          "Audio track id; required for audio_track "
                                                                          "targets"));
        // Only the set tool asks for the described form with its example ids; the remove tool
        // publishes a bare string. The property name and its place in the order are the same in
        // both.
        properties.setProperty ("parameterId",
                                describeParameterId
                                    ? mcp::makeStringProperty ("Mapped parameter id, for example \"pad.start\" or "
                                                               "\"mix.levelDecibels\"")
                                    : mcp::makeStringProperty());
        // Both labels are optional in either tool. The step names take their wording from the
        // labels of the parsed parameter, not from these arguments directly.
        properties.setProperty ("targetLabel", mcp::makeStringProperty());
        properties.setProperty ("parameterLabel", mcp::makeStringProperty());
        properties.setProperty ("expectedGeneration",
                                mcp::makeIntegerProperty (0, 2147483647, "Optional stale-write guard"));
    }

    /** The preset texts of the shared file functions, as the tools word them. */
    juce::String presetWriteError (const juce::String& error)
    {
        // The match is on the exact text that the shared file functions report. If that text is
        // reworded there, this branch stops matching and the new text reaches the client unchanged
        // through the last return.
        if (error == "Could not create preset folder")
            return "Could not create MIDI mapping preset folder";

        if (error == "Could not write MIDI mapping preset")
            return "Could not write MIDI mapping preset file";

        // An error without a wording of its own passes through as it came.
        return error;
    }

    // Turns a failed write into a tool error, so a handler that gets past this call can go on as
    // if the file is written. The exception also ends the handler, which is why the order of
    // writes and project edits in the callers matters.
    void writePresetOrRefuse (const juce::File& file, const domain::MidiMappingList& mappings)
    {
        juce::String error;

        if (! writeMidiMappingPresetFile (file, mappings, error))
            throw mcp::ToolError (presetWriteError (error).toStdString());
    }

    /** A "path" argument as a file: a relative text would name a file wherever the program
        happened to start, so it is refused. */
    juce::File requireAbsolutePath (const juce::var& arguments)
    {
        const auto text = requireString (arguments, "path");

        // The test runs on the raw text before a juce::File is made from it, because a File holds
        // a full path and would no longer show that the text was relative.
        if (! juce::File::isAbsolutePath (text))
            throw mcp::ToolError ("path must be an absolute path");

        return juce::File (text);
    }

    /** One state object, made once at registration and shared by its reader and editors. */
    using MappingState = std::function<juce::var()>;

    // The handler captures its own copy of the state function, as the reference given here need
    // not outlive registration. The function runs at each call, so the answer shows the mappings
    // of that moment and not those at start-up.
    mcp::ToolDefinition makeListMappingsTool (const MappingState& mappingsState)
    {
        return {.name = "qo_list_midi_mappings",
                .title = "List MIDI Mappings",
                .description = "List the project's MIDI mappings: each mapping's MIDI control (kind, channel, "
                               "number) and mapped parameter, view-scoped targets such as \"current_pad\" and "
                               "\"current_group\" included.",
                .inputSchema = mcp::makeObjectSchema ({}),
                .readOnly = true,
                .handler = [mappingsState] (const juce::var&) { return mappingsState(); }};
    }

    mcp::ToolDefinition makeSetMappingTool (McpToolContext& service, const MappingState& mappingsState)
    {
        // A DynamicObject is reference counted and nothing owns it yet. It is released properly
        // only because juce::var (properties) takes it over when the schema is built below, so no
        // early return or throw belongs in between.
        auto* properties = new juce::DynamicObject();
        properties->setProperty ("sourceKind", mcp::makeStringEnumProperty (
                                                   {"controller", "pitch_wheel", "channel_pressure", "note_pressure"}));
        properties->setProperty ("sourceChannel", mcp::makeIntegerProperty (1, 16, "MIDI channel, 1 to 16"));
        // The number is in the required list whatever the source kind is. A call for pitch_wheel
        // or channel_pressure therefore still sends it, with the value 0.
        properties->setProperty ("sourceNumber", mcp::makeIntegerProperty (0, 127,
                                                                           "The CC number, or the note number of "
                                                                           "note_pressure; 0 for pitch_wheel and "
                                                                           "channel_pressure"));
        addTargetProperties (*properties, true);

        return {
            .name = "qo_set_midi_mapping",
            .title = "Set MIDI Mapping",
            .description = "Create one MIDI mapping, or replace the mapping of the same control or the same parameter. "
                           "targetKind \"current_pad\" or \"current_group\" serves PADS-view controls that follow the "
                           "selection. Undoable as \"Map MIDI <parameter> for <target>\".",
            .inputSchema = mcp::makeObjectSchema (
                juce::var (properties), {"sourceKind", "sourceChannel", "sourceNumber", "targetKind", "parameterId"}),
            .handler = [&service, mappingsState] (const juce::var& arguments)
            {
                // The guard comes before any parsing, so a call based on an outdated project is
                // refused for that reason and not for a target that has since changed.
                service.checkExpectedGeneration (arguments);
                auto& session = service.getSession();

                domain::MidiMapping mapping;
                // Source and parameter are both parsed before runProjectEdit. A bad argument
                // throws here, while no step is open yet, and the step name below needs the labels
                // that parsing fills in.
                mapping.source = parseMidiMappingSourceArguments (arguments);
                mapping.parameter = parseMidiMappedParameterArgument (session, arguments);

                const auto stepName = "Map MIDI " + juce::String (mapping.parameter.parameterLabel) + " for " +
                                      juce::String (mapping.parameter.targetLabel);

                // The edit captures the locals by reference, so it relies on being run before this
                // call returns. Its return value becomes the tool's answer.
                return service.runProjectEdit (stepName,
                                               [&]
                                               {
                                                   // The session can still refuse a mapping that parsed
                                                   // well. The refusal is reported as an error, so the
                                                   // client does not take an unchanged list for a
                                                   // success.
                                                   if (! session.setMidiMapping (mapping))
                                                       throw mcp::ToolError ("MIDI mapping change was rejected");

                                                   // Read after the change and inside the step, so that
                                                   // the answer already contains the new mapping.
                                                   return mappingsState();
                                               });
            }};
    }

    mcp::ToolDefinition makeRemoveMappingTool (McpToolContext& service, const MappingState& mappingsState)
    {
        auto* properties = new juce::DynamicObject();
        // No source properties are published here: a mapping is removed by the parameter it
        // drives, so the caller need not know which control is mapped to it.
        addTargetProperties (*properties, false);

        return {.name = "qo_remove_midi_mapping",
                .title = "Remove MIDI Mapping",
                .description = "Remove the MIDI mapping of one parameter, found by targetKind and parameterId (with "
                               "the group, pad or audio track the kind names); \"current_pad\" and \"current_group\" "
                               "address PADS-view mappings. Undoable as \"Remove MIDI map for <parameter> from "
                               "<target>\".",
                .inputSchema = mcp::makeObjectSchema (juce::var (properties), {"targetKind", "parameterId"}),
                .handler = [&service, mappingsState] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    auto& session = service.getSession();
                    // The parameter is parsed by the same function as in the set tool, so the same
                    // target arguments address the same mapping in both. Its labels also supply
                    // the step name.
                    const auto parameter = parseMidiMappedParameterArgument (session, arguments);
                    const auto stepName = "Remove MIDI map for " + juce::String (parameter.parameterLabel) + " from " +
                                          juce::String (parameter.targetLabel);

                    return service.runProjectEdit (stepName,
                                                   [&]
                                                   {
                                                       // A false result is reported as an error instead of
                                                       // an unchanged list, so the client learns that no
                                                       // mapping was removed.
                                                       if (! session.removeMidiMapping (parameter))
                                                           throw mcp::ToolError ("MIDI mapping remove was rejected");

                                                       return mappingsState();
                                                   });
                }};
    }

    mcp::ToolDefinition makeListPresetsTool (const MappingState& presetsState)
    {
        return {.name = "qo_list_midi_mapping_presets",
                .title = "List MIDI Mapping Presets",
                .description = "List the MIDI mapping presets saved internally, the ones that Settings > MIDI "
                               "offers, with their files.",
                .inputSchema = mcp::makeObjectSchema ({}),
                .readOnly = true,
                .handler = [presetsState] (const juce::var&) { return presetsState(); }};
    }

    mcp::ToolDefinition makeSavePresetTool (McpToolContext& service, const juce::File& presetFolder,
                                            const MappingState& presetsState)
    {
        // There is no expectedGeneration here, because saving only reads the project and has no
        // stale write to guard against.
        const auto properties = makeJsonObject (
            {{"name", mcp::makeStringProperty ("The preset's display name")},
             {"path", mcp::makeStringProperty ("Optional absolute .qomidimap file path to write as well, for "
                                               "sharing")}});

        return {.name = "qo_save_midi_mapping_preset",
                .title = "Save MIDI Mapping Preset",
                .description = "Save the project's current MIDI mappings as a preset in the internal preset folder "
                               "that Settings > MIDI uses, replacing a preset of the same name, and, when path is "
                               "given, also to that absolute file (given the .qomidimap extension). Changes no "
                               "project data.",
                .inputSchema = mcp::makeObjectSchema (properties, {"name"}),
                .handler = [&service, presetFolder, presetsState] (const juce::var& arguments)
                {
                    // The name is sanitised before it becomes part of a file name. Two names that
                    // sanitise to the same text therefore address the same preset.
                    const auto name = sanitiseMidiMappingPresetName (requireString (arguments, "name"));
                    // The list is taken once, as a copy, so the internal preset and the shared
                    // file hold the same mappings.
                    const auto mappings = service.getSession().getMidiMappings();
                    writePresetOrRefuse (midiMappingPresetFile (presetFolder, name), mappings);

                    // The internal preset stands even when the shared copy is refused.
                    if (hasJsonProperty (arguments, "path"))
                    {
                        // A relative path is refused only at this point, after the internal preset
                        // has been written. The client then gets an error although the preset
                        // exists in the folder.
                        auto file = requireAbsolutePath (arguments);

                        // withFileExtension replaces an extension that is already there:
                        // "Live.txt" is written as "Live.qomidimap", and "Live" becomes
                        // "Live.qomidimap" too.
                        if (! file.hasFileExtension (midiMappingPresetExtension))
                            file = file.withFileExtension (midiMappingPresetExtension);

                        writePresetOrRefuse (file, mappings);
                    }

                    return presetsState();
                }};
    }

    mcp::ToolDefinition makeRemovePresetTool (const juce::File& presetFolder, const MappingState& presetsState)
    {
        const auto properties = makeJsonObject ({{"name", mcp::makeStringProperty ("The internal preset name")}});

        return {.name = "qo_remove_midi_mapping_preset",
                .title = "Remove MIDI Mapping Preset",
                .description = "Remove one internally saved MIDI mapping preset. A preset file exported elsewhere "
                               "is not deleted, and the project's mappings stay as they are.",
                .inputSchema = mcp::makeObjectSchema (properties, {"name"}),
                .handler = [presetFolder, presetsState] (const juce::var& arguments)
                {
                    // The sanitised name has no folder separators: the file is always inside the folder.
                    const auto file = midiMappingPresetFile (presetFolder, requireString (arguments, "name"));

                    // The check is needed because deleteFile also reports success when there was
                    // no file. Without it, a mistyped name would be answered as a removed preset.
                    if (! file.existsAsFile())
                        throw mcp::ToolError ("MIDI mapping preset does not exist");

                    if (! file.deleteFile())
                        throw mcp::ToolError ("Could not remove MIDI mapping preset");

                    // The folder is listed again after the deletion, so the answer no longer holds
                    // the preset. No project step was opened, so undo does not bring the file
                    // back.
                    return presetsState();
                }};
    }

    mcp::ToolDefinition makeLoadPresetTool (McpToolContext& service, const juce::File& presetFolder,
                                            const MappingState& mappingsState)
    {
        const auto properties = makeJsonObject (
            {{"name", mcp::makeStringProperty ("The internal preset name, or the name for the imported path")},
             {"path", mcp::makeStringProperty ("Optional absolute preset file path to import and load")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        // The schema lists no required property, since either name or path is enough; the handler
        // checks for that itself.
        return {.name = "qo_load_midi_mapping_preset",
                .title = "Load MIDI Mapping Preset",
                .description =
                    "Load MIDI mappings from an internal preset name or from an absolute preset path, replacing the "
                    "project's mappings. A preset imported from a path is copied into the internal preset folder; when "
                    "another preset of that name exists, the copy takes the next free name (\"Live 2\"). Undoable as "
                    "\"Load MIDI mapping preset <NAME>\".",
                .inputSchema = mcp::makeObjectSchema (properties),
                .handler = [&service, presetFolder, mappingsState] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    // When both are given, path decides which file is read and name only says what
                    // the imported copy is called.
                    const auto byPath = hasJsonProperty (arguments, "path");

                    if (! byPath && ! hasJsonProperty (arguments, "name"))
                        throw mcp::ToolError ("Provide name or path");

                    const auto file = byPath ? requireAbsolutePath (arguments)
                                             : midiMappingPresetFile (presetFolder, requireString (arguments, "name"));
                    // Without a name, the imported file lends its own: "Live.qomidimap" is
                    // proposed as "Live". The result is sanitised in either case, because it
                    // becomes a file name in the preset folder.
                    auto name = sanitiseMidiMappingPresetName (hasJsonProperty (arguments, "name")
                                                                   ? requireString (arguments, "name")
                                                                   : file.getFileNameWithoutExtension());

                    juce::String error;
                    const auto mappings = readMidiMappingPresetFile (file, error);

                    // Reading comes before any write or edit, so an unreadable file leaves both
                    // the preset folder and the project as they were.
                    if (! mappings.has_value())
                        throw mcp::ToolError (error.toStdString());

                    // An imported file joins the presets as the MIDI page's import does: never over
                    // another preset of the same name that holds other mappings.
                    if (byPath)
                        name = chooseMidiMappingPresetCopyName (presetFolder, name, *mappings, file);

                    // The file is written before the project step opens. A failed write therefore
                    // stops the load with the mappings untouched, while a load that the session
                    // rejects leaves the written preset in the folder.
                    writePresetOrRefuse (midiMappingPresetFile (presetFolder, name), *mappings);

                    auto& session = service.getSession();
                    // The name used here is the final one. If an import of "Live" had to become
                    // "Live 2", the step reads "Load MIDI mapping preset LIVE 2".
                    return service.runProjectEdit ("Load MIDI mapping preset " + name.toUpperCase(),
                                                   [&]
                                                   {
                                                       // The whole list is exchanged in one call, so a
                                                       // single undo step covers the load however many
                                                       // mappings it holds.
                                                       if (! session.replaceMidiMappings (*mappings))
                                                           throw mcp::ToolError (
                                                               "MIDI mapping preset load was rejected");

                                                       return mappingsState();
                                                   });
                }};
    }
} // namespace

std::vector<CataloguedTool> makeMidiMappingTools (McpToolContext& service, juce::File presetFolder)
{
    // The service is captured by reference and must outlive the tools. The preset folder is
    // captured by value in the next line, so it does not depend on this function's parameter.
    const MappingState mappingsState = [&service] { return midiMappingsToJson (service.getSession()); };
    const MappingState presetsState = [presetFolder] { return midiMappingPresetsToJson (presetFolder); };

    // Each tool answers with the state it changed: set, remove and load give the mappings, saving
    // or removing a preset gives the preset list.
    return {{23, makeListMappingsTool (mappingsState)},
            {24, makeSetMappingTool (service, mappingsState)},
            {25, makeRemoveMappingTool (service, mappingsState)},
            {26, makeListPresetsTool (presetsState)},
            {27, makeSavePresetTool (service, presetFolder, presetsState)},
            {28, makeRemovePresetTool (presetFolder, presetsState)},
            {29, makeLoadPresetTool (service, presetFolder, mappingsState)}};
}

} // namespace qo::desktop
