/*
 * Checks how a pad press becomes sound, recorded events or external MIDI notes, and how the MIDI
 * outputs pass notes from rendering threads to a sender thread. The audition tests send press and
 * release requests through one fixture, then read the engine, the undo history or a log of sent
 * messages. A command queued in the engine takes effect when a test renders a block, so rendering
 * comes before the voice and event counts. The output tests use the outputs without the audition
 * and hold their lock to keep the sender from sending while events are posted.
 */
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "domain/MidiInstrumentSource.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/undo/UndoTestFixture.h"
#include "tests/support/RealtimeAllocationGuard.h"
#include "ui/pads/PadRequests.h"

#include <condition_variable>
#include <future>
#include <map>
#include <thread>

using namespace qo::desktop;
using qo::domain::PadTrackId;
using qo::ui::PadAuditionRequest;

namespace desktop_pad_audition_test
{
/** What the test outputs received, for every identifier; any thread. */
struct SentMessages
{
    // The lock covers only the append. Waiters are woken after it is released, so a woken thread
    // does not at once block on the same mutex.
    void add (const juce::String& identifier, const juce::MidiMessage& message)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            messages.push_back ({identifier, message.getDescription()});
        }
        changed.notify_all();
    }

    // Returns a copy made under the lock, so a test can compare it while a sender thread is still
    // adding messages.
    std::vector<std::pair<juce::String, juce::String>> snapshot()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }

    /** Waits, with a generous bound, until `count` messages arrived. */
    bool waitFor (std::size_t count)
    {
        // The predicate is checked before sleeping and after each wake-up, so messages that
        // arrived before the call count and a spurious wake-up does no harm. The result is false
        // if the count is not reached within 30 seconds.
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (30), [&] { return messages.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<juce::String, juce::String>> messages;
};

// An output that writes to a shared log under its own identifier. Several outputs can share one
// log, and the shared pointer keeps the log alive as long as an output refers to it.
struct TestMidiOutput final : MidiOutputPort
{
    TestMidiOutput (juce::String id, std::shared_ptr<SentMessages> log)
        : identifier (std::move (id))
        , sent (std::move (log))
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override { sent->add (identifier, message); }

    juce::String identifier;
    std::shared_ptr<SentMessages> sent;
};

/** Outputs open for every identifier except "absent". */
MidiOutputOpener makeTestOpener (std::shared_ptr<SentMessages> sent, std::shared_ptr<std::atomic<int>> opens = {})
{
    return [sent, opens] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort>
    {
        // Counted before the "absent" check, so a failed attempt to open counts as well. The
        // counter is optional.
        if (opens != nullptr)
            ++*opens;

        if (identifier == "absent")
            return nullptr;

        return std::make_unique<TestMidiOutput> (identifier, sent);
    };
}

/** The audition over an eight-group session, an engine on a fake device (its playhead placed by
    rendering), the undo history and test MIDI outputs. Pad 1 of group 1 is "1:1". */
struct PadAudition : test::UndoFixture
{
    PadAudition()
    {
        // Lets the transactions ask the audition for the verb of a sequencer edit. The lambda runs
        // later, so it may name a member that is used through this fixture.
        transactions.currentEventVerb = [this] { return audition.getSequencerEditVerb(); };
        engine.audioDeviceAboutToStart (&device);
        outputs.startSender();
    }

    ~PadAudition() override
    {
        // The engine stops before the sender does, so no device callback is running on it when the
        // sender thread ends. Both happen in the destructor body, before any member is destroyed.
        engine.audioDeviceStopped();
        outputs.stopSender();
    }

    PadTrackId pad (int group = 1, int number = 1) const
    {
        return PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group), static_cast<std::uint16_t> (number));
    }

    // Loads a sample into the pad, then sets its voices and trigger mode. An ASSERT that fails in
    // here ends only this helper, not the test that called it; the test is still marked as failed.
    void loadSample (const PadTrackId& id, int maxVoices = 8,
                     qo::domain::VoiceAllocationMode mode = qo::domain::VoiceAllocationMode::polyphonic,
                     qo::domain::SampleTriggerMode trigger = qo::domain::SampleTriggerMode::oneShot)
    {
        const auto file = qo::test::writePadSampleWav ("audition.wav", 1, 48000, 48000.0, qo::test::loudConstant());
        ASSERT_TRUE (session.loadAudioFileIntoPad (id, file, &engine, "AUDITION", false).ok);
        qo::domain::SampleVoiceSettings voice;
        voice.allocationMode = mode;
        voice.maxVoices = maxVoices;
        ASSERT_TRUE (session.setPadVoice (id, voice));
        ASSERT_TRUE (session.setPadTriggerMode (id, trigger));
    }

    // Turns the pad into one that plays an external output. The root is the note that key 0
    // without transpose stands on, and chord intervals and transpose are added to it.
    void makeMidiPad (const PadTrackId& id, const std::string& output, int root = 60)
    {
        qo::domain::MidiInstrumentSource source;
        source.midiOutputIdentifier = output;
        source.rootNoteMidi = root;
        ASSERT_TRUE (session.setPadSource (id, qo::domain::PadTrackSource::fromMidiInstrument (source)));
    }

    static PadAuditionRequest press (const PadTrackId& id, int key = 0, int transpose = 0)
    {
        PadAuditionRequest request;
        request.padTrackId = id;
        request.key = key;
        request.transpose = transpose;
        request.velocity = 100;
        return request;
    }

    // Built from a press of the same pad and key, because the audition finds the tones to end by
    // these two.
    static PadAuditionRequest release (const PadTrackId& id, int key = 0)
    {
        auto request = press (id, key);
        request.phase = qo::ui::padRequestPhaseRelease;
        return request;
    }

    /** Recording with the engine playing at `tick`. */
    void recordAt (qo::sequencer::Tick tick)
    {
        // Recording is armed before the transport starts. The play command is then taken up by a
        // block of zero samples, which starts the engine without moving the playhead on from the
        // tick.
        session.toggleRecord();
        session.startTransport();
        engine.playFromTick (tick);
        renderBlock (0);
        ASSERT_TRUE (engine.isPlaying());
    }

    void renderBlock (int samples) { qo::test::runDeviceCallback (engine, nullptr, buffers, samples); }

    // Adds up the events of every pattern, so a test need not know which pattern the recording
    // went to.
    std::size_t recordedEvents() const
    {
        std::size_t count = 0;
        for (const auto& pattern : engine.getPatternEngine().patterns())
            count += pattern.eventCount();
        return count;
    }

    // Members are built in this order and destroyed in reverse. The log must exist before the
    // opener copies its pointer, and the outputs and roots before the audition that is given them.
    // The page is read through a lambda, so a test can change it after construction.
    qo::test::FakeAudioDevice device{48000.0, 512, 2};
    qo::test::CallbackBuffers buffers{2, 512};
    std::shared_ptr<SentMessages> sent = std::make_shared<SentMessages>();
    DesktopMidiOutputs outputs{makeTestOpener (sent)};
    std::optional<qo::project::ProjectAssetRoots> roots{std::in_place, session.getSessionDirectory(),
                                                        session.getProjectLocation()};
    DesktopPadAudition audition{session, engine, transactions, history, outputs, roots, [this] { return page; }};
};
} // namespace desktop_pad_audition_test

