/*
 * Turns single steps of a pad's row on or off, moves an event from one step to another, and joins
 * these tools to the phrase and event tools in one list. Both handlers translate a step index into
 * the id of the event on that step, with 0 for an empty step. Checks and lookups run before
 * `runSequencerEdit`, and the change runs inside it through the project session. Steps and events
 * for the answer are then looked up again, because a change may leave earlier pointers into the
 * pattern store stale.
 */
#include "desktop/mcp/tools/steps/StepTools.h"

#include "desktop/mcp/PatternEventArgs.h"
#include "desktop/mcp/PatternStepRule.h"
#include "desktop/mcp/tools/steps/PatternEventTools.h"
#include "desktop/mcp/tools/steps/StepToolFields.h"
#include "runtime/ProjectSession.h"

#include <vector>

namespace qo::desktop
{
namespace
{
    using namespace step_tools;

    // The value of a pattern's `timing` that stands for timing NO. `disableStep` compares against
    // it, because in that timing several events may lie on one step.
    constexpr int noQuantizeTiming = 8;
    // Steps 0 to 15 form the first page and 16 to 31 the second; the move tool divides by this to
    // compare pages.
    constexpr int stepsPerPage = 16;

    // `[[noreturn]]` tells the compiler that control does not come back, so a caller may use a
    // pointer right after refusing the null case. The `juce::String` parameter lets messages carry
    // numbers.
    [[noreturn]] void refuseStep (const juce::String& message)
    {
        throw mcp::ToolError (message.toStdString());
    }

    // The reference points into the engine's pattern store. The handlers use it only ahead of the
    // edit and keep a copy of the geometry for later, as an edit may leave the reference stale.
    const sequencer::Pattern& requireStepPattern (const audio::PadAuditionEngine& engine, std::uint64_t patternId)
    {
        const auto* pattern = engine.getPatternEngine().findPattern (patternId);

        if (pattern == nullptr)
            refuseStep ("Unknown patternId: " + juce::String (static_cast<juce::int64> (patternId)));

        return *pattern;
    }

    /** The row's steps and the step count as the pattern stands now; `fallback` when it went. */
    std::pair<juce::var, int> rowSteps (const audio::PadAuditionEngine& engine, const PadRow& row,
                                        const sequencer::PatternGeometry& fallback)
    {
        const auto& patterns = engine.getPatternEngine();

        // Steps and count both come from the pattern found now and not from the caller's copy of
        // the geometry, so the two values in one answer belong together.
        if (const auto* pattern = patterns.findPattern (row.patternId))
        {
            const auto geometry = pattern->geometry();
            return {
                collectStepIndices (patterns.findPadPhrase (row.patternId, row.globalPadIndex()), *pattern, geometry),
                geometry.stepCount};
        }

        return {juce::var (juce::Array<juce::var>()), fallback.stepCount};
    }

    // An id of 0 skips the search and gives an empty object, as does an event or pattern that is
    // no longer there. The "event" member is thus an object in either case, not null.
    juce::var eventOrEmpty (const audio::PadAuditionEngine& engine, std::uint64_t patternId, std::uint64_t eventId)
    {
        const auto* pattern = engine.getPatternEngine().findPattern (patternId);
        const auto* event = pattern != nullptr && eventId != 0 ? findPatternEvent (*pattern, eventId) : nullptr;
        return event != nullptr ? patternEventToJson (*event) : juce::var (new juce::DynamicObject());
    }

    // Tests for presence and not for a difference: velocity 100 sent for an event that already has
    // 100 still leads to an edit. The names have to match the fields that `enableStep` applies;
    // one missing here would have no effect when sent alone for a step that is already on.
    bool hasEventProperty (const juce::var& arguments)
    {
        for (const auto* name : {"velocity", "nudgePercent", "panPercent", "key", "lengthTicks", "sliceNumber"})
            if (hasJsonProperty (arguments, name))
                return true;

        return false;
    }

