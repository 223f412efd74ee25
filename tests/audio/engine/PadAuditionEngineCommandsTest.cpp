/*
 * Checks the bounded command queue that lies between the engine's control calls and its rendered
 * blocks. Each accepted call leaves a command in the queue, a block applies what is waiting, and
 * the queued, applied and overflow counts make both sides visible. A device stop discards waiting
 * commands, while rendering ahead applies only those in front of the first live one. Instrument
 * note-ons need a step before posting: the host has to prepare the plug-in first.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/PreparedEngineTest.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FakeExternalPluginInsertProcessor.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qo::audio
{
namespace pad_audition_engine_commands_test
{
    using test::CallbackBuffers;
    using test::runDeviceCallback;

    class PadAuditionEngineCommandsTest : public test::PreparedEngineTest
    {
    protected:
        const domain::PadTrackId pad = domain::PadTrackId::fromGroupAndPad (1, 3);
    };
} // namespace pad_audition_engine_commands_test

using namespace pad_audition_engine_commands_test;

TEST_F (PadAuditionEngineCommandsTest, QueueAcceptsExactly1024Commands)
{
    // Note-offs need only a track id and a key, with no plug-in to prepare, which makes them a
    // simple way to fill the queue.
    for (int i = 0; i < PadAuditionEngine::commandQueueCapacity; ++i)
        ASSERT_TRUE (engine->instrumentNoteOff (5, "instrument-track:5", 60, i)) << i;

    EXPECT_EQ (engine->getQueuedCommandCount(), 1024);
    EXPECT_EQ (engine->getCommandQueueOverflows(), 0u);

    EXPECT_FALSE (engine->instrumentNoteOff (5, "instrument-track:5", 60, 0));
    EXPECT_EQ (engine->getCommandQueueOverflows(), 1u);
    EXPECT_EQ (engine->getQueuedCommandCount(), 1024);

    // Pad note-ons go through the same queue, so they are refused and counted in the same way.
    EXPECT_FALSE (engine->postPadNoteOn (PadPlaybackSettings{}, PadTrigger{}));
    EXPECT_EQ (engine->getCommandQueueOverflows(), 2u);

    renderBlock();
    EXPECT_EQ (engine->getQueuedCommandCount(), 0);
    EXPECT_EQ (engine->getAppliedCommandCount(), 1024u);
    // Applying the commands freed their places, so posting works again.
    EXPECT_TRUE (engine->instrumentNoteOff (5, "instrument-track:5", 60, 0));
}

TEST_F (PadAuditionEngineCommandsTest, CommandsPostedBeforeADeviceStopAreNeverApplied)
{
    engine->stopPad (pad);
    engine->releasePadNote (pad, 3);
    engine->setPadPreviewLevel (pad, 0.5f);
    // Default settings are enough here; posting accepts them, and the test only counts commands.
    EXPECT_TRUE (engine->postPadNoteOn (PadPlaybackSettings{}, PadTrigger{}));
    EXPECT_EQ (engine->getQueuedCommandCount(), 4);

    engine->audioDeviceStopped();
    EXPECT_EQ (engine->getQueuedCommandCount(), 0);

    engine->audioDeviceAboutToStart (&device);
    renderBlock();
    // Zero after the restart shows that the four commands were thrown away and not merely delayed.
    EXPECT_EQ (engine->getAppliedCommandCount(), 0u);

    // A command posted after the restart is applied, so the stop did not leave the queue closed.
    engine->stopPadPlayback (pad);
    renderBlock();
    EXPECT_EQ (engine->getAppliedCommandCount(), 1u);
}

TEST_F (PadAuditionEngineCommandsTest, EveryPadOperationPostsOneCommand)
{
    // post makes a single engine call, so the counts in the loop belong to that operation alone.
    struct Case
    {
        const char* name;
        std::function<void (PadAuditionEngine&, const domain::PadTrackId&)> post;
    };

    const Case cases[] = {
        {"stopPad", [] (auto& e, const auto& p) { e.stopPad (p); }},
        {"stopPadPlayback", [] (auto& e, const auto& p) { e.stopPadPlayback (p); }},
        {"releasePadNote", [] (auto& e, const auto& p) { e.releasePadNote (p, 9); }},
        {"updatePadVoiceLoop", [] (auto& e, const auto& p) { e.updatePadVoiceLoop (p, domain::SampleLoopSettings{}); }},
        {"updatePadVoiceCharacter",
         [] (auto& e, const auto& p) { e.updatePadVoiceCharacter (p, domain::SampleCharacterSettings{}); }},
        {"setPadPreviewLevel", [] (auto& e, const auto& p) { e.setPadPreviewLevel (p, 1.7f); }},
        {"releaseAllVoices", [] (auto& e, const auto&) { e.releaseAllVoices(); }},
    };

    auto applied = engine->getAppliedCommandCount();

    for (const auto& c : cases)
    {
        c.post (*engine, pad);
        EXPECT_EQ (engine->getQueuedCommandCount(), 1) << c.name;

        renderBlock();
        EXPECT_EQ (engine->getQueuedCommandCount(), 0) << c.name;
        // The total expected so far grows by one with each case, so an operation applied twice or
        // not at all fails under its own name.
        EXPECT_EQ (engine->getAppliedCommandCount(), ++applied) << c.name;
    }
}

TEST_F (PadAuditionEngineCommandsTest, RenderAheadDrainStopsAtTheFirstLiveCommand)
{
    PadTrigger scheduled;
    // The origin makes this a scheduled note-on. A default PadTrigger, as used for the third
    // command, counts as live.
    scheduled.origin = scheduledTriggerOrigin;

    EngineCommand stopPlayback;
    stopPlayback.kind = EngineCommandKind::stopPlayback;

    // The queue now holds a stop, a scheduled note-on, a live note-on and another stop. Rendering
    // ahead may apply the first two; the last stop would be allowed by its kind, but it must not
    // overtake the live note-on.
    EXPECT_TRUE (engine->postCommand (stopPlayback));
    EXPECT_TRUE (engine->postPadNoteOn (PadPlaybackSettings{}, scheduled));
    EXPECT_TRUE (engine->postPadNoteOn (PadPlaybackSettings{}, PadTrigger{}));
    EXPECT_TRUE (engine->postCommand (stopPlayback));

    juce::AudioBuffer<float> output (2, block);

    {
        test::ScopedRealtimeThread rendering;
        engine->renderBlock (nullptr, 0, output, block, false);
    }

    // The live audition and everything behind it wait for the device thread.
    EXPECT_EQ (engine->getAppliedCommandCount(), 2u);
    EXPECT_EQ (engine->getQueuedCommandCount(), 2);

    {
        test::ScopedRealtimeThread rendering;
        engine->renderBlock (nullptr, 0, output, block, false);
    }

    // The second pass gets no further, because the live note-on is still at the head of the queue.
    EXPECT_EQ (engine->getAppliedCommandCount(), 2u);

    // The device callback takes live commands too, so the two that were waiting bring the total to
    // 4.
    renderBlock();
    EXPECT_EQ (engine->getAppliedCommandCount(), 4u);
    EXPECT_EQ (engine->getQueuedCommandCount(), 0);
}

TEST_F (PadAuditionEngineCommandsTest, PadIdsTooLongForTheRecordPostNothing)
{
    // One character over the capacity is the shortest id that does not fit. It is refused and not
    // shortened, since a shortened id could match another pad.
    const domain::PadTrackId longId (std::string (EngineCommandText::capacity + 1, 'x'));

    engine->stopPad (longId);
    engine->stopPadPlayback (longId);
    engine->releasePadNote (longId, 1);
    engine->setPadPreviewLevel (longId, 0.5f);

    EXPECT_EQ (engine->getQueuedCommandCount(), 0);
}

TEST_F (PadAuditionEngineCommandsTest, ReleaseAllWithAFullQueueFallsBackToTheFlag)
{
    for (int i = 0; i < PadAuditionEngine::commandQueueCapacity; ++i)
        ASSERT_TRUE (engine->instrumentNoteOff (5, "k", 60, i));

    engine->releaseAllVoices();

    EXPECT_EQ (engine->getQueuedCommandCount(), 1024);
    // The release command found no room and counts as one overflow, although the request itself
    // lives on in the flag.
    EXPECT_EQ (engine->getCommandQueueOverflows(), 1u);

    renderBlock();
    // The 1024 are the note-offs alone; a release made through the flag is not a command and does
    // not appear in this count.
    EXPECT_EQ (engine->getAppliedCommandCount(), 1024u);
}

TEST_F (PadAuditionEngineCommandsTest, InstrumentNoteOnRefusesIncompleteRequests)
{
    auto incomplete = test::completeTestPlugin();
    // An otherwise complete plug-in without its identifier counts as incomplete.
    incomplete.identifier.clear();
    const std::string tooLong (EngineCommandText::capacity + 1, 'k');

    struct Case
    {
        const char* name;
        std::uint64_t trackId;
        std::string key;
        domain::ExternalPluginInsertState plugin;
        bool withProcessor;
    };

    // Each case breaks a single condition, so an unexpected success points at the check that let
    // it through.
    const Case cases[] = {
        {"track id 0", 0, "instrument-track:1", test::completeTestPlugin(), true},
        {"empty key", 1, "", test::completeTestPlugin(), true},
        {"incomplete plug-in", 1, "instrument-track:1", incomplete, true},
        {"no processor", 1, "instrument-track:1", test::completeTestPlugin(), false},
        {"key too long", 1, tooLong, test::completeTestPlugin(), true},
    };

    for (const auto& c : cases)
    {
        // Set anew for each case, or the one without a processor would leave the next case without
        // one as well.
        engine->setExternalPluginProcessor (c.withProcessor ? &host : nullptr);

        EXPECT_FALSE (engine->instrumentNoteOn (c.trackId, c.key, c.plugin, 60, 100, 760)) << c.name;
        EXPECT_EQ (engine->getQueuedCommandCount(), 0) << c.name;
        // The refusal has to come before the host is asked, even for the key that is only too
        // long, so no instrument is prepared for a note that will not be posted.
        EXPECT_TRUE (host.preparedInstruments.empty()) << c.name;
    }
}

TEST_F (PadAuditionEngineCommandsTest, InstrumentNoteOnPreparesTheInstrumentBeforePosting)
{
    // 200 and 0 stand where the refusal test passes 60 and 100. The request is still accepted, so
    // these values do not make it incomplete.
    EXPECT_TRUE (engine->instrumentNoteOn (4, "instrument-track:4", test::completeTestPlugin(), 200, 0, 760));

    ASSERT_EQ (host.preparedInstruments.size(), 1u);
    EXPECT_EQ (host.preparedInstruments[0].key, "instrument-track:4");
    // The rate and block size are the prepared device's, not values given by the caller.
    EXPECT_EQ (host.preparedInstruments[0].sampleRate, 48000.0);
    EXPECT_EQ (host.preparedInstruments[0].maximumBlockSize, block);
    EXPECT_EQ (host.preparedInstruments[0].channelCount, 2);
    EXPECT_EQ (engine->getQueuedCommandCount(), 1);

    // Note-offs check the track id and the key as note-ons do, but they take no plug-in and
    // prepare nothing.
    EXPECT_FALSE (engine->instrumentNoteOff (0, "instrument-track:4", 60, 760));
    EXPECT_FALSE (engine->instrumentNoteOff (4, "", 60, 760));
    EXPECT_TRUE (engine->instrumentNoteOff (4, "instrument-track:4", 60, 760));
    // The note-on and the one accepted note-off; the two refused calls left nothing behind.
    EXPECT_EQ (engine->getQueuedCommandCount(), 2);
}

TEST_F (PadAuditionEngineCommandsTest, PadNoteOnSettingsSurviveManyRoundsOfTheQueue)
{
    PadPlaybackSettings settings;
    settings.valid = true;
    settings.padTrackId = pad;
    // The settings own a shared buffer, so every posted note-on carries a reference through the
    // queue as well as plain values.
    settings.sample = std::make_shared<juce::AudioBuffer<float>> (2, 64);

    // Three times around the settings table, with blocks in between.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < PadAuditionEngine::commandQueueCapacity; ++i)
            ASSERT_TRUE (engine->postPadNoteOn (settings, PadTrigger{})) << round << ":" << i;

        // The queue is full at this point in each round, so the refused note-on must leave the
        // 1024 waiting ones intact.
        EXPECT_FALSE (engine->postPadNoteOn (settings, PadTrigger{}));
        renderBlock();
    }

    EXPECT_EQ (engine->getAppliedCommandCount(), 3u * 1024u);
    // One refusal per round, while the 3 * 1024 = 3072 accepted note-ons were all applied.
    EXPECT_EQ (engine->getCommandQueueOverflows(), 3u);
}

} // namespace qo::audio
