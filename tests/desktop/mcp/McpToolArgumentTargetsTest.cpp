/*
 * Checks how JSON tool arguments become pads, groups, audio tracks and buses of a project session.
 * For accepted input a test parses JSON text, passes it with the session to the parser and
 * compares the returned target field by field. For refused input the same call runs inside
 * toolRefusal, which hands back the text of the thrown ToolError, or "<accepted>" when nothing was
 * thrown. The expected answers rest on the gaps of makeProject: group 2 lacks one pad, groups
 * above 4 do not exist, and 7 is the one audio track id.
 */
#include "desktop/mcp/McpToolArgumentTargets.h"

#include "domain/AudioTrack.h"
#include "domain/ProjectFactory.h"
#include "mcp/ToolDefinition.h"

#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace qo::desktop
{
namespace
{
    using runtime::MixerInsertTarget;

    using qo::test::parseToolArguments;
    using qo::test::toolRefusal;

    // Four groups, group 2 without its pad 5, and one audio track with the id 7.
    domain::Project makeProject()
    {
        auto project = domain::makeNewProject (4);
        // Vector indices count from 0, so groups()[1] is group 2 and begin() + 4 is pad 5. The
        // erase moves the later pads one slot down, which puts pad 6 at index 4, so a lookup by
        // position would answer with the wrong pad.
        auto& pads = project.groups()[1].padTracks();
        pads.erase (pads.begin() + 4);
        project.addAudioTrack (domain::AudioTrack (7, "AUDIO 7", {}, {}, {}, domain::AudioTrackChannelMode::stereo,
                                                   domain::AudioTrackKind::audio, std::nullopt, {}));
        return project;
    }

    // googletest builds a new fixture object for each test, so no test sees a session that another
    // one has used.
    class McpToolArgumentTargetsTest : public ::testing::Test
    {
    protected:
        runtime::ProjectSession session{makeProject()};
    };

    TEST_F (McpToolArgumentTargetsTest, RequirePadFindsThePadAtItsAddress)
    {
        // Pad 6 of group 2 comes after the gap: index 5 of the shortened vector holds pad 7, so
        // the right id shows that the lookup goes by the pad's own number.
        EXPECT_EQ (requirePad (session, 2, 6).id().text(), "pad-track-2-6");
        EXPECT_EQ (requirePad (session, 4, 16).id().text(), "pad-track-4-16");

        const struct
        {
            // 64 bits wide, so 65537 reaches requirePad whole; its low 16 bits are 1 (65536 + 1).
            juce::int64 group;
            juce::int64 pad;
            const char* message;
        } missing[] = {
            {2, 5, "No pad at groupIndex 2, padIndex 5"},
            {5, 1, "No pad at groupIndex 5, padIndex 1"},
            {0, 1, "No pad at groupIndex 0, padIndex 1"},
            {1, 17, "No pad at groupIndex 1, padIndex 17"},
            // Would name pad-track-1-1 if narrowed to 16 bits unchecked.
            {65537, 65537, "No pad at groupIndex 65537, padIndex 65537"},
        };
        for (const auto& c : missing)
            EXPECT_EQ (toolRefusal ([&] { requirePad (session, c.group, c.pad); }), c.message)
                << c.group << "/" << c.pad;
    }

    TEST_F (McpToolArgumentTargetsTest, MixerTargetOfEveryKind)
    {
        // The fractions of 1.9 and 2.5 are cut off, giving pad 2 of group 1. Members the kind does
        // not use are not checked: "extra" and the textual groupIndex of send_a both pass. Fields
        // that do not belong to the kind are expected to stay empty or 0.
        const struct
        {
            const char* arguments;
            std::int32_t kind;
            const char* padText;
            std::uint16_t groupId;
            std::uint64_t trackId;
        } cases[] = {
            {R"({"target":{"kind":"pad","groupIndex":3,"padIndex":16}})", MixerInsertTarget::pad, "pad-track-3-16", 0,
             0},
            {R"({"target":{"kind":"pad","groupIndex":1.9,"padIndex":2.5,"extra":1}})", MixerInsertTarget::pad,
             "pad-track-1-2", 0, 0},
            {R"({"target":{"kind":"group","groupIndex":4}})", MixerInsertTarget::group, "", 4, 0},
            {R"({"target":{"kind":"audio_track","audioTrackId":7}})", MixerInsertTarget::audioTrack, "", 0, 7},
            {R"({"target":{"kind":"send_a","groupIndex":"ignored"}})", MixerInsertTarget::sendA, "", 0, 0},
            {R"({"target":{"kind":"send_b"}})", MixerInsertTarget::sendB, "", 0, 0},
            {R"({"target":{"kind":"master"}})", MixerInsertTarget::master, "", 0, 0},
        };
        for (const auto& c : cases)
        {
            const auto target = parseMixerTarget (session, parseToolArguments (c.arguments));
            EXPECT_EQ (target.kind, c.kind) << c.arguments;
            EXPECT_EQ (target.padTrackId.text(), c.padText) << c.arguments;
            EXPECT_EQ (target.groupId, c.groupId) << c.arguments;
            EXPECT_EQ (target.audioTrackId, c.trackId) << c.arguments;
        }
    }

    // The first check that fails decides the text, from the presence of target down to the lookup
    // in the session. With padIndex 99 and no groupIndex the missing groupIndex is reported; with
    // groupIndex 9 its range is, and padIndex 99 is not mentioned. Range comes before existence:
    // group 6 lies within 1 to 8 but not in this project, hence "No pad" and not the range text.
    TEST_F (McpToolArgumentTargetsTest, MixerTargetRefusalsInCheckOrder)
    {
        // Kinds are matched exactly. "Pad" and " master" are refused, so neither case nor
        // surrounding space is forgiven here, unlike in the timing grid names.
        const char* sixKinds = "target.kind must be pad, group, audio_track, send_a, send_b, or master";
        const struct
        {
            const char* arguments;
            const char* message;
        } cases[] = {
            {R"({})", "Missing required argument: target"},
            {R"([])", "Missing required argument: target"},
            {R"({"target":null})", "target must be an object"},
            {R"({"target":"master"})", "target must be an object"},
            {R"({"target":[{"kind":"master"}]})", "target must be an object"},
            {R"({"target":{}})", "Missing required argument: kind"},
            {R"({"target":{"kind":5}})", "kind must be a string"},
            {R"({"target":{"kind":"Pad"}})", sixKinds},
            {R"({"target":{"kind":" master"}})", sixKinds},
            {R"({"target":{"kind":"send"}})", sixKinds},
            {R"({"target":{"kind":"pad","padIndex":99}})", "Missing required argument: groupIndex"},
            {R"({"target":{"kind":"pad","groupIndex":9,"padIndex":99}})", "groupIndex must be between 1 and 8"},
            {R"({"target":{"kind":"pad","groupIndex":2}})", "Missing required argument: padIndex"},
            {R"({"target":{"kind":"pad","groupIndex":2,"padIndex":true}})", "padIndex must be an integer"},
            {R"({"target":{"kind":"pad","groupIndex":2,"padIndex":17}})", "padIndex must be between 1 and 16"},
            {R"({"target":{"kind":"pad","groupIndex":2,"padIndex":5}})", "No pad at groupIndex 2, padIndex 5"},
            {R"({"target":{"kind":"pad","groupIndex":6,"padIndex":1}})", "No pad at groupIndex 6, padIndex 1"},
            {R"({"target":{"kind":"group","groupIndex":"1"}})", "groupIndex must be an integer"},
            {R"({"target":{"kind":"group","groupIndex":0}})", "groupIndex must be between 1 and 8"},
            {R"({"target":{"kind":"group","groupIndex":5}})", "No group at groupIndex 5"},
            {R"({"target":{"kind":"audio_track"}})", "Missing required argument: audioTrackId"},
            {R"({"target":{"kind":"audio_track","audioTrackId":0}})",
             "audioTrackId must be between 1 and 9223372036854775807"},
            {R"({"target":{"kind":"audio_track","audioTrackId":8}})", "No audio track with id 8"},
        };
        // The parsed target is dropped; the call counts for what it throws.
        for (const auto& c : cases)
            EXPECT_EQ (toolRefusal ([&] { parseMixerTarget (session, parseToolArguments (c.arguments)); }), c.message)
                << c.arguments;
    }

    TEST_F (McpToolArgumentTargetsTest, NamedTargetArgumentIsReadAsTarget)
    {
        const auto target = parseMixerTargetArgument (
            session, parseToolArguments (R"({"source":{"kind":"group","groupIndex":2}})"), "source");
        EXPECT_EQ (target.kind, MixerInsertTarget::group);
        EXPECT_EQ (target.groupId, 2);

        // The argument name passed in appears in the text about a missing argument. The "target"
        // member of this input does not stand in for it, and the two later refusals keep saying
        // target even though they read source.
        EXPECT_EQ (toolRefusal (
                       [&] { parseMixerTargetArgument (session, parseToolArguments (R"({"target":{}})"), "source"); }),
                   "Missing required argument: source");
        EXPECT_EQ (
            toolRefusal ([&] { parseMixerTargetArgument (session, parseToolArguments (R"({"source":7})"), "source"); }),
            "target must be an object");
        EXPECT_EQ (
            toolRefusal (
                [&]
                { parseMixerTargetArgument (session, parseToolArguments (R"({"source":{"kind":"bus"}})"), "source"); }),
            "target.kind must be pad, group, audio_track, send_a, send_b, or master");
    }

    // The general target checks still apply: an unknown kind gets the text listing six kinds, and
    // a group that is not there is refused by the lookup. A known bus kind gets the narrower
    // automation text.
    TEST_F (McpToolArgumentTargetsTest, AutomationTargetRefusesTheBuses)
    {
        const struct
        {
            const char* arguments;
            const char* message;
        } cases[] = {
            {R"({"target":{"kind":"pad","groupIndex":1,"padIndex":1}})", "<accepted>"},
            {R"({"target":{"kind":"group","groupIndex":1}})", "<accepted>"},
            {R"({"target":{"kind":"audio_track","audioTrackId":7}})", "<accepted>"},
            {R"({"target":{"kind":"send_a"}})", "Automation target.kind must be pad, group, or audio_track"},
            {R"({"target":{"kind":"send_b"}})", "Automation target.kind must be pad, group, or audio_track"},
            {R"({"target":{"kind":"master"}})", "Automation target.kind must be pad, group, or audio_track"},
            {R"({"target":{"kind":"lane"}})", "target.kind must be pad, group, audio_track, send_a, send_b, or master"},
            {R"({"target":{"kind":"group","groupIndex":8}})", "No group at groupIndex 8"},
        };
        for (const auto& c : cases)
            EXPECT_EQ (toolRefusal ([&] { parseAutomationTarget (session, parseToolArguments (c.arguments)); }),
                       c.message)
                << c.arguments;
    }

} // namespace
} // namespace qo::desktop
