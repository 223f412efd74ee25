/*
 * Checks how a step's value is shown, when its down and up arrows are enabled, and what an arrow
 * step stores. The display tests pass bare events and a context of step ticks, pattern length and
 * slice count, so they need no engine. The storing tests use a fixture that joins a project
 * session to an engine with one pattern: an event is added through the session, changed by
 * applyStepValue, and read back from the engine by its id. The session's model generation shows
 * whether anything was stored.
 */
#include "desktop/sequencer/StepValueFunctions.h"

#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using qo::desktop::StepFunction;
using qo::desktop::StepValueContext;
using qo::sequencer::PhraseEvent;

namespace step_value_functions_test
{
// Two 4/4 bars at 1/16: 32 steps of 24 ticks, 768 ticks in all.
constexpr StepValueContext sixteenths{24, 768, 0};
// The third number is the slice count; with 0, as in the other contexts, SLICE cannot be stepped
// at all.
constexpr StepValueContext eightSlices{24, 768, 8};
// Without step ticks a length is shown and changed in single ticks.
constexpr StepValueContext noStepTicks{0, 768, 0};
// Leaves out StepFunction::none, which has no field to read or compare.
constexpr StepFunction allFunctions[]{StepFunction::velocity, StepFunction::pan,    StepFunction::nudge,
                                      StepFunction::key,      StepFunction::length, StepFunction::slice};

// One event seen through one function: the text it shows and whether each arrow is enabled. Fields
// not named in the event initializer keep their defaults.
struct ValueCase
{
    const char* what;
    StepFunction function;
    PhraseEvent event;
    StepValueContext context;
    const char* text;
    bool downEnabled;
    bool upEnabled;
};
} // namespace step_value_functions_test

using namespace step_value_functions_test;

TEST (StepValueFunctions, CaptionsNameTheSixFunctionsAndNoneHasNone)
{
    const std::vector<std::pair<StepFunction, std::string>> captions{
        {StepFunction::none, ""},       {StepFunction::velocity, "VEL"}, {StepFunction::pan, "PAN"},
        {StepFunction::nudge, "NUDGE"}, {StepFunction::key, "KEY"},      {StepFunction::length, "LENGTH"},
        {StepFunction::slice, "SLICE"}};

    for (const auto& [function, caption] : captions)
        EXPECT_EQ (qo::desktop::stepFunctionCaption (function).toStdString(), caption);
}

