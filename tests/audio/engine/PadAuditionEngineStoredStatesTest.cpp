/*
 * Restores saved sequencer states from fixture files and checks what the engine holds afterwards.
 * One test reads the newer format section by section, one checks what is filled in for the older
 * format, and one writes both back and reads the result again. restore() loads the text into the
 * engine of the test, and const accessors then expose patterns, sequences, arrangement and
 * transport settings. The expected numbers mirror the content of the fixtures, so the two must
 * stay in step.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>

#include <utility>

/*
    Sequencer states as earlier versions stored them (tests/audio/fixtures):
    every later version must keep reading them.
*/
namespace qo::audio
{
namespace
{
    // A further stored format needs its own constant here and an entry in the loop of the last
    // test, which lists the versions by hand.
    constexpr const char* versionOne = "audio/fixtures/sequencer-state-1.json";
    constexpr const char* versionTwo = "audio/fixtures/sequencer-state-2.json";

    class PadAuditionEngineStoredStatesTest : public ::testing::Test
    {
    protected:
        // Returns void because GoogleTest's fatal ASSERT macros return without a value. The text
        // is checked first, so an empty fixture is reported as such and not as a failed restore.
        void restore (const char* fixture)
        {
            const auto text = test::readFixtureText (fixture);
            ASSERT_FALSE (text.empty()) << fixture;
            ASSERT_TRUE (engine.restoreSequencerState (text)) << fixture;
        }

        // Inside these const methods the engine is const too, so the checks go through its const
        // accessors and cannot edit the restored state by accident.
        const sequencer::SequencerPatternEngine& patterns() const { return engine.getPatternEngine(); }
        const sequencer::SequencerSequenceEngine& sequences() const { return engine.getSequenceEngine(); }
        const sequencer::SequencerArrangement& arrangement() const { return engine.getArrangement(); }

        const PadAuditionEngine& engineView() const { return engine; }

        PadAuditionEngine engine{PadAuditionEngineOptions{0, 0}};
    };

    TEST_F (PadAuditionEngineStoredStatesTest, VersionTwoLoadsEverySection)
    {
        restore (versionTwo);

        ASSERT_EQ (patterns().patternCount(), 2);
        const auto* beat = patterns().findPattern (1);
        // Checks are fatal where later lines depend on them: a null pointer or a short event list
        // would otherwise be dereferenced or indexed.
        ASSERT_NE (beat, nullptr);
        EXPECT_EQ (beat->name, "BEAT");
        EXPECT_EQ (beat->bars, 2);
        const auto* kick = patterns().findPadPhrase (1, 0);
        ASSERT_NE (kick, nullptr);
        ASSERT_EQ (kick->events.size(), 2u);
        EXPECT_EQ (kick->events[0].velocity, 110);
        EXPECT_EQ (kick->events[0].key, 62);
        EXPECT_EQ (kick->events[0].lengthTicks, 48);
        EXPECT_EQ (kick->events[0].panPercent, -25);
        EXPECT_EQ (kick->events[1].startTick, 192);
        ASSERT_NE (patterns().findPadPhrase (1, 3), nullptr);
        EXPECT_EQ (patterns().findPadPhrase (1, 3)->probabilityPercent, 50);
        EXPECT_EQ (patterns().nextEventId(), 5u);

        ASSERT_EQ (sequences().sequenceCount(), 2);
        const auto* bridge = sequences().findSequence (2);
        ASSERT_NE (bridge, nullptr);
        EXPECT_EQ (bridge->name, "BRIDGE");
        // Exact comparison works for the floating-point values in these tests, because numbers
        // such as 100.0, 128.0 and -6.0 have an exact binary form.
        EXPECT_EQ (bridge->tempoBpm, 100.0);
        ASSERT_NE (sequences().findSequence (1), nullptr);
        EXPECT_EQ (sequences().findSequence (1)->patternSlots.size(), 2u);

        EXPECT_EQ (arrangement().padClipCount(), 4);
        EXPECT_EQ (arrangement().sequenceBlockCount(), 1);
        ASSERT_EQ (arrangement().audioClipCount(), 1);
        const auto* vocal = arrangement().audioClipAt (0);
        EXPECT_EQ (vocal->timelineStartTick, 768);
        EXPECT_EQ (vocal->fadeInTicks, 12);
        EXPECT_EQ (vocal->fadeOutTicks, 24);
        EXPECT_EQ (vocal->gainDb, -6.0f);
        ASSERT_EQ (arrangement().midiClipCount(), 1);
        const auto* melody = arrangement().midiClipAt (0);
        EXPECT_EQ (melody->audioTrackId, 6u);
        ASSERT_EQ (melody->notes.size(), 2u);
        EXPECT_EQ (melody->notes[1].key, 67);

        EXPECT_EQ (engineView().getSignatureNumerator(), 3);
        EXPECT_EQ (engineView().getSignatureDenominator(), 4);
        // The engine's tempo of 128 is kept apart from the 100 of sequence 2, although sequence 2
        // is the active playback target.
        EXPECT_EQ (engineView().getTempoBpm(), 128.0);
        EXPECT_TRUE (engineView().isSongLoopEnabled());
        EXPECT_EQ (engineView().getSongLoopStartTick(), 384);
        EXPECT_EQ (engineView().getSongLoopLengthTicks(), 768);
        EXPECT_EQ (engineView().getPlaybackTarget(), EnginePlaybackTarget::sequence);
        EXPECT_EQ (engineView().getActivePlaybackSequenceNumber(), 2);
    }

