/*
 * Defines four tools that create a sequence and place, move or remove pattern clips in it. Each
 * handler checks the expected generation first, reads its arguments, then makes the change inside
 * runSequencerEdit under a named edit and answers with the sequence as JSON. The session carries
 * out the change and reports a refusal as false, which the edit turns into mcp::ToolError. Group
 * numbers are one-based in the tool arguments and zero-based in the session calls that take them.
 */
#include "desktop/mcp/tools/sequences/SequenceTools.h"

#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/SequencerToolFields.h"
#include "runtime/ProjectSession.h"
#include "sequencer/TickRules.h"

namespace qo::desktop
{
namespace
{
    using namespace sequencer_tools;

    // Publishes the same bounds that requireSequenceNumber checks, so the schema and the handlers
    // agree on what is accepted.
    juce::var sequenceNumberProperty (const juce::String& description)
    {
        return mcp::makeIntegerProperty (sequencer::minSequenceNumber, sequencer::maxSequenceNumber, description);
    }

    int requireSequenceNumber (const juce::var& arguments)
    {
        return static_cast<int> (requireIntegerInRange (arguments, "sequenceNumber", sequencer::minSequenceNumber,
                                                        sequencer::maxSequenceNumber));
    }

    /** A pattern clip inside a sequence as the clip tools name it: the values of its
        "patternSlots" entry. */
    struct SlotAddress
    {
        int sequenceNumber = 0;
        // One-based, 1 to 8, as clients see it; session calls are given this value minus one.
        int groupIndex = 0;
        // Stays 0 only until the argument is read; accepted ids start at 1.
        std::uint64_t patternId = 0;
    };

    // Reads the three values that moving and removing have in common. Start ticks are left to the
    // handlers, because a move needs two of them and a removal one.
    SlotAddress requireSlotAddress (const juce::var& arguments)
    {
        SlotAddress slot;
        slot.sequenceNumber = requireSequenceNumber (arguments);
        slot.groupIndex = static_cast<int> (requireIntegerInRange (arguments, "groupIndex", 1, 8));
        slot.patternId =
            static_cast<std::uint64_t> (requireIntegerInRange (arguments, "patternId", 1, largestPublishedId));
        return slot;
    }

