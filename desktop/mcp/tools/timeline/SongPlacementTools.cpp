/*
 * Builds four catalogue entries that put patterns or sequences on the song timeline. Two entries
 * share the pattern clip handler and two share the sequence block handler, so paired names run the
 * same code. A handler reads the source id and repeat count first, then opens a project edit in
 * which it settles the start tick, checks that the repeats fit, places them end to end, finishes
 * the edit and returns the timeline as JSON. The start has to be settled inside the edit, because
 * without a given tick it depends on where the song ends at that moment.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/tools/timeline/TimelineToolParts.h"
#include "sequencer/TickRules.h"

#include <vector>

namespace qo::desktop::timeline_tools
{
namespace
{
    // Used both for repeats that run past the tick range and for a clip the engine does not place,
    // so the caller sees one text for either case.
    constexpr const char* patternClipRefusal = "Pattern clip creation was rejected";
    constexpr const char* sequenceBlockRefusal = "Sequence block creation was rejected";

    /** The placement arguments both pairs of tools read, in their order, before the step. */
    struct Placement
    {
        // Stays at 1 when the argument is absent, so a call without it places a single copy.
        int repeatCount = 1;
        // Records only that the argument is present. Its value is read and range-checked later, by
        // placementStart.
        bool hasStart = false;
    };

    // A present insertIndex is refused whatever its value. The refusal text is passed in because
    // the pattern and sequence tools word it differently.
    Placement readPlacement (const juce::var& arguments, const char* insertIndexRefusal)
    {
        Placement placement;

        // The range of 1 to 64 is enforced before the narrowing cast, so the value fits an int. It
        // also means the placing loops run at least once.
        if (hasJsonProperty (arguments, "repeatCount"))
            placement.repeatCount = static_cast<int> (requireIntegerInRange (arguments, "repeatCount", 1, 64));

        placement.hasStart = hasJsonProperty (arguments, "timelineStartTick");

        if (hasJsonProperty (arguments, "insertIndex"))
            refuse (insertIndexRefusal);

        return placement;
    }

    /** Inside the step: the given start, or the end of the song's last item. */
    sequencer::Tick placementStart (McpToolContext& service, const juce::var& arguments, const Placement& placement)
    {
        // A start outside 0 to largestTick is refused here, which is inside the edit and not with
        // the other arguments.
        return placement.hasStart ? requireIntegerInRange (arguments, "timelineStartTick", 0, largestTick)
                                  : service.songTimelineEndTick();
    }

    /** The last repeat must end where a tick can still count: a start far out would wrap. */
    void requireRepeatsFit (sequencer::Tick start, sequencer::Tick length, int repeatCount, const char* refusal)
    {
        // The sum itself is dropped; the call is made for its refusal. With start 1000, length 384
        // and 3 repeats it tests 1000 + 1152 = 2152, the end of the last repeat.
        checkedSum (start, length * repeatCount, refusal);
    }

    // Places the repeats at a fixed stride of one pattern length and returns the timeline JSON
    // together with the id from the first repeat.
    juce::var addPatternClipsToTimeline (McpToolContext& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);
        const auto patternId = requireId (arguments, "patternId");
        const auto placement = readPlacement (
            arguments, "insertIndex is a sequence-chain SONG operation; desktop pattern drops use timelineStartTick "
                       "or append to arrangement end");
        auto& engine = service.getEngine();

        // Tested ahead of runProjectEdit, so an unknown pattern is refused before an edit is
        // opened.
        if (engine.getPatternEngine().findPattern (patternId) == nullptr)
            refuse ("Unknown patternId");

        return service.runProjectEdit (
            "Add PATTERN clips to timeline",
            [&]
            {
                auto start = placementStart (service, arguments, placement);
                // Looked up again inside the edit instead of keeping a pointer from the earlier
                // test. A null result turns into length 0, which the next check refuses.
                const auto* pattern = engine.getPatternEngine().findPattern (patternId);
                // The clip spans the pattern's bars in the song's bar length, not its own signature's.
                const auto length =
                    pattern != nullptr
                        ? sequencer::patternLengthTicks (
                              pattern->bars, sequencer::barTicksForSignature (engine.getSignatureNumerator(),
                                                                              engine.getSignatureDenominator()))
                        : 0;

                // Catches a vanished pattern as well as one without bars. A zero length would
                // stack all repeats on the same start tick.
                if (length <= 0)
                    refuse ("Pattern has invalid timeline length");

                // Covers the whole run before the first clip is placed, so a run that is too long
                // is refused with nothing created.
                requireRepeatsFit (start, length, placement.repeatCount, patternClipRefusal);
                // Zero means that no clip has been placed yet. This works because an id of 0 is
                // refused in the loop and so never counts as a real clip.
                std::uint64_t firstClipId = 0;

                // With start 0, length 1536 and 2 repeats, the clips are placed at ticks 0 and
                // 1536.
                for (int repeat = 0; repeat < placement.repeatCount; ++repeat, start += length)
                {
                    const auto clipId = engine.addPatternToArrangement (patternId, start, length);
                    requireApplied (clipId != 0, patternClipRefusal);
                    firstClipId = firstClipId != 0 ? firstClipId : clipId;
                }

                finishTimelineEdit (service, true);
                // The clip id goes in the second argument; the sequence handler passes its block
                // id in the first. Both are plain integers, so a swap would compile.
                return service.songTimelineToJson (0, firstClipId);
            });
    }

    // Differs from the pattern handler in two ways: it removes the blocks already placed when a
    // later one fails, and it takes each next start from the block as stored, not from a length
    // worked out beforehand.
    juce::var addSequenceBlockToTimeline (McpToolContext& service, const juce::var& arguments)
    {
        service.checkExpectedGeneration (arguments);
        const auto sequenceNumber = static_cast<int> (requireIntegerInRange (
            arguments, "sequenceNumber", sequencer::minSequenceNumber, sequencer::maxSequenceNumber));
        const auto placement = readPlacement (
            arguments, "insertIndex is a sequence-chain SONG operation; desktop sequence drops use timelineStartTick "
                       "or append to arrangement end");
        auto& engine = service.getEngine();

        if (engine.getSequenceEngine().findSequence (sequenceNumber) == nullptr)
            refuse ("Unknown sequenceNumber");

        return service.runProjectEdit (
            "Add SEQUENCE block to timeline",
            [&]
            {
                auto& arrangement = engine.getArrangement();
                auto start = placementStart (service, arguments, placement);
                // This length serves the range check alone. The loop below advances by the length
                // that each placed block reports.
                requireRepeatsFit (
                    start, engine.getSequenceEngine().sequenceLengthTicks (engine.getPatternEngine(), sequenceNumber),
                    placement.repeatCount, sequenceBlockRefusal);
                // Holds the ids in placement order, for removal after a failure and for the first
                // id in the reply.
                std::vector<std::uint64_t> created;
                // Captures by reference, so it sees blocks added after this point. The removal has
                // to come before refuse, which does not return to the caller.
                const auto refuseRemovingCreated = [&] (const char* refusal)
                {
                    for (const auto blockId : created)
                        arrangement.removeSequenceBlock (blockId);

                    refuse (refusal);
                };

                for (int repeat = 0; repeat < placement.repeatCount; ++repeat)
                {
                    const auto blockId = arrangement.placeSequence (engine.getPatternEngine(),
                                                                    engine.getSequenceEngine(), sequenceNumber, start);
                    // The failed attempt left no id, so only earlier blocks are removed. If the
                    // third of three repeats fails, the first two go.
                    if (blockId == 0)
                        refuseRemovingCreated (sequenceBlockRefusal);

                    // Recorded before the block is read back, so that a block which cannot be
                    // found again is still among those to remove.
                    created.push_back (blockId);
                    const auto* block = arrangement.findSequenceBlock (blockId);

                    if (block == nullptr)
                        refuseRemovingCreated ("Sequence block was created but could not be read back");

                    // A block stored at tick 960 with length 768 puts the next one at 1728.
                    start = block->timelineStartTick + block->timelineLengthTicks;
                }

                finishTimelineEdit (service, true);
                // The list cannot be empty here: at least one repeat runs, and a failed one leaves
                // through the refusal.
                return service.songTimelineToJson (created.front(), 0);
            });
    }

    //==============================================================================
    juce::var placementProperties (const char* source, juce::var sourceProperty, const juce::String& repeatText,
                                   const juce::String& startText)
    {
        // The repeat limits repeat those in readPlacement and must change together with them. Only
        // the source property and the texts differ between the tools.
        return makeJsonObject ({{source, sourceProperty},
                                {"repeatCount", mcp::makeIntegerProperty (1, 64, repeatText)},
                                {"timelineStartTick", startTickProperty (startText)},
                                {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});
    }

    juce::var patternClipProperties (const juce::String& startText)
    {
        return placementProperties ("patternId",
                                    idProperty ("A pattern id from the patterns list of qo_get_project_state"),
                                    "Number of clip sets to create, one after another; default 1", startText);
    }

    juce::var sequenceBlockProperties (const juce::String& startText)
    {
        // Uses the same two bounds as the handler's own check, so the schema and the refusal agree
        // on the range.
        return placementProperties (
            "sequenceNumber",
            mcp::makeIntegerProperty (sequencer::minSequenceNumber, sequencer::maxSequenceNumber,
                                      "A sequence number from the sequences list of qo_get_project_state"),
            "Number of blocks to create, one after another; default 1", startText);
    }
} // namespace