    // A version one state yields a single sequence built from the other restored values: it takes
    // the song tempo of 96 and gets one slot, for pattern 2 in group 1.
    TEST_F (PadAuditionEngineStoredStatesTest, VersionOneGetsTheSequenceItDidNotKeep)
    {
        restore (versionOne);

        EXPECT_EQ (engineView().getSongName(), "OLD SONG");
        EXPECT_EQ (engineView().getTempoBpm(), 96.0);
        ASSERT_EQ (patterns().patternCount(), 2);

        // Its one sequence plays the active pattern in that pattern's group, from tick 0.
        ASSERT_EQ (sequences().sequenceCount(), 1);
        // The number is looked up by position, so the test does not depend on which number the
        // created sequence received.
        const auto* sequence = sequences().findSequence (sequences().sequenceNumberAt (0));
        ASSERT_NE (sequence, nullptr);
        EXPECT_EQ (sequence->tempoBpm, 96.0);
        ASSERT_EQ (sequence->patternSlots.size(), 1u);
        EXPECT_EQ (sequence->patternSlots[0].patternId, 2u);
        EXPECT_EQ (sequence->patternSlots[0].groupIndex, 1);
        EXPECT_EQ (sequence->patternSlots[0].startTick, 0);

        ASSERT_EQ (arrangement().padClipCount(), 1);
        EXPECT_EQ (arrangement().padClipAt (0)->timelineStartTick, 384);
    }

    // The first write may differ from the fixture, since version one is written back as version
    // two. What must hold is that reading the written text and writing it once more gives the
    // identical text.
    TEST_F (PadAuditionEngineStoredStatesTest, EveryStoredVersionIsWrittenBackInTheCurrentOneUnchanged)
    {
        for (const auto* fixture : {versionOne, versionTwo})
        {
            SCOPED_TRACE (fixture);
            // Both passes use the same engine, so the second restore runs over the state left by
            // the first and has to replace it.
            restore (fixture);
            const auto written = engine.serializeSequencerState();

            // A new engine for each pass ensures that the second text comes from the written state
            // alone and not from anything left in the first engine.
            PadAuditionEngine again (PadAuditionEngineOptions{0, 0});
            ASSERT_TRUE (again.restoreSequencerState (written));
            EXPECT_EQ (again.serializeSequencerState(), written);
            EXPECT_EQ (static_cast<int> (juce::JSON::parse (juce::String (written))["version"]), 2);
        }
    }
} // namespace
} // namespace qo::audio
