#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/audio/support/PreparedEngineTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qo::audio
{
namespace
{
    // 120 BPM at 48 kHz: 0.004 ticks per sample, 0.512 ticks per 128-sample block.
    class PadAuditionEnginePlaybackTest : public test::PreparedEngineTest
    {
    protected:
        PadAuditionEnginePlaybackTest()
        {
            PadPlaybackSource source;
            source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);
            source.sampleFile = test::writePadSampleWav ("playback-pad.wav", 2, 96000, 48000.0, test::loudConstant());
            source.metadata.lengthInSamples = 96000;
            source.triggerMode = domain::SampleTriggerMode::gate;
            EXPECT_TRUE (engine->updatePadPlaybackSettings (0, source));
        }

        std::uint64_t makePattern (std::initializer_list<sequencer::Tick> ticks)
        {
            auto& patterns = engine->getPatternEngine();
            const auto id = patterns.createPattern (0, "P");
            patterns.setPatternBars (id, 1);
            sequencer::PhraseEventSettings settings;
            settings.lengthTicks = 24;

            for (const auto tick : ticks)
                patterns.addEvent (id, 0, tick, settings);

            return id;
        }

        /** Index of the first sample above silence in the last rendered block, or -1. */
        int firstSoundingSample() const
        {
            for (int i = 0; i < block; ++i)
                if (std::abs (outputs.get (0, i)) > 1.0e-6f)
                    return i;

            return -1;
        }

        /** Renders blocks until one sounds; its index (from 0), or -1 after `limit` blocks. */
        int renderUntilSound (int limit)
        {
            for (int n = 0; n < limit; ++n)
            {
                renderBlock();

                if (firstSoundingSample() >= 0)
                    return n;
            }

            return -1;
        }

        int countActiveVoices() const
        {
            int count = 0;

            for (int i = 0; i < engine->getVoicePoolSize(); ++i)
                count += PadAuditionEngineTestAccess::getVoice (*engine, i).active ? 1 : 0;

            return count;
        }
    };

    TEST_F (PadAuditionEnginePlaybackTest, APatternNoteStartsAtItsSampleOffset)
    {
        // Tick 100 is sample 25000: block 195, offset 40.
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (makePattern ({100})));
        engine->playFromTick (0);

        // The voice's declick ramp makes its very first sample silent.
        EXPECT_EQ (renderUntilSound (400), 195);
        EXPECT_EQ (firstSoundingSample(), 41);

        int scheduled = 0;

        for (int i = 0; i < engine->getVoicePoolSize(); ++i)
            if (const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, i);
                voice.active && voice.origin == 1)
            {
                EXPECT_EQ (voice.noteStartTick, 100);
                ++scheduled;
            }

        EXPECT_EQ (scheduled, 1);
    }

    TEST_F (PadAuditionEnginePlaybackTest, ARestartedDevicePlaysOnWithoutARebuild)
    {
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (makePattern ({0})));
        engine->audioDeviceStopped();
        engine->audioDeviceAboutToStart (&device);

        engine->playFromTick (0);
        EXPECT_EQ (renderUntilSound (2), 0);
    }

    TEST_F (PadAuditionEnginePlaybackTest, TheNoteOffReleasesTheScheduledVoice)
    {
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (makePattern ({0})));
        engine->playFromTick (0);

        renderBlock();
        ASSERT_EQ (countActiveVoices(), 1);

        // The note ends at tick 24, in block 46.
        const auto held = [this]
        {
            for (int i = 0; i < engine->getVoicePoolSize(); ++i)
                if (const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, i);
                    voice.active && ! voice.releasing && ! voice.releaseFading)
                    return true;

            return false;
        };

        for (int n = 1; n < 46; ++n)
            renderBlock();

        EXPECT_TRUE (held());
        renderBlock();
        EXPECT_FALSE (held());
    }

    TEST_F (PadAuditionEnginePlaybackTest, ChangingTheTargetStopsWhatTheOldOneWasPlaying)
    {
        const auto first = makePattern ({0});
        auto& patterns = engine->getPatternEngine();
        sequencer::PhraseEventSettings longNote;
        longNote.lengthTicks = 384;
        const auto id = patterns.createPattern (0, "LONG");
        patterns.addEvent (id, 0, 0, longNote);

        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));
        engine->playFromTick (0);
        renderBlock();
        ASSERT_EQ (countActiveVoices(), 1);

        ASSERT_TRUE (engine->selectPatternPlaybackTarget (first));
        renderBlock();

        for (int i = 0; i < engine->getVoicePoolSize(); ++i)
            if (const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, i); voice.active)
            {
                EXPECT_NE (voice.noteStartTick, 0) << "the long note still sounds";
            }
    }

    TEST_F (PadAuditionEnginePlaybackTest, ALiveRecordedNoteIsNotHeardAgainInThePassThatRecordedIt)
    {
        const auto id = makePattern ({});
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (id));
        engine->playFromTick (0);

        // Block 976 covers ticks 499.712 .. 500.224: stop just before it.
        for (int n = 0; n < 976; ++n)
            renderBlock();

        // The hit at transport 500 lands on pattern tick 116 of the pass that
        // began at 384; the next pass begins at 768.
        sequencer::PhraseEventSettings settings;
        settings.lengthTicks = 24;
        ASSERT_NE (engine->recordPatternEvent (id, 0, 116, settings, 768), 0u);

        // Silent at 500; heard at 884 = sample 221000 = block 1726, offset 72 (the
        // playhead summed over 1726 blocks and the voice's declick ramp may move the
        // first audible sample by a little).
        EXPECT_EQ (renderUntilSound (800), 1726 - 976);
        EXPECT_NEAR (firstSoundingSample(), 72, 2);
    }

    TEST_F (PadAuditionEnginePlaybackTest, CountInClicksThenPlaysFromItsTarget)
    {
        ASSERT_TRUE (engine->selectPatternPlaybackTarget (makePattern ({})));
        engine->setCountInBeats (4);
        EXPECT_EQ (engine->startCountInFromTick (768), 4);
        EXPECT_TRUE (engine->isCountInActive());
        EXPECT_EQ (engine->getCountInLengthTicks(), 384);

        // 384 ticks are 96000 samples: 750 blocks. Beats sound 0.5 s (187.5 blocks) apart.
        std::vector<int> clickBlocks;

        for (int n = 0; n < 750; ++n)
        {
            renderBlock();
            EXPECT_FALSE (engine->isPlaying() && n < 749) << n;

            if (firstSoundingSample() >= 0 && (clickBlocks.empty() || n - clickBlocks.back() > 20))
                clickBlocks.push_back (n);
        }

        EXPECT_EQ (clickBlocks, (std::vector<int>{0, 187, 375, 562}));
        EXPECT_FALSE (engine->isCountInActive());
        EXPECT_TRUE (engine->isPlaying());
        EXPECT_EQ (engine->getPlayheadTick(), 768);

        renderBlock();
        EXPECT_TRUE (engine->isPlaying());
        EXPECT_EQ (engine->getPlayheadTick(), 768);
    }

    TEST_F (PadAuditionEnginePlaybackTest, PlayCancelsACountIn)
    {
        engine->startCountInFromTick (384);
        renderBlock();
        ASSERT_TRUE (engine->isCountInActive());

        engine->play();
        EXPECT_FALSE (engine->isCountInActive());
        renderBlock();
        EXPECT_TRUE (engine->isPlaying());
        EXPECT_FALSE (engine->isCountInActive());
    }

    TEST_F (PadAuditionEnginePlaybackTest, TheMetronomeClicksEveryQuarterWhilePlaying)
    {
        engine->setMetronomeEnabled (true);
        engine->playFromTick (0);

        // Quarter notes (96 ticks) are 24000 samples apart: blocks 0 and 187 (offset 64).
        EXPECT_EQ (renderUntilSound (10), 0);
        EXPECT_EQ (firstSoundingSample(), 0);

        for (int n = 1; n < 180; ++n)
            renderBlock();

        // The click offset is truncated from the summed playhead: 63.99… may give 63.
        EXPECT_EQ (renderUntilSound (20), 7);
        EXPECT_NEAR (firstSoundingSample(), 64, 1);

        // Switched off in the middle of a click: only the output stage's DC
        // blocker still settles.
        engine->setMetronomeEnabled (false);
        renderBlock();
        EXPECT_LT (outputs.peak(), 0.01f);
    }
} // namespace
} // namespace qo::audio