using namespace desktop_pad_audition_test;

// A failed press must return false and leave exactly the expected line, which comparing the whole
// log proves. Without asset roots the press still fails, but writes nothing.
TEST_F (PadAudition, ASampleFailureWritesExactlyOneOfTheThreeLogLines)
{
    loadSample (pad (1, 2));
    const auto asset = session.findPadTrack (pad (1, 2))->source().audioSample->asset;
    // Deletes the managed file while the pad still refers to its asset. Pad 1:2 therefore has a
    // source whose file is gone, unlike pad 1:1, which was never given one.
    ASSERT_TRUE (audition.resolveAsset (asset).deleteFile());

    struct Case
    {
        PadTrackId id;
        const char* line;
    };
    const Case cases[] = {{pad (1, 1), "QO Studio pad audition: no source"},
                          {pad (1, 2), "QO Studio pad audition: missing managed asset"}};

    for (const auto& c : cases)
    {
        // A new capture for each case, so a line from the case before cannot be counted here.
        qo::test::LogCapture log;
        EXPECT_FALSE (audition.auditionPadFromRequest (press (c.id)));
        EXPECT_EQ (log.lines(), juce::StringArray (c.line));
    }

    // Pad 1:2 logged a missing asset just above. With the roots gone the same press must stay
    // silent, so the check of the roots comes before the check of the file.
    roots.reset();
    qo::test::LogCapture log;
    EXPECT_FALSE (audition.auditionPadFromRequest (press (pad (1, 2)))) << "no roots: silent";
    EXPECT_TRUE (log.lines().isEmpty());
}

