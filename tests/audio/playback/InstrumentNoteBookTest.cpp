/*
 * Exercises the note book that keeps track of which instrument notes are held on plug-in pads,
 * MIDI pads and instrument tracks. A fake plug-in host and a MIDI callback write into one shared
 * log, so a test can compare the calls sent, and their order, with the held-note records the book
 * exposes. The fixture joins the book, the log, a mixer and a mix state holding one instrument
 * track. Tests typically start notes, clear the log, perform one release or render step, and then
 * check both the log and the record. Calls that belong to the rendering thread run inside a scoped
 * guard, while checks that build vectors mostly stay outside it.
 */
#include "audio/playback/InstrumentNoteBook.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/mixer/EngineMixState.h"
#include "audio/mixer/EngineMixer.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qo::audio
{
namespace
{
    /** One call out of the note book: to the plug-in host or through the MIDI callback. */
    struct OutCall
    {
        // The first three kinds come from the plug-in host interface and the last two from the
        // MIDI callback. Both share one log, so a single index comparison can prove that a
        // note-off went out before a note-on.
        enum class Kind
        {
            noteOn,
            noteOff,
            process,
            midiOn,
            midiOff,
        };

        Kind kind = Kind::noteOn;
        /** Instrument key, or the MIDI output identifier. */
        MidiSourceText target;
        /** The output name and pad id the MIDI callback was given. */
        MidiSourceText outputName;
        EngineCommandText padId;
        int note = 0;
        int velocity = 0;
        // Stays 0 for MIDI and process calls, because the log passes no voice key for them.
        int voiceKey = 0;
        // Set only for process calls, and compared only by address, to prove which mixer buffer
        // the book handed over.
        const juce::AudioBuffer<float>* buffer = nullptr;
        int firstFrame = 0;
        int frameCount = 0;
    };

    /**
        A plug-in host and a MIDI output that write every call into one log, so
        tests can check what was sent and in which order. The log is reserved up
        front: recording on the rendering thread never allocates.
    */
    class CallLog final : public ExternalPluginInsertProcessor
    {
    public:
        // Besides avoiding allocation, the fixed storage keeps the reference returned by add valid
        // while the caller fills in the remaining fields.
        CallLog() { calls.reserve (16384); }

        // The insert half of the interface has to be implemented but plays no part in these tests,
        // so the overrides do nothing or return neutral values, and none of them writes to the
        // log.
        bool prepareInsert (int, int, std::string_view, const domain::ExternalPluginInsertState&, std::uint64_t, double,
                            int, int) override
        {
            return true;
        }

        void releaseUnusedInserts (const std::vector<std::string>&) override {}
        void processInsert (int, int, std::string_view, juce::AudioBuffer<float>&) override {}
        int getInsertLatencySamples (int, int, std::string_view) override { return 0; }
        std::uint64_t getLatencyGeneration() const noexcept override { return 0; }
        ExternalPluginProcessStats getProcessStats() override { return {}; }
        void resetProcessStats() override {}
        domain::ExternalPluginInsertState captureInsertState (std::string_view) override { return {}; }
        void releaseAll() override {}

        void prepareInstrument (std::string_view, const domain::ExternalPluginInsertState&, double, int, int) override
        {
        }

        void instrumentNoteOn (std::string_view key, int note, int velocity, int voiceKey) override
        {
            add (OutCall::Kind::noteOn, key, note, velocity, voiceKey);
        }

        // The host interface carries no velocity for a note-off, so the log stores 0.
        void instrumentNoteOff (std::string_view key, int note, int voiceKey) override
        {
            add (OutCall::Kind::noteOff, key, note, 0, voiceKey);
        }

        // Records the call without writing any samples to the output. Checks that a buffer
        // received audio therefore depend on what the book tells the mixer, not on the buffer's
        // content.
        void processInstrument (std::string_view key, juce::AudioBuffer<float>& output, int firstFrame,
                                int frameCount) override
        {
            auto& call = add (OutCall::Kind::process, key, 0, 0, 0);
            call.buffer = &output;
            call.firstFrame = firstFrame;
            call.frameCount = frameCount;
        }

        // The returned callback captures this log by pointer, so the log has to outlive any note
        // book that holds the callback.
        MidiInstrumentEventCallback midiCallback()
        {
            return [this] (const MidiInstrumentEvent& event)
            {
                // One callback serves both directions, and the event's noteOn flag picks the kind.
                // The voice key is logged as 0, which is why the MIDI case of the full-record test
                // expects 0 as the oldest key.
                auto& call = add (event.noteOn ? OutCall::Kind::midiOn : OutCall::Kind::midiOff,
                                  event.midiOutputIdentifier, event.note, event.velocity, 0);
                call.outputName.assign (event.midiOutputName);
                call.padId.assign (event.padTrackId);
            };
        }

        // Returns copies in log order. The result vector allocates, so this is called outside the
        // rendering guard, and the copies stay usable after the log is cleared.
        std::vector<OutCall> ofKind (OutCall::Kind kind) const
        {
            std::vector<OutCall> result;
            std::copy_if (calls.begin(), calls.end(), std::back_inserter (result),
                          [kind] (const OutCall& call) { return call.kind == kind; });
            return result;
        }

        std::vector<int> notesOf (OutCall::Kind kind) const
        {
            std::vector<int> notes;

            for (const auto& call : ofKind (kind))
                notes.push_back (call.note);

            return notes;
        }

        // Public so that tests can clear it between setup and the step under test. Clearing a
        // vector keeps its capacity, so the reservation from the constructor still holds
        // afterwards.
        std::vector<OutCall> calls;

    private:
        // Common path for both kinds of output. The reference it returns lets processInstrument
        // and the MIDI callback add the fields that only they have.
        OutCall& add (OutCall::Kind kind, std::string_view target, int note, int velocity, int voiceKey)
        {
            // Checked before appending, because an entry beyond the capacity would reallocate the
            // vector. The check is not fatal: it marks the test as failed and the call is still
            // recorded.
            EXPECT_LT (calls.size(), calls.capacity());
            auto& call = calls.emplace_back();
            call.kind = kind;
            call.target.assign (target);
            call.note = note;
            call.velocity = velocity;
            call.voiceKey = voiceKey;
            return call;
        }
    };

    using Kind = OutCall::Kind;

    constexpr int blockSize = 64;
    constexpr std::uint64_t trackId = 42;
    // The key happens to contain the track id, but the book accepts other keys for the same track.
    // One test plays track 42 with "instrument-track:new" and expects it to work.
    const std::string trackKey = "instrument-track:42";

    // Converts a zero-based pad index into one-based group and pad numbers, with 16 pads to a
    // group. Pad 22 becomes group 22 / 16 + 1 = 2 and pad 22 % 16 + 1 = 7.
    domain::PadTrackId padIdOf (int pad)
    {
        return domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (pad / 16 + 1),
                                                    static_cast<std::uint16_t> (pad % 16 + 1));
    }

    // Builds settings that the book accepts as they are. The refusal test starts from these and
    // spoils one property at a time, so a new requirement for plug-in notes has to be met here as
    // well.
    PadPlaybackSettings pluginPad (int pad, const std::string& key)
    {
        PadPlaybackSettings settings;
        settings.valid = true;
        settings.padTrackId = padIdOf (pad);
        settings.hasInstrumentPlugin = true;
        settings.instrumentPlugin.name = "Synth";
        settings.instrumentPlugin.formatName = "VST3";
        settings.instrumentPlugin.identifier = "synth-id";
        settings.instrumentKey = key;
        return settings;
    }

    // The default root note of 60 makes the transposition zero, so tests that are not about
    // transposition see the trigger note arrive unchanged.
    PadPlaybackSettings midiPad (int pad, const std::string& output, int rootNote = 60)
    {
        PadPlaybackSettings settings;
        settings.valid = true;
        settings.padTrackId = padIdOf (pad);
        settings.hasMidiInstrument = true;
        settings.midiInstrument.midiOutputIdentifier = output;
        settings.midiInstrument.midiOutputName = "Hardware synth";
        settings.midiInstrument.rootNoteMidi = rootNote;
        return settings;
    }

    // Leaves the origin at its default, which marks the note as live. Live notes are told apart by
    // their voice key.
    PadTrigger liveTrigger (int note, int voiceKey = 1, int velocity = 100)
    {
        PadTrigger trigger;
        trigger.note = note;
        trigger.voiceKey = voiceKey;
        trigger.velocity = velocity;
        return trigger;
    }

    // Origin 1 marks a note started by playback. Such notes share voice key 0 and are identified
    // by event id and start tick instead, which is what a scheduled pad note-off matches on.
    PadTrigger scheduled (int note, std::uint64_t eventId, std::int64_t noteStartTick = 0)
    {
        PadTrigger trigger;
        trigger.origin = 1;
        trigger.note = note;
        trigger.voiceKey = 0;
        trigger.eventId = eventId;
        trigger.noteStartTick = noteStartTick;
        return trigger;
    }

    // Only the first heldCount entries of a record's array are meaningful, so anything behind them
    // is left out. The parameter is generic because pad, track and MIDI records share these two
    // members.
    std::vector<int> heldNotes (const auto& record)
    {
        return {record.notes.begin(), record.notes.begin() + static_cast<std::ptrdiff_t> (record.heldCount)};
    }

    class InstrumentNoteBookTest : public ::testing::Test
    {
    public:
        // Connects a working host and MIDI output and puts track 42 into the first mix entry.
        // Tests that replace the book have to connect these again, since a new book starts without
        // them.
        InstrumentNoteBookTest()
        {
            book->setExternalPluginProcessor (&log);
            book->setMidiInstrumentEventCallback (log.midiCallback());
            mixer->prepare (48000.0, blockSize, 2);
            mix->audioTrackCount = 1;
            mix->audioTracks[0].trackId = trackId;
            mix->audioTracks[0].instrumentSlotKey = trackKey;
        }

        /** Rendering thread: one segment of plug-in pads per call. */
        void renderPadSegments (int count, int start = 0, int length = blockSize)
        {
            // The guard ends with this scope, so the checks that follow in a test are free to
            // allocate.
            test::ScopedRealtimeThread rendering;

            for (int n = 0; n < count; ++n)
                book->renderPluginPads (start, length, mix.get(), *mixer);
        }

        void renderTrackBlocks (int count)
        {
            test::ScopedRealtimeThread rendering;

            // One call stands for one whole block, which is also the unit in which a track's
            // release tail is counted.
            for (int n = 0; n < count; ++n)
                book->renderInstrumentTracks (0, blockSize, mix.get(), *mixer);
        }

        void startPluginPad (const PadPlaybackSettings& settings, const PadTrigger& trigger)
        {
            test::ScopedRealtimeThread rendering;
            // The book advances the fixture's serial by one for each tone it starts, so the serial
            // also shows whether a note was accepted.
            book->startInstrumentPadNote (settings, trigger, serial);
        }

        void startMidiPad (const PadPlaybackSettings& settings, const PadTrigger& trigger)
        {
            test::ScopedRealtimeThread rendering;
            book->startMidiInstrumentPadNote (settings, trigger, serial);
        }

        // Velocity is fixed at 100 because the tests that care about it call the book directly.
        // Origin 0 is a live note and origin 1 a scheduled one.
        void playTrack (int note, int voiceKey, std::uint8_t origin = 0)
        {
            test::ScopedRealtimeThread rendering;
            book->playInstrumentTrackNote (trackId, trackKey, note, 100, voiceKey, origin);
        }

        // Declared before the book on purpose. Members are destroyed in reverse order, so the log
        // is still alive while the book, which holds a pointer to it and its callback, is torn
        // down.
        CallLog log;
        std::unique_ptr<InstrumentNoteBook> book = std::make_unique<InstrumentNoteBook>();
        std::unique_ptr<EngineMixer> mixer = std::make_unique<EngineMixer>();
        std::unique_ptr<EngineMixState> mix = std::make_unique<EngineMixState>();
        // Shared by plug-in and MIDI pad notes. Track notes do not take a serial.
        std::uint32_t serial = 0;
    };

    //==============================================================================
    TEST_F (InstrumentNoteBookTest, PluginPadChordPlaysEachClampedToneAndAScheduledNotePlaysOne)
    {
        // Gives the pad a chord and plays it once live and once scheduled. The live trigger
        // expands to the chord, while the scheduled one plays just its own note, since
        // expectedNotes holds 64 alone.
        auto settings = pluginPad (5, "pad-synth");
        settings.chordToneCount = 3;
        // Only the first three tones count, so both sevens are ignored. From note 120 the tones
        // give 120, 132 clamped to 127, and -10 clamped to 0.
        settings.chordTones = {0, 12, -130, 7, 7};

        struct Case
        {
            const char* name;
            PadTrigger trigger;
            std::vector<int> expectedNotes;
            std::vector<std::uint32_t> expectedSerials;
        };

        // Velocity 400 lies above the MIDI range and has to arrive as 127.
        auto loudLive = liveTrigger (120, 9, 400);
        auto quietScheduled = scheduled (64, 77, 384);
        // A note-on with velocity 0 would mean note-off in MIDI, so the book raises it to 1.
        quietScheduled.velocity = 0;

        const std::vector<Case> cases{
            {"live chord", loudLive, {120, 127, 0}, {1, 2, 3}},
            {"scheduled", quietScheduled, {64}, {1}},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // A new book per case keeps the pad's held notes from the previous case out of the
            // record. The serial restarts too, because the expected serials count from 1.
            book = std::make_unique<InstrumentNoteBook>();
            book->setExternalPluginProcessor (&log);
            log.calls.clear();
            serial = 0;

            startPluginPad (settings, c.trigger);

            const auto ons = log.ofKind (Kind::noteOn);
            EXPECT_EQ (log.notesOf (Kind::noteOn), c.expectedNotes);
            // Equal sizes prove that nothing other than note-ons was sent.
            EXPECT_EQ (ons.size(), log.calls.size());

            for (const auto& on : ons)
            {
                EXPECT_EQ (on.target.view(), "pad-synth");
                EXPECT_EQ (on.velocity, c.trigger.origin == 1 ? 1 : 127);
                EXPECT_EQ (on.voiceKey, c.trigger.voiceKey);
            }

            const auto& record = book->getPadInstrumentState (5);
            EXPECT_TRUE (record.active);
            EXPECT_EQ (record.padTrackId.view(), padIdOf (5).text());
            EXPECT_EQ (heldNotes (record), c.expectedNotes);
            const auto held = static_cast<std::ptrdiff_t> (record.heldCount);
            EXPECT_EQ (std::vector<std::uint32_t> (record.serials.begin(), record.serials.begin() + held),
                       c.expectedSerials);
            // The counter ends at the serial of the last tone, which shows that it moved once per
            // tone: three steps for the chord, one for the scheduled note.
            EXPECT_EQ (serial, c.expectedSerials.back());
            EXPECT_EQ (record.origins[0], c.trigger.origin);
            EXPECT_EQ (record.eventIds[0], c.trigger.eventId);
            EXPECT_EQ (record.noteStartTicks[0], c.trigger.noteStartTick);
        }
    }

    // A refused note must leave no trace: no call, no used serial, no active record. The cases can
    // share one book because of that, and a leftover from one case would make the next one fail.
    TEST_F (InstrumentNoteBookTest, PluginPadNoteOnIsRefusedWithoutEverythingItNeeds)
    {
        struct Case
        {
            const char* name;
            // Breaks one property of otherwise playable settings, so a refusal can only come from
            // that property.
            std::function<void (PadPlaybackSettings&)> change;
            bool withProcessor;
        };

        const std::vector<Case> cases{
            {"settings not valid", [] (auto& s) { s.valid = false; }, true},
            {"not a plug-in pad", [] (auto& s) { s.hasInstrumentPlugin = false; }, true},
            {"incomplete plug-in state", [] (auto& s) { s.instrumentPlugin.identifier.clear(); }, true},
            {"id names no pad", [] (auto& s) { s.padTrackId = domain::PadTrackId ("preview"); }, true},
            {"key longer than a record holds", [] (auto& s) { s.instrumentKey = std::string (128, 'k'); }, true},
            {"no processor", [] (auto&) {}, false},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            auto settings = pluginPad (3, "pad-synth");
            c.change (settings);
            book->setExternalPluginProcessor (c.withProcessor ? &log : nullptr);

            startPluginPad (settings, liveTrigger (60));

            EXPECT_TRUE (log.calls.empty());
            EXPECT_EQ (serial, 0u);
            EXPECT_FALSE (book->getPadInstrumentState (3).active);
            EXPECT_FALSE (book->hasSoundingSources());
        }
    }

    // When a record is full, the oldest note is ended before the new one starts. Without that
    // note-off the instrument would keep sounding a note that the book can no longer release.
    TEST_F (InstrumentNoteBookTest, SixtyFifthHeldNoteReleasesTheOldestBeforeTheNewNoteOn)
    {
        struct Case
        {
            const char* name;
            std::function<void (InstrumentNoteBookTest&, int note)> play;
            std::function<std::vector<int> (const InstrumentNoteBook&)> held;
            Kind on;
            Kind off;
            // The test plays notes with voice key note + 1, so the oldest note, 10, has key 11.
            // The MIDI case expects 0 because the log has no voice key for MIDI events.
            int oldestVoiceKey;
        };

        const auto padHeld = [] (const InstrumentNoteBook& b) { return heldNotes (b.getPadInstrumentState (0)); };
        const auto trackHeld = [] (const InstrumentNoteBook& b) { return heldNotes (b.getInstrumentTrackState (0)); };
        const auto midiHeld = [] (const InstrumentNoteBook& b) { return heldNotes (b.getMidiInstrumentPadState (0)); };

        const std::vector<Case> cases{
            {"plug-in pad",
             [] (InstrumentNoteBookTest& t, int note)
             { t.startPluginPad (pluginPad (0, "pad-synth"), liveTrigger (note, note + 1)); },
             padHeld, Kind::noteOn, Kind::noteOff, 11},
            {"instrument track", [] (InstrumentNoteBookTest& t, int note) { t.playTrack (note, note + 1); }, trackHeld,
             Kind::noteOn, Kind::noteOff, 11},
            {"MIDI pad",
             [] (InstrumentNoteBookTest& t, int note)
             { t.startMidiPad (midiPad (0, "out-1"), liveTrigger (note, note + 1)); },
             midiHeld, Kind::midiOn, Kind::midiOff, 0},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            book = std::make_unique<InstrumentNoteBook>();
            book->setExternalPluginProcessor (&log);
            book->setMidiInstrumentEventCallback (log.midiCallback());

            // Fills the record exactly with notes 10 to 73, which is 64 notes, without yet forcing
            // a release.
            for (int note = 10; note < 10 + instrumentHeldNoteCapacity; ++note)
                c.play (*this, note);

            log.calls.clear();
            c.play (*this, 100);

            // One release and one start, in that order. More note-offs would mean that the
            // overflow cost the player more than the single oldest note.
            ASSERT_EQ (log.calls.size(), 2u);
            EXPECT_EQ (log.calls[0].kind, c.off);
            EXPECT_EQ (log.calls[0].note, 10);
            EXPECT_EQ (log.calls[0].voiceKey, c.oldestVoiceKey);
            EXPECT_EQ (log.calls[1].kind, c.on);
            EXPECT_EQ (log.calls[1].note, 100);

            const auto held = c.held (*book);
            ASSERT_EQ (held.size(), 64u);
            EXPECT_EQ (held.front(), 11);
            // The 63 survivors move down one place, so note 73 sits at index 62 and the new note
            // 100 takes index 63. The array stays ordered by age, which is how the next oldest
            // note is found at the front.
            EXPECT_EQ (held[62], 73);
            EXPECT_EQ (held.back(), 100);
        }
    }

    // A pad's record holds notes for one instrument at a time. When the instrument changes, the
    // old notes must be ended under the old key first, because the record forgets that key as soon
    // as it takes the new one.
    TEST_F (InstrumentNoteBookTest, ChangingThePadsInstrumentReleasesEveryNoteOfTheOldKeyFirst)
    {
        struct Case
        {
            const char* name;
            PadPlaybackSettings next;
        };

        // Same pad and same key, but the id is spelled differently. Group 02 and pad 07 give (2 -
        // 1) * 16 + 7 - 1 = 22, so both spellings reach the same record, and the differing text
        // alone is enough to end the old notes.
        auto sameKeyOtherIdText = pluginPad (22, "old-synth");
        sameKeyOtherIdText.padTrackId = domain::PadTrackId ("pad-track-02-07");
        ASSERT_EQ (sameKeyOtherIdText.padTrackId.toGlobalPadIndex(), 22);

        const std::vector<Case> cases{
            {"other plug-in", pluginPad (22, "new-synth")},
            {"same key, other pad id text", sameKeyOtherIdText},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            book = std::make_unique<InstrumentNoteBook>();
            book->setExternalPluginProcessor (&log);
            startPluginPad (pluginPad (22, "old-synth"), liveTrigger (60, 1));
            startPluginPad (pluginPad (22, "old-synth"), liveTrigger (64, 2));
            log.calls.clear();

            startPluginPad (c.next, liveTrigger (67, 3));

            // The two old notes end in the order they were started, each with its own voice key,
            // and only then does the new note begin.
            ASSERT_EQ (log.calls.size(), 3u);
            EXPECT_EQ (log.calls[0].kind, Kind::noteOff);
            EXPECT_EQ (log.calls[0].target.view(), "old-synth");
            EXPECT_EQ (log.calls[0].note, 60);
            EXPECT_EQ (log.calls[0].voiceKey, 1);
            EXPECT_EQ (log.calls[1].kind, Kind::noteOff);
            EXPECT_EQ (log.calls[1].note, 64);
            EXPECT_EQ (log.calls[1].voiceKey, 2);
            EXPECT_EQ (log.calls[2].kind, Kind::noteOn);
            EXPECT_EQ (log.calls[2].target.view(), c.next.instrumentKey);

            const auto& record = book->getPadInstrumentState (22);
            EXPECT_EQ (record.instrumentKey.view(), c.next.instrumentKey);
            EXPECT_EQ (record.padTrackId.view(), c.next.padTrackId.text());
            // Only the new note is held, so the released ones cannot get a second note-off later.
            EXPECT_EQ (heldNotes (record), std::vector<int>{67});
            log.calls.clear();
        }
    }

    //==============================================================================
    TEST_F (InstrumentNoteBookTest, MidiPadTransposesFromItsRootNoteAndSendsThroughTheCallback)
    {
        // The note sent is the trigger note plus the distance of the root note from 60, clamped to
        // 0 to 127. Velocity is clamped to 1 to 127.
        struct Case
        {
            int rootNote;
            int triggerNote;
            int velocity;
            int expectedNote;
            int expectedVelocity;
        };

        // Root 48 shifts by -12, so 60 becomes 48 and 10 becomes -2, clamped to 0. Root 96 shifts
        // by +36, so 100 becomes 136, clamped to 127.
        const Case cases[]{
            {48, 60, 100, 48, 100},
            {48, 10, 0, 0, 1},
            {96, 100, 300, 127, 127},
        };

        for (const auto& c : cases)
        {
            // Packs both inputs into one number for the failure message; the first case prints
            // 48060.
            SCOPED_TRACE (c.rootNote * 1000 + c.triggerNote);
            book = std::make_unique<InstrumentNoteBook>();
            book->setMidiInstrumentEventCallback (log.midiCallback());
            log.calls.clear();

            startMidiPad (midiPad (17, "usb-out", c.rootNote), liveTrigger (c.triggerNote, 4, c.velocity));

            ASSERT_EQ (log.calls.size(), 1u);
            const auto& sent = log.calls[0];
            EXPECT_EQ (sent.kind, Kind::midiOn);
            EXPECT_EQ (sent.target.view(), "usb-out");
            EXPECT_EQ (sent.outputName.view(), "Hardware synth");
            EXPECT_EQ (sent.padId.view(), padIdOf (17).text());
            EXPECT_EQ (sent.note, c.expectedNote);
            EXPECT_EQ (sent.velocity, c.expectedVelocity);
            // The record keeps the transposed note, not the trigger note, so the later note-off
            // goes to the pitch that was actually sent.
            EXPECT_EQ (heldNotes (book->getMidiInstrumentPadState (17)), std::vector<int>{c.expectedNote});
        }

        // MIDI pads need no plug-in host.
        book->setExternalPluginProcessor (nullptr);
        // With root note 60 the trigger note 61 passes unchanged. The call still arrives although
        // the plug-in host has just been removed, since MIDI pads depend only on the callback.
        startMidiPad (midiPad (17, "usb-out", 60), liveTrigger (61));
        EXPECT_EQ (log.calls.back().note, 61);
    }

    // A missing callback and a missing output are treated differently. Without a callback the note
    // is still recorded and can be released later, while without an output there is nothing to
    // play to and no record is made.
    TEST_F (InstrumentNoteBookTest, MidiPadWithoutCallbackRecordsNotesAndWithoutOutputPlaysNothing)
    {
        book->setMidiInstrumentEventCallback ({});
        startMidiPad (midiPad (2, "usb-out"), scheduled (60, 5));

        EXPECT_TRUE (log.calls.empty());
        EXPECT_EQ (heldNotes (book->getMidiInstrumentPadState (2)), std::vector<int>{60});

        book->setMidiInstrumentEventCallback (log.midiCallback());
        startMidiPad (midiPad (3, ""), liveTrigger (60));

        EXPECT_TRUE (log.calls.empty());
        EXPECT_FALSE (book->getMidiInstrumentPadState (3).active);

        // The recorded note still gets its note-off once a callback exists.
        {
            test::ScopedRealtimeThread rendering;
            // The note on pad 2 was scheduled, so this release covers it. The note-off is sent
            // even though the matching note-on never reached a callback.
            book->releaseScheduledMidiNotes();
        }

        EXPECT_EQ (log.notesOf (Kind::midiOff), std::vector<int>{60});
        EXPECT_FALSE (book->getMidiInstrumentPadState (2).active);
    }

    // The MIDI counterpart of changing a pad's instrument. Notes have to end on the output where
    // they began, as the new output knows nothing of them and the old one would keep them
    // sounding.
    TEST_F (InstrumentNoteBookTest, MidiPadMovedToAnotherOutputEndsItsNotesOnTheOldOne)
    {
        startMidiPad (midiPad (9, "out-a"), scheduled (60, 1));
        startMidiPad (midiPad (9, "out-a"), scheduled (62, 2));
        log.calls.clear();

        startMidiPad (midiPad (9, "out-b"), scheduled (64, 3));

        ASSERT_EQ (log.calls.size(), 3u);

        for (int i = 0; i < 2; ++i)
        {
            // Both note-offs come before the note-on and still carry the old output, so the book
            // has to send them before it overwrites the record's output.
            EXPECT_EQ (log.calls[(std::size_t)i].kind, Kind::midiOff);
            EXPECT_EQ (log.calls[(std::size_t)i].target.view(), "out-a");
            EXPECT_EQ (log.calls[(std::size_t)i].velocity, 0);
        }

        EXPECT_EQ (log.calls[2].kind, Kind::midiOn);
        EXPECT_EQ (log.calls[2].target.view(), "out-b");
        EXPECT_EQ (book->getMidiInstrumentPadState (9).midiInstrument.midiOutputIdentifier.view(), "out-b");
        EXPECT_EQ (heldNotes (book->getMidiInstrumentPadState (9)), std::vector<int>{64});
    }

    /** "pad-track-0...01-0...05": pad 4 under a text of exactly `length` characters. */
    domain::PadTrackId paddedIdOfPadFour (std::size_t length)
    {
        // "pad-track-1-5" has 13 characters, and the rest is filled with zeros shared between both
        // numbers. Length 16 gives three zeros and "pad-track-01-005". The length must be at least
        // 13, since the subtraction is unsigned and would wrap around.
        const auto zeros = length - std::string ("pad-track-1-5").size();
        return domain::PadTrackId ("pad-track-" + std::string (zeros / 2, '0') + "1-" +
                                   std::string (zeros - zeros / 2, '0') + "5");
    }

    // Records hold texts of limited length. A text that does not fit is refused as a whole instead
    // of being cut short, because a shortened output or pad id could no longer be matched
    // reliably.
    TEST_F (InstrumentNoteBookTest, MidiPadRefusesTextsLongerThanItsRecordsHold)
    {
        auto longId = midiPad (4, "usb-out");
        longId.padTrackId = paddedIdOfPadFour (EngineCommandText::capacity + 1);
        // Confirms that the overlong id still names pad 4, so the refusal below comes from its
        // length and not from an id that fails to parse.
        ASSERT_EQ (longId.padTrackId.toGlobalPadIndex(), 4);

        const std::string tooLong (InstrumentNoteBook::midiSourceTextCapacity + 1, 'o');
        auto longOutput = midiPad (4, tooLong);
        auto longName = midiPad (4, "usb-out");
        longName.midiInstrument.midiOutputName = tooLong;

        // Each setting is one character too long in a single text: the pad id, the output
        // identifier or the output name.
        for (const auto* settings : {&longId, &longOutput, &longName})
        {
            startMidiPad (*settings, liveTrigger (60));
            EXPECT_TRUE (log.calls.empty());
            EXPECT_FALSE (book->getMidiInstrumentPadState (4).active);
        }

        // The longest texts that fit are kept whole and reach the callback whole.
        const std::string longestOutput (InstrumentNoteBook::midiSourceTextCapacity, 'o');
        auto longest = midiPad (4, longestOutput);
        longest.padTrackId = paddedIdOfPadFour (EngineCommandText::capacity);
        longest.midiInstrument.midiOutputName = longestOutput;
        startMidiPad (longest, liveTrigger (60));

        ASSERT_EQ (log.calls.size(), 1u);
        EXPECT_EQ (log.calls[0].target.view(), longestOutput);
        EXPECT_EQ (log.calls[0].outputName.view(), longestOutput);
        EXPECT_EQ (log.calls[0].padId.view(), longest.padTrackId.text());
        const auto& record = book->getMidiInstrumentPadState (4);
        EXPECT_EQ (record.midiInstrument.midiOutputIdentifier.view(), longestOutput);
        EXPECT_EQ (record.padTrackId.view(), longest.padTrackId.text());
    }

    //==============================================================================
    TEST_F (InstrumentNoteBookTest, StoppingPlaybackReleasesScheduledNotesOfEverySourceAndKeepsLiveOnes)
    {
        // Mixes live and scheduled notes on the same pad and on the same track, so that a release
        // working per source instead of per note would show up in the checks.
        startPluginPad (pluginPad (0, "pad-synth"), liveTrigger (60, 1));
        startPluginPad (pluginPad (0, "pad-synth"), scheduled (61, 10));
        startPluginPad (pluginPad (1, "other-synth"), scheduled (62, 11));
        startMidiPad (midiPad (2, "usb-out"), liveTrigger (63, 2));
        startMidiPad (midiPad (2, "usb-out"), scheduled (64, 12));
        startMidiPad (midiPad (3, "usb-out"), scheduled (65, 13));
        playTrack (66, 700 + 66);
        // This note has a nonzero voice key but origin 1, and is expected to be released. The
        // origin decides what counts as scheduled, not the voice key.
        playTrack (67, 5, 1);
        log.calls.clear();

        {
            test::ScopedRealtimeThread rendering;
            book->releaseScheduledNotes();
        }

        auto offs = log.notesOf (Kind::noteOff);
        // The order in which sources are visited is not part of the contract, so the notes are
        // sorted before they are compared.
        std::sort (offs.begin(), offs.end());
        EXPECT_EQ (offs, (std::vector<int>{61, 62, 67}));
        auto midiOffs = log.notesOf (Kind::midiOff);
        std::sort (midiOffs.begin(), midiOffs.end());
        EXPECT_EQ (midiOffs, (std::vector<int>{64, 65}));
        EXPECT_EQ (log.calls.size(), 5u);

        EXPECT_EQ (heldNotes (book->getPadInstrumentState (0)), std::vector<int>{60});
        // A live note is still held on this pad, so its tail has not started. The tail begins only
        // when the last held note ends.
        EXPECT_EQ (book->getPadInstrumentState (0).tailCount, 0);
        EXPECT_TRUE (book->getPadInstrumentState (1).active);
        // The pad has no notes left but stays active with a full tail, so the plug-in can still
        // render the sound of its release.
        EXPECT_EQ (book->getPadInstrumentState (1).tailCount, instrumentReleaseTail);
        EXPECT_EQ (heldNotes (book->getMidiInstrumentPadState (2)), std::vector<int>{63});
        // A MIDI pad produces no audio here and so has no tail; its record closes with the last
        // note-off.
        EXPECT_FALSE (book->getMidiInstrumentPadState (3).active);
        EXPECT_EQ (heldNotes (book->getInstrumentTrackState (0)), std::vector<int>{66});
    }

    // Both functions take the pad id as text and a flag that limits them to live notes. They touch
    // plug-in notes only, so the MIDI pad with the same index has to stay active in every case.
    TEST_F (InstrumentNoteBookTest, PadStopAndKeyReleaseEndOnlyTheChosenPluginNotes)
    {
        struct Case
        {
            const char* name;
            std::function<void (InstrumentNoteBook&)> release;
            std::vector<int> released;
        };

        const auto padId = padIdOf (7).text();
        // For pads, voice key 0 is an ordinary value and not a wildcard. It matches the scheduled
        // note 62, whose key is 0, and together with the live-only flag it matches nothing.
        const std::vector<Case> cases{
            {"stop", [&] (auto& b) { b.stopPadVoices (padId, false); }, {60, 61, 62}},
            {"stop live only", [&] (auto& b) { b.stopPadVoices (padId, true); }, {60, 61}},
            {"by key", [&] (auto& b) { b.releasePadVoicesByKey (padId, 2, false); }, {61}},
            {"by key 0 live only", [&] (auto& b) { b.releasePadVoicesByKey (padId, 0, true); }, {}},
            {"by key 0", [&] (auto& b) { b.releasePadVoicesByKey (padId, 0, false); }, {62}},
            {"other pad", [&] (auto& b) { b.stopPadVoices (padIdOf (8).text(), false); }, {}},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            book = std::make_unique<InstrumentNoteBook>();
            book->setExternalPluginProcessor (&log);
            book->setMidiInstrumentEventCallback (log.midiCallback());
            startPluginPad (pluginPad (7, "pad-synth"), liveTrigger (60, 1));
            startPluginPad (pluginPad (7, "pad-synth"), liveTrigger (61, 2));
            startPluginPad (pluginPad (7, "pad-synth"), scheduled (62, 3));
            auto midi = midiPad (7, "usb-out");
            startMidiPad (midi, liveTrigger (63, 1));
            log.calls.clear();

            {
                test::ScopedRealtimeThread rendering;
                c.release (*book);
            }

            EXPECT_EQ (log.notesOf (Kind::noteOff), c.released);
            EXPECT_EQ (log.calls.size(), c.released.size()) << "MIDI pads are the controller's to stop";

            const auto& record = book->getPadInstrumentState (7);
            // Three plug-in notes were started, so the stop case leaves 0, live-only leaves 1, and
            // a single key leaves 2.
            EXPECT_EQ (record.heldCount, 3 - c.released.size());
            // Only the case that ends all three notes starts the tail; while one is held, the
            // count stays 0.
            EXPECT_EQ (record.tailCount, record.heldCount == 0 ? instrumentReleaseTail : 0);
            EXPECT_TRUE (book->getMidiInstrumentPadState (7).active);
        }
    }

    // A scheduled note-off has to match the pad, the event id, the start tick and the scheduled
    // origin. The setup provides notes that each miss just one of them: 60 has another tick, 62
    // another event, 63 is live and 71 is on another pad.
    TEST_F (InstrumentNoteBookTest, ScheduledPadNoteOffEndsTheNotesOfThatEventOnly)
    {
        startPluginPad (pluginPad (12, "pad-synth"), scheduled (60, 1, 0));
        startPluginPad (pluginPad (12, "pad-synth"), scheduled (61, 1, 384));
        startPluginPad (pluginPad (12, "pad-synth"), scheduled (62, 2, 384));
        // Has the same event id and start tick as the note to be released, but keeps the live
        // origin, so it must survive.
        auto liveSameIdentity = liveTrigger (63, 1);
        liveSameIdentity.eventId = 1;
        liveSameIdentity.noteStartTick = 384;
        startPluginPad (pluginPad (12, "pad-synth"), liveSameIdentity);
        startMidiPad (midiPad (12, "usb-out"), scheduled (70, 1, 384));
        startMidiPad (midiPad (13, "usb-out"), scheduled (71, 1, 384));
        log.calls.clear();

        {
            test::ScopedRealtimeThread rendering;
            // One call reaches both the plug-in record and the MIDI record of pad 12, which is why
            // a note-off is expected from each.
            book->releaseScheduledPadNote (12, 1, 384);
        }

        EXPECT_EQ (log.notesOf (Kind::noteOff), std::vector<int>{61});
        EXPECT_EQ (log.notesOf (Kind::midiOff), std::vector<int>{70});
        EXPECT_EQ (heldNotes (book->getPadInstrumentState (12)), (std::vector<int>{60, 62, 63}));
        EXPECT_FALSE (book->getMidiInstrumentPadState (12).active);
        EXPECT_TRUE (book->getMidiInstrumentPadState (13).active) << "only the event's pad";
    }

    // Ends live and scheduled plug-in notes on pads and tracks but only scheduled MIDI notes.
    // Unlike stopping playback, it closes the plug-in records at once instead of leaving a tail to
    // render.
    TEST_F (InstrumentNoteBookTest, ReleasingEverythingEndsAllPluginNotesAndScheduledMidiNotesWithoutTail)
    {
        startPluginPad (pluginPad (0, "pad-synth"), liveTrigger (60, 1));
        startPluginPad (pluginPad (0, "pad-synth"), scheduled (61, 10));
        startMidiPad (midiPad (2, "usb-out"), liveTrigger (63, 2));
        startMidiPad (midiPad (2, "usb-out"), scheduled (64, 12));
        playTrack (66, 1);
        playTrack (67, 0, 1);
        log.calls.clear();

        {
            test::ScopedRealtimeThread rendering;
            book->releaseEverything();
        }

        auto offs = log.notesOf (Kind::noteOff);
        std::sort (offs.begin(), offs.end());
        EXPECT_EQ (offs, (std::vector<int>{60, 61, 66, 67}));
        EXPECT_EQ (log.notesOf (Kind::midiOff), std::vector<int>{64});
        EXPECT_FALSE (book->getPadInstrumentState (0).active);
        EXPECT_FALSE (book->getInstrumentTrackState (0).active);
        EXPECT_EQ (heldNotes (book->getMidiInstrumentPadState (2)), std::vector<int>{63});
        // A live MIDI note is still held at this point, so MIDI pads do not count as sounding
        // sources.
        EXPECT_FALSE (book->hasSoundingSources());

        log.calls.clear();
        // Rendering after the release must not reach the host, which confirms that no tail was
        // left behind in either kind of record.
        renderPadSegments (1);
        renderTrackBlocks (1);
        EXPECT_TRUE (log.calls.empty());
    }

    //==============================================================================
    TEST_F (InstrumentNoteBookTest, TrackNoteOffWithVoiceKeyZeroEndsEveryCopyElseOnlyTheMatch)
    {
        // On a track, voice key 0 in a note-off stands for every held copy of that note, unlike on
        // pads where it is matched literally. Any other key ends only the copy that was started
        // with it.
        struct Case
        {
            const char* name;
            std::string_view key;
            int voiceKey;
            std::vector<int> releasedKeys;
            std::vector<int> remainingNotes;
        };

        const std::vector<Case> cases{
            {"key 0", trackKey, 0, {1, 2, 3}, {61}},
            {"key 2", trackKey, 2, {2}, {60, 61, 60}},
            {"empty key matches the track's record", "", 3, {3}, {60, 60, 61}},
            {"other instrument key", "instrument-track:other", 0, {}, {60, 60, 61, 60}},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            book = std::make_unique<InstrumentNoteBook>();
            book->setExternalPluginProcessor (&log);
            // Three copies of note 60 with keys 1, 2 and 3, and a note 61 that shares key 2. The
            // 61 shows that the key alone is not enough and the note number has to match as well.
            playTrack (60, 1);
            playTrack (60, 2);
            playTrack (61, 2);
            playTrack (60, 3);
            log.calls.clear();

            {
                test::ScopedRealtimeThread rendering;
                book->releaseInstrumentTrackNote (trackId, c.key, 60, c.voiceKey);
            }

            std::vector<int> releasedKeys;

            for (const auto& off : log.ofKind (Kind::noteOff))
            {
                EXPECT_EQ (off.note, 60);
                // The note-off names the instrument key from the track's record, also in the case
                // where the caller's key is empty.
                EXPECT_EQ (off.target.view(), trackKey);
                releasedKeys.push_back (off.voiceKey);
            }

            EXPECT_EQ (releasedKeys, c.releasedKeys);
            EXPECT_EQ (heldNotes (book->getInstrumentTrackState (0)), c.remainingNotes);
        }
    }

    // A track note needs a nonzero track id, a key that fits into the record, a host and a record
    // to keep it in. If one of them is missing, nothing is sent, because a note without a record
    // could never be released.
    TEST_F (InstrumentNoteBookTest, TrackNoteOnIsRefusedWithoutTrackKeyProcessorOrFreeRecord)
    {
        struct Case
        {
            const char* name;
            std::uint64_t track;
            std::string key;
            bool withProcessor;
        };

        const std::vector<Case> cases{
            {"track 0", 0, trackKey, true},
            {"empty key", trackId, "", true},
            {"key longer than a record holds", trackId, std::string (128, 'k'), true},
            {"no processor", trackId, trackKey, false},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // The book is shared by the cases, so a note wrongly kept by one of them would also
            // show up in the next.
            book->setExternalPluginProcessor (c.withProcessor ? &log : nullptr);

            {
                test::ScopedRealtimeThread rendering;
                book->playInstrumentTrackNote (c.track, c.key, 60, 100, 1, 0);
            }

            EXPECT_TRUE (log.calls.empty());
            EXPECT_FALSE (book->hasSoundingSources());
        }

        book->setExternalPluginProcessor (&log);

        {
            test::ScopedRealtimeThread rendering;

            // Starts at 1 because track 0 is refused. Using the same instrument key throughout
            // shows that records are claimed per track id and not shared by key.
            for (std::uint64_t track = 1; track <= instrumentTrackRecordCount; ++track)
                book->playInstrumentTrackNote (track, trackKey, 60, 100, 1, 0);

            log.calls.clear();
            // This track has no record and none is free. The note is dropped rather than taking a
            // record away from another track, whose notes would then be left without a note-off.
            book->playInstrumentTrackNote (1000, trackKey, 60, 100, 1, 0);
        }

        EXPECT_TRUE (log.calls.empty()) << "all 64 records belong to other tracks";
    }

    // The track version of changing an instrument: the old note ends under the old key before the
    // new key receives anything.
    TEST_F (InstrumentNoteBookTest, TrackTakingAnotherInstrumentEndsTheOldOnesNotes)
    {
        playTrack (60, 1);
        log.calls.clear();

        {
            test::ScopedRealtimeThread rendering;
            // Also checks the limits on this path, as note 200 becomes 127 and velocity 0 becomes
            // 1.
            book->playInstrumentTrackNote (trackId, "instrument-track:new", 200, 0, 2, 0);
        }

        ASSERT_EQ (log.calls.size(), 2u);
        EXPECT_EQ (log.calls[0].kind, Kind::noteOff);
        EXPECT_EQ (log.calls[0].target.view(), trackKey);
        EXPECT_EQ (log.calls[1].kind, Kind::noteOn);
        EXPECT_EQ (log.calls[1].target.view(), "instrument-track:new");
        EXPECT_EQ (log.calls[1].note, 127);
        EXPECT_EQ (log.calls[1].velocity, 1);
        EXPECT_EQ (heldNotes (book->getInstrumentTrackState (0)), std::vector<int>{127});
    }

    // A scheduled event carries only a track id, so the book looks up the instrument key in the
    // mix state. The entries are arranged so that a lookup that stops too early or runs too far
    // gives a wrong result.
    TEST_F (InstrumentNoteBookTest, ScheduledTrackNotesTakeTheKeyOfTheMixedTrackEntry)
    {
        mix->audioTrackCount = 3;
        mix->audioTracks[0].trackId = 7;
        // This entry has the wanted track id but no key, so the search has to continue to the
        // second entry with the same id.
        mix->audioTracks[0].instrumentSlotKey.clear();
        mix->audioTracks[1].trackId = 7;
        mix->audioTracks[1].instrumentSlotKey = "instrument-track:7";
        mix->audioTracks[2].trackId = 8;
        mix->audioTracks[2].instrumentSlotKey = "instrument-track:8";
        // Lies behind the count of 3 and must not be found, although its id and key are both
        // filled in.
        mix->audioTracks[3].trackId = 9;
        mix->audioTracks[3].instrumentSlotKey = "instrument-track:9";

        ScheduledEvent on;
        on.isNoteOn = true;
        on.isMidiClipNote = true;
        on.key = 62;
        on.velocity = 90;
        on.midiNoteId = 33;

        auto off = on;
        off.isNoteOn = false;

        {
            test::ScopedRealtimeThread rendering;

            on.audioTrackId = 9;
            book->playScheduledInstrumentTrackNote (on, mix.get());
            on.audioTrackId = 7;
            book->playScheduledInstrumentTrackNote (on, nullptr);
        }

        EXPECT_TRUE (log.calls.empty()) << "a track beyond the count, and no mix state";

        {
            test::ScopedRealtimeThread rendering;
            book->playScheduledInstrumentTrackNote (on, mix.get());
        }

        ASSERT_EQ (log.calls.size(), 1u);
        EXPECT_EQ (log.calls[0].target.view(), "instrument-track:7");
        EXPECT_EQ (log.calls[0].note, 62);
        EXPECT_EQ (log.calls[0].velocity, 90);
        // The event's MIDI note id becomes the voice key, which lets the matching note-off end
        // this one note.
        EXPECT_EQ (log.calls[0].voiceKey, 33);
        EXPECT_EQ (book->getInstrumentTrackState (0).origins[0], 1);

        {
            test::ScopedRealtimeThread rendering;
            off.audioTrackId = 7;
            // A note-off must work even when the mix state is gone, otherwise the note would be
            // stuck. The note-on above is refused in the same situation.
            book->releaseScheduledInstrumentTrackNote (off, nullptr);
        }

        ASSERT_EQ (log.calls.size(), 2u) << "without a mix state the empty key finds the track's record";
        EXPECT_EQ (log.calls[1].kind, Kind::noteOff);
        EXPECT_EQ (log.calls[1].voiceKey, 33);
        EXPECT_EQ (book->getInstrumentTrackState (0).tailCount, instrumentReleaseTail);
    }

    // Ends the notes of one track without needing its instrument key. The record stays active
    // afterwards, since its tail still has to be rendered.
    TEST_F (InstrumentNoteBookTest, TrackAllNotesOffEndsTheTrackAndLetsItsTailRun)
    {
        playTrack (60, 1);
        playTrack (64, 2);
        log.calls.clear();

        {
            test::ScopedRealtimeThread rendering;
            // Another track's id must not touch this track. If it did, the second call would find
            // no held notes, and the final tail would not tell the two apart.
            book->releaseTrack (trackId + 1);
            book->releaseTrack (trackId);
        }

        EXPECT_EQ (log.notesOf (Kind::noteOff), (std::vector<int>{60, 64}));
        EXPECT_EQ (book->getInstrumentTrackState (0).heldCount, 0u);
        EXPECT_EQ (book->getInstrumentTrackState (0).tailCount, instrumentReleaseTail);
        EXPECT_TRUE (book->hasSoundingSources());
    }

    // Rendering also cleans up. A track with held notes that no longer appears in the mix gets its
    // note-offs from the next render call, since no other call is made for it in this test.
    TEST_F (InstrumentNoteBookTest, TrackRemovedFromTheMixGetsNoteOffsOnTheNextBlock)
    {
        playTrack (60, 1);
        playTrack (64, 2);
        renderTrackBlocks (1);
        ASSERT_EQ (log.ofKind (Kind::process).size(), 1u);
        log.calls.clear();

        // Changing the id in place takes track 42 out of the mix while the number of entries stays
        // the same.
        mix->audioTracks[0].trackId = trackId + 1;
        renderTrackBlocks (1);

        EXPECT_EQ (log.notesOf (Kind::noteOff), (std::vector<int>{60, 64}));
        // No tail is rendered, because without a mix entry there is no track buffer to render
        // into. The record closes in the same block.
        EXPECT_TRUE (log.ofKind (Kind::process).empty());
        EXPECT_FALSE (book->getInstrumentTrackState (0).active);

        log.calls.clear();
        renderTrackBlocks (1);
        EXPECT_TRUE (log.calls.empty());
    }

    // Resetting the track states drops the records without sending note-offs, so it is no
    // substitute for a release while the instrument is still playing. Plug-in pad and MIDI pad
    // records are left alone.
    TEST_F (InstrumentNoteBookTest, DeviceResetForgetsTrackNotesSilentlyAndKeepsPadNotes)
    {
        playTrack (60, 1);
        startPluginPad (pluginPad (0, "pad-synth"), liveTrigger (60));
        startMidiPad (midiPad (1, "usb-out"), liveTrigger (60));
        log.calls.clear();

        book->resetInstrumentTrackStates();

        EXPECT_TRUE (log.calls.empty());
        EXPECT_FALSE (book->getInstrumentTrackState (0).active);
        EXPECT_EQ (book->getPadInstrumentState (0).heldCount, 1u);
        EXPECT_EQ (book->getMidiInstrumentPadState (1).heldCount, 1u);
    }

    //==============================================================================
    TEST_F (InstrumentNoteBookTest, PluginPadRendersEverySegmentWhileHeldThenSixtyFourMoreAfterTheLastNoteOff)
    {
        // The tail is counted in rendered segments, not in time, and begins after the last
        // note-off. While a note is held, rendering goes on without limit.
        constexpr int pad = 37;
        startPluginPad (pluginPad (pad, "pad-synth"), liveTrigger (60, 5));

        // Renders 100 segments, more than the 64 of a tail, to show that a held note uses none of
        // it. The odd start and length prove that the segment is passed on as given and not
        // widened to the whole block.
        renderPadSegments (100, 16, 24);

        const auto renders = log.ofKind (Kind::process);
        ASSERT_EQ (renders.size(), 100u);
        EXPECT_EQ (renders[0].target.view(), "pad-synth");
        EXPECT_EQ (renders[0].firstFrame, 16);
        EXPECT_EQ (renders[0].frameCount, 24);

        {
            test::ScopedRealtimeThread rendering;
            EXPECT_EQ (renders[0].buffer, &mixer->getPadBuffer (pad));
            // The book must also tell the mixer that the pad received audio, not merely hand out
            // its buffer.
            EXPECT_TRUE (mixer->padReceivedAudio (pad));
        }

        {
            test::ScopedRealtimeThread rendering;
            book->releasePadVoicesByKey (padIdOf (pad).text(), 5, true);
        }

        log.calls.clear();
        // One segment short of the full tail, so the pad still has to count as sounding.
        renderPadSegments (63);
        EXPECT_EQ (log.ofKind (Kind::process).size(), 63u);
        EXPECT_TRUE (book->hasSoundingSources());

        // Of these ten segments only the first is rendered, which brings the total to 64. The
        // record closes by itself and the other nine cause no calls.
        renderPadSegments (10);
        EXPECT_EQ (log.ofKind (Kind::process).size(), 64u);
        EXPECT_FALSE (book->getPadInstrumentState (pad).active);
        EXPECT_FALSE (book->hasSoundingSources());
    }

    // The tail counts only segments that were really rendered. A pad that is outside the mix keeps
    // its whole tail until it comes back.
    TEST_F (InstrumentNoteBookTest, PluginPadOutsideTheMixNeitherRendersNorRunsDownItsTail)
    {
        startPluginPad (pluginPad (3, "pad-synth"), liveTrigger (60, 5));

        {
            test::ScopedRealtimeThread rendering;
            book->stopPadVoices (padIdOf (3).text(), false);
        }

        // A group index of 8 puts the pad outside the mix, while its note-offs have already been
        // sent and its tail is waiting.
        mix->pads[3].groupIndex = 8;
        log.calls.clear();
        renderPadSegments (100);
        renderPadSegments (1, 0, 0);

        EXPECT_TRUE (log.calls.empty());
        EXPECT_EQ (book->getPadInstrumentState (3).tailCount, instrumentReleaseTail);

        mix->pads[3].groupIndex = 0;
        renderPadSegments (100);
        // Back in the mix, the pad renders exactly 64 of the 100 segments, so the earlier calls
        // used up nothing.
        EXPECT_EQ (log.ofKind (Kind::process).size(), 64u);
    }

    TEST_F (InstrumentNoteBookTest, InstrumentTrackRendersSixtyFourBlocksAfterItsLastNoteOff)
    {
        mix->audioTrackCount = 2;
        // The copy has to come before the first entry gets its new id; the other way round, both
        // entries would carry 99 and track 42 would be gone from the mix.
        mix->audioTracks[1] = mix->audioTracks[0];
        mix->audioTracks[0].trackId = 99;
        playTrack (60, 1);
        renderTrackBlocks (10);

        const auto renders = log.ofKind (Kind::process);
        ASSERT_EQ (renders.size(), 10u);
        EXPECT_EQ (renders[0].frameCount, blockSize);

        {
            test::ScopedRealtimeThread rendering;
            // The buffer follows the position in the mix, here entry 1, while the book keeps the
            // notes in its own record 0. The two indexes are independent.
            EXPECT_EQ (renders[0].buffer, &mixer->getTrackBuffer (1));
            EXPECT_TRUE (mixer->trackReceivedAudio (1));
        }

        {
            test::ScopedRealtimeThread rendering;
            book->releaseInstrumentTrackNote (trackId, trackKey, 60, 0);
        }

        log.calls.clear();
        // Stops one block before the tail ends; the ten blocks after it add a single render and
        // then the record closes.
        renderTrackBlocks (63);
        EXPECT_TRUE (book->hasSoundingSources());
        renderTrackBlocks (10);

        EXPECT_EQ (log.ofKind (Kind::process).size(), 64u);
        EXPECT_FALSE (book->getInstrumentTrackState (0).active);
        EXPECT_FALSE (book->hasSoundingSources());
    }

    // Rendering needs both a mix state and a host, so each is taken away in turn. The releases are
    // then called without a host as well.
    TEST_F (InstrumentNoteBookTest, WithoutProcessorOrMixStateNothingRenders)
    {
        startPluginPad (pluginPad (0, "pad-synth"), liveTrigger (60));
        playTrack (60, 1);
        log.calls.clear();

        {
            test::ScopedRealtimeThread rendering;
            book->renderPluginPads (0, blockSize, nullptr, *mixer);
            book->renderInstrumentTracks (0, blockSize, nullptr, *mixer);
            book->setExternalPluginProcessor (nullptr);
            book->renderPluginPads (0, blockSize, mix.get(), *mixer);
            book->renderInstrumentTracks (0, blockSize, mix.get(), *mixer);
            book->releaseEverything();
            book->releaseScheduledNotes();
            book->releaseTrack (trackId);
        }

        EXPECT_TRUE (log.calls.empty());
        // Without a host no note-off can be delivered, so the releases leave the plug-in records
        // active instead of forgetting notes that were never ended.
        EXPECT_TRUE (book->getPadInstrumentState (0).active);
        EXPECT_TRUE (book->getInstrumentTrackState (0).active);
    }
} // namespace
} // namespace qo::audio
