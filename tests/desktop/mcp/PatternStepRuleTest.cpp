#include "desktop/mcp/PatternStepRule.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Which step an event lies on, as the step tools and "activeSteps" read it: exact starts with a
// quantized timing, the nearest step (wrapping at the end) with timing NO.

namespace qo::desktop
{
namespace
{
    constexpr int sixteenth = 4;
    constexpr int noQuantize = 8;

    /** A one-bar 4/4 pattern of `timing` whose one phrase holds events at `starts`, ids 1, 2, ... */
    sequencer::Pattern oneBarPattern (int timing, const std::vector<sequencer::Tick>& starts)
    {
        sequencer::Pattern pattern;
        pattern.bars = 1;
        pattern.timing = timing;
        sequencer::PadPhrase phrase;
        std::uint64_t id = 0;

        for (const auto start : starts)
        {
            sequencer::PhraseEvent event;
            event.eventId = ++id;
            event.startTick = start;
            phrase.events.push_back (event);
        }

        pattern.padPhrases.push_back (phrase);
        return pattern;
    }

    TEST (PatternStepRule, ActiveStepsFollowTheTimingsRule)
    {
        struct Case
        {
            int timing;
            std::vector<sequencer::Tick> starts;
            const char* activeSteps;
        };

        const Case cases[] = {
            // NO: 24 ticks a step, rounded to the nearest; the last half step wraps to 0.
            {noQuantize, {35, 36, 380}, "[1, 2, 0]"},
            {noQuantize, {11, 12}, "[0, 1]"},
            // 1/16: only exact starts; two events on one step are listed twice, in phrase order.
            {sixteenth, {30, 48, 48, 360}, "[2, 2, 15]"},
            {sixteenth, {}, "[]"},
        };

        for (const auto& c : cases)
        {
            const auto pattern = oneBarPattern (c.timing, c.starts);
            EXPECT_EQ (qo::test::oneLineJson (collectStepIndices (&pattern.padPhrases[0], pattern, pattern.geometry())),
                       c.activeSteps)
                << "timing " << c.timing;
        }

        const auto pattern = oneBarPattern (sixteenth, {0});
        EXPECT_EQ (qo::test::oneLineJson (collectStepIndices (nullptr, pattern, pattern.geometry())), "[]");
    }

    TEST (PatternStepRule, TheEventAtAStepIsTheExactOneOrTheNearestAroundThePattern)
    {
        struct Case
        {
            int timing;
            std::vector<sequencer::Tick> starts;
            int step;
            std::uint64_t eventId;
        };

        const Case cases[] = {
            {sixteenth, {24, 30}, 1, 1},
            {sixteenth, {30}, 1, 0},
            // Both round to step 1 (12..35); 20 is 4 ticks away from 24, 30 is 6.
            {noQuantize, {20, 30}, 1, 1},
            {noQuantize, {13, 34}, 1, 2},
            // Equally near: the first in phrase order.
            {noQuantize, {20, 28}, 1, 1},
            // 380 wraps to step 0 and lies 4 ticks before it, the shorter way round; 10 lies 10 after.
            {noQuantize, {10, 380}, 0, 2},
            {noQuantize, {35}, 2, 0},
        };

        for (const auto& c : cases)
        {
            const auto pattern = oneBarPattern (c.timing, c.starts);
            EXPECT_EQ (findPhraseEventAtStep (&pattern.padPhrases[0], pattern, pattern.geometry(), c.step), c.eventId)
                << "timing " << c.timing << ", step " << c.step << ", first start " << c.starts.front();
        }

        const auto pattern = oneBarPattern (noQuantize, {0});
        EXPECT_EQ (findPhraseEventAtStep (nullptr, pattern, pattern.geometry(), 0), 0u);
    }

} // namespace
} // namespace qo::desktop
