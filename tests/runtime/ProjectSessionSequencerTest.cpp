/*
 * Checks the session's pattern edits: clearing one pad's phrase, clearing all events, deleting a
 * pattern and assigning one to the active sequence. The patterns live in the engine, which is
 * passed to each edit, while the session keeps a serialised copy in its project. A successful
 * clear or delete must therefore change the engine, store the new text, raise the model generation
 * once and tell the listener once. A refused one must leave all of that alone.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using qo::runtime::ProjectSession;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::SessionCounters;

namespace project_session_sequencer_test
{

// Each test starts with a pattern "BEAT" that has one event on pad 3 and one on pad 5. They are
// put straight into the engine, past the session, so the session starts with no edit of its own.
class SessionSequencerTest : public ::testing::Test
{
protected:
    SessionSequencerTest()
    {
        patternId = patterns().createPattern (0, "BEAT");
        // addEvent returns 0 when it adds nothing. EXPECT is used because the ASSERT macros return
        // from the function and cannot be used in a constructor.
        EXPECT_NE (patterns().addEvent (patternId, 3, 0, {}), 0u);
        EXPECT_NE (patterns().addEvent (patternId, 5, 24, {}), 0u);
        session.addListener (&listener);
    }

    // The listener is declared after the session and so destroyed before it, which is why it is
    // detached here.
    ~SessionSequencerTest() override { session.removeListener (&listener); }

    qo::sequencer::SequencerPatternEngine& patterns() { return engine->getPatternEngine(); }

    /** The edit changed nothing: no counter, no flag, no callback, the same stored text. */
    void expectUntouched (const SessionCounters& counters, const std::string& json)
    {
        EXPECT_EQ (SessionCounters::of (session), counters);
        EXPECT_EQ (session.getProject().sequencerStateJson(), json);
        EXPECT_TRUE (listener.calls.empty());
    }

    /** The edit was committed once. */
    void expectCommitted (const SessionCounters& before)
    {
        // Exactly one step, so an edit made of several changes still counts as a single commit.
        EXPECT_EQ (session.getModelGeneration(), before.modelGeneration + 1);
        EXPECT_TRUE (session.hasUnsavedChanges());
        EXPECT_EQ (session.getProject().sequencerStateJson(), engine->serializeSequencerState());
        // Compares the whole list, so it only holds if nothing was recorded before the edit under
        // test.
        EXPECT_EQ (listener.calls, std::vector<std::string>{"sequencerStateChanged"});
    }

    std::unique_ptr<qo::audio::PadAuditionEngine> engine = std::make_unique<qo::audio::PadAuditionEngine>();
    ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    RecordingListener listener;
    std::uint64_t patternId = 0;
};

} // namespace project_session_sequencer_test

using namespace project_session_sequencer_test;

TEST_F (SessionSequencerTest, ClearPadPhraseRefusesWhatItCannotClear)
{
    struct Case
    {
        std::uint64_t pattern;
        int pad;
    };

    // The 1 stands for the real pattern id, which is only known at run time and is put in by the
    // loop. The rows cover unknown patterns, pad numbers just outside 0 to 127, and pads 19 and 4,
    // which have no events in this pattern.
    const Case cases[] = {{999, 3}, {0, 3}, {1, -1}, {1, 128}, {1, 19}, {1, 4}};
    const auto counters = SessionCounters::of (session);
    const auto json = session.getProject().sequencerStateJson();

    for (const auto& c : cases)
    {
        const auto pattern = c.pattern == 1 ? patternId : c.pattern;
        EXPECT_FALSE (session.clearPadPhrase (*engine, pattern, c.pad)) << c.pattern << " " << c.pad;
    }

    expectUntouched (counters, json);
    EXPECT_NE (patterns().findPadPhrase (patternId, 3), nullptr);
}

TEST_F (SessionSequencerTest, ClearPadPhraseRemovesThePadAndLoopsThePatternOverTheActiveSequence)
{
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.clearPadPhrase (*engine, patternId, 3));

    EXPECT_EQ (patterns().findPadPhrase (patternId, 3), nullptr);
    EXPECT_NE (patterns().findPadPhrase (patternId, 5), nullptr);
    // Refused because clearing the phrase has already assigned the pattern to the active sequence.
    // Being refused, it adds no listener call that would upset the commit check below.
    EXPECT_FALSE (session.assignPatternToActiveSequence (*engine, patternId));
    expectCommitted (counters);
}

TEST_F (SessionSequencerTest, AssignmentNeedsASequenceTarget)
{
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::song()));
    EXPECT_FALSE (session.assignPatternToActiveSequence (*engine, patternId));

    // The session accepts a sequence id as target even when no such sequence exists; the
    // assignment is what fails.
    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::sequence (42)));
    EXPECT_FALSE (session.assignPatternToActiveSequence (*engine, patternId));

    ASSERT_TRUE (session.setActivePlaybackTarget (qo::domain::PlaybackTarget::defaultTarget()));
    EXPECT_TRUE (session.assignPatternToActiveSequence (*engine, patternId));
    // The pattern is already assigned, so repeating it changes nothing and returns false.
    EXPECT_FALSE (session.assignPatternToActiveSequence (*engine, patternId));
}

TEST_F (SessionSequencerTest, ClearPatternEventsKeepsThePattern)
{
    EXPECT_FALSE (session.clearPatternEvents (*engine, 999));
    EXPECT_TRUE (listener.calls.empty());
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.clearPatternEvents (*engine, patternId));

    // An ASSERT, since the pattern itself must survive: without it the two missing phrases below
    // would prove nothing.
    ASSERT_NE (patterns().findPattern (patternId), nullptr);
    EXPECT_EQ (patterns().findPadPhrase (patternId, 3), nullptr);
    EXPECT_EQ (patterns().findPadPhrase (patternId, 5), nullptr);
    expectCommitted (counters);
}

TEST_F (SessionSequencerTest, DeletePatternRemovesItEverywhere)
{
    // Puts the pattern into a sequence first, so deleting it has a reference to remove as well.
    ASSERT_TRUE (session.assignPatternToActiveSequence (*engine, patternId));
    EXPECT_FALSE (session.deletePattern (*engine, 999));
    // Covers the assignment too: although it succeeded, it made no listener call.
    EXPECT_TRUE (listener.calls.empty());
    const auto counters = SessionCounters::of (session);

    EXPECT_TRUE (session.deletePattern (*engine, patternId));

    EXPECT_EQ (patterns().findPattern (patternId), nullptr);
    // Searches the stored text for the name, so a leftover anywhere in the saved state is found,
    // not just in the engine's pattern list.
    EXPECT_EQ (session.getProject().sequencerStateJson().find ("BEAT"), std::string::npos);
    expectCommitted (counters);
}
