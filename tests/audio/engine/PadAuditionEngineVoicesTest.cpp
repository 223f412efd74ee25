/*
 * Posts notes and voice commands to the engine, renders short blocks, and then looks at the voice
 * pool itself as well as at the output and the published pad status. Posting only queues a
 * command; voices start, fade and change during the next rendered block, in the order of posting.
 * padSettings and liveTrigger build a plain note that each test alters in one respect, such as
 * voice limit, chord, slice or origin. Pool slots are read between blocks, on the same thread that
 * renders them.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace qo::audio
{
namespace pad_audition_engine_voices_test
{
    using test::CallbackBuffers;
    using test::runDeviceCallback;

    constexpr int padAuditionEngineVoicesBlock = 128;

    // With the same value in every frame, the output level does not depend on where in the sample
    // a voice is reading.
    std::shared_ptr<const juce::AudioBuffer<float>> constantSample (int frames, float value = 0.25f)
    {
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, frames);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer->getWritePointer (c), value, frames);

        return buffer;
    }

    PadPlaybackSettings padSettings (std::uint16_t group, std::uint16_t pad,
                                     std::shared_ptr<const juce::AudioBuffer<float>> sample)
    {
        PadPlaybackSettings settings;
        settings.valid = true;
        settings.padTrackId = domain::PadTrackId::fromGroupAndPad (group, pad);
        settings.sourceSampleRate = 48000.0;
        // The length has to be read before the next line moves the shared pointer out of the
        // parameter, which leaves it null.
        settings.regionLengthFrames = sample->getNumSamples();
        settings.sample = std::move (sample);
        // High enough that the pad's own limit stays out of the way in tests about the pool,
        // chords or mute groups.
        settings.voice.maxVoices = 64;
        return settings;
    }

    // The origin keeps its default, which marks a live note. Tests that need a note from the
    // schedule set the origin to 1.
    PadTrigger liveTrigger (int voiceKey = 1, int note = 60)
    {
        PadTrigger trigger;
        trigger.voiceKey = voiceKey;
        trigger.note = note;
        return trigger;
    }

    class PadAuditionEngineVoicesTest : public ::testing::Test
    {
    protected:
        PadAuditionEngineVoicesTest() { engine->audioDeviceAboutToStart (&device); }
        ~PadAuditionEngineVoicesTest() override { engine->audioDeviceStopped(); }

        void renderBlocks (int count = 1)
        {
            test::ScopedRealtimeThread rendering;

            for (int n = 0; n < count; ++n)
                runDeviceCallback (*engine, nullptr, outputs, padAuditionEngineVoicesBlock);
        }

        /** Serials of the sounding voices of a pad. */
        std::vector<std::uint32_t> soundingSerials (const PadPlaybackSettings& settings) const
        {
            std::vector<std::uint32_t> serials;

            for (int i = 0; i < engine->getVoicePoolSize(); ++i)
                if (const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, i);
                    voice.active && voice.padId == settings.padTrackId.text())
                    serials.push_back (voice.startSerial);

            std::sort (serials.begin(), serials.end());
            return serials;
        }

        test::FakeAudioDevice device{48000.0, padAuditionEngineVoicesBlock, 2};
        std::unique_ptr<PadAuditionEngine> engine = std::make_unique<PadAuditionEngine>();
        CallbackBuffers outputs{2, padAuditionEngineVoicesBlock};
        // One second at the device rate, or 375 blocks of 128 frames. The tests using it render
        // far fewer, so a voice that disappears was ended by a command or a limit, not by running
        // out of sample.
        std::shared_ptr<const juce::AudioBuffer<float>> sample = constantSample (48000);
    };
} // namespace pad_audition_engine_voices_test

using namespace pad_audition_engine_voices_test;

