/*
 * Checks both directions of the JSON form of a playback target. The reading test parses small JSON
 * texts and compares what readPlaybackTarget makes of each, and the writing test compares the
 * exact text that writePlaybackTarget yields.
 */
#include "project/PlaybackTargetJson.h"

#include "tests/project/ProjectJsonTestSupport.h"

#include <gtest/gtest.h>

using qo::test::parseJson;
namespace domain = qo::domain;
namespace project = qo::project;

TEST (PlaybackTargetJson, ReaderFallsBackToSequenceOneForAnythingUnusable)
{
    struct Case
    {
        const char* json;
        domain::PlaybackTarget expected;
    };

    // The rows mark the edges of accepted input: 99 is kept while 0, -3 and 150 become 1, and a
    // number written as 7.0 is refused although its value is whole. The kind is case-sensitive, so
    // "Song" counts as unknown, and a song ignores a stray sequenceNumber.
    const Case cases[] = {
        {R"({"kind": "pattern"})", domain::PlaybackTarget::pattern()},
        {R"({"kind": "song", "sequenceNumber": 4})", domain::PlaybackTarget::song()},
        {R"({"kind": "sequence", "sequenceNumber": 7})", domain::PlaybackTarget::sequence (7)},
        {R"({"kind": "sequence", "sequenceNumber": 99})", domain::PlaybackTarget::sequence (99)},
        {R"({"kind": "sequence", "sequenceNumber": 150})", domain::PlaybackTarget::sequence (1)},
        {R"({"kind": "sequence", "sequenceNumber": 0})", domain::PlaybackTarget::sequence (1)},
        {R"({"kind": "sequence", "sequenceNumber": -3})", domain::PlaybackTarget::sequence (1)},
        {R"({"kind": "sequence", "sequenceNumber": 7.0})", domain::PlaybackTarget::sequence (1)},
        {R"({"kind": "sequence"})", domain::PlaybackTarget::sequence (1)},
        {R"({"kind": "Song"})", domain::PlaybackTarget::sequence (1)},
        {R"({"kind": 2})", domain::PlaybackTarget::sequence (1)},
        {R"({})", domain::PlaybackTarget::sequence (1)},
        {R"(["song"])", domain::PlaybackTarget::sequence (1)},
        {"null", domain::PlaybackTarget::sequence (1)},
    };

    for (const auto& testCase : cases)
        EXPECT_EQ (project::readPlaybackTarget (parseJson (testCase.json)), testCase.expected) << testCase.json;
}

TEST (PlaybackTargetJson, OnlyASequenceTargetCarriesItsNumber)
{
    // The texts are compared whole, so an extra sequenceNumber on a pattern or song would fail
    // here.
    EXPECT_EQ (qo::test::jsonText (project::writePlaybackTarget (domain::PlaybackTarget::pattern())),
               R"({"kind": "pattern"})");
    EXPECT_EQ (qo::test::jsonText (project::writePlaybackTarget (domain::PlaybackTarget::song())),
               R"({"kind": "song"})");
    EXPECT_EQ (qo::test::jsonText (project::writePlaybackTarget (domain::PlaybackTarget::sequence (12))),
               R"({"kind": "sequence", "sequenceNumber": 12})");
}
