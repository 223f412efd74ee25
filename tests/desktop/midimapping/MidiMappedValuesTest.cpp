/*
 * Checks the pure helpers that turn a mapped MIDI parameter into text, into a changed mix field or
 * into an insert's id and parameter index. Controller values arrive as fractions, so the tests
 * divide 0..127 by 127 before passing them on. The parameter id string picks the route: mix ids
 * change a MixState in place and report success, while insert ids are only taken apart. An id that
 * does not fit comes back as false or nullopt.
 */
#include "desktop/midimapping/MidiMappedValues.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using qo::domain::MidiMappedParameter;
using qo::domain::MixState;

TEST (MidiMappedValues, DescribesTheParameterForItsTarget)
{
    MidiMappedParameter parameter;
    parameter.parameterId = "mix.levelDecibels";
    parameter.parameterLabel = " Level ";
    parameter.targetLabel = "Group 1";
    EXPECT_EQ (describeMidiMappingTarget (parameter), "LEVEL for GROUP 1");

    // Without labels the id stands for the parameter and "TARGET" for the target.
    parameter.parameterLabel.clear();
    // Labels are trimmed before they are judged, so two spaces count as none. The id then appears
    // in its own case, whereas labels are upper-cased.
    parameter.targetLabel = "  ";
    EXPECT_EQ (describeMidiMappingTarget (parameter), "mix.levelDecibels for TARGET");
}

TEST (MidiMappedValues, SetsOneMixFieldFromAControllerValue)
{
    struct Case
    {
        const char* id;
        int controllerValue;
        // A pointer to member lets one loop read a different field for each row.
        double MixState::*field;
        double expected;
    };

    const Case cases[] = {
        {"mix.levelDecibels", 0, &MixState::levelDecibels, -96.0},
        {"mix.levelDecibels", 127, &MixState::levelDecibels, 12.0},
        {"mix.pan", 0, &MixState::pan, -1.0},
        {"mix.pan", 127, &MixState::pan, 1.0},
        {"mix.sendA", 127, &MixState::sendALevel, 1.0},
        {"mix.sendB", 0, &MixState::sendBLevel, 0.0},
    };

    for (const auto& c : cases)
    {
        MixState state;
        // Starting away from 0 makes the sendB row prove a write: its expected 0.0 cannot be a
        // leftover.
        state.sendBLevel = 0.5;
        ASSERT_TRUE (applyMixParameterValue (state, c.id, c.controllerValue / 127.0)) << c.id;
        EXPECT_DOUBLE_EQ (state.*c.field, c.expected) << c.id << " at " << c.controllerValue;
    }

    // Values outside 0..1 are clamped.
    MixState state;
    ASSERT_TRUE (applyMixParameterValue (state, "mix.levelDecibels", 3.0));
    EXPECT_DOUBLE_EQ (state.levelDecibels, 12.0);
}

TEST (MidiMappedValues, MuteAndSoloSwitchOnFromTheMiddleOfTheTravel)
{
    MixState state;
    // The switch point lies at 0.5: 64 / 127 is about 0.504 and turns mute on, 63 / 127 is about
    // 0.496 and turns it off.
    ASSERT_TRUE (applyMixParameterValue (state, "mix.mute", 64 / 127.0));
    EXPECT_TRUE (state.muted);
    ASSERT_TRUE (applyMixParameterValue (state, "mix.mute", 63 / 127.0));
    EXPECT_FALSE (state.muted);
    ASSERT_TRUE (applyMixParameterValue (state, "mix.solo", 1.0));
    EXPECT_TRUE (state.soloed);

    const auto before = state;
    // The mix prefix alone is not enough: an unknown id is refused and the state stays equal to
    // the copy taken before.
    EXPECT_FALSE (applyMixParameterValue (state, "mix.width", 1.0));
    EXPECT_FALSE (applyMixParameterValue (state, "pad.pitch", 1.0));
    EXPECT_EQ (state, before);
}

TEST (MidiMappedValues, TakesInsertParameterIdsApart)
{
    struct Case
    {
        const char* id;
        // The index has to be 0 to 4 and digits up to the end of the string: 004 reads as 4, while
        // 5, -1, 2x and a number too long for an int give nullopt. The insert id may itself hold
        // colons, so "insert:a:b:param:4" yields "a:b".
        std::optional<std::pair<std::string, int>> expected;
    };

    const Case cases[] = {
        {"insert:eq-1:param:2", std::make_pair (std::string ("eq-1"), 2)},
        {"insert:eq-1:param:0", std::make_pair (std::string ("eq-1"), 0)},
        {"insert:eq-1:param:004", std::make_pair (std::string ("eq-1"), 4)},
        {"insert:a:b:param:4", std::make_pair (std::string ("a:b"), 4)},
        {"insert:eq-1:param:5", std::nullopt},
        {"insert:eq-1:param:99999999999999999999", std::nullopt},
        {"insert:eq-1:param:-1", std::nullopt},
        {"insert:eq-1:param:2x", std::nullopt},
        {"insert:eq-1:param:", std::nullopt},
        {"insert::param:2xxxx", std::nullopt},
        {"insert:eq-1:bypass", std::nullopt},
        {"insert:x:param:1", std::make_pair (std::string ("x"), 1)},
        {"mix.levelDecibels", std::nullopt},
        {"insert:e:param:", std::nullopt},
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseInsertParameterKey (c.id), c.expected) << c.id;

    EXPECT_EQ (parseInsertBypassKey ("insert:eq-1:bypass"), std::optional<std::string> ("eq-1"));
    // An empty insert id is refused, since it could name no insert.
    EXPECT_EQ (parseInsertBypassKey ("insert::bypass"), std::nullopt);
    EXPECT_EQ (parseInsertBypassKey ("insert:eq-1:param:1"), std::nullopt);
}
