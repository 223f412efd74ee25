/*
 * Drives a prepared engine through its pad settings and audition calls, then renders blocks to see
 * what the rendering side picked up. Storing a source publishes a new settings table, which the
 * next block adopts; auditioning a pad also queues a note-on, which the next block applies.
 * Decoded samples live in a cache that pads share. The publication, decode and queue counts show
 * whether a call changed anything, so several tests take a count first and compare it afterwards.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/audio/support/PreparedEngineTest.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FakeExternalPluginInsertProcessor.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace qo::audio
{
namespace pad_audition_engine_audition_test
{
    using test::CallbackBuffers;
    using test::runDeviceCallback;

    // About 45 ms at 44.1 kHz, so a voice ends within a few blocks. It is also the region length
    // expected of a source that plays the whole file.
    constexpr int fileFrames = 2000;

    // Each test passes file names of its own, so none overwrites a file that another one reads.
    juce::File sampleFile (const juce::String& name)
    {
        return test::writePadSampleWav (name, 2, fileFrames, 44100.0, test::loudConstant());
    }

    // Builds a playable source whose region is left at its default, the whole file; tests then
    // change one field to get their case. Group and pad count from 1 while the engine's indexes
    // count from 0 with 16 pads to a group, so group 2, pad 5 belongs to index (2 - 1) * 16 + 4 =
    // 20.
    PadPlaybackSource sampleSource (const juce::File& file, std::uint16_t group = 1, std::uint16_t pad = 1)
    {
        PadPlaybackSource source;
        source.padTrackId = domain::PadTrackId::fromGroupAndPad (group, pad);
        source.sampleFile = file;
        source.metadata.lengthInSamples = fileFrames;
        return source;
    }

    class PadAuditionEngineAuditionTest : public test::PreparedEngineTest
    {
    };
} // namespace pad_audition_engine_audition_test

using namespace pad_audition_engine_audition_test;

TEST_F (PadAuditionEngineAuditionTest, EveryPadStartsSilentWithOneTablePublished)
{
    // Preparing the engine has already published table 1, so the other tests count on from there.
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), 1u);

    // The loop goes one step past each end of the valid indexes 0 to 127: reading outside them
    // must give an invalid record.
    for (int index = -1; index <= 128; ++index)
        EXPECT_FALSE (engine->getPadPlaybackSettings (index).valid) << index;

    // Publishing and adopting are separate steps; a block has to run before the rendering side
    // reports the table as adopted.
    renderBlock();
    EXPECT_EQ (PadAuditionEngineTestAccess::getAdoptedPadSettingsPublication (*engine), 1u);
}

TEST_F (PadAuditionEngineAuditionTest, UpdateRefusesIndexesOutsideThePadsAndChangesNothing)
{
    const auto source = sampleSource (sampleFile ("engine-refused.wav"));

    // The nearest indexes outside 0 to 127. The source itself is playable, so only the index can
    // cause the refusal.
    for (const int index : {-1, 128})
    {
        EXPECT_FALSE (engine->updatePadPlaybackSettings (index, source)) << index;
        engine->resetPadPlaybackSettings (index);
    }

    // Still the one table from preparing, which covers the resets as well, since they give no
    // result to check in the loop.
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), 1u);
    // No decode at all: the index is refused before the file is read.
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSampleCache (*engine).getDecodeCount(), 0u);
}

TEST_F (PadAuditionEngineAuditionTest, AnUnplayableSourceKeepsThePreviousRecord)
{
    const auto file = sampleFile ("engine-keep.wav");
    ASSERT_TRUE (engine->updatePadPlaybackSettings (5, sampleSource (file)));
    // Taken after the good update, so that a publication by either failing update below would
    // show.
    const auto publications = PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine);

    auto broken = sampleSource (file);
    // Start and end are equal, so the region holds nothing to play.
    broken.region = {0.5, 0.5};
    EXPECT_FALSE (engine->updatePadPlaybackSettings (5, broken));

    // Nothing is written under this name, so the source points at a missing file.
    broken = sampleSource (file.getSiblingFile ("engine-gone.wav"));
    EXPECT_FALSE (engine->updatePadPlaybackSettings (5, broken));

    EXPECT_TRUE (engine->getPadPlaybackSettings (5).valid);
    // The full 2000 frames show that this is still the first record, untouched by the empty
    // region.
    EXPECT_EQ (engine->getPadPlaybackSettings (5).regionLengthFrames, fileFrames);
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), publications);
}

TEST_F (PadAuditionEngineAuditionTest, StoredSettingsReachTheNextBlock)
{
    ASSERT_TRUE (engine->updatePadPlaybackSettings (20, sampleSource (sampleFile ("engine-store.wav"), 2, 5)));
    EXPECT_TRUE (engine->getPadPlaybackSettings (20).valid);
    // Table 1 came from preparing and this store made table 2. The reset below publishes table 3,
    // because clearing a pad must reach the rendering side in the same way as storing one.
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), 2u);

    renderBlock();
    EXPECT_EQ (PadAuditionEngineTestAccess::getAdoptedPadSettingsPublication (*engine), 2u);

    engine->resetPadPlaybackSettings (20);
    EXPECT_FALSE (engine->getPadPlaybackSettings (20).valid);
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), 3u);

    renderBlock();
    EXPECT_EQ (PadAuditionEngineTestAccess::getAdoptedPadSettingsPublication (*engine), 3u);
}

TEST_F (PadAuditionEngineAuditionTest, PadsPlayingOneFileShareOneDecodedBuffer)
{
    const auto file = sampleFile ("engine-shared.wav");

    // Pads 1 to 4 of group 1 go to indexes 0 to 3, all with the same file and region.
    for (std::uint16_t pad = 1; pad <= 4; ++pad)
        ASSERT_TRUE (engine->updatePadPlaybackSettings (pad - 1, sampleSource (file, 1, pad)));

    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSampleCache (*engine).getDecodeCount(), 1u);

    // Compares the buffer pointers, so equal contents in separate buffers would not pass.
    for (int index = 1; index < 4; ++index)
        EXPECT_EQ (engine->getPadPlaybackSettings (index).sample, engine->getPadPlaybackSettings (0).sample);

    // Another region of the same file is a new entry, not a new decode.
    auto region = sampleSource (file, 1, 5);
    region.region = {0.25, 0.5};
    ASSERT_TRUE (engine->updatePadPlaybackSettings (4, region));
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSampleCache (*engine).getDecodeCount(), 1u);
    // One entry is the whole file, shared by pads 0 to 3; the other is the region of pad 4.
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSampleCache (*engine).getEntryCount(), 2);
    // Pad 0 keeps its full length, so the shorter region did not leak into the entry it shares.
    EXPECT_EQ (engine->getPadPlaybackSettings (0).regionLengthFrames, fileFrames);
}

TEST_F (PadAuditionEngineAuditionTest, PluginPadIsPreparedBeforeItIsStored)
{
    // The source has no sample file and no instrumentKey; the plug-in alone makes it playable.
    PadPlaybackSource source;
    source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);
    source.instrumentPlugin = test::completeTestPlugin();

    ASSERT_TRUE (engine->updatePadPlaybackSettings (0, source));
    ASSERT_EQ (host.preparedInstruments.size(), 1u);
    // With no key in the source, the pad's track id serves as the key. A key that is given, as for
    // pad 1 below, is kept as it is.
    EXPECT_EQ (host.preparedInstruments[0].key, "pad-track-1-1");
    EXPECT_DOUBLE_EQ (host.preparedInstruments[0].sampleRate, 48000.0);
    EXPECT_EQ (host.preparedInstruments[0].maximumBlockSize, block);
    EXPECT_EQ (host.preparedInstruments[0].channelCount, 2);
    EXPECT_EQ (engine->getPadPlaybackSettings (0).instrumentKey, "pad-track-1-1");

    // Without a host the record is stored all the same.
    engine->setExternalPluginProcessor (nullptr);
    source.instrumentKey = "pad-instrument:x";
    EXPECT_TRUE (engine->updatePadPlaybackSettings (1, source));
    EXPECT_EQ (engine->getPadPlaybackSettings (1).instrumentKey, "pad-instrument:x");
    // Still one: the second pad was stored while the engine had no host to prepare its plug-in.
    EXPECT_EQ (host.preparedInstruments.size(), 1u);
}

TEST_F (PadAuditionEngineAuditionTest, AuditionResults)
{
    const auto file = sampleFile ("engine-audition.wav");
    const auto notAudio = test::padSampleFolder().getChildFile ("engine-not-audio.wav");
    // The file exists under an audio extension but cannot be decoded, which keeps the result for
    // an unplayable file apart from the one for a missing file.
    notAudio.replaceWithText ("not audio");

    // edit turns a fresh playable source into the case, and expected is the result auditionPad()
    // must return for it.
    struct Case
    {
        const char* name;
        std::function<void (PadPlaybackSource&)> edit;
        int expected;
    };

    // The plug-in and MIDI cases keep their playable sample file, so their results show that an
    // instrument is judged in place of the file. An incomplete instrument gives the same result as
    // a missing file.
    const Case cases[] = {
        {"playable sample", [] (PadPlaybackSource&) {}, PadAuditionEngine::auditionPosted},
        {"deleted file", [&file] (PadPlaybackSource& s) { s.sampleFile = file.getSiblingFile ("engine-deleted.wav"); },
         PadAuditionEngine::auditionMissingFile},
        {"file that is not audio", [&notAudio] (PadPlaybackSource& s) { s.sampleFile = notAudio; },
         PadAuditionEngine::auditionNotPlayable},
        {"region that cannot be played",
         [] (PadPlaybackSource& s) {
             // The start lies behind the end, so the region is refused although the file itself
             // can be decoded.
             s.region = {0.7, 0.2};
         },
         PadAuditionEngine::auditionNotPlayable},
        {"incomplete plug-in", [] (PadPlaybackSource& s) { s.instrumentPlugin = domain::ExternalPluginInsertState{}; },
         PadAuditionEngine::auditionMissingFile},
        {"MIDI instrument without output",
         [] (PadPlaybackSource& s) { s.midiInstrument = domain::MidiInstrumentSource{}; },
         PadAuditionEngine::auditionMissingFile},
        {"complete plug-in", [] (PadPlaybackSource& s) { s.instrumentPlugin = test::completeTestPlugin(); },
         PadAuditionEngine::auditionPosted},
    };

    for (const auto& c : cases)
    {
        // Clears what an earlier case stored in pad 0, so the valid flag checked below belongs to
        // this case alone.
        engine->resetPadPlaybackSettings (0);
        auto source = sampleSource (file);
        c.edit (source);

        // No block runs between the cases, so posted commands pile up and each case has to compare
        // with the count before it.
        const auto queued = engine->getQueuedCommandCount();
        EXPECT_EQ (engine->auditionPad (source), c.expected) << c.name;

        const auto posted = c.expected == PadAuditionEngine::auditionPosted;
        EXPECT_EQ (engine->getQueuedCommandCount(), queued + (posted ? 1 : 0)) << c.name;
        // A refused audition must not store its settings either: the record is valid only when the
        // note-on was posted.
        EXPECT_EQ (engine->getPadPlaybackSettings (0).valid, posted) << c.name;
    }

    // The rendering side applies the note-ons without allocating.
    renderBlock();
    EXPECT_EQ (engine->getQueuedCommandCount(), 0);
    // Of the seven cases only the complete plug-in reached the host; the incomplete one was
    // refused before it.
    EXPECT_EQ (host.preparedInstruments.size(), 1u);
}

TEST_F (PadAuditionEngineAuditionTest, MidiInstrumentPadWithLongTextsPlaysWithoutTheHeap)
{
    // Texts far beyond any short-string storage: the rendering side keeps them
    // in fixed records and hands the callback views, so the block allocates nothing.
    const std::string padId = "pad-track-" + std::string (27, '0') + "2-3";
    const std::string outputName (64, 'n');
    // 10 characters of prefix, 27 zeros and the 3 of "2-3" make 40.
    ASSERT_EQ (padId.size(), 40u);

    // The callback runs inside the rendered block, so it copies the event's texts into fixed-size
    // records. The checks can then read them after the block has ended, without relying on the
    // event's views.
    struct Received
    {
        MidiSourceText identifier;
        MidiSourceText name;
        EngineCommandText padTrackId;
        int note = -1;
        bool noteOn = false;
        int calls = 0;
    } received;

    engine->setMidiInstrumentEventCallback (
        [&received] (const MidiInstrumentEvent& event)
        {
            ++received.calls;
            received.identifier.assign (event.midiOutputIdentifier);
            received.name.assign (event.midiOutputName);
            received.padTrackId.assign (event.padTrackId);
            received.note = event.note;
            received.noteOn = event.noteOn;
        });

    PadPlaybackSource source;
    source.padTrackId = domain::PadTrackId (padId);
    // The zeros only lengthen the group number: group 2, pad 3 is still (2 - 1) * 16 + 2 = 18.
    ASSERT_EQ (source.padTrackId.toGlobalPadIndex(), 18);
    domain::MidiInstrumentSource midi;
    midi.midiOutputIdentifier = "usb-midi-out-" + std::string (40, 'i');
    midi.midiOutputName = outputName;
    midi.audioInputName = std::string (64, 'a');
    source.midiInstrument = midi;

    ASSERT_EQ (engine->auditionPad (source), PadAuditionEngine::auditionPosted);
    renderBlock();

    // Exactly one event: the audition sends its note-on in this block and no note-off yet.
    EXPECT_EQ (received.calls, 1);
    EXPECT_TRUE (received.noteOn);
    // The source names no note, so the audition plays 60.
    EXPECT_EQ (received.note, 60);
    EXPECT_EQ (received.identifier.view(), midi.midiOutputIdentifier);
    EXPECT_EQ (received.name.view(), outputName);
    EXPECT_EQ (received.padTrackId.view(), padId);
}

TEST_F (PadAuditionEngineAuditionTest, SliceAuditionAndPadlessSourcesLeaveTheStoredSettingsAlone)
{
    const auto file = sampleFile ("engine-slice.wav");
    ASSERT_TRUE (engine->updatePadPlaybackSettings (0, sampleSource (file)));
    const auto publications = PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine);

    // The slice carries the id of the stored pad 0. With sliceAudition set, its region must travel
    // with the command alone and not replace the pad's record.
    auto slice = sampleSource (file);
    slice.region = {0.5, 0.75};
    slice.sliceAudition = true;
    slice.triggerKey = 2;
    EXPECT_EQ (engine->auditionPad (slice), PadAuditionEngine::auditionPosted);

    auto preview = sampleSource (file);
    // This id names no group and pad, so there is no pad record the preview could be stored in.
    preview.padTrackId = domain::PadTrackId ("preview-pad");
    preview.region = {0.1, 0.2};
    EXPECT_EQ (engine->auditionPad (preview), PadAuditionEngine::auditionPosted);

    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), publications);
    EXPECT_EQ (engine->getPadPlaybackSettings (0).regionStartFrame, 0);
    EXPECT_EQ (engine->getPadPlaybackSettings (0).regionLengthFrames, fileFrames);
    EXPECT_FALSE (engine->getPadPlaybackSettings (0).sliceAudition);
    // Both auditions were posted even though neither stored anything.
    EXPECT_EQ (engine->getQueuedCommandCount(), 2);
}

TEST_F (PadAuditionEngineAuditionTest, APadlessPreviewIsHeardOnTheMasterAndEnds)
{
    auto preview = sampleSource (sampleFile ("engine-preview.wav"));
    preview.padTrackId = domain::PadTrackId ("desktop-browser-preview");
    ASSERT_EQ (engine->auditionPad (preview), PadAuditionEngine::auditionPosted);

    renderBlock();
    EXPECT_GT (outputs.peak(), 0.1f);

    // 2000 frames at 44.1 kHz are over within 20 blocks; the engine goes quiet.
    for (int n = 0; n < 20; ++n)
        renderBlock();

    // At 48 kHz the 2000 frames last about 2177 output frames, a little over 17 blocks of 128, so
    // 20 more blocks leave a small margin.
    EXPECT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 0);
    renderBlock();
    EXPECT_EQ (outputs.peak(), 0.0f);
}

TEST_F (PadAuditionEngineAuditionTest, APreviewStartsAtItsOwnLinearGainAndTheLevelCommandMovesIt)
{
    // 750 Hz at the device's rate: every 128-frame block holds two whole cycles, so every block of
    // a steady voice has the same RMS.
    const auto file =
        test::writePadSampleWav ("engine-preview-gain.wav", 2, 48000, 48000.0,
                                 [] (int, int frame) {
                                     // A sine of amplitude 0.5 has an RMS of about 0.354 in the
                                     // file, which leaves room above the 0.1 asserted below.
                                     return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 750.0f *
                                                             static_cast<float> (frame) / 48000.0f);
                                 });
    auto preview = sampleSource (file);
    preview.padTrackId = domain::PadTrackId ("desktop-browser-preview");
    // sampleSource() fills in 2000 frames, so the length has to be corrected for this one-second
    // file.
    preview.metadata.lengthInSamples = 48000;
    const auto publications = PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine);
    // RMS of the first output channel over the latest block. The checks use its ratio to the
    // full-gain block, so any fixed gain on the way to the output cancels out.
    const auto blockRms = [this]
    {
        double sum = 0.0;

        for (int i = 0; i < outputs.samples(); ++i)
            sum += static_cast<double> (outputs.get (0, i)) * outputs.get (0, i);

        return std::sqrt (sum / outputs.samples());
    };

    ASSERT_EQ (engine->auditionPad (preview), PadAuditionEngine::auditionPosted);
    renderBlock();
    // The measurement uses the second block, so the start of the voice is not part of it; the
    // quieter preview is measured in the same way.
    renderBlock();
    const auto full = blockRms();
    ASSERT_GT (full, 0.1);
    // The first preview must be gone before the second starts, or both would add up in the
    // measured block. The blocks below give it time to fade out.
    engine->releaseAllVoices();

    for (int n = 0; n < 4; ++n)
        renderBlock();

    ASSERT_EQ (PadAuditionEngineTestAccess::countSoundingVoices (*engine), 0);

    preview.gain = 0.8f;
    ASSERT_EQ (engine->auditionPad (preview), PadAuditionEngine::auditionPosted);
    renderBlock();
    renderBlock();
    // 102 / 127 is about 0.8031, which misses 0.8 by 0.0031. The tolerance of 0.001 is tight
    // enough to tell the two apart.
    EXPECT_NEAR (blockRms() / full, 0.8, 1.0e-3) << "0.8 itself, not the velocity 102 / 127";

    // Only one block is rendered before measuring, so the new level has to hold for that whole
    // block. A straight ramp from 0.8 to 1.0 across it would give a ratio of about 0.90.
    engine->setPadPreviewLevel (preview.padTrackId, 1.0f);
    renderBlock();
    EXPECT_NEAR (blockRms() / full, 1.0, 1.0e-3);
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSettingsPublicationCount (*engine), publications)
        << "no pad's settings change";
}

TEST_F (PadAuditionEngineAuditionTest, AFullQueueReturns4AfterStoringTheSettings)
{
    // Fills the queue and renders nothing, so the audition's note-on is the first command to find
    // no room.
    for (int i = 0; i < PadAuditionEngine::commandQueueCapacity; ++i)
        ASSERT_TRUE (engine->instrumentNoteOff (5, "instrument-track:5", 60, i));

    const auto overflows = engine->getCommandQueueOverflows();
    // Group 3, pad 2 belongs to index (3 - 1) * 16 + 1 = 33, where the record is looked up below.
    auto source = sampleSource (sampleFile ("engine-full.wav"), 3, 2);
    // A value set only here, so finding it in the stored record proves that the record came from
    // this audition.
    source.panOffset = 33;

    EXPECT_EQ (engine->auditionPad (source), PadAuditionEngine::auditionQueueFull);
    EXPECT_EQ (engine->getCommandQueueOverflows(), overflows + 1);
    EXPECT_TRUE (engine->getPadPlaybackSettings (33).valid);
    EXPECT_EQ (engine->getPadPlaybackSettings (33).panOffset, 33);
}

TEST_F (PadAuditionEngineAuditionTest, ReplacedSamplesAreFreedOnlyOnTheMessageThread)
{
    ASSERT_TRUE (engine->updatePadPlaybackSettings (0, sampleSource (sampleFile ("engine-old.wav"))));
    // Lets the rendering side adopt the table with the old sample before that table is replaced.
    renderBlock();

    // Stands in for a voice that took a reference on the audio side.
    auto voiceReference = engine->getPadPlaybackSettings (0).sample;
    // A weak reference watches the old buffer without keeping it alive.
    std::weak_ptr<const juce::AudioBuffer<float>> oldSample = voiceReference;

    ASSERT_TRUE (engine->updatePadPlaybackSettings (0, sampleSource (sampleFile ("engine-new.wav"))));
    renderBlock();
    EXPECT_FALSE (oldSample.expired());

    {
        // The voice finishes on the audio side: dropping its reference frees nothing there.
        test::ScopedRealtimeThread rendering;
        voiceReference.reset();
    }

    // The cache still owns the buffer, so the reference dropped above was not the last one.
    EXPECT_FALSE (oldSample.expired());
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSampleCache (*engine).getDecodedFileCount(), 2);

    // Pad 0 now uses the new file and nothing else holds the old one, so only the old buffer goes
    // and the count falls from 2 to 1.
    engine->releaseUnusedPadSamples();
    EXPECT_TRUE (oldSample.expired());
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSampleCache (*engine).getDecodedFileCount(), 1);
    EXPECT_NE (engine->getPadPlaybackSettings (0).sample, nullptr);
}

TEST_F (PadAuditionEngineAuditionTest, AResetPadsSampleIsFreedAtTheNextPublication)
{
    ASSERT_TRUE (engine->updatePadPlaybackSettings (7, sampleSource (sampleFile ("engine-reset.wav"))));
    std::weak_ptr<const juce::AudioBuffer<float>> sample = engine->getPadPlaybackSettings (7).sample;
    renderBlock();

    engine->resetPadPlaybackSettings (7);
    // The reset publishes a table itself, and the sample goes with that step. Neither
    // releaseUnusedPadSamples() nor another block is needed, because nothing outside the engine
    // holds a reference here, unlike in the test above.
    EXPECT_TRUE (sample.expired());
    EXPECT_EQ (PadAuditionEngineTestAccess::getPadSampleCache (*engine).getDecodedFileCount(), 0);
}

} // namespace qo::audio
