/*
 * Builds the MCP tools that choose what a pad plays from: a plug-in instrument, an external MIDI
 * instrument or an emptied sample slot, with the settings of each. Apart from the IO list, each
 * handler checks the expected generation, reads the pad address, then validates its other
 * arguments before touching the session. The edits run inside runProjectEdit, where a session
 * setter reports success as a bool that requireApplied turns into a thrown ToolError, and the
 * answer is the pad's JSON read after the change. Opening the editor and listing the IO go through
 * optional hooks and start no edit step.
 */
#include "desktop/mcp/tools/pads/PadToolParts.h"

namespace qo::desktop::pad_tools
{
namespace
{
    constexpr const char* noInstrumentMessage = "Pad has no assigned instrument plugin";

    // Schema shared by the plug-in note and the root note tools. Both handlers repeat the bounds
    // 36 and 96 in their own range check, so a change here has to be made there too. With twelve
    // notes to the octave, C3 is 36 + 24 = 60 and C6 is 36 + 60 = 96.
    juce::var midiNoteProperty()
    {
        return mcp::makeIntegerProperty (36, 96, "MIDI note from C1 (36) to C6 (96); C3 is note 60");
    }

    /** The key pads and tracks share one hosted instance by: its shared id, else its
        identifier, else its file or identifier. */
    std::string instanceKeyOf (const domain::ExternalPluginInsertState& plugin)
    {
        // The shared id wins even when an identifier is present: an instance with shared id "a"
        // and identifier "b" has the key "a". The assign tool and the remove tool both rely on
        // this order, so they name an instance in the same way.
        if (! plugin.sharedInstanceId.empty())
            return plugin.sharedInstanceId;

        return plugin.identifier.empty() ? plugin.fileOrIdentifier : plugin.identifier;
    }

    // Returns a copy of the pad's plug-in state, so a caller can change fields freely and nothing
    // reaches the project until the copy is handed to a session setter. Throws when the pad has no
    // plug-in state.
    domain::ExternalPluginInsertState requireInstrument (const McpToolContext& service, const PadAddress& address)
    {
        const auto plugin = service.requirePad (address.group, address.pad).instrumentPlugin();

        // refuse is noreturn and throws, which is why the dereference below needs no else branch.
        if (! plugin.has_value())
            refuse (noInstrumentMessage);

        return *plugin;
    }

    /**
        Replaces fields of the pad's MIDI instrument (the default one when it has none): a
        MIDI-instrument pad is updated, any other becomes one. Runs inside the tool's step.
    */
    template <typename Change>
    void updateMidiInstrument (McpToolContext& service, const PadAddress& address, Change&& change, const char* refusal)
    {
        const auto& pad = service.requirePad (address.group, address.pad);
        // Starting from the current settings keeps the fields that the change does not touch: on a
        // pad with latency 20 ms, a change of the root note to 48 leaves the 20 ms in place. A pad
        // without a MIDI instrument starts from the defaults of MidiInstrumentSource.
        auto midi = pad.midiInstrumentSource().value_or (domain::MidiInstrumentSource{});
        change (midi);
        auto& session = service.getSession();
        // The kind the pad has now selects the setter. A pad that is already a MIDI instrument
        // gets only its settings replaced; for any other kind the whole source is replaced, so its
        // former sample or plug-in source gives way to the MIDI instrument.
        const auto applied =
            pad.source().kind == domain::PadTrackSourceKind::midiInstrument
                ? session.setPadMidiInstrument (address.id(), midi)
                : session.setPadSource (address.id(), domain::PadTrackSource::fromMidiInstrument (midi));
        requireApplied (applied, refusal);
    }

    // Opens a window instead of editing the project, so the handler calls the hook directly and
    // does not go through runProjectEdit.
    mcp::ToolDefinition makeOpenEditorTool (McpToolContext& service)
    {
        return {.name = "qo_pad_open_instrument_editor",
                .title = "Open Pad Instrument Editor",
                .description = "Open the editor window of the VST instrument of a pad that has an instrument assigned.",
                .inputSchema = makePadSchema ({}, {}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // The result is not used, so this check can stop the call only by throwing. It
                    // comes first so that it is settled before the address is read or the pad is
                    // looked up.
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    // Called only for its refusal; the returned copy is dropped. A pad without an
                    // instrument thus gets its own message instead of the general one for an
                    // editor that did not open.
                    requireInstrument (service, address);
                    const auto& hooks = service.getHooks();

                    // The hook is optional and is tested before it is called. A hook that is not
                    // set and a hook that answers false end in the same refusal.
                    if (! hooks.openPadInstrumentEditor || ! hooks.openPadInstrumentEditor (address.id()))
                        refuse ("Instrument editor could not be opened");

                    auto result = padResult (service, address);
                    // The flag is added to the pad's JSON through the object the var refers to, so
                    // padResult has to return a JSON object here; for any other var the pointer
                    // would be null.
                    result.getDynamicObject()->setProperty ("editorOpened", true);
                    return result;
                }};
    }

