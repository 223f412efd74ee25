/*
 * Builds the tools that edit one pattern's pad phrases and single events. A handler first checks
 * the expected generation, then reads its arguments, and makes the change inside
 * `runSequencerEdit` under the name of the undo step. The project session carries the change out
 * on the audition engine, and a refusal from it becomes a `ToolError`. Answers are read back from
 * the pattern after the change, so they show what was stored and not what was asked. Bounds in the
 * schemas and bounds checked by the handlers are written separately and have to be changed
 * together.
 */
#include "desktop/mcp/tools/steps/PatternEventTools.h"

#include "desktop/mcp/PatternEventArgs.h"
#include "desktop/mcp/tools/steps/StepToolFields.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{
namespace
{
    using namespace step_tools;

    // Turns a session call's `false` into the tool's error. The throw leaves the edit lambda at
    // once, so later setters do not run and no answer is built. Changes made by earlier calls are
    // not taken back here.
    void requireApplied (bool applied, const char* refusal)
    {
        if (! applied)
            throw mcp::ToolError (refusal);
    }

    /** The event fields after `startTick` in the add and update tools' order. */
    void addEventFields (juce::var& properties)
    {
        // A name has to be one that `eventFieldProperty` knows; for another it asserts and gives
        // an empty schema. Properties keep the order in which they are set, so the caller puts
        // `startTick` in before calling this.
        for (const auto* name : {"lengthTicks", "velocity", "nudgePercent", "panPercent", "key", "sliceNumber"})
            properties.getDynamicObject()->setProperty (name, eventFieldProperty (name));
    }

