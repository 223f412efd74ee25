#pragma once

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

/*
    The tool test host with patterns made as the pages make them (through the
    session), and the check every refusal table of the pattern, sequence,
    phrase, event and step tools makes: the text, and a project that reads
    the same afterwards at the same generation.
*/
namespace qo::test
{

class SequencerToolTestHost : public McpToolTestHost
{
protected:
    /** A pattern of group 1 (the selected one) with `bars` and `timing`, and one event of
        velocity 100 per (global pad, start tick) given. */
    std::uint64_t addPattern (const std::vector<std::pair<int, sequencer::Tick>>& events, int bars = 1, int timing = 4)
    {
        std::uint64_t patternId = 0;
        EXPECT_TRUE (session.createPattern (engine, "", patternId));
        EXPECT_TRUE (session.setPatternBars (engine, patternId, bars));
        EXPECT_TRUE (session.setPatternQuantize (engine, patternId, timing));
        sequencer::PhraseEventSettings settings;
        settings.velocity = 100;

        for (const auto& [pad, start] : events)
            EXPECT_NE (session.addPatternEvent (engine, patternId, pad, start, settings), 0u);

        return patternId;
    }

    const sequencer::Pattern& pattern (std::uint64_t patternId) const
    {
        const auto* found = engine.getPatternEngine().findPattern (patternId);
        EXPECT_NE (found, nullptr) << "no pattern " << patternId;
        return *found;
    }

    /** The whole project as the state tool reads it. */
    juce::String stateText() const { return oneLineJson (service->projectStateToJson()); }

    /** A refusal table's row: the call is refused with `refusal`, the project reads the same
        at the same generation, and `stepCalls` are all the undo hooks saw. */
    void expectRefusedWithoutChange (const juce::String& tool, const char* arguments, const std::string& refusal,
                                     const std::vector<std::string>& stepCalls = {})
    {
        const auto before = stateText();
        const auto generation = session.getModelGeneration();
        steps.calls.clear();

        EXPECT_EQ (this->refusal (tool, arguments), refusal) << tool << " " << arguments;
        EXPECT_EQ (session.getModelGeneration(), generation) << tool << " " << arguments;
        EXPECT_EQ (stateText(), before) << tool << " " << arguments;
        EXPECT_EQ (steps.calls, stepCalls) << tool << " " << arguments;
    }
};

} // namespace qo::test