// The pad is set to 4 voices each time. Only the press with key 412 on a polyphonic pad raises the
// engine's setting to 16; key 5 and the monophonic pad keep 4.
TEST_F (PadAudition, KeysModeGivesAPolyphonicSampleSixteenVoicesAndLeavesOthersAlone)
{
    struct Case
    {
        int key;
        qo::domain::VoiceAllocationMode mode;
        int expectedVoices;
    };
    const Case cases[] = {{412, qo::domain::VoiceAllocationMode::polyphonic, 16},
                          {5, qo::domain::VoiceAllocationMode::polyphonic, 4},
                          {412, qo::domain::VoiceAllocationMode::monophonic, 4}};

    for (const auto& c : cases)
    {
        // Loading again for each case puts the pad back to 4 voices, so the 16 of the first case
        // does not carry over.
        loadSample (pad(), 4, c.mode);
        ASSERT_TRUE (audition.auditionPadFromRequest (press (pad(), c.key)));
        EXPECT_EQ (engine.getPadPlaybackSettings (pad().toGlobalPadIndex()).voice.maxVoices, c.expectedVoices) << c.key;
    }
}

// The request asks for seven tones but has room for five intervals, so the count must be capped
// before the intervals are read. Sound and recording are checked apart, since one press feeds
// both.
TEST_F (PadAudition, AChordOfSevenPlaysAndRecordsFiveTones)
{
    loadSample (pad(), 16);
    page = Page::pads;
    recordAt (0);

    auto chord = press (pad(), 201);
    chord.chordIntervals = {0, 4, 7, 11, 14};
    chord.chordIntervalCount = 7;
    audition.handlePadAuditionRequest (chord);

    renderBlock (512);
    EXPECT_EQ (qo::audio::PadAuditionEngineTestAccess::countSoundingVoices (engine), 5);
    EXPECT_EQ (recordedEvents(), 5u);

    std::vector<int> keys;
    for (const auto& pattern : engine.getPatternEngine().patterns())
        if (const auto* phrase = engine.getPatternEngine().findPadPhrase (pattern.patternId, pad().toGlobalPadIndex()))
            for (const auto& event : phrase->events)
                keys.push_back (event.key);
    // Sorted because the order in which the tones of one chord are recorded is not part of the
    // rule. The stored keys are 60 plus each interval: 60, 64, 67, 71 and 74.
    std::sort (keys.begin(), keys.end());
    EXPECT_EQ (keys, (std::vector<int>{60, 64, 67, 71, 74}));
}

// Held recorded hits share one sequencer edit. The first press opens it, each release lowers the
// hold count, and the edit becomes an undo step only when the count is back at 0.
TEST_F (PadAudition, TwoHeldRecordedHitsCloseOneSequencerEditAtTheSecondRelease)
{
    loadSample (pad(), 8);
    page = Page::steps;
    createPattern ({});
    recordAt (0);

    audition.handlePadAuditionRequest (press (pad(), 1));
    audition.handlePadAuditionRequest (press (pad(), 2));
    EXPECT_EQ (audition.getRecordHoldCount(), 2);
    EXPECT_TRUE (transactions.isSequencerEditOpen());

    audition.handlePadAuditionRequest (release (pad(), 1));
    EXPECT_TRUE (transactions.isSequencerEditOpen()) << "one hit is still held";
    EXPECT_TRUE (history.getUndoStepNames().empty());

    audition.handlePadAuditionRequest (release (pad(), 2));
    EXPECT_FALSE (transactions.isSequencerEditOpen());
    EXPECT_EQ (history.getUndoStepNames(), std::vector<juce::String> ({"Record step 01 for GROUP A PAD 01"}))
        << "named after the recorded writes, though the edit closed after them";
    EXPECT_EQ (audition.getRecordHoldCount(), 0);
}