TEST_F (PadAuditionEngineVoicesTest, AnAuditionSoundsAtTheOutputAndIsPublished)
{
    const auto settings = padSettings (2, 3, sample);
    ASSERT_TRUE (engine->postPadNoteOn (settings, liveTrigger (7, 64)));
    renderBlocks();

    // The status carries the note and key of the trigger, 64 and 7, not the defaults, so it was
    // filled from the voice that is playing.
    EXPECT_GT (outputs.peak(), 0.0f);
    const auto status = engine->getPadPlaybackStatus (settings.padTrackId);
    EXPECT_TRUE (status.valid);
    EXPECT_TRUE (status.active);
    EXPECT_EQ (status.note, 64);
    EXPECT_EQ (status.voiceKey, 7);
    EXPECT_GT (status.positionNormalized, 0.0);
    EXPECT_GT (status.positionRatePerSecond, 0.0);

    // A pad that never sounded still gives a valid status, only an inactive one with note 60 and
    // velocity 127. Callers have to look at active, not valid, to learn whether a pad sounds.
    const auto none = engine->getPadPlaybackStatus (domain::PadTrackId::fromGroupAndPad (9, 1));
    EXPECT_TRUE (none.valid);
    EXPECT_FALSE (none.active);
    EXPECT_EQ (none.note, 60);
    EXPECT_EQ (none.velocity, 127);

    // Stopping the device ends voices without another block being rendered, and the pad's status
    // falls back to the idle values.
    engine->audioDeviceStopped();
    const auto stopped = engine->getPadPlaybackStatus (settings.padTrackId);
    EXPECT_FALSE (stopped.active);
    EXPECT_EQ (stopped.note, 60);
    EXPECT_EQ (PadAuditionEngineTestAccess::getActiveVoiceListSize (*engine), 0);
    // Balances the stop above, since the fixture's destructor stops the device again.
    engine->audioDeviceAboutToStart (&device);
}

TEST_F (PadAuditionEngineVoicesTest, ThePadsVoiceLimitStealsItsOldestVoice)
{
    struct Case
    {
        int maxVoices;
        int limit;
    };

    // A limit of 0 is raised to 1 and one of 100 is lowered to 64.
    for (const auto c : {Case{4, 4}, Case{0, 1}, Case{100, 64}})
    {
        // The engine is shared by the cases, so voices of the previous case are cleared first. The
        // command is queued ahead of the new notes and needs no block of its own.
        engine->postCommand (
            []
            {
                EngineCommand command;
                command.kind = EngineCommandKind::resetVoices;
                return command;
            }());
        auto settings = padSettings (1, 1, sample);
        settings.voice.maxVoices = c.maxVoices;

        // The loop includes the limit itself and so posts one hit more than the pad may hold,
        // which forces exactly one steal.
        for (int hit = 0; hit <= c.limit; ++hit)
            ASSERT_TRUE (engine->postPadNoteOn (settings, liveTrigger (hit + 1)));

        renderBlocks();
        const auto serials = soundingSerials (settings);
        ASSERT_EQ (static_cast<int> (serials.size()), c.limit) << c.maxVoices;
        // Suppose five hits on a limit of 4 get the serials 1 to 5. If the oldest went, 2 to 5
        // remain and 2 > 5 - 4 holds; if any other had gone, the front would be 1 and the
        // comparison would fail.
        EXPECT_GT (serials.front(), serials.back() - static_cast<std::uint32_t> (c.limit)) << "the oldest faded";
    }
}

TEST_F (PadAuditionEngineVoicesTest, MonophonicPadsAndMuteGroupsFadeEarlierVoices)
{
    auto mono = padSettings (1, 1, sample);
    mono.voice.allocationMode = domain::VoiceAllocationMode::monophonic;
    engine->postPadNoteOn (mono, liveTrigger (1));
    engine->postPadNoteOn (mono, liveTrigger (2));
    // Both hits are handled in the same block, so the later one replaces the earlier even when
    // that has not yet sounded for a single frame.
    renderBlocks();
    EXPECT_EQ (soundingSerials (mono).size(), 1u);

    auto a = padSettings (1, 2, sample);
    auto b = padSettings (1, 3, sample);
    // The two pads share a mute group, so the last hit, on b, silences both voices of a. The
    // monophonic pad was not put into the group and keeps its voice.
    a.muteGroup = b.muteGroup = 3;
    engine->postPadNoteOn (a, liveTrigger (1));
    engine->postPadNoteOn (a, liveTrigger (2));
    engine->postPadNoteOn (b, liveTrigger (3));
    renderBlocks();
    EXPECT_TRUE (soundingSerials (a).empty());
    EXPECT_EQ (soundingSerials (b).size(), 1u);
    EXPECT_EQ (soundingSerials (mono).size(), 1u) << "other pads keep sounding";
}

TEST_F (PadAuditionEngineVoicesTest, TheTriggerAfterAFullPoolIsDroppedAndTheOldestFades)
{
    ASSERT_EQ (engine->getVoicePoolSize(), 256);

    for (int pad = 0; pad < 257; ++pad)
    {
        // The indices walk through 8 groups of 16 pads, so 128 distinct pads get two hits each and
        // the 257th returns to group 1, pad 1. No pad comes near its limit of 64, and only the
        // pool itself can run out.
        const auto settings = padSettings (static_cast<std::uint16_t> (1 + (pad / 16) % 8),
                                           static_cast<std::uint16_t> (1 + pad % 16), sample);
        ASSERT_TRUE (engine->postPadNoteOn (settings, liveTrigger (pad + 1)));
    }

    renderBlocks();
    EXPECT_EQ (engine->getVoiceExhaustions(), 1u);
    // 256 voices filled the pool. The 257th trigger found no free slot and was lost, and the
    // oldest voice was faded to make room for a later one, which leaves 255.
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 255);

    // This note takes the slot that was freed, so the pool is full again and the exhaustion count
    // does not move.
    engine->postPadNoteOn (padSettings (8, 16, sample), liveTrigger (999));
    renderBlocks();
    EXPECT_EQ (engine->getVoiceExhaustions(), 1u);
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 256);
}