    //==============================================================================
    mcp::ToolDefinition makeCreateSequenceTool (McpToolContext& service)
    {
        // Neither property is listed as required, so a call without arguments fits the schema.
        const auto properties = makeJsonObject (
            {{"name", mcp::makeStringProperty()}, {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {
            .name = "qo_create_sequence",
            .title = "Create Sequence",
            .description =
                "Create a sequence (scene) with the lowest free number and make it the active SEQUENCE playback "
                "target. Fresh projects already start with SEQUENCE 1, so this is for a further sequence; place "
                "group patterns in it with qo_sequence_assign_pattern before adding it to SONG. Without a name it is "
                "called \"SEQUENCE\" and its number. Undoable as \"Create SEQUENCE\".",
            .inputSchema = mcp::makeObjectSchema (properties),
            .handler = [&service] (const juce::var& arguments)
            {
                // Checked before the other arguments and ahead of the edit, so a generation
                // mismatch stops the call with the project untouched.
                service.checkExpectedGeneration (arguments);
                const auto name = optionalString (arguments, "name").value_or (juce::String());
                auto& session = service.getSession();
                auto& engine = service.getEngine();

                // The lambda captures locals by reference, so it has to run before
                // runSequencerEdit returns; the same holds for the edits of the other tools.
                return service.runSequencerEdit (
                    "Create SEQUENCE",
                    [&]
                    {
                        // createSequence hands the chosen number back through this variable. It is
                        // checked along with the return value, since the JSON below is looked up
                        // by it.
                        int number = 0;

                        if (! session.createSequence (engine, name.toStdString(), number, false) ||
                            ! sequencer::isValidSequenceNumber (number))
                            throw mcp::ToolError ("Sequence creation was rejected");

                        // Built inside the edit and after the change, so the answer describes the
                        // sequence with the change in it.
                        return service.sequenceToJson (number);
                    });
            }};
    }

    // startTick alone tells the two kinds of placement apart, so it is not among the required
    // properties. There is no group argument because the pattern's own group decides the lane.
    mcp::ToolDefinition makeAssignPatternTool (McpToolContext& service)
    {
        const auto properties = makeJsonObject (
            {{"sequenceNumber", sequenceNumberProperty ("A sequence number from qo_create_sequence or the project "
                                                        "state")},
             {"patternId", patternIdProperty ("The pattern to place; it goes on its own group's lane")},
             {"startTick", tickProperty ("Optional bar-aligned start of an additional pattern clip inside the "
                                         "sequence; without it the pattern fills its group's lane")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {
            .name = "qo_sequence_assign_pattern",
            .title = "Assign Pattern To Sequence",
            .description =
                "Add a pattern to its matching group inside a sequence. Without startTick the pattern replaces that "
                "group's lane and repeats to fill the sequence length; with startTick it adds a bar-aligned pattern "
                "clip that must not overlap an existing clip of that group. The sequence becomes the playback "
                "target. Undoable as \"Assign PATTERN to SEQUENCE\".",
            .inputSchema = mcp::makeObjectSchema (properties, {"sequenceNumber", "patternId"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto number = requireSequenceNumber (arguments);
                const auto patternId =
                    static_cast<std::uint64_t> (requireIntegerInRange (arguments, "patternId", 1, largestStoreId));
                // Stays optional instead of defaulting to 0: tick 0 is a valid clip position and
                // means something other than leaving the argument out.
                const auto startTick = optionalIntegerInRange (arguments, "startTick", 0, largestTick);
                auto& session = service.getSession();
                auto& engine = service.getEngine();

                // Both lookups run before the edit opens, so an unknown number or id gets a
                // message naming the argument and starts no edit.
                if (engine.getSequenceEngine().findSequence (number) == nullptr)
                    throw mcp::ToolError ("Unknown sequenceNumber");

                if (engine.getPatternEngine().findPattern (patternId) == nullptr)
                    throw mcp::ToolError ("Unknown patternId");

                return service.runSequencerEdit (
                    "Assign PATTERN to SEQUENCE",
                    [&]
                    {
                        // Converts to the session's tick type and keeps an absent value absent: 0
                        // arrives as a clip start at tick 0, a missing argument as no start.
                        const auto start = startTick.has_value() ? std::optional<sequencer::Tick> (*startTick)
                                                                 : std::optional<sequencer::Tick>();

                        // Known ids can still be refused, for instance when the new clip would
                        // overlap another of its group; throwing keeps that from being answered as
                        // a success.
                        if (! session.assignPatternToSequence (engine, number, patternId, start))
                            throw mcp::ToolError ("Pattern assignment to sequence was rejected");

                        return service.sequenceToJson (number);
                    });
            }};
    }

    // The clip is named by value and not by an id of its own: sequence, group, pattern and current
    // start together. A client must therefore send the latest start; after a move from 0 to 3840
    // the clip goes by 3840.
    mcp::ToolDefinition makeMovePatternClipTool (McpToolContext& service)
    {
        const auto properties = makeJsonObject (
            {{"sequenceNumber", sequenceNumberProperty ("The sequence holding the clip")},
             {"groupIndex", groupIndexProperty ("The clip's group, from its patternSlots entry")},
             {"patternId", patternIdProperty ("The clip's pattern, from its patternSlots entry")},
             {"oldStartTick", tickProperty ("The clip's current bar-aligned start, from its patternSlots entry")},
             {"newStartTick", tickProperty ("The new bar-aligned start")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {
            .name = "qo_sequence_move_pattern_clip",
            .title = "Move Pattern Clip In Sequence",
            .description =
                "Move one existing pattern clip inside a sequence. Name the clip by the values of its entry in the "
                "patternSlots list of a sequence in qo_get_project_state: sequence number, group, pattern id and old "
                "start tick. newStartTick must be bar-aligned; a clip of the same group in the way trades places, "
                "any other overlap is refused. Undoable as \"Move PATTERN in SEQUENCE\".",
            .inputSchema = mcp::makeObjectSchema (
                properties, {"sequenceNumber", "groupIndex", "patternId", "oldStartTick", "newStartTick"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto slot = requireSlotAddress (arguments);
                // Both ticks are checked here for range only; whether they fall on a bar is not
                // tested in this handler.
                const auto oldStart = requireIntegerInRange (arguments, "oldStartTick", 0, largestTick);
                const auto newStart = requireIntegerInRange (arguments, "newStartTick", 0, largestTick);
                auto& session = service.getSession();
                auto& engine = service.getEngine();

                return service.runSequencerEdit (
                    "Move PATTERN in SEQUENCE",
                    [&]
                    {
                        // The group becomes zero-based here: groupIndex 3 is passed as 2. No
                        // lookup precedes the call, so a false result gives one general message
                        // whatever the reason.
                        if (! session.movePatternClipInSequence (engine, slot.sequenceNumber, slot.groupIndex - 1,
                                                                 slot.patternId, oldStart, newStart))
                            throw mcp::ToolError ("Pattern clip move in sequence was rejected");

                        return service.sequenceToJson (slot.sequenceNumber);
                    });
            }};
    }

    // startTick is required because sequence, group and pattern alone would not tell two clips of
    // the same pattern apart.
    mcp::ToolDefinition makeRemovePatternClipTool (McpToolContext& service)
    {
        const auto properties = makeJsonObject (
            {{"sequenceNumber", sequenceNumberProperty ("The sequence holding the clip")},
             {"groupIndex", groupIndexProperty ("The clip's group, from its patternSlots entry")},
             {"patternId", patternIdProperty ("The clip's pattern, from its patternSlots entry")},
             {"startTick", tickProperty ("The clip's current bar-aligned start, from its patternSlots entry")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = "qo_sequence_remove_pattern_clip",
                .title = "Remove Pattern Clip From Sequence",
                .description =
                    "Remove one existing pattern clip from a sequence, named by the values of its entry in the "
                    "patternSlots list of a sequence in qo_get_project_state: sequence number, group, "
                    "pattern id and start tick. Undoable as \"Remove PATTERN from SEQUENCE\".",
                .inputSchema =
                    mcp::makeObjectSchema (properties, {"sequenceNumber", "groupIndex", "patternId", "startTick"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto slot = requireSlotAddress (arguments);
                    const auto start = requireIntegerInRange (arguments, "startTick", 0, largestTick);
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    return service.runSequencerEdit (
                        "Remove PATTERN from SEQUENCE",
                        [&]
                        {
                            // Group 8 goes over as 7, as in the move. A false return is thrown, so
                            // the client is not shown an unchanged sequence as if the clip were
                            // gone.
                            if (! session.removePatternClipFromSequence (engine, slot.sequenceNumber,
                                                                         slot.groupIndex - 1, slot.patternId, start))
                                throw mcp::ToolError ("Pattern clip removal from sequence was rejected");

                            return service.sequenceToJson (slot.sequenceNumber);
                        });
                }};
    }
} // namespace

// Pairs each definition with its catalogue position. The handlers keep a reference to service, so
// the context has to live as long as the tools can be called.
std::vector<CataloguedTool> makeSequenceTools (McpToolContext& service)
{
    return {{104, makeCreateSequenceTool (service)},
            {105, makeAssignPatternTool (service)},
            {106, makeMovePatternClipTool (service)},
            {107, makeRemovePatternClipTool (service)}};
}

} // namespace qo::desktop