    // Copying a `juce::var` that holds a `DynamicObject` copies only the reference, so the new
    // member also lands in the caller's object, even where the caller's variable is const. Each
    // caller therefore hands over an object built for its own schema.
    juce::var withExpectedGeneration (juce::var properties)
    {
        // Set last, so it closes the property list. No caller names it among the required
        // properties, so the schema lets a call leave it out.
        properties.getDynamicObject()->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());
        return properties;
    }

    //==============================================================================
    mcp::ToolDefinition makeClearPadPhraseTool (McpToolContext& service)
    {
        // The handler keeps `service` by reference and may run long after this function has
        // returned, so the context has to outlive the tool record. The same holds for the other
        // handlers here.
        return {.name = "qo_clear_pad_phrase",
                .title = "Clear Pad Phrase",
                .description = "Clear all events of one pad row in a pattern; returns the pattern after the edit. "
                               "Undoable as \"Clear pad phrase\".",
                .inputSchema = mcp::makeObjectSchema (withExpectedGeneration (padRowProperties ({})),
                                                      {"patternId", "groupIndex", "padIndex"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    // Comes before the arguments are read, so a call that fails this check stops
                    // here even when its arguments are wrong as well.
                    service.checkExpectedGeneration (arguments);
                    const auto row = requirePadRow (arguments);
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    // The lambda captures the handler's locals by reference, so it has to finish
                    // before the handler returns. The step name carries the pad's label, as in
                    // "Clear pad phrase for GROUP A PAD 1".
                    return service.runSequencerEdit (
                        "Clear pad phrase for " + row.label(),
                        [&]
                        {
                            // `row` counts groups from 1 to 8 and pads from 1 to 16 within a
                            // group, while the session takes one index across the groups, hence
                            // `globalPadIndex()`.
                            requireApplied (session.clearPadPhrase (engine, row.patternId, row.globalPadIndex()),
                                            "Pad phrase clear was rejected");
                            return service.patternToJson (row.patternId);
                        });
                }};
    }

    mcp::ToolDefinition makeSetPadPhraseProbabilityTool (McpToolContext& service)
    {
        // The handler checks 0 to 99 again by itself, so 100 is refused there even when a caller
        // ignores the schema. A new limit has to be entered in both places.
        const auto properties = padRowProperties (
            {{"probabilityPercent", mcp::makeIntegerProperty (0, 99, "The pad phrase probability in percent")}});

        return {.name = "qo_set_pad_phrase_probability",
                .title = "Set Pad Phrase Probability",
                .description = "Set PAD PROP for one pad row in a pattern: the probability of that pad phrase "
                               "alone, for example a hi-hat row, without randomising the whole pattern; returns the "
                               "pattern after the edit. Undoable as \"Change PAD PROP\".",
                .inputSchema = mcp::makeObjectSchema (withExpectedGeneration (properties),
                                                      {"patternId", "groupIndex", "padIndex", "probabilityPercent"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto row = requirePadRow (arguments);
                    // The range is checked on the wide integer and the cast follows, so a huge
                    // value is refused and not cut down to an `int` that happens to fit.
                    const auto percent =
                        static_cast<int> (requireIntegerInRange (arguments, "probabilityPercent", 0, 99));
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    return service.runSequencerEdit (
                        "Change PAD PROP for " + row.label(),
                        [&]
                        {
                            requireApplied (
                                session.setPadPhraseProbability (engine, row.patternId, row.globalPadIndex(), percent),
                                "Pad phrase probability change was rejected");
                            return service.patternToJson (row.patternId);
                        });
                }};
    }

    mcp::ToolDefinition makeAddPatternEventTool (McpToolContext& service)
    {
        // `startTick` goes right behind the pad row, and `addEventFields` appends the other six
        // after it. It is the one event field this tool requires, because there is no default
        // place for an event.
        auto properties = padRowProperties ({{"startTick", eventFieldProperty ("startTick")}});
        addEventFields (properties);

        return {.name = "qo_add_pattern_event",
                .title = "Add Pattern Event",
                .description =
                    "Add one note or event to a pad row at an exact startTick inside the pattern, with optional length "
                    "(default one step of the pattern's timing), velocity (default 100), nudge, pan, key (default 60) "
                    "and slice number. A pad plays only in patterns of its own group; a length past the pattern end is "
                    "cut there. Returns the pattern with the new \"event\". Undoable as \"Add pattern event\".",
                .inputSchema = mcp::makeObjectSchema (withExpectedGeneration (properties),
                                                      {"patternId", "groupIndex", "padIndex", "startTick"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto row = requirePadRow (arguments);
                    const auto startTick =
                        requireIntegerInRange (arguments, "startTick", 0, sequencer_tools::largestTick);
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();
                    // Looked up before the edit opens, so an unknown pattern is refused without
                    // starting a step. The geometry is also needed below for the default length.
                    const auto* pattern = engine.getPatternEngine().findPattern (row.patternId);

                    if (pattern == nullptr)
                        throw mcp::ToolError ("Unknown patternId");

                    // `stepTicks` is the length an event gets when `lengthTicks` is omitted: with
                    // 24 ticks to a step, the new event lasts 24 ticks. Parsing out here lets a
                    // bad field stop the call before the edit begins, unlike in the update tool,
                    // which checks its fields one by one inside it.
                    const auto event = parsePatternEventArgs (arguments, pattern->geometry().stepTicks);

                    return service.runSequencerEdit (
                        "Add pattern event for " + row.label(),
                        [&]
                        {
                            // The session answers with the id of the new event, and 0 means that
                            // none was added; this fits `requireStoreId`, which takes ids from 1
                            // up. `patternWithEvent` needs the id to find the event in the changed
                            // pattern.
                            const auto eventId = session.addPatternEvent (engine, row.patternId, row.globalPadIndex(),
                                                                          startTick, event.toSettings());
                            requireApplied (eventId != 0, "Pattern event add was rejected");
                            return patternWithEvent (service, row.patternId, eventId);
                        });
                }};
    }

    mcp::ToolDefinition makeUpdatePatternEventTool (McpToolContext& service)
    {
        // There is no pad row here: the event id finds the event within the pattern, so the undo
        // step's name carries no pad label either.
        auto properties = makeJsonObject ({{"patternId", sequencer_tools::patternIdProperty ("The pattern id")},
                                           {"eventId", eventFieldProperty ("eventId")},
                                           {"startTick", eventFieldProperty ("startTick")}});
        addEventFields (properties);

        return {.name = "qo_update_pattern_event",
                .title = "Update Pattern Event",
                .description =
                    "Update one event chosen by eventId (found in any pad row of the pattern); omitted fields "
                    "keep their current values. Start, length, velocity, nudge, pan, key and slice number can "
                    "change; they are applied in that order, and a field refused after others were applied "
                    "leaves those applied. Returns the pattern with the \"event\". Undoable as \"Edit pattern "
                    "event\".",
                .inputSchema = mcp::makeObjectSchema (withExpectedGeneration (properties), {"patternId", "eventId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto patternId = requireStoreId (arguments, "patternId");
                    const auto eventId = requireStoreId (arguments, "eventId");
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();
                    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

                    // One message serves both cases. The pointer is used for this check alone; the
                    // setters below address the event by its ids, since a change to the store may
                    // alter what the pointer refers to.
                    if (pattern == nullptr || findPatternEvent (*pattern, eventId) == nullptr)
                        throw mcp::ToolError ("Unknown patternId or eventId");

                    return service.runSequencerEdit (
                        "Edit pattern event",
                        [&]
                        {
                            // Each field is checked when its turn comes: the earlier ones stay applied and
                            // are part of the step when a later one is refused.
                            if (const auto start = optionalIntegerInRange (arguments, "startTick", 0, 2147483647))
                                requireApplied (session.updatePatternEvent (engine, patternId, eventId, *start),
                                                "Pattern event move was rejected");
                            // The move has been made by now, so the length is set on an event that
                            // already stands at its new start. The tool's description promises
                            // this order to callers, so reordering the blocks changes the
                            // contract.
                            if (const auto length = optionalIntegerInRange (arguments, "lengthTicks", 1, 2147483647))
                                requireApplied (session.setPatternEventLength (engine, patternId, eventId, *length),
                                                "Pattern event length change was rejected");
                            if (const auto velocity = optionalIntegerInRange (arguments, "velocity", 1, 127))
                                requireApplied (session.setPatternEventVelocity (engine, patternId, eventId,
                                                                                 static_cast<int> (*velocity)),
                                                "Pattern event velocity change was rejected");
                            // With `velocity` 90 and `nudgePercent` 40 in one call, the velocity
                            // is already set when 40 fails the range of -30 to 30, and pan, key
                            // and slice number are not looked at any more.
                            if (const auto nudge = optionalIntegerInRange (arguments, "nudgePercent", -30, 30))
                                requireApplied (session.setPatternEventNudge (engine, patternId, eventId,
                                                                              static_cast<int> (*nudge)),
                                                "Pattern event nudge change was rejected");
                            // The condition asks whether the field was sent, not whether it is
                            // nonzero: `panPercent` 0 is applied like any other value, while
                            // leaving the field out keeps the current pan.
                            if (const auto pan = optionalIntegerInRange (arguments, "panPercent", -100, 100))
                                requireApplied (
                                    session.setPatternEventPan (engine, patternId, eventId, static_cast<int> (*pan)),
                                    "Pattern event pan change was rejected");
                            if (const auto key = optionalIntegerInRange (arguments, "key", 0, 127))
                                requireApplied (
                                    session.setPatternEventKey (engine, patternId, eventId, static_cast<int> (*key)),
                                    "Pattern event key change was rejected");
                            if (const auto slice = optionalIntegerInRange (arguments, "sliceNumber", 0, 64))
                                requireApplied (session.setPatternEventSlice (engine, patternId, eventId,
                                                                              static_cast<int> (*slice)),
                                                "Pattern event slice change was rejected");

                            // Reached when no field was refused. A call that names no field at all
                            // also gets here, having passed through `runSequencerEdit` without
                            // calling a setter.
                            return patternWithEvent (service, patternId, eventId);
                        });
                }};
    }

    mcp::ToolDefinition makeRemovePatternEventTool (McpToolContext& service)
    {
        const auto properties = makeJsonObject ({{"patternId", sequencer_tools::patternIdProperty ("The pattern id")},
                                                 {"eventId", eventFieldProperty ("eventId")},
                                                 {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {.name = "qo_remove_pattern_event",
                .title = "Remove Pattern Event",
                .description = "Remove one event chosen by eventId; returns the pattern after the edit. Undoable as "
                               "\"Remove pattern event\".",
                .inputSchema = mcp::makeObjectSchema (properties, {"patternId", "eventId"}),
                .handler = [&service] (const juce::var& arguments)
                {
                    service.checkExpectedGeneration (arguments);
                    const auto patternId = requireStoreId (arguments, "patternId");
                    const auto eventId = requireStoreId (arguments, "eventId");
                    auto& session = service.getSession();
                    auto& engine = service.getEngine();

                    // No lookup comes first, in contrast to the update tool. When the session
                    // refuses an id it does not find, the caller reads of a rejected remove and
                    // not of an unknown id.
                    return service.runSequencerEdit ("Remove pattern event",
                                                     [&]
                                                     {
                                                         requireApplied (
                                                             session.removePatternEvent (engine, patternId, eventId),
                                                             "Pattern event remove was rejected");
                                                         // The removed event cannot be shown, so the answer
                                                         // is the plain pattern without the "event" member
                                                         // that the add and update tools give.
                                                         return service.patternToJson (patternId);
                                                     });
                }};
    }
} // namespace

std::vector<CataloguedTool> makePatternEventTools (McpToolContext& service)
{
    // The numbers are catalogue positions and continue without a gap in `makeStepTools`, which
    // appends 118 and 119 behind these records. Inserting a tool here would shift those as well.
    return {{113, makeClearPadPhraseTool (service)},
            {114, makeSetPadPhraseProbabilityTool (service)},
            {115, makeAddPatternEventTool (service)},
            {116, makeUpdatePatternEventTool (service)},
            {117, makeRemovePatternEventTool (service)}};
}

} // namespace qo::desktop