    /** Turns the step on: adds the event when the step is empty, then gives the event on the
        step every field the call set. The event's id. */
    std::uint64_t enableStep (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, const PadRow& row,
                              int step, std::uint64_t eventOnStep, const PatternEventArgs& event,
                              const juce::var& arguments)
    {
        const auto requireApplied = [] (bool applied, const char* refusal)
        {
            if (! applied)
                throw mcp::ToolError (refusal);
        };

        // Only an empty step gets a new event. It takes its settings from `event`, which holds
        // defaults for the fields the call left out.
        if (eventOnStep == 0)
        {
            requireApplied (
                session.setStepEvent (engine, row.patternId, row.globalPadIndex(), step, true, event.toSettings()),
                "Step change was rejected");
            // `setStepEvent` tells only whether it worked, so the new id has to be looked up by
            // step. The setters below and the answer both need it.
            eventOnStep = engine.getPatternEngine().eventIdAtStep (row.patternId, row.globalPadIndex(), step);
            requireApplied (eventOnStep != 0, "Step event was not created");
        }

        // `event` has defaults where the call sent nothing, so writing all of it would reset an
        // existing event. If the step holds velocity 64 and key 72 and the call sends only
        // velocity 90, just the velocity setter runs and key 72 stays instead of becoming 60.
        const auto given = [&arguments] (const char* name) { return hasJsonProperty (arguments, name); };
        const auto id = eventOnStep;

        // On a step created above, these calls repeat values that `setStepEvent` was already
        // given. A refusal ends the sequence, and this function does not take back the setters
        // that ran before it.
        if (given ("velocity"))
            requireApplied (session.setPatternEventVelocity (engine, row.patternId, id, event.velocity),
                            "Step velocity change was rejected");
        if (given ("nudgePercent"))
            requireApplied (session.setPatternEventNudge (engine, row.patternId, id, event.nudgePercent),
                            "Step nudge change was rejected");
        if (given ("panPercent"))
            requireApplied (session.setPatternEventPan (engine, row.patternId, id, event.panPercent),
                            "Step pan change was rejected");
        if (given ("key"))
            requireApplied (session.setPatternEventKey (engine, row.patternId, id, event.key),
                            "Step key change was rejected");
        if (given ("lengthTicks"))
            requireApplied (session.setPatternEventLength (engine, row.patternId, id, event.lengthTicks),
                            "Step length change was rejected");
        if (given ("sliceNumber"))
            requireApplied (session.setPatternEventSlice (engine, row.patternId, id, event.sliceNumber),
                            "Step slice change was rejected");

        return id;
    }

    /** Turns the step off. With timing NO every event of the row lying on it goes (the STEPS
        page shows them as one); otherwise the event starting exactly on it. */
    void disableStep (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, const PadRow& row, int step,
                      const PatternEventArgs& event)
    {
        const auto& patterns = engine.getPatternEngine();
        const auto* pattern = patterns.findPattern (row.patternId);

        // A pattern that is not found takes the lower path too, which leaves the decision to
        // `setStepEvent`.
        if (pattern != nullptr && pattern->timing == noQuantizeTiming)
        {
            // In timing NO an event belongs to its nearest step, so two events a few ticks apart
            // can both match `step`. Removing only one of them would leave the step on.
            std::vector<std::uint64_t> onStep;
            const auto geometry = pattern->geometry();

            if (const auto* phrase = patterns.findPadPhrase (row.patternId, row.globalPadIndex()))
                for (const auto& candidate : phrase->events)
                    if (patternStepOfEvent (candidate.startTick, *pattern, geometry) == step)
                        onStep.push_back (candidate.eventId);

            // Each removal changes the store: the ids were collected first.
            int removed = 0;

            for (const auto id : onStep)
                removed += session.removePatternEvent (engine, row.patternId, id) ? 1 : 0;

            // Refused only when nothing went, either because no event matched or because the
            // session refused each id. One removal out of three counts as done.
            if (removed == 0)
                throw mcp::ToolError ("Step change was rejected");

            return;
        }

        // `false` asks the session to clear the step; the settings go along only because the call
        // takes them in both directions.
        if (! session.setStepEvent (engine, row.patternId, row.globalPadIndex(), step, false, event.toSettings()))
            throw mcp::ToolError ("Step change was rejected");
    }

