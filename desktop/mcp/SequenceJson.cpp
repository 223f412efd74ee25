/*
 * Answers with one sequence as the engine's store holds it at the time of the call, so after an
 * edit the client sees the stored result and not an echo of its arguments. The sequence is looked
 * up first, and an unknown number throws before any part of the answer is built.
 */
#include "desktop/mcp/SequenceJson.h"

#include "desktop/mcp/JsonArrays.h"
#include "desktop/mcp/McpToolArguments.h"

namespace qo::desktop
{

juce::var sequenceToJson (const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                          int sequenceNumber)
{
    const auto* sequence = engine.getSequenceEngine().findSequence (sequenceNumber);

    if (sequence == nullptr)
        throw mcp::ToolError ("Unknown sequenceNumber: " + std::to_string (sequenceNumber));

    const auto slotToJson = [] (const sequencer::SequencePatternSlot& slot)
    {
        // The store counts groups from 0 and clients count from 1, so a stored groupIndex of 0 is
        // sent as 1. Anything that reads the number back must subtract 1 again.
        return makeJsonObject ({{"groupIndex", slot.groupIndex + 1},
                                {"patternId", jsonId (slot.patternId)},
                                {"startTick", static_cast<juce::int64> (slot.startTick)}});
    };

    return makeJsonObject ({{"ok", true},
                            {"modelGeneration", session.getModelGeneration()},
                            {"sequenceNumber", static_cast<int> (sequence->sequenceNumber)},
                            {"name", juce::String (sequence->name)},
                            {"bars", sequence->bars},
                            {"tempoBpm", sequence->tempoBpm},
                            {"signatureNumerator", sequence->signatureNumerator},
                            {"signatureDenominator", sequence->signatureDenominator},
                            {"patternSlots", jsonArrayOf (sequence->patternSlots, slotToJson)}});
}

} // namespace qo::desktop