// Both pads get the same press and the same release, so only the trigger mode differs. The presses
// skip the recording path, which shows that a gate pad's release works without a recorded hold.
TEST_F (PadAudition, OnlyAGatePadIsStoppedByItsRelease)
{
    loadSample (pad (1, 1), 8, qo::domain::VoiceAllocationMode::polyphonic, qo::domain::SampleTriggerMode::oneShot);
    loadSample (pad (1, 2), 8, qo::domain::VoiceAllocationMode::polyphonic, qo::domain::SampleTriggerMode::gate);

    for (const auto& id : {pad (1, 1), pad (1, 2)})
    {
        ASSERT_TRUE (audition.auditionPadFromRequest (press (id, 5)));
        renderBlock (512);
    }
    ASSERT_EQ (qo::audio::PadAuditionEngineTestAccess::countSoundingVoices (engine), 2);

    // Read after both presses were rendered, so the difference that follows comes from the
    // releases alone: none for the one-shot, one command for the gate pad.
    const auto queued = engine.getQueuedCommandCount();
    audition.handlePadAuditionRequest (release (pad (1, 1), 5));
    EXPECT_EQ (engine.getQueuedCommandCount(), queued) << "a one-shot ignores its release";
    audition.handlePadAuditionRequest (release (pad (1, 2), 5));
    EXPECT_EQ (engine.getQueuedCommandCount(), queued + 1) << "a release whose press was never recorded";
}

// Root 48 plus transpose 2 plus the intervals 0, 3 and 7 gives notes 50, 53 and 57. The second
// press has no transpose and no chord, so it gives 48. It also replaces the tones kept for key
// 203, so the release that follows sends one note-off, for 48.
TEST_F (PadAudition, AnExternalMidiPadSendsChannelOneNotesAndReleasesWhatItSent)
{
    makeMidiPad (pad(), "synth", 48);

    auto chord = press (pad(), 203, 2);
    chord.chordIntervals = {0, 3, 7, 0, 0};
    chord.chordIntervalCount = 3;
    ASSERT_TRUE (audition.auditionPadFromRequest (chord));

    auto again = press (pad(), 203, 0);
    ASSERT_TRUE (audition.auditionPadFromRequest (again)) << "the second press of the key replaces the first";
    audition.handlePadAuditionRequest (release (pad(), 203));

    // Builds the expected log entry with the same description text that the test output stores.
    // The velocity matters only for a note-on, hence the default of -1 for a note-off.
    const auto note = [] (const char* kind, int number, int velocity = -1)
    {
        const auto message = juce::String (kind) == "on" ? juce::MidiMessage::noteOn (1, number, (juce::uint8)velocity)
                                                         : juce::MidiMessage::noteOff (1, number);
        return std::make_pair (juce::String ("synth"), message.getDescription());
    };
    EXPECT_EQ (sent->snapshot(), (std::vector<std::pair<juce::String, juce::String>>{
                                     note ("on", 50, 100), note ("on", 53, 100), note ("on", 57, 100),
                                     note ("on", 48, 100), note ("off", 48)}));

    // A release without a press sends the note-offs of its own tones.
    audition.handlePadAuditionRequest (release (pad(), 9));
    EXPECT_EQ (sent->snapshot().back(), note ("off", 48));

    makeMidiPad (pad (1, 2), "absent");
    EXPECT_FALSE (audition.auditionPadFromRequest (press (pad (1, 2)))) << "an output that cannot open fails silently";
}

