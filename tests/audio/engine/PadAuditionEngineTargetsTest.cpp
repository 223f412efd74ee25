/*
 * Checks how the engine chooses what to play (a pattern, a sequence, the song, a preview or
 * nothing) and which schedule it publishes for that choice. The tests build small patterns and
 * clips, call a target method, then read the published schedule through the test access class. No
 * block is rendered; the number of queued commands before and after a call shows whether it asked
 * for a stop. The later tests cover the song loop: its automatic length, its custom range, and the
 * playhead passing its end.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/sequencer/SequencerArrangementTestSupport.h"
#include "tests/support/BoundedChild.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace qo::audio
{
namespace
{
    class PadAuditionEngineTargetsTest : public ::testing::Test
    {
    protected:
        sequencer::SequencerPatternEngine& patterns() { return engine->getPatternEngine(); }

        /** A one-bar 4/4 pattern of group 0 with one note on pad 0 at `tick`. */
        std::uint64_t makePattern (sequencer::Tick tick = 0)
        {
            const auto id = patterns().createPattern (0, "P");
            patterns().setPatternBars (id, 1);
            sequencer::PhraseEventSettings settings;
            settings.lengthTicks = 24;
            patterns().addEvent (id, 0, tick, settings);
            return id;
        }

        std::unique_ptr<PadAuditionEngine> engine = std::make_unique<PadAuditionEngine>();
    };

    // An unknown id must change nothing: the target stays the sequence a new engine starts with,
    // and the queue stays empty. A valid id switches the target and queues one command.
    TEST_F (PadAuditionEngineTargetsTest, SelectingAPatternPublishesItsScheduleAndStopsTheOldTargetOnce)
    {
        const auto id = makePattern (96);

        EXPECT_FALSE (engine->selectPatternPlaybackTarget (id + 100));
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::sequence);
        EXPECT_EQ (engine->getQueuedCommandCount(), 0);

        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::pattern);
        EXPECT_EQ (engine->getQueuedCommandCount(), 1);
        EXPECT_FALSE (engine->isTimelineAudioEnabled());

        const auto* schedule = PadAuditionEngineTestAccess::getPublishedSchedule (*engine);
        ASSERT_NE (schedule, nullptr);
        EXPECT_EQ (schedule->sourceId, id);
        // The key holds the pattern revision the schedule was built from, so equality shows that
        // it is up to date.
        EXPECT_EQ (schedule->key, patterns().revision());
        EXPECT_EQ (schedule->recordCount, 2);

        // Selecting it again only rebuilds: no second stop command.
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));
        EXPECT_EQ (engine->getQueuedCommandCount(), 1);
        EXPECT_NE (PadAuditionEngineTestAccess::getPublishedSchedule (*engine), nullptr);
    }

    TEST_F (PadAuditionEngineTargetsTest, PatternEditsRebuildThePublishedSchedule)
    {
        const auto id = makePattern();
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));

        sequencer::PhraseEventSettings settings;
        // No target method is called after this edit, so the new schedule must come from the edit
        // itself, through the listener the engine keeps on the pattern engine. Two notes of two
        // records each make 4.
        patterns().addEvent (id, 1, 192, settings);

        const auto* schedule = PadAuditionEngineTestAccess::getPublishedSchedule (*engine);
        ASSERT_NE (schedule, nullptr);
        EXPECT_EQ (schedule->recordCount, 4);
        EXPECT_EQ (schedule->key, patterns().revision());
    }

    // Losing the target withdraws the schedule and resets the active pattern id to 0, but it must
    // not queue a command. The queue is therefore counted after the selection, which adds one of
    // its own.
    TEST_F (PadAuditionEngineTargetsTest, DeletingThePatternTargetLeavesNoTargetWithoutStoppingVoices)
    {
        const auto id = makePattern();
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));
        const auto queued = engine->getQueuedCommandCount();

        ASSERT_TRUE (engine->deletePattern (id));

        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::none);
        EXPECT_EQ (engine->getActivePlaybackPatternId(), 0u);
        EXPECT_EQ (PadAuditionEngineTestAccess::getPublishedSchedule (*engine), nullptr);
        EXPECT_EQ (engine->getQueuedCommandCount(), queued);
        EXPECT_FALSE (engine->deletePattern (id));
    }

    TEST_F (PadAuditionEngineTargetsTest, DeletingAPatternRemovesItsClipsAndSequenceSlots)
    {
        const auto id = makePattern();
        // The arguments after the id are the start tick and the length, here one bar from tick 0.
        // The slot below puts the same pattern into sequence 1, so the deletion has two places to
        // clean up.
        ASSERT_NE (engine->addPatternToArrangement (id, 0, 384), 0u);
        ASSERT_TRUE (engine->getSequenceEngine().addPatternSlot (patterns(), 1, 0, id, 0));

        ASSERT_TRUE (engine->deletePattern (id));

        EXPECT_EQ (engine->getArrangement().padClipCount(), 0);
        EXPECT_TRUE (engine->getSequenceEngine().findSequence (1)->patternSlots.empty());
    }

    TEST_F (PadAuditionEngineTargetsTest, PreviewOfPadClipsSkipsZeroRepeatedAndUnknownIds)
    {
        const auto id = makePattern();
        const auto clip = engine->addPatternToArrangement (id, 0, 384);
        ASSERT_NE (clip, 0u);

        // Of the four entries just the first adds anything: 0 and the unknown id are skipped, and
        // the repeat must not double the note. That leaves one note, hence 2 records below.
        const std::uint64_t ids[] = {clip, 0, clip, clip + 1000};
        ASSERT_TRUE (engine->previewTimelineItems (ids, 4));

        EXPECT_TRUE (engine->isSelectionPreview());
        EXPECT_TRUE (engine->isTimelineMode());
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::song);
        // The preview plays as a song target on the timeline, but with timeline audio off and
        // without looping, unlike a normal song selection.
        EXPECT_FALSE (engine->isTimelineAudioEnabled());

        const auto* schedule = PadAuditionEngineTestAccess::getPublishedSchedule (*engine);
        ASSERT_NE (schedule, nullptr);
        EXPECT_FALSE (schedule->looping);
        EXPECT_EQ (schedule->recordCount, 2);

        // With no usable id left the call fails and ends the preview that was running, yet it
        // queues no command. A null list fails as well, even with a count of 1.
        const std::uint64_t unknown[] = {0, clip + 1000};
        const auto queued = engine->getQueuedCommandCount();
        EXPECT_FALSE (engine->previewTimelineItems (unknown, 2));
        EXPECT_FALSE (engine->isSelectionPreview());
        EXPECT_EQ (engine->getQueuedCommandCount(), queued);
        EXPECT_FALSE (engine->previewTimelineItems (nullptr, 1));
    }

    TEST_F (PadAuditionEngineTargetsTest, PreviewOfAnUnknownMidiClipClearsThePreviewWithoutStopping)
    {
        const auto id = makePattern();
        const auto clip = engine->addPatternToArrangement (id, 0, 384);
        const std::uint64_t ids[] = {clip};
        // A preview has to be running first, otherwise the check that the failed call clears it
        // would prove nothing.
        ASSERT_TRUE (engine->previewTimelineItems (ids, 1));
        const auto queued = engine->getQueuedCommandCount();

        EXPECT_FALSE (engine->previewTimelineItem (0));

        EXPECT_FALSE (engine->isSelectionPreview());
        EXPECT_EQ (engine->getQueuedCommandCount(), queued);
    }

    // Unlike an unknown pattern id, which leaves the old target in place, a song that cannot be
    // built still becomes the target. The call returns false and no schedule is published.
    TEST_F (PadAuditionEngineTargetsTest, AnUnplayableSongIsStillTheTargetButPublishesNothing)
    {
        // A block that lists a clip which does not exist.
        sequencer::SequenceBlock danglingBlock;
        danglingBlock.blockId = 1;
        danglingBlock.sourceSequenceNumber = 1;
        danglingBlock.timelineLengthTicks = 384;
        danglingBlock.padClipIds = {77};
        // The block is pushed straight into the arrangement's own list through the test access
        // class, so that it can name clip 77, which was never added.
        sequencer::SequencerArrangementTestAccess::blocksOf (engine->getArrangement()).push_back (danglingBlock);

        EXPECT_FALSE (engine->selectSongPlaybackTarget());

        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::song);
        EXPECT_TRUE (engine->isTimelineAudioEnabled());
        EXPECT_EQ (PadAuditionEngineTestAccess::getPublishedSchedule (*engine), nullptr);
    }

    TEST_F (PadAuditionEngineTargetsTest, TimelineTargetBuildsFromTheContentOfTheTimeline)
    {
        const auto id = makePattern();
        // The clip starts at tick 384 and runs for 768, so it ends at 1152. The one-bar pattern
        // fits twice, with notes at 384 and 768, which gives the 4 records expected below.
        ASSERT_NE (engine->addPatternToArrangement (id, 384, 768), 0u);

        ASSERT_TRUE (engine->selectTimelinePlaybackTarget());

        const auto* schedule = PadAuditionEngineTestAccess::getPublishedSchedule (*engine);
        ASSERT_NE (schedule, nullptr);
        EXPECT_EQ (schedule->sourceId, 1u);
        EXPECT_EQ (schedule->lengthTicks, 384 + 768);
        EXPECT_EQ (schedule->recordCount, 4);
        EXPECT_FALSE (schedule->looping);

        // With the loop on, the song schedule repeats the loop region.
        engine->setSongLoopRange (384, 384);
        engine->setSongLoopEnabled (true);
        // The pointer is fetched again because the loop changes publish a new schedule, and the
        // earlier one must not be read after that.
        schedule = PadAuditionEngineTestAccess::getPublishedSchedule (*engine);
        ASSERT_NE (schedule, nullptr);
        EXPECT_TRUE (schedule->looping);
        EXPECT_EQ (schedule->loopStartTick, 384);
        EXPECT_EQ (schedule->loopLengthTicks, 384);
    }

    TEST_F (PadAuditionEngineTargetsTest, ClearingTargets)
    {
        const auto id = makePattern();
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));

        // Clearing the sequence target leaves a pattern target alone.
        engine->clearSequencePlaybackTarget();
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::pattern);
        // The sequence number is 0 although the pattern target and its schedule stay as they were.
        EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), 0);
        EXPECT_NE (PadAuditionEngineTestAccess::getPublishedSchedule (*engine), nullptr);

        engine->clearPatternPlaybackTarget();
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::none);
        EXPECT_EQ (PadAuditionEngineTestAccess::getPublishedSchedule (*engine), nullptr);

        // clearPlaybackTarget() works on a target of another kind too: here it ends the song
        // target, and timeline mode and timeline audio go off with it.
        ASSERT_TRUE (engine->selectTimelinePlaybackTarget());
        engine->clearPlaybackTarget();
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::none);
        EXPECT_FALSE (engine->isTimelineMode());
        EXPECT_FALSE (engine->isTimelineAudioEnabled());
    }

    // The state is moved away from its defaults first, so that each default found after the reset
    // is the reset's own work. The custom loop range is the exception: the loop is switched off,
    // but the range and its custom mark survive.
    TEST_F (PadAuditionEngineTargetsTest, ResetLeavesSequenceOneAsTheTargetAndKeepsTheCustomLoopRange)
    {
        const auto id = makePattern();
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));
        // With the sequences cleared beforehand, the sequence 1 found below must have been created
        // by the reset.
        engine->getSequenceEngine().clearSequences();
        engine->setTempoBpm (90.0);
        ASSERT_TRUE (engine->setTimeSignature (3, 4));
        engine->setSongLoopRange (96, 768);
        engine->setSongLoopEnabled (true);

        engine->resetSequencerState();

        EXPECT_EQ (engine->getPatternEngine().patternCount(), 0);
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::sequence);
        EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), 1);
        ASSERT_NE (engine->getSequenceEngine().findSequence (1), nullptr);
        EXPECT_EQ (engine->getSequenceEngine().findSequence (1)->name, "SEQUENCE 1");
        EXPECT_EQ (engine->getTempoBpm(), 120.0);
        EXPECT_EQ (engine->getSignatureNumerator(), 4);
        EXPECT_FALSE (engine->isSongLoopEnabled());
        EXPECT_TRUE (engine->isSongLoopRangeCustom());
        EXPECT_EQ (engine->getSongLoopStartTick(), 96);
        EXPECT_EQ (engine->getSongName(), "SONG");
        // The engine must still be the listener after the reset, or later pattern edits would no
        // longer rebuild the published schedule.
        EXPECT_EQ (engine->getPatternEngine().getListener(), engine.get());
    }

    //==============================================================================
    TEST_F (PadAuditionEngineTargetsTest, AutomaticLoopCoversTheSongInWholeBars)
    {
        // An empty song still gets a loop of one 4/4 bar, 384 ticks.
        EXPECT_EQ (engine->getSongLoopLengthTicks(), 384);

        // Notes at 0, 384 and 768 of 24 ticks: the content ends at 792.
        const auto id = makePattern();
        ASSERT_NE (engine->addPatternToArrangement (id, 0, 1000), 0u);
        EXPECT_EQ (engine->computeArrangementExtent().contentEndTickExclusive, 792);
        // The length follows the end of the last note, not the end of the clip at 1000, and is
        // rounded up to whole bars: 792 / 384 is a little over 2, so 3 bars or 1152 ticks.
        EXPECT_EQ (engine->getSongLoopLengthTicks(), 1152);
        EXPECT_EQ (engine->getSongLoopStartTick(), 0);

        // A custom range is clamped: the negative start becomes 0 and the length of 3 is raised to
        // 6.
        engine->setSongLoopRange (-20, 3);
        EXPECT_EQ (engine->getSongLoopStartTick(), 0);
        EXPECT_EQ (engine->getSongLoopLengthTicks(), 6);
    }

    TEST_F (PadAuditionEngineTargetsTest, StartingBeyondTheLoopEndSuspendsTheLoopUntilTheHeadReturns)
    {
        engine->setSongLoopRange (0, 768);
        engine->setSongLoopEnabled (true);
        EXPECT_TRUE (engine->isSongLoopActive());

        // Tick 800 lies beyond the loop end at 768. The loop stays enabled but is not active until
        // the head moves back inside, as the jump to tick 100 does.
        engine->playFromTick (800);
        EXPECT_TRUE (engine->isSongLoopPastEnd());
        EXPECT_FALSE (engine->isSongLoopActive());

        engine->locateToTick (100);
        EXPECT_TRUE (engine->isSongLoopActive());

        // The end tick itself does not count as past the loop; the first tick that suspends it is
        // 769.
        EXPECT_FALSE (engine->updateLoopPlayheadState (768));
        EXPECT_TRUE (engine->updateLoopPlayheadState (769));
        EXPECT_TRUE (engine->isSongLoopPastEnd());
    }

    TEST_F (PadAuditionEngineTargetsTest, OnlyKnownTimeSignaturesAreAccepted)
    {
        // A refused signature must leave both numbers untouched, so numerator and denominator are
        // checked separately.
        EXPECT_FALSE (engine->setTimeSignature (5, 8));
        EXPECT_EQ (engine->getSignatureNumerator(), 4);
        EXPECT_EQ (engine->getSignatureDenominator(), 4);

        EXPECT_TRUE (engine->setTimeSignature (6, 8));
        EXPECT_EQ (engine->getSignatureNumerator(), 6);
        EXPECT_EQ (engine->getSignatureDenominator(), 8);
    }

    //==============================================================================
    TEST_F (PadAuditionEngineTargetsTest, AClipFarLongerThanTheLoopBuildsOnlyTheLoopsNotes)
    {
        // A linked clip of 2^53 + 1 ticks (a loaded file may hold any length) under a loop of
        // 0..768: building once walked every repeat of the clip on the message thread.
        test::expectBoundedChild (
            {},
            [this]
            {
                const auto id = makePattern();
                // The clip would hold about 23 trillion repeats of the one-bar pattern. Just the
                // repeats at ticks 0 and 384 start before the loop end at 768, so the build has to
                // stop there.
                ASSERT_NE (engine->addPatternToArrangement (id, 0, (sequencer::Tick{1} << 53) + 1), 0u);
                engine->setSongLoopRange (0, 768);
                engine->setSongLoopEnabled (true);

                // Both ways of building are tried, first selecting the song and then rebuilding
                // the timeline. The flag is printed with a failure to tell which one it was.
                for (const bool timeline : {false, true})
                {
                    if (timeline)
                        ASSERT_TRUE (engine->rebuildTimelineSchedule());
                    else
                        ASSERT_TRUE (engine->selectSongPlaybackTarget());

                    const auto* schedule = PadAuditionEngineTestAccess::getPublishedSchedule (*engine);
                    ASSERT_NE (schedule, nullptr) << timeline;
                    EXPECT_EQ (schedule->lengthTicks, 768) << timeline;
                    ASSERT_EQ (schedule->recordCount, 4) << timeline;
                    // Records come in tick order, so with two records per note, 0 and 2 are the
                    // starts of the first and second note.
                    EXPECT_EQ (schedule->records[0].tick, 0) << timeline;
                    EXPECT_EQ (schedule->records[2].tick, 384) << timeline;
                }
            });
    }

    // The note ends at lastTick - 76, and rounding that up to a whole bar would go past the
    // largest tick. The length therefore stops at the last whole bar that fits, which the integer
    // division and multiplication below work out.
    TEST_F (PadAuditionEngineTargetsTest, TheAutomaticLoopOfASongEndingNearTheLastTickSaturates)
    {
        constexpr auto lastTick = std::numeric_limits<sequencer::Tick>::max();
        const auto id = makePattern();
        ASSERT_NE (engine->addPatternToArrangement (id, lastTick - 100, 1000), 0u);

        const auto length = engine->getSongLoopLengthTicks();
        EXPECT_EQ (length, lastTick / 384 * 384);

        engine->setSongLoopEnabled (true);
        // Start plus length is far beyond the largest tick. If the sum wrapped to a negative end,
        // the playhead at lastTick would count as past the loop; with an end held at the maximum,
        // the loop stays active.
        engine->setSongLoopRange (lastTick - 10, lastTick);
        EXPECT_FALSE (engine->updateLoopPlayheadState (lastTick));
        EXPECT_TRUE (engine->isSongLoopActive());
    }
} // namespace
} // namespace qo::audio