    // Takes no pad address and ignores its arguments, so there is no generation check. It answers
    // with the current generation, which a caller can send as expectedGeneration with a later
    // edit.
    mcp::ToolDefinition makeListIoTool (McpToolContext& service)
    {
        return {.name = "qo_list_midi_instrument_io",
                .title = "List MIDI Instrument IO",
                .description = "List the available MIDI OUT devices and AUDIO IN pairs for MIDI Instrument pads.",
                .inputSchema = mcp::makeObjectSchema (juce::var (new juce::DynamicObject()), {},
                                                      mcp::SchemaProperties::alwaysWrite),
                .readOnly = true,
                .handler = [&service] (const juce::var&)
                {
                    const auto generation = service.getSession().getModelGeneration();
                    const auto& hooks = service.getHooks();

                    // Without a provider the tool returns a normal answer with ok set to false
                    // rather than throwing as the pad tools do, and that answer still carries the
                    // generation.
                    if (! hooks.getMidiInstrumentIo)
                        return makeJsonObject ({{"ok", false},
                                                {"error", "MIDI instrument IO provider unavailable"},
                                                {"modelGeneration", generation}});

                    auto answer = hooks.getMidiInstrumentIo();

                    // A var shares its DynamicObject by reference, so setting the property through
                    // the pointer changes the answer returned below. If the hook answers with
                    // something other than an object, the cast gives null and the answer goes back
                    // without a generation.
                    if (auto* object = answer.getDynamicObject())
                        object->setProperty ("modelGeneration", generation);

                    return answer;
                }};
    }