    //==============================================================================
    mcp::ToolDefinition makeSetStepTool (McpToolContext& service)
    {
        const auto properties = makeJsonObject ({{"patternId", sequencer_tools::patternIdProperty ("The pattern id")},
                                                 {"groupIndex", sequencer_tools::groupIndexProperty()},
                                                 {"padIndex", sequencer_tools::padIndexProperty()},
                                                 {"stepIndex", eventFieldProperty ("stepIndex")},
                                                 {"enabled", sequencer_tools::plainBooleanProperty()},
                                                 {"velocity", mcp::makeIntegerProperty (1, 127, "The step velocity")},
                                                 {"nudgePercent", eventFieldProperty ("nudgePercent")},
                                                 {"panPercent", eventFieldProperty ("panPercent")},
                                                 {"key", eventFieldProperty ("key")},
                                                 {"lengthTicks", eventFieldProperty ("lengthTicks")},
                                                 {"sliceNumber", eventFieldProperty ("sliceNumber")},
                                                 {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {
            .name = "qo_set_step",
            .title = "Set Step",
            .description =
                "Turn one step of a pad's row on or off; unlike a toggle, the result does not depend on the step's "
                "previous state. When the step is turned on, the optional fields set its velocity, nudge, pan, key, "
                "length and slice number (a new step gets velocity 100, key 60 and a length of one step). Steps are "
                "matched to events as the STEPS page does: with a quantized timing an event is on a step when it "
                "starts exactly there, with timing NO it is on the nearest step. Undoable like an edit on the Steps "
                "page.",
            .inputSchema =
                mcp::makeObjectSchema (properties, {"patternId", "groupIndex", "padIndex", "stepIndex", "enabled"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto row = requirePadRow (arguments);
                // This first bound holds for whatever pattern is meant. The pattern's own step
                // count can be checked only after the pattern is found, further down.
                const auto step = static_cast<int> (
                    requireIntegerInRange (arguments, "stepIndex", 0, sequencer_tools::largestStepIndex));
                const bool enabled = requireBool (arguments, "enabled");
                auto& session = service.getSession();
                auto& engine = service.getEngine();
                const auto& pattern = requireStepPattern (engine, row.patternId);
                const auto geometry = pattern.geometry();

                // Indexes count from 0, so a pattern of 16 steps accepts 15 as its last one and
                // refuses 16 with "stepIndex 16 is out of range; pattern has 16 steps".
                if (step >= geometry.stepCount)
                    refuseStep ("stepIndex " + juce::String (step) + " is out of range; pattern has " +
                                juce::String (geometry.stepCount) + " steps");

                const auto* phrase = engine.getPatternEngine().findPadPhrase (row.patternId, row.globalPadIndex());
                // Zero means that the step is empty. This id decides whether anything has to
                // change at all and, when turning on, whether an event is added or an existing one
                // adjusted.
                const auto eventOnStep = findPhraseEventAtStep (phrase, pattern, geometry, step);

                // A lambda and not a ready value, because generation, active steps and step count
                // are read when it is called: without an edit on the early return, and after the
                // change otherwise. `enabled` repeats the request.
                const auto stepResult = [&]
                {
                    const auto [activeSteps, stepCount] = rowSteps (engine, row, geometry);
                    return makeJsonObject ({{"ok", true},
                                            {"modelGeneration", session.getModelGeneration()},
                                            {"patternId", static_cast<juce::int64> (row.patternId)},
                                            {"groupIndex", row.groupIndex},
                                            {"padIndex", row.padIndex},
                                            {"stepIndex", step},
                                            {"enabled", enabled},
                                            {"stepCount", stepCount},
                                            {"activeSteps", activeSteps}});
                };

                // Already as asked: no step is opened and nothing is recorded.
                if ((enabled && eventOnStep != 0 && ! hasEventProperty (arguments)) || (! enabled && eventOnStep == 0))
                    return stepResult();

                // Parsed ahead of the edit, so a bad field is refused before the step is touched.
                // `stepTicks` supplies a length of one step when `lengthTicks` is not sent.
                const auto event = parsePatternEventArgs (arguments, geometry.stepTicks);

                return service.runSequencerEdit (
                    "Edit steps",
                    [&]
                    {
                        // Stays 0 when the step is turned off, and `eventOrEmpty` then gives an
                        // empty object.
                        std::uint64_t kept = 0;

                        if (enabled)
                            kept = enableStep (session, engine, row, step, eventOnStep, event, arguments);
                        else
                            disableStep (session, engine, row, step, event);

                        // Has to follow the change, or the answer would carry the old generation
                        // and steps. The early return gives the same members without "event".
                        auto answer = stepResult();
                        answer.getDynamicObject()->setProperty ("event", eventOrEmpty (engine, row.patternId, kept));
                        return answer;
                    });
            }};
    }

    mcp::ToolDefinition makeMoveStepTool (McpToolContext& service)
    {
        const auto properties = makeJsonObject (
            {{"patternId", sequencer_tools::patternIdProperty ("The pattern id")},
             {"groupIndex", sequencer_tools::groupIndexProperty()},
             {"padIndex", sequencer_tools::padIndexProperty()},
             {"sourceStepIndex", mcp::makeIntegerProperty (0, 1023, "The step index of the event to move")},
             {"destinationStepIndex", mcp::makeIntegerProperty (0, 1023, "The step index on the same 16-step page")},
             {"expectedGeneration", mcp::makeExpectedGenerationProperty()}});

        return {
            .name = "qo_move_step",
            .title = "Move Step",
            .description =
                "Move one event from sourceStepIndex to destinationStepIndex within the same pad row and the same "
                "16-step page. The moved event keeps its velocity, nudge, pan, key, length and slice number; an event "
                "already on the destination step is replaced. Steps are matched to events as qo_set_step does. "
                "Undoable as \"Move step ...\".",
            .inputSchema = mcp::makeObjectSchema (
                properties, {"patternId", "groupIndex", "padIndex", "sourceStepIndex", "destinationStepIndex"}),
            .handler = [&service] (const juce::var& arguments)
            {
                service.checkExpectedGeneration (arguments);
                const auto row = requirePadRow (arguments);
                const auto source = static_cast<int> (
                    requireIntegerInRange (arguments, "sourceStepIndex", 0, sequencer_tools::largestStepIndex));
                const auto destination = static_cast<int> (
                    requireIntegerInRange (arguments, "destinationStepIndex", 0, sequencer_tools::largestStepIndex));

                // Integer division gives the page: 3 and 12 are both on page 0, while the
                // neighbours 15 and 16 fall on pages 0 and 1 and are refused. This needs no
                // pattern, so it runs before the lookup.
                if (source / stepsPerPage != destination / stepsPerPage)
                    refuseStep ("sourceStepIndex and destinationStepIndex must be on the same 16-step page");

                auto& session = service.getSession();
                auto& engine = service.getEngine();
                const auto& pattern = requireStepPattern (engine, row.patternId);
                const auto geometry = pattern.geometry();

                if (source >= geometry.stepCount || destination >= geometry.stepCount)
                    refuseStep ("Step index out of range; pattern has " + juce::String (geometry.stepCount) + " steps");

                const auto* phrase = engine.getPatternEngine().findPadPhrase (row.patternId, row.globalPadIndex());
                // A single id, even where timing NO puts several events on the source step; only
                // this one is handed to the session.
                const auto moved = findPhraseEventAtStep (phrase, pattern, geometry, source);

                if (moved == 0)
                    refuseStep ("Source step is empty");

                // Comes after the test for an empty step, so equal indexes on an empty step are
                // reported as empty. Unlike `qo_set_step`, which answers a request that is already
                // met, this tool refuses a move that would change nothing.
                if (source == destination)
                    refuseStep ("sourceStepIndex and destinationStepIndex are the same");

                // Undo names count steps from 1 with at least two digits, while arguments and
                // answers count from 0: moving 0 to 4 reads "Move step 01 to 05". Padding only
                // lengthens, so index 99 gives "100".
                const auto stepText = [] (int index) { return juce::String (index + 1).paddedLeft ('0', 2); };
                const auto stepName =
                    "Move step " + stepText (source) + " to " + stepText (destination) + " for " + row.label();

                return service.runSequencerEdit (
                    stepName,
                    [&]
                    {
                        // Replacing an event already on the destination is left to this call; the
                        // handler does not look there first.
                        if (! session.moveEventToStep (engine, row.patternId, moved, row.globalPadIndex(), destination))
                            refuseStep ("Step move was rejected");

                        // The event is searched under the id it had before, so the answer relies
                        // on the move keeping that id. Under a new one, "event" would be an empty
                        // object.
                        const auto [activeSteps, stepCount] = rowSteps (engine, row, geometry);
                        return makeJsonObject ({{"ok", true},
                                                {"modelGeneration", session.getModelGeneration()},
                                                {"patternId", static_cast<juce::int64> (row.patternId)},
                                                {"groupIndex", row.groupIndex},
                                                {"padIndex", row.padIndex},
                                                {"sourceStepIndex", source},
                                                {"destinationStepIndex", destination},
                                                {"stepCount", stepCount},
                                                {"activeSteps", activeSteps},
                                                {"event", eventOrEmpty (engine, row.patternId, moved)}});
                    });
            }};
    }
} // namespace

std::vector<CataloguedTool> makeStepTools (McpToolContext& service)
{
    // The list starts with positions 113 to 117 and grows to 119 in order. Whoever takes it
    // already has the phrase and event tools; adding `makePatternEventTools` beside it would list
    // them twice.
    auto tools = makePatternEventTools (service);
    tools.push_back ({118, makeSetStepTool (service)});
    tools.push_back ({119, makeMoveStepTool (service)});
    return tools;
}

} // namespace qo::desktop
