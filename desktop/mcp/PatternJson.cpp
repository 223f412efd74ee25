/*
 * Builds the full JSON object of one pattern by extending the pattern's summary with its grid
 * sizes and its pad rows. The geometry is computed once and handed down, so the sizes shown and
 * the active steps of every row rest on the same grid. The overload taking a session and an engine
 * only looks the pattern up and passes it on with the current generation.
 */
#include "desktop/mcp/PatternJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/PatternStepRule.h"
#include "desktop/mcp/PatternSummaryJson.h"

namespace qo::desktop
{
namespace
{
    juce::var padPhraseToJson (const sequencer::PadPhrase& phrase, const sequencer::Pattern& pattern,
                               const sequencer::PatternGeometry& geometry)
    {
        const int globalPadIndex = phrase.globalPadIndex;

        // The stored index counts all pads from 0, while group and pad are shown from 1: index 17
        // gives 17 / 16 + 1 = group 2 and 17 % 16 + 1 = pad 2.
        return makeJsonObject ({{"globalPadIndex", globalPadIndex},
                                {"groupIndex", globalPadIndex / 16 + 1},
                                {"padIndex", globalPadIndex % 16 + 1},
                                {"probabilityPercent", phrase.probabilityPercent},
                                {"activeSteps", collectStepIndices (&phrase, pattern, geometry)},
                                {"events", jsonArrayOf (phrase.events, patternEventToJson)}});
    }
} // namespace

juce::var patternEventToJson (const sequencer::PhraseEvent& event)
{
    return makeJsonObject ({{"eventId", jsonId (event.eventId)},
                            {"startTick", static_cast<juce::int64> (event.startTick)},
                            {"lengthTicks", static_cast<juce::int64> (event.lengthTicks)},
                            {"velocity", static_cast<int> (event.velocity)},
                            {"key", static_cast<int> (event.key)},
                            {"panPercent", static_cast<int> (event.panPercent)},
                            {"nudgePercent", static_cast<int> (event.nudgePercent)},
                            {"sliceNumber", static_cast<int> (event.sliceNumber)}});
}

// Searches row by row and stops at the first match. The result points into the pattern's own event
// list, so it must not be kept across an edit of that pattern.
const sequencer::PhraseEvent* findPatternEvent (const sequencer::Pattern& pattern, std::uint64_t eventId)
{
    for (const auto& phrase : pattern.padPhrases)
        for (const auto& event : phrase.events)
            if (event.eventId == eventId)
                return &event;

    return nullptr;
}

juce::var patternToJson (const sequencer::Pattern& pattern, std::int32_t modelGeneration)
{
    const auto geometry = pattern.geometry();
    juce::Array<juce::var> pads;

    // A row without events still appears when its probability is not 0, as that setting would
    // otherwise be invisible to the client.
    for (const auto& phrase : pattern.padPhrases)
        if (! phrase.events.empty() || phrase.probabilityPercent != 0)
            pads.add (padPhraseToJson (phrase, pattern, geometry));

    auto object = patternSummaryToJson (pattern);
    // The pointer does not own the object; `object` keeps it alive, and the properties set here
    // show up in the value returned below.
    auto* properties = object.getDynamicObject();
    properties->setProperty ("ok", true);
    properties->setProperty ("modelGeneration", modelGeneration);
    properties->setProperty ("barTicks", static_cast<juce::int64> (geometry.barTicks));
    properties->setProperty ("patternTicks", static_cast<juce::int64> (geometry.lengthTicks));
    properties->setProperty ("stepCount", geometry.stepCount);
    properties->setProperty ("ticksPerStep", static_cast<juce::int64> (geometry.stepTicks));
    properties->setProperty ("visiblePageCount", geometry.pageCount);
    properties->setProperty ("minimumBars", geometry.minimumBars);
    properties->setProperty ("pads", pads);
    return object;
}

juce::var patternToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                         std::uint64_t patternId)
{
    const auto* pattern = engine.getPatternEngine().findPattern (patternId);

    // An unknown id must stop here, since the next statement dereferences the pointer.
    if (pattern == nullptr)
        throw mcp::ToolError ("Unknown patternId: " + std::to_string (patternId));

    return patternToJson (*pattern, session.getModelGeneration());
}

} // namespace qo::desktop