// The handlers keep a reference to the service, so it must outlive the returned tools.
std::vector<CataloguedTool> makeSongPlacementTools (McpToolContext& service)
{
    const auto patternClips = [&service] (const juce::var& arguments)
    { return addPatternClipsToTimeline (service, arguments); };
    const auto sequenceBlocks = [&service] (const juce::var& arguments)
    { return addSequenceBlockToTimeline (service, arguments); };

    // Each handler is copied into two entries, so a change to one placement function affects both
    // of its tool names.
    return {
        {81,
         {.name = "qo_song_add_pattern_block",
          .title = "Add Pattern Clips To Song",
          .description = "Create one or more detached pattern clips on the SONG timeline, one per pad row of the "
                         "pattern that has events, each as long as the pattern's bars in the song's signature. With "
                         "timelineStartTick the first clip set is placed exactly there and the repeats follow one "
                         "after another; without it the clips are appended at the end of the whole arrangement. "
                         "Activates SONG. Undoable as a project edit (\"Add PATTERN clips to timeline\").",
          .inputSchema = mcp::makeObjectSchema (
              patternClipProperties ("The exact SONG timeline start of the first clip set"), {"patternId"}),
          .handler = patternClips}},
        {82,
         {.name = "qo_timeline_create_pattern_clips",
          .title = "Timeline Create Pattern Clips",
          .description = "Create detached pattern clips on the timeline from a pattern, one per pad row with events; "
                         "repeats follow one after another from timelineStartTick, or from the end of the "
                         "arrangement without it. Prefer this tool over the legacy name qo_song_add_pattern_block, "
                         "which does the same. Activates SONG. Undoable as a project edit.",
          .inputSchema = mcp::makeObjectSchema (
              patternClipProperties ("The exact timeline start of the first clip set"), {"patternId"}),
          .handler = patternClips}},
        {83,
         {.name = "qo_song_add_sequence_block",
          .title = "Add Sequence Block To Song",
          .description = "Create one or more optional sequence-block timeline items from a sequence. With "
                         "timelineStartTick the first block is placed exactly there and the repeats follow one "
                         "after another; without it the blocks are appended at the end of the whole arrangement. "
                         "If the sequences list of qo_get_project_state is empty, first call qo_create_sequence and "
                         "qo_sequence_assign_pattern: this tool never creates the source sequence. Activates SONG. "
                         "Undoable as a project edit (\"Add SEQUENCE block to timeline\").",
          .inputSchema = mcp::makeObjectSchema (
              sequenceBlockProperties ("The exact SONG timeline start of the first block"), {"sequenceNumber"}),
          .handler = sequenceBlocks}},
        {84,
         {.name = "qo_timeline_create_sequence_block",
          .title = "Timeline Create Sequence Block",
          .description = "Create an optional sequence-block timeline item from a sequence, at timelineStartTick or "
                         "at the end of the arrangement, repeated one after another. Timeline playback does not "
                         "need sequence blocks: pattern clips play on their own. Activates SONG. Undoable as a "
                         "project edit.",
          .inputSchema = mcp::makeObjectSchema (sequenceBlockProperties ("The exact timeline start of the first block"),
                                                {"sequenceNumber"}),
          .handler = sequenceBlocks}},
    };
}

} // namespace qo::desktop::timeline_tools
