/*
 * Builds the catalogue entries that move, delete or erase one item on the song timeline. The
 * arguments become an Item, whose kind selects the matching arrangement call in each helper's
 * switch. Inside a project edit the handlers first confirm that the item exists, then apply the
 * change, finish the edit and return the timeline as JSON. Existence has to be confirmed first,
 * because the length lookup used by a move dereferences what it finds. Delete and erase run the
 * same code and differ only in their texts.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/tools/timeline/TimelineToolParts.h"

namespace qo::desktop::timeline_tools
{
namespace
{
    // A new kind needs a name and a branch in readItem, and a case in each switch below.
    enum class ItemKind
    {
        sequenceBlock,
        padClip,
        audioClip,
        midiClip
    };

    // Names an item by kind and id together. The id alone is not enough, since each kind is looked
    // up through its own finder.
    struct Item
    {
        ItemKind kind = ItemKind::sequenceBlock;
        std::uint64_t id = 0;
        /** "SEQUENCE BLOCK", "PAD CLIP", "AUDIO CLIP", "MIDI CLIP": the kind in step names. */
        juce::String label;
    };

    /** "kind" (one of the four, exactly) and "itemId", in that order. */
    Item readItem (const juce::var& arguments)
    {
        // Anything but these four spellings is refused here, before the id is read.
        const auto kind = requireOneOf (requireString (arguments, "kind"),
                                        {"sequence_block", "pad_clip", "audio_clip", "midi_clip"}, "kind");
        Item item;
        // The last branch needs no test of its own: with the other three names ruled out, only
        // midi_clip is left. A fifth name added to the list above without a branch here would be
        // treated as a MIDI clip.
        item.kind = kind == "sequence_block" ? ItemKind::sequenceBlock
                    : kind == "pad_clip"     ? ItemKind::padClip
                    : kind == "audio_clip"   ? ItemKind::audioClip
                                             : ItemKind::midiClip;
        item.id = requireId (arguments, "itemId");
        // Turns "pad_clip" into "PAD CLIP", the form shown in the step name.
        item.label = kind.replaceCharacter ('_', ' ').toUpperCase();
        return item;
    }

    /** The item's "Unknown …Id" refusal when the arrangement does not hold it. */
    void requireItem (const sequencer::SequencerArrangement& arrangement, const Item& item)
    {
        // Each case uses the finder of its own kind, so an id that belongs to an item of another
        // kind does not count as found unless this kind holds it too.
        switch (item.kind)
        {
        case ItemKind::sequenceBlock:
            if (arrangement.findSequenceBlock (item.id) == nullptr)
                refuse ("Unknown sequenceBlockId");
            break;
        case ItemKind::padClip:
            if (arrangement.findPadClip (item.id) == nullptr)
                refuse ("Unknown padClipId");
            break;
        case ItemKind::audioClip:
            if (arrangement.findAudioClip (item.id) == nullptr)
                refuse ("Unknown audioClipId");
            break;
        case ItemKind::midiClip:
            if (arrangement.findMidiClip (item.id) == nullptr)
                refuse ("Unknown midiClipId");
            break;
        }
    }

    /** The item's length on the timeline; it exists. */
    sequencer::Tick itemLength (const sequencer::SequencerArrangement& arrangement, const Item& item)
    {
        // The finders' results are dereferenced without a null test, so requireItem must have
        // passed earlier in the same edit.
        switch (item.kind)
        {
        case ItemKind::sequenceBlock:
            return arrangement.findSequenceBlock (item.id)->timelineLengthTicks;
        case ItemKind::padClip:
            return arrangement.findPadClip (item.id)->timelineLengthTicks;
        case ItemKind::audioClip:
            return arrangement.findAudioClip (item.id)->timelineLengthTicks;
        case ItemKind::midiClip:
            return arrangement.findMidiClip (item.id)->timelineLengthTicks;
        }

        // Reached only if kind holds none of the four values, since each case returns.
        return 0;
    }

    // Returns the arrangement's own answer, which the caller turns into a refusal when it is
    // false. The raw arguments are passed along only for the optional audio lane.
    bool moveItem (sequencer::SequencerArrangement& arrangement, const Item& item, sequencer::Tick start,
                   const juce::var& arguments)
    {
        switch (item.kind)
        {
        case ItemKind::sequenceBlock:
            return arrangement.moveSequenceBlock (item.id, start);
        case ItemKind::padClip:
            return arrangement.movePadClip (item.id, start);
        case ItemKind::audioClip:
            // Only audio clips look at this argument. For the other kinds it is not read, so a
            // lane given with a pad clip has no effect and brings no refusal.
            if (hasJsonProperty (arguments, "destinationAudioLaneId"))
            {
                const auto laneId = requireId (arguments, "destinationAudioLaneId");

                // Checked apart from the move, so a wrong lane gets its own message instead of the
                // general move refusal.
                if (arrangement.findAudioLane (laneId) == nullptr)
                    refuse ("Unknown destinationAudioLaneId");

                // Lane and start change in a single call, so there is no separate lane change to
                // undo if the start is not accepted.
                return arrangement.moveAudioClipToLane (item.id, laneId, start);
            }
            return arrangement.moveAudioClip (item.id, start);
        case ItemKind::midiClip:
            return arrangement.moveMidiClip (item.id, start);
        }

        return false;
    }

    // Returns the arrangement's answer unchanged; the caller supplies the refusal text, because
    // delete and erase word it differently.
    bool removeItem (sequencer::SequencerArrangement& arrangement, const Item& item)
    {
        switch (item.kind)
        {
        case ItemKind::sequenceBlock:
            return arrangement.removeSequenceBlock (item.id);
        case ItemKind::padClip:
            return arrangement.removePadClip (item.id);
        case ItemKind::audioClip:
            return arrangement.removeAudioClip (item.id);
        case ItemKind::midiClip:
            return arrangement.removeMidiClip (item.id);
        }

        return false;
    }

    //==============================================================================
    mcp::ToolDefinition makeMoveItemTool (McpToolContext& service)
    {
        // The lane is offered for every kind but left out of the required list, since only the
        // audio clip case uses it.
        const auto properties =
            makeJsonObject ({{"kind", kindProperty()},
                             {"itemId", idProperty ("An item id from the timelineItems list of qo_get_project_state")},
                             {"timelineStartTick", startTickProperty ("The new start tick on the SONG timeline")},
                             {"destinationAudioLaneId",
                              idProperty ("The optional destination audio lane of an audio clip (audio_clip only)")},
                             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = "qo_timeline_move_item",
                .title = "Timeline Move Item",
                .description =
                    "Move one timeline item of the given kind to a new start tick; a sequence block takes its "
                    "pad clips along. For an audio clip destinationAudioLaneId may also move it to another "
                    "audio lane. Undoable as \"Move <KIND> <id> to tick <tick>\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"kind", "itemId", "timelineStartTick"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // Comes before the item and start are read, so whatever it refuses is reported
                    // ahead of a bad kind, id or tick.
                    service.checkExpectedGeneration (arguments);
                    const auto item = readItem (arguments);
                    // Bounds only the start. Whether the item's end still fits depends on its
                    // length, which is looked up inside the edit.
                    const auto start = requireIntegerInRange (arguments, "timelineStartTick", 0, largestTick);

                    // Item 12 of kind pad_clip moved to 960 gives the step name "Move PAD CLIP 12
                    // to tick 960". The lambda refers to locals of this handler, so it must run
                    // before the handler returns.
                    return service.runProjectEdit ("Move " + item.label + " " +
                                                       juce::String (static_cast<juce::int64> (item.id)) + " to tick " +
                                                       juce::String (start),
                                                   [&]
                                                   {
                                                       auto& arrangement = service.getEngine().getArrangement();
                                                       // Must stay ahead of itemLength, which would
                                                       // otherwise dereference a null pointer for an
                                                       // unknown id.
                                                       requireItem (arrangement, item);
                                                       // An end past the last tick would wrap: such a move is refused
                                                       // like any other.
                                                       checkedSum (start, itemLength (arrangement, item),
                                                                   "Timeline item move was rejected or unchanged");
                                                       // A false result gets the same text as an end out of
                                                       // range, so the caller cannot tell the two apart.
                                                       requireApplied (moveItem (arrangement, item, start, arguments),
                                                                       "Timeline item move was rejected or unchanged");
                                                       finishTimelineEdit (service, false);
                                                       // Both ids are zero because a move creates no block
                                                       // or clip to point out in the reply.
                                                       return service.songTimelineToJson (0, 0);
                                                   });
                }};
    }

    // Makes both the delete and the erase tool. The handler keeps verb and refusal as bare
    // pointers, so their text must live as long as the tool; the string literals passed below do.
    mcp::ToolDefinition makeRemoveItemTool (McpToolContext& service, const char* name, const char* title,
                                            const char* verb, const char* refusal, const juce::String& description)
    {
        const auto properties =
            makeJsonObject ({{"kind", kindProperty()},
                             {"itemId", idProperty ("An item id from the timelineItems list of qo_get_project_state")},
                             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = name,
                .title = title,
                .description = description,
                .inputSchema = mcp::makeObjectSchema (properties, {"kind", "itemId"}),
                .handler = [&service, verb, refusal] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto item = readItem (arguments);

                    // Audio clip 7 gives "Delete AUDIO CLIP 7" or "Erase AUDIO CLIP 7", which is
                    // the only way the two tools' steps differ.
                    return service.runProjectEdit (juce::String (verb) + " " + item.label + " " +
                                                       juce::String (static_cast<juce::int64> (item.id)),
                                                   [&]
                                                   {
                                                       auto& arrangement = service.getEngine().getArrangement();
                                                       // Gives an unknown id its own message; without it, a
                                                       // missing item could only be reported through the
                                                       // general refusal below.
                                                       requireItem (arrangement, item);
                                                       // The refusal leaves the edit before
                                                       // finishTimelineEdit, so that call runs only after a
                                                       // removal that was accepted.
                                                       requireApplied (removeItem (arrangement, item), refusal);
                                                       finishTimelineEdit (service, false);
                                                       return service.songTimelineToJson (0, 0);
                                                   });
                }};
    }
} // namespace

// The tools hold a reference to the service, which must outlive them.
std::vector<CataloguedTool> makeTimelineItemTools (McpToolContext& service)
{
    // The numbers are not consecutive: erase has 93 while move and delete have 85 and 86, so an
    // entry's number cannot be worked out from its place in this list.
    return {{85, makeMoveItemTool (service)},
            {86, makeRemoveItemTool (service, "qo_timeline_delete_item", "Timeline Delete Item", "Delete",
                                     "Timeline item delete was rejected",
                                     "Delete one timeline item of the given kind; deleting a sequence block also "
                                     "deletes its pad clips. Undoable as \"Delete <KIND> <id>\".")},
            {93, makeRemoveItemTool (service, "qo_erase_timeline_item", "Erase Timeline Item", "Erase",
                                     "Timeline item erase was rejected",
                                     "Erase one timeline item of the given kind the same way as the ERASE tool of the "
                                     "timeline. Undoable as \"Erase <KIND> <id>\".")}};
}

} // namespace qo::desktop::timeline_tools