    // Switches the kind of a pad by giving it a fresh source. Choosing an instrument type again on
    // a pad that already has it also puts in a default-constructed source, so the earlier plug-in
    // or MIDI settings are not carried over.
    mcp::ToolDefinition makeSourceTypeTool (McpToolContext& service)
    {
        return {
            .name = "qo_pad_set_source_type",
            .title = "Set Pad Source Type",
            .description = "Set a pad's source type: \"audioSample\" (the pad is emptied; load a sample with "
                           "another tool), \"instrumentPlugin\" or \"midiInstrument\". The two instrument modes "
                           "may create an empty slot.",
            .inputSchema = makePadSchema (
                {{"sourceType", mcp::makeStringEnumProperty ({"audioSample", "instrumentPlugin", "midiInstrument"})}},
                {"sourceType"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto address = readPadAddress (arguments);
                const auto type = requireString (arguments, "sourceType");

                // The step function captures the handler's locals by reference, here and in the
                // other edit tools, so runProjectEdit has to run it before returning. The
                // upper-cased type appears only in the step's label, for example MIDIINSTRUMENT;
                // the comparisons below use the text as it was sent.
                return service.runProjectEdit (
                    "Set source type " + type.toUpperCase() + " for " + address.label(),
                    [&]
                    {
                        auto& session = service.getSession();
                        bool applied = false;

                        // The match is exact and case-sensitive. The two instrument types install
                        // an empty source, while audioSample clears the pad's source instead of
                        // setting one. Any other text throws in the last branch, before the
                        // session is changed.
                        if (type == "instrumentPlugin")
                            applied = session.setPadSource (address.id(), domain::PadTrackSource::fromInstrumentPlugin (
                                                                              domain::ExternalPluginInsertState{}));
                        else if (type == "midiInstrument")
                            applied = session.setPadSource (address.id(), domain::PadTrackSource::fromMidiInstrument (
                                                                              domain::MidiInstrumentSource{}));
                        else if (type == "audioSample")
                            applied = session.clearPadSource (address.id());
                        else
                            refuse ("sourceType must be audioSample, instrumentPlugin, or midiInstrument");

                        // Covers all three branches, since each of them stores its setter's answer
                        // in the same flag.
                        requireApplied (applied, "Failed to set pad source type");
                        return padResult (service, address);
                    });
            }};
    }

    // Changes one field of the pad's plug-in state. The setter takes a whole state, so the handler
    // reads the current one, replaces the note and writes everything back.
    mcp::ToolDefinition makeInstrumentNoteTool (McpToolContext& service)
    {
        return {.name = "qo_pad_set_instrument_note",
                .title = "Set Pad Instrument Note",
                .description = "Set the MIDI note that a pad assigned to a VST instrument plays; C3 is MIDI note 60.",
                .inputSchema = makePadSchema ({{"midiNote", midiNoteProperty()}}, {"midiNote"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    const auto note = static_cast<int> (requireIntegerInRange (arguments, "midiNote", 36, 96));
                    // Done before the edit step starts, so a pad without an instrument is refused
                    // without runProjectEdit being entered.
                    auto plugin = requireInstrument (service, address);
                    // Changes the local copy only; the pad gets the note when the copy is passed
                    // to setPadInstrumentNote inside the step.
                    plugin.padNoteMidi = note;

                    return service.runProjectEdit (
                        "Change PAD NOTE for " + address.label(),
                        [&]
                        {
                            requireApplied (service.getSession().setPadInstrumentNote (address.id(), plugin),
                                            "Failed to set pad instrument note");
                            return padResult (service, address);
                        });
                }};
    }

    // Points a pad at an instance the project already has, found by its key; it does not load a
    // new plug-in. An empty id takes a separate path that leaves the pad with an empty instrument
    // slot.
    mcp::ToolDefinition makeInstrumentInstanceTool (McpToolContext& service)
    {
        return {.name = "qo_pad_set_instrument_instance",
                .title = "Set Pad Instrument Instance",
                .description = "Assign an existing shared VST instrument instance to a pad; an empty "
                               "sharedInstanceId sets the pad's instrument to EMPTY.",
                .inputSchema = makePadSchema (
                    {{"sharedInstanceId", mcp::makeStringProperty (
                                              "An effectiveInstanceId of a plug-in description as qo_get_project_state "
                                              "and qo_get_pad report them, or empty for EMPTY")}},
                    {"sharedInstanceId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    // Trimmed before the test for empty, so an id made only of spaces also means
                    // EMPTY. The conversion to std::string lets it be compared directly with the
                    // keys from instanceKeyOf.
                    const auto id = requireString (arguments, "sharedInstanceId").trim().toStdString();

                    return service.runProjectEdit (
                        "Change INSTRUMENT for " + address.label(),
                        [&]
                        {
                            auto& session = service.getSession();

                            // Has to come before the lookup: empty is a request to clear the slot,
                            // not a key to search for.
                            if (id.empty())
                            {
                                // Setting a default plug-in state, rather than clearing the
                                // source, keeps the pad an instrument pad with nothing in its
                                // slot.
                                requireApplied (
                                    session.setPadSource (address.id(), domain::PadTrackSource::fromInstrumentPlugin (
                                                                            domain::ExternalPluginInsertState{})),
                                    "Failed to set instrument slot to EMPTY");
                                return padResult (service, address);
                            }

                            // Every instance the project plays, pads first, then instrument tracks: an
                            // instance only a track plays is assigned too.
                            const auto instances = session.getSharedInstrumentInstances();
                            // Compares by the fallback key and not by sharedInstanceId alone, so
                            // an instance without a shared id can still be found by its identifier
                            // or file. If several entries have the same key, the first in the list
                            // is taken.
                            const auto found = std::find_if (instances.begin(), instances.end(),
                                                             [&id] (const domain::ExternalPluginInsertState& instance)
                                                             { return instanceKeyOf (instance) == id; });

                            // Must stand before the iterator is dereferenced below; the refusal
                            // throws, so the pad keeps its source.
                            if (found == instances.end())
                                refuse ("Unknown shared VST instrument instance");

                            // Read before the assignment, because afterwards the pad would report
                            // the new instrument and its own note would be lost.
                            const auto current = service.requirePad (address.group, address.pad).instrumentPlugin();
                            auto plugin = *found;
                            // The note belongs to the pad, not to the instance it shares. If the
                            // found instance carries note 48 and the pad plays 72, the pad keeps
                            // 72; a pad that had no instrument starts at 60.
                            plugin.padNoteMidi = current.has_value() ? current->padNoteMidi : 60;
                            requireApplied (session.setPadInstrumentPlugin (address.id(), plugin),
                                            "Failed to assign shared instrument instance");
                            return padResult (service, address);
                        });
                }};
    }

    // Works on the instance, not only on the addressed pad: the pad merely serves to find the key,
    // and the session removes whatever uses that key.
    mcp::ToolDefinition makeRemoveInstrumentTool (McpToolContext& service)
    {
        return {.name = "qo_pad_remove_instrument",
                .title = "Remove Pad Instrument",
                .description = "Remove the shared VST instrument instance assigned to this pad from every pad and "
                               "instrument track that uses it; those pads stay VST Instrument pads with INSTRUMENT "
                               "set to EMPTY.",
                .inputSchema = makePadSchema ({}, {}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    // Taken before the step, while the pad still holds the instrument; once the
                    // instance is removed, the pad can no longer supply the key.
                    const auto key = instanceKeyOf (requireInstrument (service, address));

                    return service.runProjectEdit ("Remove instrument from " + address.label(),
                                                   [&]
                                                   {
                                                       const auto removed =
                                                           service.getSession().removeSharedInstrumentInstance (key);

                                                       // The session answers with a count here instead of a
                                                       // bool, so requireApplied does not fit. Zero or less
                                                       // means nothing was removed and is refused.
                                                       if (removed <= 0)
                                                           refuse ("Failed to remove instrument instance");

                                                       // Built after the removal, so the JSON shows the pad
                                                       // as the removal left it.
                                                       auto result = padResult (service, address);
                                                       auto* object = result.getDynamicObject();
                                                       object->setProperty ("removedPadCount", removed);
                                                       object->setProperty ("removedInstanceCount", removed);
                                                       return result;
                                                   });
                }};
    }

    // Sets the device identifier and its display name together, through updateMidiInstrument, so
    // the root note, audio input and latency of an existing MIDI instrument stay as they are.
    mcp::ToolDefinition makeMidiOutputTool (McpToolContext& service)
    {
        return {.name = "qo_pad_set_midi_instrument_output",
                .title = "Set MIDI Instrument Output",
                .description = "Set the MIDI OUT device of a MIDI Instrument pad (a pad of another kind becomes one); "
                               "an empty midiOutputIdentifier means NONE. Identifiers come from "
                               "qo_list_midi_instrument_io.",
                .inputSchema = makePadSchema ({{"midiOutputIdentifier", mcp::makeStringProperty()},
                                               {"midiOutputName", mcp::makeStringProperty()}},
                                              {"midiOutputIdentifier"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    const auto identifier = requireString (arguments, "midiOutputIdentifier").trim();
                    // Without a name the identifier stands in for it, so the pad has something to
                    // show. Sending only the identifier "dev1" stores "dev1" in both fields.
                    auto name = optionalString (arguments, "midiOutputName").value_or (identifier).trim();

                    // NONE has no name: a name sent along with an empty identifier is dropped, so
                    // the pad cannot show a device it does not use.
                    if (identifier.isEmpty())
                        name = {};

                    return service.runProjectEdit ("Change MIDI OUT for " + address.label(),
                                                   [&]
                                                   {
                                                       updateMidiInstrument (
                                                           service, address,
                                                           [&] (domain::MidiInstrumentSource& midi)
                                                           {
                                                               midi.midiOutputIdentifier = identifier.toStdString();
                                                               midi.midiOutputName = name.toStdString();
                                                           },
                                                           "Failed to set MIDI instrument output");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Sets only the root note. Unlike the plug-in note tool it does not refuse a pad of another
    // kind, because updateMidiInstrument turns that pad into a MIDI instrument.
    mcp::ToolDefinition makeRootNoteTool (McpToolContext& service)
    {
        return {.name = "qo_pad_set_midi_instrument_root_note",
                .title = "Set MIDI Instrument Root Note",
                .description = "Set the root note that a MIDI Instrument pad plays; C3 is MIDI note 60.",
                .inputSchema = makePadSchema ({{"midiNote", midiNoteProperty()}}, {"midiNote"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    const auto note = static_cast<int> (requireIntegerInRange (arguments, "midiNote", 36, 96));

                    return service.runProjectEdit ("Change ROOT NOTE for " + address.label(),
                                                   [&]
                                                   {
                                                       // The change function receives the working copy and
                                                       // only alters it; updateMidiInstrument then writes
                                                       // the copy to the session and throws the given text
                                                       // if the setter refuses.
                                                       updateMidiInstrument (
                                                           service, address,
                                                           [note] (domain::MidiInstrumentSource& midi)
                                                           { midi.rootNoteMidi = note; },
                                                           "Failed to set MIDI instrument root note");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Stores the first channel of the input pair with its name. The value -1 is a valid setting
    // that stands for NONE, which is why the range starts below zero.
    mcp::ToolDefinition makeAudioInputTool (McpToolContext& service)
    {
        return {.name = "qo_pad_set_midi_instrument_audio_input",
                .title = "Set MIDI Instrument Audio Input",
                .description = "Set the AUDIO IN pair whose signal returns into the mixer channel of a MIDI Instrument "
                               "pad; -1 means NONE. Pairs come from qo_list_midi_instrument_io.",
                .inputSchema = makePadSchema (
                    {{"audioInputFirstChannel",
                      mcp::makeIntegerProperty (-1, 127, "First input channel of the pair, or -1 for NONE")},
                     {"audioInputName", mcp::makeStringProperty()}},
                    {"audioInputFirstChannel"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    // Same bounds as in the schema above, checked again on the received value. The
                    // cast to int cannot lose anything, since the value lies between -1 and 127 by
                    // then.
                    const auto channel =
                        static_cast<int> (requireIntegerInRange (arguments, "audioInputFirstChannel", -1, 127));
                    // A missing name becomes empty here, whereas the MIDI output tool falls back
                    // to the identifier.
                    auto name = optionalString (arguments, "audioInputName").value_or (juce::String()).trim();

                    // Keeps channel and name consistent: a call with -1 and the name "In 1/2"
                    // stores -1 and an empty name. Channel 0 is a real input and keeps its name.
                    if (channel < 0)
                        name = {};

                    return service.runProjectEdit ("Change AUDIO IN for " + address.label(),
                                                   [&]
                                                   {
                                                       updateMidiInstrument (
                                                           service, address,
                                                           [&] (domain::MidiInstrumentSource& midi)
                                                           {
                                                               midi.audioInputFirstChannel = channel;
                                                               midi.audioInputName = name.toStdString();
                                                           },
                                                           "Failed to set MIDI instrument audio input");
                                                       return padResult (service, address);
                                                   });
                }};
    }

    // Takes whole milliseconds, with 0 and 100 both allowed. As with the other MIDI instrument
    // settings, a pad of another kind becomes a MIDI instrument with defaults for the remaining
    // fields.
    mcp::ToolDefinition makeLatencyTool (McpToolContext& service)
    {
        return {.name = "qo_pad_set_midi_instrument_latency_compensation",
                .title = "Set MIDI Instrument Latency Compensation",
                .description = "Set the latency compensator of a MIDI Instrument pad in milliseconds, 0 to 100 ms.",
                .inputSchema = makePadSchema (
                    {{"latencyCompensationMs", mcp::makeIntegerProperty (0, 100, "Compensation in milliseconds")}},
                    {"latencyCompensationMs"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto address = readPadAddress (arguments);
                    const auto latency =
                        static_cast<int> (requireIntegerInRange (arguments, "latencyCompensationMs", 0, 100));

                    // The label includes the value, for example "Change LATENCY to 25 ms for" and
                    // the pad's label, so steps with different latencies can be told apart.
                    return service.runProjectEdit ("Change LATENCY to " + juce::String (latency) + " ms for " +
                                                       address.label(),
                                                   [&]
                                                   {
                                                       updateMidiInstrument (
                                                           service, address,
                                                           [latency] (domain::MidiInstrumentSource& midi)
                                                           { midi.latencyCompensationMs = latency; },
                                                           "Failed to set MIDI instrument latency compensation");
                                                       return padResult (service, address);
                                                   });
                }};
    }
} // namespace

// Pairs each tool with its catalogue number. The numbers are not contiguous: 55 is followed by 59,
// so 56 to 58 are not given out here. Each handler keeps a reference to the service, so the
// context must outlive the returned tools.
std::vector<CataloguedTool> makePadSourceTools (McpToolContext& service)
{
    return {{50, makeOpenEditorTool (service)},         {51, makeListIoTool (service)},
            {52, makeSourceTypeTool (service)},         {53, makeInstrumentNoteTool (service)},
            {54, makeInstrumentInstanceTool (service)}, {55, makeRemoveInstrumentTool (service)},
            {59, makeMidiOutputTool (service)},         {60, makeRootNoteTool (service)},
            {61, makeAudioInputTool (service)},         {62, makeLatencyTool (service)}};
}

} // namespace qo::desktop::pad_tools
