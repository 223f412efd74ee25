/*
 * Sends qo_set_mixer_channel to group, audio track, pad, send return and master channels and
 * compares the step text, the answer and the mix stored in the session. The second test separates
 * two kinds of refusal: a bad target is turned down before a step begins, while a bad or absent
 * field is turned down inside the step, which is then reverted. Its last call depends on the pan
 * set by its first one.
 */
#include "desktop/mcp/tools/mixer/MixerTools.h"

#include "tests/desktop/mcp/tools/timeline/TimelineToolTestHost.h"

#include <gtest/gtest.h>

// The mixer channel tool: the given values of one channel set as one project step named after
// them in a fixed order, the others kept; an unchanged call calls no setter.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class MixerToolsTest : public qo::test::TimelineToolTestHost
    {
    };

    TEST_F (MixerToolsTest, TheStepNamesTheGivenFieldsInTheirOrderAndTheOthersKeepTheirValues)
    {
        // The JSON gives soloed before pan, yet the step reads PAN/SOLO, so the order in the name
        // does not follow the order of the arguments.
        const auto answer = call ("qo_set_mixer_channel",
                                  R"({"target": {"kind": "group", "groupIndex": 2}, "soloed": true, "pan": 0.5})");

        EXPECT_EQ (steps.calls, (Calls{"begin Change PAN/SOLO for GROUP B", "commit"}));
        // The answer carries the whole mix, including the fields that were not given. The expected
        // generation is read after the call, so it is the one the edit left behind.
        EXPECT_EQ (qo::test::oneLineJson (answer),
                   R"({"ok": true, "modelGeneration": )" + juce::String (session.getModelGeneration()) +
                       R"(, "target": {"kind": "group", "groupIndex": 2, "label": "GROUP B"}, "mix": )"
                       R"({"levelDecibels": 0.0, "pan": 0.5, "sendALevel": 0.0, "sendBLevel": 0.0, "muted": false, )"
                       R"("soloed": true}})");
        EXPECT_EQ (session.findGroup (2)->mix().pan, 0.5);

        const auto trackId = addAudioTrack();
        // 12 is the inclusive top of the level range, which the refusal of 12.5 in the next test
        // bounds from the other side.
        const auto track = R"({"target": {"kind": "audio_track", "audioTrackId": )" + juce::String (trackId) +
                           R"(}, "levelDecibels": 12, "muted": true})";
        call ("qo_set_mixer_channel", track.toRawUTF8());
        EXPECT_EQ (steps.calls.back(), "commit");
        // The list still holds the two entries of the group call, so the begin of this call is
        // looked up as the last entry but one.
        EXPECT_EQ (steps.calls[steps.calls.size() - 2],
                   "begin Change LEVEL/MUTE for AUDIO TRACK " + std::to_string (trackId));
        EXPECT_EQ (session.findAudioTrack (trackId)->mix().levelDecibels, 12.0);

        // One call for each remaining kind of channel under test. The send_b case again gives its
        // fields in the other order, sendBLevel first, and is still named PAN/SEND B.
        const std::pair<const char*, const char*> channels[] = {
            {R"({"target": {"kind": "pad", "groupIndex": 1, "padIndex": 3}, "sendALevel": 0.25})",
             "begin Change SEND A for GROUP A PAD 3"},
            {R"({"target": {"kind": "send_b"}, "sendBLevel": 1, "pan": -1})", "begin Change PAN/SEND B for SEND B"},
            {R"({"target": {"kind": "master"}, "levelDecibels": -6})", "begin Change LEVEL for MASTER"},
        };

        for (const auto& [arguments, step] : channels)
        {
            steps.calls.clear();
            call ("qo_set_mixer_channel", arguments);
            EXPECT_EQ (steps.calls, (Calls{step, "commit"})) << arguments;
        }

        // The session counts send returns from 0, so 1 is send B.
        EXPECT_EQ (session.getSendReturnMix (1).sendBLevel, 1.0);
        EXPECT_EQ (session.getProject().masterMix().levelDecibels, -6.0);
        // These containers count from 0 while the tool counts from 1: group 1, pad 3 is
        // groups()[0], padTracks()[2].
        const auto& pad = session.getProject().groups()[0].padTracks()[2].mix();
        EXPECT_EQ (pad.sendALevel, 0.25);
        // Setting a send level must leave the pad's output route as it was.
        EXPECT_EQ (pad.outputRoute, domain::PadTrackOutputRoute::parentGroup);
    }

    TEST_F (MixerToolsTest, RefusalsChangeNothingAndTheCurrentValuesAgainCallNoSetter)
    {
        // Gives the group a pan that differs from its default, which the refused calls must keep
        // and the unchanged call at the end repeats.
        call ("qo_set_mixer_channel", R"({"target": {"kind": "group", "groupIndex": 2}, "pan": 0.5})");
        const auto generation = session.getModelGeneration();

        // The third column is the list of steps each call must leave. The step is named after the
        // channel, so a target that cannot be resolved leaves the list empty. With no field given
        // the name falls back to MIXER. In the second case pan 0.25 is valid but sendBLevel 2 is
        // not, and the whole call is turned down. Kinds are matched with their case, and 1 is not
        // taken as a boolean.
        const std::tuple<const char*, std::string, Calls> cases[] = {
            {R"({"target": {"kind": "group", "groupIndex": 2}})",
             "No mixer fields were provided",
             {"begin Change MIXER for GROUP B", "revert"}},
            {R"({"target": {"kind": "group", "groupIndex": 2}, "pan": 0.25, "sendBLevel": 2})",
             "sendBLevel must be between 0 and 1",
             {"begin Change PAN/SEND B for GROUP B", "revert"}},
            {R"({"target": {"kind": "group", "groupIndex": 2}, "levelDecibels": 12.5})",
             "levelDecibels must be between -96 and 12",
             {"begin Change LEVEL for GROUP B", "revert"}},
            {R"({"target": {"kind": "group", "groupIndex": 2}, "muted": 1})",
             "muted must be a boolean",
             {"begin Change MUTE for GROUP B", "revert"}},
            {R"({"target": {"kind": "Group", "groupIndex": 2}, "muted": true})",
             "target.kind must be pad, group, audio_track, send_a, send_b, or master",
             {}},
            {R"({"target": {"kind": "audio_track", "audioTrackId": 7}, "muted": true})",
             "No audio track with id 7",
             {}},
            {R"({"muted": true})", "Missing required argument: target", {}},
        };

        for (const auto& [arguments, text, stepCalls] : cases)
            expectRefusedWithoutChange ("qo_set_mixer_channel", arguments, text, stepCalls);

        steps.calls.clear();
        // Both values equal the stored ones: pan is 0.5 from the first call and muted was never
        // set. Had the refused pan of 0.25 stuck, this call would be a real change and the
        // generation would move.
        const auto same = call ("qo_set_mixer_channel",
                                R"({"target": {"kind": "group", "groupIndex": 2}, "pan": 0.5, "muted": false})");
        EXPECT_TRUE (static_cast<bool> (same["ok"]));
        EXPECT_EQ (session.getModelGeneration(), generation);
        EXPECT_EQ (steps.calls, (Calls{"begin Change PAN/MUTE for GROUP B", "commit"}))
            << "an unchanged call keeps the landed rule: a step, the generation unchanged";
    }

} // namespace
} // namespace qo::desktop
