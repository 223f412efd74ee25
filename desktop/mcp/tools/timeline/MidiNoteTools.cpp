/*
 * Builds the tools that add, remove, move, retime and set the velocity of single notes inside a
 * timeline MIDI clip. Clients give local ticks, counted from the clip's visible start, and the
 * handlers convert them: adding a note needs a timeline tick, while moving and retiming need a
 * source tick. Each handler runs the generation check, reads its arguments and then does the rest
 * inside runProjectEdit: find the clip, check the visible window, change the arrangement, call
 * finishTimelineEdit and build the reply. A refusal therefore comes before finishTimelineEdit.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/tools/timeline/TimelineToolParts.h"

#include <algorithm>
#include <vector>

namespace qo::desktop::timeline_tools
{
namespace
{
    // Shared by the add and range tools, for a note that leaves the window as well as for a tick
    // sum that overflows. The move tool has its own wording.
    constexpr const char* outsideClip = "Note range must stay inside the visible MIDI clip length";

    // Builds the undo name from an action that ends in its preposition: "Add note to" and clip 7
    // give "Add note to MIDI CLIP 7".
    juce::String clipStepName (const char* action, std::uint64_t clipId)
    {
        return juce::String (action) + " MIDI CLIP " + juce::String (static_cast<juce::int64> (clipId));
    }

    // Reads the clip id with the published limit as its upper bound, so the note tools accept the
    // same id range for clips as for notes.
    std::uint64_t requireNoteClipId (const juce::var& arguments)
    {
        return requireId (arguments, "midiClipId", largestPublished);
    }

    // Searches the whole note list, hidden notes included, and returns null if the id is not
    // there. The pointer leads into clip.notes, so use it before the notes are changed.
    const sequencer::MidiNote* findNote (const sequencer::MidiClip& clip, std::uint64_t noteId)
    {
        const auto found = std::find_if (clip.notes.begin(), clip.notes.end(),
                                         [noteId] (const sequencer::MidiNote& note) { return note.noteId == noteId; });
        return found != clip.notes.end() ? &*found : nullptr;
    }

    /** The range (local start, length) lies inside the clip's visible window. */
    bool insideVisibleClip (const sequencer::MidiClip& clip, sequencer::Tick start, sequencer::Tick length)
    {
        // The end may equal the clip length: in a clip of 1920 ticks, start 1800 with length 120
        // fits and length 121 does not. If the sum overflows, checkedAdd returns false and end is
        // not looked at. A negative start is not tested here; the callers have already limited it
        // to 0 or more.
        sequencer::Tick end = 0;
        return sequencer::checkedAdd (start, length, end) && end <= clip.timelineLengthTicks;
    }

    juce::var noteIdProperty (const juce::String& description)
    {
        return idProperty (description);
    }

    juce::var noteClipProperty()
    {
        return idProperty ("A MIDI clip id from the midiClips list of qo_get_project_state");
    }

    juce::var keyProperty (const juce::String& description)
    {
        return mcp::makeIntegerProperty (0, 127, description);
    }

    // The minimum of 1 rules out notes of zero length, and the handlers enforce the same minimum.
    juce::var lengthProperty (const juce::String& description)
    {
        return mcp::makeIntegerProperty (1, largestPublished, description);
    }

    //==============================================================================
    mcp::ToolDefinition makeAddNoteTool (McpToolContext& service)
    {
        // Velocity is in the properties but not in the required list below, which is why the
        // handler has to supply a default.
        const auto properties = withExpectedGeneration (makeJsonObject (
            {{"midiClipId", noteClipProperty()},
             {"startTick",
              startTickProperty ("The local note start, counted from the visible start of the clip as in its piano "
                                 "roll")},
             {"lengthTicks", lengthProperty ("The note length in ticks")},
             {"key", keyProperty ("The MIDI key")},
             {"velocity", mcp::makeIntegerProperty (1, 127, "The MIDI velocity; default 100")}}));

        return {
            .name = "qo_midi_clip_add_note",
            .title = "MIDI Clip Add Note",
            .description = "Add one note to a SONG timeline MIDI clip at a local start tick (counted from the clip's "
                           "visible start); the note must end inside the visible clip. The new note is \"noteId\". "
                           "Undoable as a timeline edit (\"Add note to MIDI CLIP <id>\").",
            .inputSchema = mcp::makeObjectSchema (properties, {"midiClipId", "startTick", "lengthTicks", "key"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto clipId = requireNoteClipId (arguments);
                const auto start = requireIntegerInRange (arguments, "startTick", 0, largestPublished);
                const auto length = requireIntegerInRange (arguments, "lengthTicks", 1, largestPublished);
                const auto key = static_cast<int> (requireIntegerInRange (arguments, "key", 0, 127));
                // Only a missing velocity becomes 100; one that is given but out of range is
                // refused. The range starts at 1 because a MIDI note-on with velocity 0 means
                // note-off.
                const auto velocity = hasJsonProperty (arguments, "velocity")
                                          ? static_cast<int> (requireIntegerInRange (arguments, "velocity", 1, 127))
                                          : 100;

                return service.runProjectEdit (
                    clipStepName ("Add note to", clipId),
                    [&]
                    {
                        // The clip is looked up inside the edit, so the window check and the
                        // conversion below use its bounds as they are when the note is added.
                        const auto& clip = requireMidiClip (service, clipId);

                        if (! insideVisibleClip (clip, start, length))
                            refuse (outsideClip);

                        // addMidiNote takes a timeline tick, unlike the move and range calls
                        // below. For a clip at timeline tick 1920, local start 240 becomes 2160,
                        // whatever part of the source is hidden on the left.
                        const auto timelineTick = checkedSum (clip.timelineStartTick, start, outsideClip);
                        const auto noteId = service.getEngine().getArrangement().addMidiNote (clipId, timelineTick,
                                                                                              length, key, velocity);
                        // A note id of 0 means that nothing was added.
                        requireApplied (noteId != 0, "MIDI note add was rejected");
                        finishTimelineEdit (service, false);
                        return withKey (service.songTimelineToJson (0, 0), "noteId", static_cast<juce::int64> (noteId));
                    });
            }};
    }

    // Removes a note by id alone. The handler does not test the visible window, so it does not
    // turn down a note for being hidden.
    mcp::ToolDefinition makeRemoveNoteTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (makeJsonObject (
            {{"midiClipId", noteClipProperty()},
             {"noteId", noteIdProperty ("A note id from the notes of the MIDI clip in qo_get_project_state")}}));

        return {.name = "qo_midi_clip_remove_note",
                .title = "MIDI Clip Remove Note",
                .description = "Remove one note from a SONG timeline MIDI clip. Undoable as a timeline edit (\"Remove "
                               "note from MIDI CLIP <id>\").",
                .inputSchema = mcp::makeObjectSchema (properties, {"midiClipId", "noteId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto clipId = requireNoteClipId (arguments);
                    const auto noteId = requireId (arguments, "noteId", largestPublished);

                    return service.runProjectEdit (
                        clipStepName ("Remove note from", clipId),
                        [&]
                        {
                            // Makes an unknown clip fail with its own message, before the call
                            // below, whose text speaks of the note.
                            requireMidiClip (service, clipId);
                            // No separate note lookup is made: a missing note and a rejected
                            // removal both come back as failure and share one text.
                            requireApplied (service.getEngine().getArrangement().removeMidiNote (clipId, noteId),
                                            "Unknown noteId or MIDI note remove was rejected");
                            finishTimelineEdit (service, false);
                            return service.songTimelineToJson (0, 0);
                        });
                }};
    }

    // Changes a note's start and key together. The client sends no length, so the handler must
    // find the stored note first to know where the moved note would end.
    mcp::ToolDefinition makeMoveNoteTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (makeJsonObject (
            {{"midiClipId", noteClipProperty()},
             {"noteId", noteIdProperty ("A note id from the notes of the MIDI clip in qo_get_project_state")},
             {"startTick", startTickProperty ("The new local start, counted from the visible start of the clip")},
             {"key", keyProperty ("The new MIDI key")}}));

        return {.name = "qo_midi_clip_move_note",
                .title = "MIDI Clip Move Note",
                .description =
                    "Move one note of a SONG timeline MIDI clip to a new local start and key, keeping its "
                    "length; it must stay inside the visible clip. Undoable as a timeline edit (\"Move note in "
                    "MIDI CLIP <id>\").",
                .inputSchema = mcp::makeObjectSchema (properties, {"midiClipId", "noteId", "startTick", "key"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto clipId = requireNoteClipId (arguments);
                    const auto noteId = requireId (arguments, "noteId", largestPublished);
                    const auto start = requireIntegerInRange (arguments, "startTick", 0, largestPublished);
                    const auto key = static_cast<int> (requireIntegerInRange (arguments, "key", 0, 127));

                    return service.runProjectEdit (
                        clipStepName ("Move note in", clipId),
                        [&]
                        {
                            constexpr auto outside = "Moved note range must stay inside the visible MIDI clip length";
                            const auto& clip = requireMidiClip (service, clipId);
                            const auto* note = findNote (clip, noteId);

                            // The lines below read the note's length through this pointer, so they
                            // rely on refuse not returning.
                            if (note == nullptr)
                                refuse ("Unknown noteId");

                            // The whole note has to fit, not just its start: a note of 480 ticks
                            // in a clip of 1920 can start at 1440 at the latest. The old position
                            // is not tested, so a hidden note can be moved into view.
                            if (! insideVisibleClip (clip, start, note->lengthTicks))
                                refuse (outside);

                            // Notes are stored in source ticks, so the hidden part on the left is
                            // added back: with a source start of 480, local start 240 becomes
                            // source tick 720. Passing the local tick itself would put the note
                            // 480 ticks too early.
                            const auto sourceTick = checkedSum (clip.sourceStartTick, start, outside);
                            // Moving a note to the place and key it already has is refused too, as
                            // the text says.
                            requireApplied (service.getEngine().getArrangement().setMidiNotePosition (clipId, noteId,
                                                                                                      sourceTick, key),
                                            "MIDI note move was rejected or unchanged");
                            finishTimelineEdit (service, false);
                            return service.songTimelineToJson (0, 0);
                        });
                }};
    }

    // Sets start and length together and leaves the key out of the call. As the client gives both
    // values, the window can be checked without finding the note first.
    mcp::ToolDefinition makeSetNoteRangeTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (makeJsonObject (
            {{"midiClipId", noteClipProperty()},
             {"noteId", noteIdProperty ("A note id from the notes of the MIDI clip in qo_get_project_state")},
             {"startTick", startTickProperty ("The new local start, counted from the visible start of the clip")},
             {"lengthTicks", lengthProperty ("The new note length in ticks")}}));

        return {.name = "qo_midi_clip_set_note_range",
                .title = "MIDI Clip Set Note Range",
                .description =
                    "Set one note's local start and length in a SONG timeline MIDI clip; the note must end "
                    "inside the visible clip. Undoable as a timeline edit (\"Change note length in MIDI CLIP "
                    "<id>\").",
                .inputSchema = mcp::makeObjectSchema (properties, {"midiClipId", "noteId", "startTick", "lengthTicks"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto clipId = requireNoteClipId (arguments);
                    const auto noteId = requireId (arguments, "noteId", largestPublished);
                    const auto start = requireIntegerInRange (arguments, "startTick", 0, largestPublished);
                    const auto length = requireIntegerInRange (arguments, "lengthTicks", 1, largestPublished);

                    return service.runProjectEdit (
                        clipStepName ("Change note length in", clipId),
                        [&]
                        {
                            const auto& clip = requireMidiClip (service, clipId);

                            // This check precedes the engine call, so when the range is bad and
                            // the note id is unknown as well, the client hears about the range.
                            if (! insideVisibleClip (clip, start, length))
                                refuse (outsideClip);

                            // The same conversion as in the move tool: local start plus the hidden
                            // part on the left.
                            const auto sourceTick = checkedSum (clip.sourceStartTick, start, outsideClip);
                            // An unknown note first shows up here, so the text has to cover that
                            // case along with a rejected or unchanged range.
                            requireApplied (service.getEngine().getArrangement().setMidiNoteTiming (clipId, noteId,
                                                                                                    sourceTick, length),
                                            "Unknown noteId or MIDI note range was rejected or unchanged");
                            finishTimelineEdit (service, false);
                            return service.songTimelineToJson (0, 0);
                        });
                }};
    }

    // Works in two passes: it first collects the ids of the notes chosen by id, by position or
    // both, then sets the velocity of each. Given both, it changes the union of the two choices,
    // not the overlap.
    mcp::ToolDefinition makeSetNoteVelocityTool (McpToolContext& service)
    {
        const auto properties = withExpectedGeneration (makeJsonObject (
            {{"midiClipId", noteClipProperty()},
             {"noteId", noteIdProperty ("An optional single note id")},
             {"startTick", startTickProperty ("An optional local start tick: every visible note at that position, "
                                              "stacked notes of a chord included")},
             {"velocity", mcp::makeIntegerProperty (1, 127, "The MIDI velocity")}}));

        return {
            .name = "qo_midi_clip_set_note_velocity",
            .title = "MIDI Clip Set Note Velocity",
            .description = "Set the velocity of one note chosen by noteId, or of every visible note that starts at a "
                           "local startTick (a note sounding into the clip from before its visible start counts as "
                           "starting at 0), or both; this mirrors the clip's velocity editor, which edits notes "
                           "stacked at one position together. The changed notes are \"changedNoteIds\". Undoable as a "
                           "timeline edit (\"Change velocity in MIDI CLIP <id>\").",
            .inputSchema = mcp::makeObjectSchema (properties, {"midiClipId", "velocity"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto clipId = requireNoteClipId (arguments);
                const auto velocity = static_cast<int> (requireIntegerInRange (arguments, "velocity", 1, 127));
                // Presence is kept in flags because the values cannot show it: startTick 0 is a
                // real position, the visible start of the clip.
                const bool byNote = hasJsonProperty (arguments, "noteId");
                const bool byPosition = hasJsonProperty (arguments, "startTick");

                if (! byNote && ! byPosition)
                    refuse ("Provide noteId or startTick");

                // The 0 used for a missing argument is a filler; below, noteId and start are read
                // only where their flag is set.
                const auto noteId = byNote ? requireId (arguments, "noteId", largestPublished) : 0;
                const auto start = byPosition ? requireIntegerInRange (arguments, "startTick", 0, largestPublished) : 0;

                return service.runProjectEdit (
                    clipStepName ("Change velocity in", clipId),
                    [&]
                    {
                        const auto& clip = requireMidiClip (service, clipId);

                        // The window is half open, so in a clip of 1920 ticks the last position is
                        // 1919. Without this check a start outside the clip would just look like a
                        // position without notes.
                        if (byPosition && start >= clip.timelineLengthTicks)
                            refuse ("startTick must stay inside the visible MIDI clip length");

                        // Holds ids in the order they are found, the named note first, and
                        // changedNoteIds later keeps that order.
                        std::vector<std::uint64_t> selected;

                        if (byNote)
                        {
                            // A note named by id may lie outside the visible window; only the
                            // choice by position is limited to visible notes.
                            if (findNote (clip, noteId) == nullptr)
                                refuse ("Unknown noteId");

                            selected.push_back (noteId);
                        }

                        if (byPosition)
                        {
                            // The visible source window; a note sounding into it from before counts at 0.
                            const auto windowStart = clip.sourceStartTick;
                            // With a source start of 480 and a length of 1920 the window ends at
                            // 2400, exclusive.
                            const auto windowEnd = checkedSum (windowStart, clip.timelineLengthTicks,
                                                               "No MIDI notes matched noteId or startTick");

                            for (const auto& note : clip.notes)
                            {
                                // Saturating keeps the end of a very long or very late note at the
                                // limit. A wrapped sum could fall before the window and make a
                                // sounding note look hidden.
                                const auto noteEnd = sequencer::saturatingAddTicks (note.startTick, note.lengthTicks);
                                // With the window starting at 480, a note at 720 has local
                                // position 240. One at 360 would have -120 and is raised to 0, so
                                // it is chosen together with the notes that start exactly at 480.
                                const auto local = std::max<sequencer::Tick> (note.startTick - windowStart, 0);

                                // The end test is what keeps out notes that finish before the
                                // window, since those are raised to 0 as well: a note from 240 to
                                // 480 only touches the start and stays hidden, one from 360 to 600
                                // counts. The search in selected stops the note named by noteId
                                // from being listed twice.
                                if (note.startTick < windowEnd && noteEnd > windowStart && local == start &&
                                    std::find (selected.begin(), selected.end(), note.noteId) == selected.end())
                                    selected.push_back (note.noteId);
                            }
                        }

                        if (selected.empty())
                            refuse ("No MIDI notes matched noteId or startTick");

                        auto& arrangement = service.getEngine().getArrangement();
                        juce::Array<juce::var> changed;

                        // The ids were gathered first so that clip.notes is not being walked while
                        // the arrangement changes its notes. Notes for which the call returns
                        // false are left out of the reply: if one note of a three-note chord
                        // already has the velocity, two ids are reported.
                        for (const auto id : selected)
                            if (arrangement.setMidiNoteVelocity (clipId, id, velocity))
                                changed.add (static_cast<juce::int64> (id));

                        // A partial change counts as success; the call is refused only when not
                        // one of the chosen notes changed.
                        if (changed.isEmpty())
                            refuse ("MIDI note velocity was rejected or unchanged");

                        // Called once after the loop, so a whole chord is finished as a single
                        // edit.
                        finishTimelineEdit (service, false);
                        return withKey (service.songTimelineToJson (0, 0), "changedNoteIds", changed);
                    });
            }};
    }
} // namespace

// These positions follow directly on the first four clip tools, which end at 97. The handlers
// refer to service without owning it, so it has to stay alive as long as the tools are in use.
std::vector<CataloguedTool> makeMidiNoteTools (McpToolContext& service)
{
    return {{98, makeAddNoteTool (service)},
            {99, makeRemoveNoteTool (service)},
            {100, makeMoveNoteTool (service)},
            {101, makeSetNoteRangeTool (service)},
            {102, makeSetNoteVelocityTool (service)}};
}

} // namespace qo::desktop::timeline_tools