TEST (StepValueFunctions, EachFunctionShowsItsValueAndEnablesItsArrowsUpToTheLimits)
{
    // Lengths show as the nearest whole number of steps, at least 1x: 30 / 24 gives 1x, 36 / 24
    // gives 2x. The down arrow needs more than one step, so 30 ticks enable it and 24 do not. The
    // up arrow needs room before the pattern's end: 744 + 24 = 768 leaves none, 720 + 47 = 767
    // leaves a tick. Key names put 60 at C3, as 60 / 12 - 2 = 3; 127 gives octave 8 and remainder
    // 7, a G.
    const ValueCase cases[]{
        {"VEL at the top", StepFunction::velocity, {.velocity = 127}, sixteenths, "127", true, false},
        {"VEL at the bottom", StepFunction::velocity, {.velocity = 1}, sixteenths, "1", false, true},
        {"VEL inside", StepFunction::velocity, {.velocity = 100}, sixteenths, "100", true, true},
        {"PAN left", StepFunction::pan, {.panPercent = -12}, sixteenths, "L12", true, true},
        {"PAN centre", StepFunction::pan, {.panPercent = 0}, sixteenths, "C", true, true},
        {"PAN right", StepFunction::pan, {.panPercent = 5}, sixteenths, "R5", true, true},
        {"PAN hard left", StepFunction::pan, {.panPercent = -100}, sixteenths, "L100", false, true},
        {"PAN hard right", StepFunction::pan, {.panPercent = 100}, sixteenths, "R100", true, false},
        {"NUDGE at the bottom", StepFunction::nudge, {.nudgePercent = -30}, sixteenths, "-30", false, true},
        {"NUDGE one above the bottom", StepFunction::nudge, {.nudgePercent = -29}, sixteenths, "-29", true, true},
        {"NUDGE positive", StepFunction::nudge, {.nudgePercent = 5}, sixteenths, "+5", true, true},
        {"NUDGE zero", StepFunction::nudge, {.nudgePercent = 0}, sixteenths, "0", true, true},
        {"NUDGE at the top", StepFunction::nudge, {.nudgePercent = 30}, sixteenths, "+30", true, false},
        {"KEY lowest", StepFunction::key, {.key = 0}, sixteenths, "C-2", false, true},
        {"KEY highest", StepFunction::key, {.key = 127}, sixteenths, "G8", true, false},
        {"KEY middle C", StepFunction::key, {.key = 60}, sixteenths, "C3", true, true},
        {"KEY sharp", StepFunction::key, {.key = 61}, sixteenths, "C#3", true, true},
        {"LENGTH one step", StepFunction::length, {.lengthTicks = 24}, sixteenths, "1x", false, true},
        {"LENGTH 30 ticks", StepFunction::length, {.lengthTicks = 30}, sixteenths, "1x", true, true},
        {"LENGTH a step and a half", StepFunction::length, {.lengthTicks = 36}, sixteenths, "2x", true, true},
        {"LENGTH two steps", StepFunction::length, {.lengthTicks = 48}, sixteenths, "2x", true, true},
        {"LENGTH a few ticks", StepFunction::length, {.lengthTicks = 5}, sixteenths, "1x", false, true},
        {"LENGTH on the last step",
         StepFunction::length,
         {.startTick = 744, .lengthTicks = 24},
         sixteenths,
         "1x",
         false,
         false},
        {"LENGTH ending a tick early",
         StepFunction::length,
         {.startTick = 720, .lengthTicks = 47},
         sixteenths,
         "2x",
         true,
         true},
        {"LENGTH without a pattern", StepFunction::length, {.lengthTicks = 24}, {24, 0, 0}, "1x", false, false},
        {"LENGTH without step ticks", StepFunction::length, {.lengthTicks = 30}, noStepTicks, "30", true, true},
        {"LENGTH of one tick without step ticks",
         StepFunction::length,
         {.lengthTicks = 1},
         noStepTicks,
         "1",
         false,
         true},
        {"SLICE without slices", StepFunction::slice, {.sliceNumber = 0}, sixteenths, "--", false, false},
        {"SLICE none chosen", StepFunction::slice, {.sliceNumber = 0}, eightSlices, "--", false, true},
        {"SLICE inside", StepFunction::slice, {.sliceNumber = 3}, eightSlices, "3", true, true},
        {"SLICE the last", StepFunction::slice, {.sliceNumber = 8}, eightSlices, "8", true, false},
        {"no function", StepFunction::none, {}, sixteenths, "", false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (qo::desktop::stepValueText (c.function, c.event, c.context).toStdString(), c.text);
        EXPECT_EQ (qo::desktop::canStepValue (c.function, c.event, -1, c.context), c.downEnabled);
        EXPECT_EQ (qo::desktop::canStepValue (c.function, c.event, 1, c.context), c.upEnabled);
        EXPECT_EQ (qo::desktop::canStepValue (c.function, c.event, -7, c.context), c.downEnabled)
            << "any negative direction is down";
        // Zero is no direction, so it is refused even where both arrows are enabled.
        EXPECT_FALSE (qo::desktop::canStepValue (c.function, c.event, 0, c.context));
    }
}

//==============================================================================
namespace step_value_functions_test
{
// A real session over an engine holding one two-bar 1/16 pattern of group A.
struct StepValueSession : ::testing::Test
{
    StepValueSession() { patternId = stores.addPattern (0, "BEAT"); }

    // Adds the event on pad 0 through the session, not directly in the engine, and returns its id;
    // the callers treat 0 as failure.
    std::uint64_t addEvent (const qo::sequencer::PhraseEventSettings& settings, qo::sequencer::Tick start = 0)
    {
        return session.addPatternEvent (stores.engine, patternId, 0, start, settings);
    }

    // Searches the phrases of all pads, since the id alone does not tell the pad. The result is a
    // copy, so one taken before a change still holds the old values afterwards. The fixture's
    // pattern must exist, as the lookup is dereferenced at once.
    std::optional<PhraseEvent> eventOf (std::uint64_t eventId) const
    {
        for (const auto& phrase : stores.engine.getPatternEngine().findPattern (patternId)->padPhrases)
            for (const auto& event : phrase.events)
                if (event.eventId == eventId)
                    return event;

        return std::nullopt;
    }

    // Reads the event afresh so that the step starts from the stored value. The id must exist:
    // value() throws on an empty optional, which is why the test for a removed event calls
    // applyStepValue itself.
    bool apply (std::uint64_t eventId, StepFunction function, int delta, const StepValueContext& context)
    {
        const auto event = eventOf (eventId);
        return qo::desktop::applyStepValue (session, stores.engine, patternId, event.value(), function, delta, context);
    }

    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    // Set in the constructor body, after the stores exist.
    std::uint64_t patternId = 0;
};

// One arrow step: the event as added, the step, and the result. The expected number is the raw
// field value, not the shown text, so lengths are in ticks.
struct ApplyCase
{
    const char* what;
    StepFunction function;
    qo::sequencer::PhraseEventSettings settings;
    qo::sequencer::Tick start;
    int delta;
    StepValueContext context;
    // Expected both as the return value and as a rise of the session's model generation.
    bool changed;
    std::int64_t expected;
};
} // namespace step_value_functions_test

using namespace step_value_functions_test;

TEST_F (StepValueSession, AnArrowStepGoesThroughTheSessionClampedToTheFieldsRange)
{
    // A length moves by whole steps but does not snap to them: 30 - 24 = 6, and 30 - 48 is held at
    // 1. At start 744 only 24 ticks remain before 768, so 12 + 24 = 36 is cut to 24. A step that
    // is clamped but still moves the value counts as a change, such as velocity 125 by 5 giving
    // 127.
    const ApplyCase cases[]{
        {"VEL up", StepFunction::velocity, {.velocity = 100}, 0, 1, sixteenths, true, 101},
        {"VEL down", StepFunction::velocity, {.velocity = 100}, 0, -1, sixteenths, true, 99},
        {"VEL clamped at the top", StepFunction::velocity, {.velocity = 125}, 0, 5, sixteenths, true, 127},
        {"VEL at the top", StepFunction::velocity, {.velocity = 127}, 0, 1, sixteenths, false, 127},
        {"VEL at the bottom", StepFunction::velocity, {.velocity = 1}, 0, -1, sixteenths, false, 1},
        {"PAN left", StepFunction::pan, {.panPercent = 0}, 0, -1, sixteenths, true, -1},
        {"PAN clamped right", StepFunction::pan, {.panPercent = 98}, 0, 5, sixteenths, true, 100},
        {"NUDGE down to the limit", StepFunction::nudge, {.nudgePercent = -29}, 0, -1, sixteenths, true, -30},
        {"NUDGE at the limit", StepFunction::nudge, {.nudgePercent = -30}, 0, -1, sixteenths, false, -30},
        {"KEY up", StepFunction::key, {.key = 60}, 0, 1, sixteenths, true, 61},
        {"KEY at the top", StepFunction::key, {.key = 127}, 0, 1, sixteenths, false, 127},
        {"LENGTH one step up", StepFunction::length, {.lengthTicks = 24}, 0, 1, sixteenths, true, 48},
        {"LENGTH one step down", StepFunction::length, {.lengthTicks = 30}, 0, -1, sixteenths, true, 6},
        {"LENGTH never below a tick", StepFunction::length, {.lengthTicks = 30}, 0, -2, sixteenths, true, 1},
        {"LENGTH cut at the pattern's end", StepFunction::length, {.lengthTicks = 12}, 744, 1, sixteenths, true, 24},
        {"LENGTH already at the end", StepFunction::length, {.lengthTicks = 24}, 744, 1, sixteenths, false, 24},
        {"LENGTH by a tick without step ticks", StepFunction::length, {.lengthTicks = 30}, 0, 1, noStepTicks, true, 31},
        {"SLICE up", StepFunction::slice, {.sliceNumber = 0}, 0, 1, eightSlices, true, 1},
        {"SLICE not past the count", StepFunction::slice, {.sliceNumber = 8}, 0, 1, eightSlices, false, 8},
        {"SLICE without slices", StepFunction::slice, {.sliceNumber = 0}, 0, 1, sixteenths, false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one pattern and remove nothing between them, so each one follows its own
        // event by id.
        const auto id = addEvent (c.settings, c.start);
        ASSERT_NE (id, 0u);
        const auto before = eventOf (id).value();
        // Taken after the event is added; otherwise the adding itself could pass for a change made
        // by the step.
        const auto generation = session.getModelGeneration();

        EXPECT_EQ (apply (id, c.function, c.delta, c.context), c.changed);

        const auto after = eventOf (id).value();
        EXPECT_EQ (qo::desktop::stepFieldValue (c.function, after), c.expected);
        // Checks both ways: a real change must raise the generation, and a refused one must leave
        // it alone.
        EXPECT_EQ (session.getModelGeneration() > generation, c.changed) << "a step at the limit stores nothing";

        EXPECT_EQ (after.startTick, before.startTick);
        // Compares the fields of the other five functions with the copy taken before the step, so
        // a write that resets a neighbouring field fails here.
        for (const auto other : allFunctions)
        {
            if (other != c.function)
            {
                EXPECT_EQ (qo::desktop::stepFieldValue (other, after), qo::desktop::stepFieldValue (other, before))
                    << "only the function's field changes";
            }
        }
    }
}

TEST_F (StepValueSession, NoFunctionNoDirectionOrAMissingEventChangesNothing)
{
    const auto id = addEvent ({.velocity = 100});
    // This copy is used again after the removal, when the event can no longer be read from the
    // engine.
    const auto event = eventOf (id).value();
    const auto generation = session.getModelGeneration();

    EXPECT_FALSE (apply (id, StepFunction::none, 1, sixteenths));
    EXPECT_FALSE (apply (id, StepFunction::velocity, 0, sixteenths));
    // Compares the whole event, not just the velocity.
    EXPECT_EQ (eventOf (id), event);
    EXPECT_EQ (session.getModelGeneration(), generation);

    ASSERT_TRUE (session.removePatternEvent (stores.engine, patternId, id));
    // A new baseline, because the removal is itself an edit made through the session.
    const auto afterRemoval = session.getModelGeneration();

    for (const auto function : allFunctions)
    {
        SCOPED_TRACE (qo::desktop::stepFunctionCaption (function).toStdString());
        // Passes the old copy directly. With eightSlices, SLICE has a count to step within, so a
        // refusal cannot come from a lack of slices.
        EXPECT_FALSE (qo::desktop::applyStepValue (session, stores.engine, patternId, event, function, 1, eightSlices));
        // The fixture's engine holds a single pattern, so the next id matches none.
        EXPECT_FALSE (
            qo::desktop::applyStepValue (session, stores.engine, patternId + 1, event, function, 1, eightSlices))
            << "a pattern that does not exist";
    }

    EXPECT_EQ (session.getModelGeneration(), afterRemoval);
    // The refused steps must not bring the removed event back from the copy either.
    EXPECT_EQ (stores.engine.getPatternEngine().findPattern (patternId)->eventCount(), 0u);
}