TEST (MidiOutputs, AnAudioThreadEventWhileTheLockIsHeldIsSentOnceItFrees)
{
    auto sent = std::make_shared<SentMessages>();
    DesktopMidiOutputs outputs (makeTestOpener (sent));
    outputs.startSender();
    // The output is opened here, on the test's thread, because the sender sends only to outputs
    // that are already open.
    ASSERT_TRUE (outputs.ensureOutputOpen ("synth"));

    qo::domain::MidiInstrumentSource source;
    source.midiOutputIdentifier = "synth";

    {
        // Lives only in this block: the sender can send nothing until the block ends, which is why
        // the log is still empty inside it and the wait comes after it.
        auto held = outputs.lockOutputs();

        // The audio thread queues and returns while the lock is held: a waiting post would
        // never finish here.
        auto posted = std::async (std::launch::async,
                                  [&]
                                  {
                                      qo::test::ScopedRealtimeThread rendering;
                                      return outputs.postInstrumentEvent (source.midiOutputIdentifier, 200, 0, true) &&
                                             outputs.postInstrumentEvent (source.midiOutputIdentifier, 61, 90, false);
                                  });
        ASSERT_EQ (posted.wait_for (std::chrono::seconds (30)), std::future_status::ready);
        EXPECT_TRUE (posted.get());
        EXPECT_TRUE (sent->snapshot().empty());
    }

    ASSERT_TRUE (sent->waitFor (2));
    // Values out of range are clamped, not dropped: note 200 becomes 127, and velocity 0 becomes
    // 1, since a MIDI note-on with velocity 0 would mean note-off. The second event is a release,
    // so its 90 does not show in the message.
    EXPECT_EQ (sent->snapshot()[0].second, juce::MidiMessage::noteOn (1, 127, (juce::uint8)1).getDescription());
    EXPECT_EQ (sent->snapshot()[1].second, juce::MidiMessage::noteOff (1, 61).getDescription());
    EXPECT_EQ (outputs.getDroppedEventCount(), 0u);
}

TEST (MidiOutputs, TwoRenderingThreadsPostingInBurstsWhileTheSenderSleepsLoseNoNote)
{
    // Each burst finds the sender asleep or draining: a wake-up lost between its last drain and
    // its sleep would leave the burst's notes queued and the wait below unfinished.
    auto sent = std::make_shared<SentMessages>();
    DesktopMidiOutputs outputs (makeTestOpener (sent));
    outputs.startSender();
    ASSERT_TRUE (outputs.ensureOutputOpen ("a"));
    ASSERT_TRUE (outputs.ensureOutputOpen ("b"));

    constexpr int bursts = 200;
    constexpr int burstNotes = 3;
    std::vector<std::thread> producers;

    for (const auto* identifier : {"a", "b"})
        producers.emplace_back (
            [&outputs, &sent, identifier]
            {
                for (int burst = 0; burst < bursts; ++burst)
                {
                    {
                        // The realtime scope covers the posts only. It must end before the wait
                        // below, which locks a mutex and may sleep.
                        qo::test::ScopedRealtimeThread rendering;

                        for (int note = 0; note < burstNotes; ++note)
                            EXPECT_TRUE (outputs.postInstrumentEvent (identifier, burst % 128, 100, true));
                    }

                    // The next burst waits until this one went out, so the sender sleeps between them.
                    EXPECT_TRUE (sent->waitFor (static_cast<std::size_t> ((burst + 1) * burstNotes)));
                }
            });

    for (auto& producer : producers)
        producer.join();

    // Two producers with 200 bursts of 3 notes make 1200 messages. Joining the producers proves
    // only that they have posted, so the test waits for the sender as well.
    ASSERT_TRUE (sent->waitFor (2 * bursts * burstNotes));
    outputs.stopSender();

    std::map<juce::String, std::vector<juce::String>> received;

    // The two producers' notes may mix freely in the log. Splitting them by identifier leaves one
    // sequence per thread, the only order that is promised.
    for (const auto& [identifier, description] : sent->snapshot())
        received[identifier].push_back (description);

    for (const auto* identifier : {"a", "b"})
    {
        const auto& notes = received[identifier];
        ASSERT_EQ (notes.size(), static_cast<std::size_t> (bursts * burstNotes)) << identifier;

        // The three notes of a burst share one number, which wraps at 128. For i = 384 the burst
        // is 128 and the expected note is 0.
        for (int i = 0; i < bursts * burstNotes; ++i)
            EXPECT_EQ (notes[static_cast<std::size_t> (i)],
                       juce::MidiMessage::noteOn (1, (i / burstNotes) % 128, (juce::uint8)100).getDescription())
                << identifier << " note " << i << ": each thread's notes leave in the order it posted them";
    }

    EXPECT_EQ (outputs.getDroppedEventCount(), 0u);
    EXPECT_EQ (outputs.getUnsentEventCount(), 0u);
}