TEST_F (PadAuditionEngineVoicesTest, AChordAuditionPlaysAtMostFiveTonesAndAScheduledNoteOne)
{
    auto settings = padSettings (1, 1, sample);
    // The count claims more tones than are listed; the engine must stop at five and not read past
    // the end of the list.
    settings.chordToneCount = 7;
    settings.chordTones = {0, 4, 7, 12, 16};
    engine->postPadNoteOn (settings, liveTrigger (1));
    renderBlocks();
    EXPECT_EQ (soundingSerials (settings).size(), 5u);

    auto pitches = std::vector<double>();

    for (int i = 0; i < engine->getVoicePoolSize(); ++i)
        if (PadAuditionEngineTestAccess::getVoice (*engine, i).active)
            pitches.push_back (PadAuditionEngineTestAccess::getVoice (*engine, i).pitchRatio);

    std::sort (pitches.begin(), pitches.end());
    ASSERT_EQ (pitches.size(), 5u);
    // The highest tone lies 16 semitones up, a ratio of about 2.52. It shows that the last listed
    // tone was among the five that started.
    EXPECT_DOUBLE_EQ (pitches.back(), std::pow (2.0, 16.0 / 12.0));

    auto scheduled = liveTrigger (0);
    // A note from the schedule ignores the pad's chord: three tones are set, but one voice starts.
    scheduled.origin = 1;
    auto other = padSettings (1, 2, sample);
    other.chordToneCount = 3;
    engine->postPadNoteOn (other, scheduled);
    renderBlocks();
    EXPECT_EQ (soundingSerials (other).size(), 1u);
}

TEST_F (PadAuditionEngineVoicesTest, AToneFarAboveTheKeyboardEndsOrLoopsWhileTheNormalToneSounds)
{
    // The position of a tone 500 semitones up crosses billions of frames per output frame:
    // as an int it wrapped (the voice never ended), and a loop was unwound one pass at a time.
    test::expectBoundedChild (
        {},
        [this]
        {
            constexpr auto largest = std::numeric_limits<std::int32_t>::max();

            struct Case
            {
                std::int32_t padSemitones;
                std::int32_t highTone;
                bool looped;
                std::size_t voicesAfterOneBlock;
            };

            // Without a loop the high tone runs past the end of the sample within the block and
            // only the normal tone is left; with a loop both remain. In the last case the pad's 1
            // semitone plus the largest 32-bit value no longer fits into 32 bits, so the sum must
            // not be formed in that type.
            const Case cases[] = {
                {0, 500, false, 1},
                {0, 500, true, 2},
                {0, largest, false, 1},
                {1, largest, false, 1},
            };

            for (const auto& c : cases)
            {
                // Each case gets a fresh engine, so no voice of the previous case can be counted.
                // The old one is stopped before it is replaced, and the new one is started to
                // match the stop in the fixture's destructor.
                engine->audioDeviceStopped();
                engine = std::make_unique<PadAuditionEngine>();
                engine->audioDeviceAboutToStart (&device);

                auto settings = padSettings (1, 1, sample);
                settings.pitchSemitones = c.padSemitones;
                settings.chordToneCount = 2;
                // The first tone cancels the pad's transposition, so one voice plays at a ratio of
                // exactly 1.0 in every case and can be found by that ratio below.
                settings.chordTones = {-c.padSemitones, c.highTone};
                settings.loop.loopActive = c.looped;
                ASSERT_TRUE (engine->postPadNoteOn (settings, liveTrigger()));
                renderBlocks();

                EXPECT_EQ (soundingSerials (settings).size(), c.voicesAfterOneBlock) << c.highTone;
                // The normal tone plays on: the block's last frame holds its constant sample.
                EXPECT_GT (std::abs (outputs.get (0, padAuditionEngineVoicesBlock - 1)), 0.1f) << c.highTone;

                bool normalToneFound = false;

                for (int i = 0; i < engine->getVoicePoolSize(); ++i)
                    if (const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, i);
                        voice.active && voice.pitchRatio == 1.0 && voice.padId == settings.padTrackId.text())
                        normalToneFound = voice.position == static_cast<double> (padAuditionEngineVoicesBlock);

                EXPECT_TRUE (normalToneFound) << c.highTone;
            }
        });
}

