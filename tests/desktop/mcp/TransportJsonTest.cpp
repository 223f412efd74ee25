/*
 * Checks the transport JSON built from a session and an engine. The first test sets three playback
 * targets in turn and compares that one property; the second sets a signature, a target and a
 * start, then compares the whole object.
 */
#include "desktop/mcp/TransportJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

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

    qo::desktop::test::ProjectStateTestProject project;

    for (const auto& c : cases)
    {
        // A target the session refuses ends the test here, so the JSON is compared only for a
        // target that was really set.
        ASSERT_TRUE (project.session.setActivePlaybackTarget (c.target));
        const auto transport = transportToJson (project.session, *project.engine);
        EXPECT_EQ (jsonText (transport["activePlaybackTarget"]), c.json);
    }
}

TEST (TransportJson, ReadsTheSessionsStateAndTheEnginesPositionAndSignature)
{
    qo::desktop::test::ProjectStateTestProject project;
    auto& session = project.session;
    auto& engine = *project.engine;
    ASSERT_TRUE (session.setTimeSignature (engine, 3, 4));
    ASSERT_TRUE (session.setActivePlaybackTarget (PlaybackTarget::song()));
    session.startTransport();

    // After startTransport alone the status is "playing" while isSequencerPlaying is still false,
    // so the two must not be merged. The pattern id is read from the engine, as the test does not
    // choose it.
    EXPECT_EQ (jsonText (transportToJson (session, engine)),
               R"({"status": "playing", "isSequencerPlaying": false, "playheadTick": 0, "playbackPatternId": )" +
                   std::to_string (engine.getActivePlaybackPatternId()) +
                   R"(, "signatureNumerator": 3, "signatureDenominator": 4, "signature": "3/4", )"
                   R"("activePlaybackTarget": {"kind": "song"}})");
}

} // namespace
