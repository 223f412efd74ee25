#include "desktop/mcp/TransportJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::playbackTargetToJson;
using qo::desktop::transportToJson;
using qo::desktop::test::jsonText;
using qo::domain::PlaybackTarget;

namespace
{

TEST (TransportJson, PlaybackTargetNamesItsKindAndASequencesNumber)
{
    struct Case
    {
        PlaybackTarget target;
        const char* json;
    };
    const Case cases[]{{PlaybackTarget::song(), R"({"kind": "song"})"},
                       {PlaybackTarget::sequence (12), R"({"kind": "sequence", "sequenceNumber": 12})"},
                       {PlaybackTarget::pattern(), R"({"kind": "pattern"})"}};

    for (const auto& c : cases)
        EXPECT_EQ (jsonText (playbackTargetToJson (c.target)), c.json);
}

TEST (TransportJson, ReadsTheSessionsStateAndTheEnginesPositionAndSignature)
{
    qo::desktop::test::ProjectStateTestProject project;
    auto& session = project.session;
    auto& engine = *project.engine;
    ASSERT_TRUE (session.setTimeSignature (engine, 3, 4));
    ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::song()));
    session.startTransport();

    EXPECT_EQ (jsonText (transportToJson (session, engine)),
               R"({"status": "playing", "isSequencerPlaying": false, "playheadTick": 0, "playbackPatternId": )" +
                   std::to_string (engine.getActivePlaybackPatternId()) +
                   R"(, "signatureNumerator": 3, "signatureDenominator": 4, "signature": "3/4", )"
                   R"("activePlaybackTarget": {"kind": "song"}})");
}

} // namespace