// Follows three fates of an event: dropped because the queue is full or the identifier too long,
// sent to an open output, or taken but left unsent because its output was never opened.
TEST (MidiOutputs, AFullQueueDropsAndCountsAndTheSenderNeverOpensAnOutput)
{
    auto sent = std::make_shared<SentMessages>();
    auto opens = std::make_shared<std::atomic<int>> (0);
    DesktopMidiOutputs outputs (makeTestOpener (sent, opens));
    outputs.startSender();
    ASSERT_TRUE (outputs.ensureOutputOpen ("synth"));

    qo::domain::MidiInstrumentSource source;
    source.midiOutputIdentifier = "synth";
    constexpr int posts = 3000;
    int accepted = 0;

    {
        // With the lock held nothing can be sent, so 3000 posts must overflow the queue. Each post
        // is either accepted or dropped: 1024 accepted would mean 1976 dropped.
        auto held = outputs.lockOutputs();
        for (int i = 0; i < posts; ++i)
            accepted += outputs.postInstrumentEvent (source.midiOutputIdentifier, i % 128, 100, true) ? 1 : 0;
    }

    // The queue holds 1024; the sender may hold one more while it waits for the lock.
    EXPECT_LE (accepted, DesktopMidiOutputs::queueCapacity + 1);
    EXPECT_EQ (outputs.getDroppedEventCount(), static_cast<std::uint64_t> (posts - accepted));
    ASSERT_TRUE (sent->waitFor (static_cast<std::size_t> (accepted)));

    // One character over the limit. The post is refused and counted as a drop although the queue
    // has room, rather than cut to a shorter identifier.
    source.midiOutputIdentifier = std::string (DesktopMidiOutputs::maxIdentifierLength + 1, 'x');
    const auto droppedBefore = outputs.getDroppedEventCount();
    EXPECT_FALSE (outputs.postInstrumentEvent (source.midiOutputIdentifier, 60, 100, true))
        << "longer than an event holds";
    EXPECT_EQ (outputs.getDroppedEventCount(), droppedBefore + 1);

    source.midiOutputIdentifier = "never-opened";
    EXPECT_TRUE (outputs.postInstrumentEvent (source.midiOutputIdentifier, 60, 100, true));
    // Stopping the sender first settles the counts. The event for the unopened output was
    // accepted, so it shows up as unsent and not as dropped.
    outputs.stopSender();
    EXPECT_EQ (outputs.getUnsentEventCount(), 1u);
    EXPECT_EQ (opens->load(), 1) << "only the message thread's open";
    EXPECT_EQ (sent->snapshot().size(), static_cast<std::size_t> (accepted));
}

// The two flags choose the behaviour: the calls with true, false may open the output, those with
// false, true use it only if it is already open. A failure is not remembered, so "absent" is tried
// twice.
TEST_F (PadAudition, TheMessageThreadOpensAnOutputOnFirstUseAndTriesAgainAfterAFailure)
{
    // A separate set of outputs with its own counter, so the fixture's outputs do not affect the
    // number of opens.
    auto opens = std::make_shared<std::atomic<int>> (0);
    DesktopMidiOutputs counted (makeTestOpener (sent, opens));

    EXPECT_FALSE (counted.sendMessage ("absent", juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), true, false));
    EXPECT_FALSE (counted.sendMessage ("absent", juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), true, false));
    EXPECT_EQ (opens->load(), 2);

    EXPECT_FALSE (counted.sendMessage ("synth", juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), false, true))
        << "a try never opens";
    EXPECT_TRUE (counted.sendMessage ("synth", juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), true, false));
    EXPECT_TRUE (counted.sendMessage ("synth", juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), false, true));
    // Two failed tries for "absent" and one open for "synth". The refused try and the later send
    // to the open output add nothing.
    EXPECT_EQ (opens->load(), 3);
    EXPECT_FALSE (counted.sendMessage ("", juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), true, false));
}