TEST_F (PadAuditionEngineVoicesTest, SlicesPlayTheirCuesAndUnknownSlicesPlayTheRegion)
{
    auto settings = padSettings (1, 1, sample);
    settings.chop.cueCount = 3;
    settings.chop.cuePositionsNormalized[1] = 0.25;
    settings.chop.cuePositionsNormalized[2] = 0.5;

    auto trigger = liveTrigger (1);
    // Slices are numbered from 1, so slice 3 uses the cue at index 2, at 0.5 of the region. That
    // is frame 24000 of 48000, and as the last cue it runs for the remaining 24000 frames.
    trigger.slice = 3;
    engine->postPadNoteOn (settings, trigger);
    renderBlocks();

    const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, 0);
    ASSERT_TRUE (voice.active);
    EXPECT_EQ (voice.regionStartFrame, 24000);
    EXPECT_EQ (voice.regionLengthFrames, 24000);
    EXPECT_TRUE (voice.declick);
    EXPECT_FALSE (voice.gate);

    // Only three cues exist, so slice 4 matches none and the note plays the full region instead of
    // being dropped.
    trigger.slice = 4;
    engine->postPadNoteOn (settings, trigger);
    renderBlocks();
    // The first voice still holds slot 0, so the second note lands in slot 1.
    EXPECT_EQ (PadAuditionEngineTestAccess::getVoice (*engine, 1).regionStartFrame, 0);
    EXPECT_EQ (PadAuditionEngineTestAccess::getVoice (*engine, 1).regionLengthFrames, 48000);
}

TEST_F (PadAuditionEngineVoicesTest, StopPadReleasesAndReleaseAllFadesEverything)
{
    const auto settings = padSettings (1, 1, sample);
    engine->postPadNoteOn (settings, liveTrigger (1));
    engine->postPadNoteOn (padSettings (1, 2, sample), liveTrigger (2));
    renderBlocks();
    ASSERT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 2);

    // The voice was started with key 1. A release must match the key as well as the pad, so this
    // one has no effect.
    engine->releasePadNote (settings.padTrackId, 5);
    renderBlocks();
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 2) << "another voice key";

    // Stopping the pad takes no key and ends its voice whichever key started it, while the other
    // pad keeps sounding.
    engine->stopPad (settings.padTrackId);
    renderBlocks();
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 1);
    EXPECT_FALSE (engine->getPadPlaybackStatus (settings.padTrackId).active);

    engine->releaseAllVoices();
    renderBlocks();
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 0);
    EXPECT_EQ (PadAuditionEngineTestAccess::getActiveVoiceListSize (*engine), 0);
}

// Both notes are still sounding, and the status has room for one of them. The serial decides,
// which keeps the choice independent of the slots the voices happen to use.
TEST_F (PadAuditionEngineVoicesTest, TheStatusShowsThePadsNewestVoice)
{
    const auto settings = padSettings (1, 1, sample);
    engine->postPadNoteOn (settings, liveTrigger (1, 60));
    renderBlocks();
    engine->postPadNoteOn (settings, liveTrigger (2, 67));
    renderBlocks();

    const auto status = engine->getPadPlaybackStatus (settings.padTrackId);
    ASSERT_TRUE (status.valid);
    EXPECT_EQ (status.note, 67);
    EXPECT_EQ (status.voiceKey, 2);
    EXPECT_EQ (status.voiceSerial, soundingSerials (settings).back());
}

