/*
 * Builds one target for each kind of mixer channel and compares both its JSON and its label with
 * fixed text, then does the same for the JSON of a mix. Because whole lines are compared, a
 * renamed key, a changed order or an extra field fails the test.
 */
#include "desktop/mcp/MixerJson.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

// How a mixer channel and its mix read in tool results and undo step names.

namespace qo::desktop
{
namespace
{
    TEST (MixerJson, EveryChannelKindHasItsFieldsAndLabel)
    {
        using Kind = runtime::MixerInsertTarget::Kind;

        runtime::MixerInsertTarget track;
        track.kind = Kind::audioTrack;
        track.audioTrackId = 9001;
        runtime::MixerInsertTarget sendA;
        sendA.kind = Kind::sendA;
        runtime::MixerInsertTarget sendB;
        sendB.kind = Kind::sendB;
        // kind takes a plain number, so a value outside the named kinds can be stored. Such a
        // target gives an empty object and the general label "MIXER", not a failure.
        runtime::MixerInsertTarget unknown;
        unknown.kind = 17;

        struct Case
        {
            runtime::MixerInsertTarget target;
            const char* json;
            const char* label;
        };

        // Group and pad numbers are 1-based and the group is shown as a letter: 3 becomes C and 8
        // becomes H. A target made without arguments is the master channel.
        const Case cases[] = {
            {runtime::MixerInsertTarget::forPad (domain::PadTrackId::fromGroupAndPad (3, 5)),
             R"({"kind": "pad", "groupIndex": 3, "padIndex": 5, "label": "GROUP C PAD 5"})", "GROUP C PAD 5"},
            {runtime::MixerInsertTarget::forGroup (8), R"({"kind": "group", "groupIndex": 8, "label": "GROUP H"})",
             "GROUP H"},
            {track, R"({"kind": "audio_track", "audioTrackId": 9001, "label": "AUDIO TRACK 9001"})",
             "AUDIO TRACK 9001"},
            {sendA, R"({"kind": "send_a", "label": "SEND A"})", "SEND A"},
            {sendB, R"({"kind": "send_b", "label": "SEND B"})", "SEND B"},
            {runtime::MixerInsertTarget(), R"({"kind": "master", "label": "MASTER"})", "MASTER"},
            {unknown, "{}", "MIXER"},
        };

        for (const auto& c : cases)
        {
            EXPECT_EQ (qo::test::oneLineJson (mixerTargetToJson (c.target)), c.json);
            EXPECT_EQ (mixerTargetLabel (c.target), c.label);
        }
    }

    TEST (MixerJson, AMixReadsItsSixValuesInOrder)
    {
        // soloed is left alone, so its false in the expected text comes from the default of a new
        // MixState.
        domain::MixState mix;
        mix.levelDecibels = -6.5;
        mix.pan = -0.25;
        mix.sendALevel = 0.5;
        mix.sendBLevel = 1.0;
        mix.muted = true;

        EXPECT_EQ (qo::test::oneLineJson (mixStateToJson (mix)),
                   R"({"levelDecibels": -6.5, "pan": -0.25, "sendALevel": 0.5, "sendBLevel": 1.0, "muted": true, )"
                   R"("soloed": false})");
    }

} // namespace
} // namespace qo::desktop