TEST_F (PadAuditionEngineVoicesTest, CommandsOnSoundingVoicesTouchOnlyTheirPad)
{
    const auto settings = padSettings (1, 1, sample);
    const auto other = padSettings (1, 2, sample);
    engine->postPadNoteOn (settings, liveTrigger (1));
    engine->postPadNoteOn (other, liveTrigger (2));
    renderBlocks();

    engine->setPadPreviewLevel (settings.padTrackId, 0.25f);
    engine->updatePadVoiceLoop (settings.padTrackId, {true, 0.5, 0.75, 0.0, 1.0});
    domain::SampleCharacterSettings character;
    character.characterMode = domain::CharacterMode::marl;
    // Outside the allowed range on purpose: the voice must end up with 200, while the untouched
    // pad keeps the default of 100.
    character.marlRate = 500;
    engine->updatePadVoiceCharacter (settings.padTrackId, character);
    renderBlocks();

    for (int i = 0; i < engine->getVoicePoolSize(); ++i)
    {
        const auto& voice = PadAuditionEngineTestAccess::getVoice (*engine, i);

        if (! voice.active)
            continue;

        // The pad id tells the two voices apart, so each check covers both sides: the addressed
        // pad took the new value and the other one kept its old one.
        const auto mine = voice.padId == settings.padTrackId.text();
        EXPECT_FLOAT_EQ (voice.gain, mine ? 0.25f : 1.0f);
        EXPECT_EQ (voice.looping, mine);
        EXPECT_EQ (voice.character.characterMode, mine ? domain::CharacterMode::marl : domain::CharacterMode::clean);
        EXPECT_EQ (voice.character.marlRate, mine ? 200 : 100) << "clamped";
    }

    const auto status = engine->getPadPlaybackStatus (settings.padTrackId);
    EXPECT_TRUE (status.looping);
    EXPECT_NEAR (status.loopStartNormalized, 0.5, 1.0e-9);
    EXPECT_NEAR (status.loopEndNormalized, 0.75, 1.0e-9);
}

TEST_F (PadAuditionEngineVoicesTest, AVoiceWithoutAPadPlaysOnThePreviewBusAndEnds)
{
    // 100 frames are shorter than the 128-frame block, so the voice starts and ends within the
    // single block rendered.
    auto settings = padSettings (1, 1, constantSample (100));
    // This id names no group and pad, so the voice has no mixer pad to play through and must still
    // be heard.
    settings.padTrackId = domain::PadTrackId ("browser-preview");
    ASSERT_TRUE (engine->postPadNoteOn (settings, liveTrigger (1)));
    renderBlocks();

    EXPECT_GT (outputs.peak(), 0.1f);
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 0);
    // A finished voice has to leave the active list as well as become inactive, otherwise the list
    // would keep growing with voices that no longer sound.
    EXPECT_EQ (PadAuditionEngineTestAccess::getActiveVoiceListSize (*engine), 0);
}

TEST_F (PadAuditionEngineVoicesTest, ALongPadIdStartsAndStopsWithoutTouchingTheHeap)
{
    // Ids read from a project file can be far longer than the usual ones; the
    // voice keeps its own copy, so starting and matching it never allocates.
    auto settings = padSettings (1, 1, constantSample (100000));
    settings.padTrackId = domain::PadTrackId (std::string (100, 'p'));
    ASSERT_TRUE (engine->postPadNoteOn (settings, liveTrigger (1)));
    renderBlocks();
    ASSERT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 1);

    engine->stopPad (settings.padTrackId);
    // These 40 blocks give the release about 107 ms. Including the first block only 5248 of the
    // 100000 frames are played, so the voice ends because of the stop and not because its sample
    // ran out.
    renderBlocks (40);
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 0);

    // Too long for the voice's text: the note is not started at all.
    settings.padTrackId = domain::PadTrackId (std::string (EngineCommandText::capacity + 1, 'q'));
    engine->postPadNoteOn (settings, liveTrigger (2));
    renderBlocks();
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 0);
}

// Live and scheduled voices of the same pad are told apart by their origin, and each of the two
// stop commands used here ends one kind and leaves the other.
TEST_F (PadAuditionEngineVoicesTest, StoppingPlaybackFadesOnlyTheSchedulesVoices)
{
    const auto settings = padSettings (1, 1, sample);
    auto scheduled = liveTrigger (0);
    scheduled.origin = 1;
    scheduled.padIndex = 0;
    scheduled.eventId = 9;
    engine->postPadNoteOn (settings, scheduled);
    engine->postPadNoteOn (settings, liveTrigger (4));
    renderBlocks();
    ASSERT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 2);

    engine->stopPadPlayback (settings.padTrackId);
    renderBlocks();
    ASSERT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 1) << "the live voice stopped";
    // The scheduled note was posted first and took slot 0, so the voice that survived can be
    // checked there directly.
    EXPECT_EQ (PadAuditionEngineTestAccess::getVoice (*engine, 0).origin, 1);
    EXPECT_TRUE (PadAuditionEngineTestAccess::getVoice (*engine, 0).active);

    // Queued ahead of the stop in the same block, so the stop meets this voice as well and has to
    // spare it because it is live.
    engine->postPadNoteOn (settings, liveTrigger (5));
    EngineCommand stop;
    stop.kind = EngineCommandKind::stopPlayback;
    engine->postCommand (stop);
    renderBlocks();
    EXPECT_FALSE (PadAuditionEngineTestAccess::getVoice (*engine, 0).active);
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 1) << "live voices continue";
}

} // namespace qo::audio
