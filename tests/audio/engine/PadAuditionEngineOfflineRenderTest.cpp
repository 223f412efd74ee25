/*
 * Renders single pads to WAV files and checks the files by reading them back. Each test writes a
 * small sample, builds a render context around it, calls the engine and compares the result record
 * with the decoded audio. Between them the tests fix the output format, where a file ends, how
 * inserts and live effects take part, and what cancelled or failed renders leave behind. Renders
 * go to a folder emptied beforehand, so counting its entries reveals leftovers. A successful
 * render's file stays until the test deletes it.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "tests/audio/support/PadSampleTestFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace qo::audio
{
namespace pad_audition_engine_offline_render_test
{
    // Amplitude above which a frame counts as sound, about -90 dB relative to full scale. The
    // length checks add the tail to the last frame above this value, so it has to agree with the
    // engine's own limit.
    constexpr float audible = 0.00003f;

    /** A plug-in host whose inserts all prepare (or all refuse) and pass audio
        through, recording the largest block it was prepared for and given.
    */
    class RecordingPluginHost final : public ExternalPluginInsertProcessor
    {
    public:
        bool prepareSucceeds = true;
        int preparedBlockSize = 0;
        int preparedRuntimeIndex = 0;
        std::atomic<int> largestProcessedBlock{0};

        bool prepareInsert (int runtimeIndex, int, std::string_view, const domain::ExternalPluginInsertState&,
                            std::uint64_t, double, int maximumBlockSize, int) override
        {
            // The arguments are recorded before the answer is given, so they can be read even when
            // the host is set to refuse.
            preparedRuntimeIndex = runtimeIndex;
            preparedBlockSize = maximumBlockSize;
            return prepareSucceeds;
        }

        void releaseUnusedInserts (const std::vector<std::string>&) override {}

        void processInsert (int, int, std::string_view, juce::AudioBuffer<float>& buffer) override
        {
            // Keeps the maximum over the calls, so a shorter final block cannot hide the size of
            // the full ones. The buffer is left untouched, which makes the insert a plain
            // pass-through.
            largestProcessedBlock = std::max (largestProcessedBlock.load(), buffer.getNumSamples());
        }

        int getInsertLatencySamples (int, int, std::string_view) override { return 0; }
        std::uint64_t getLatencyGeneration() const noexcept override { return 0; }
        ExternalPluginProcessStats getProcessStats() override { return {}; }
        void resetProcessStats() override {}
        domain::ExternalPluginInsertState captureInsertState (std::string_view) override { return {}; }
        void prepareInstrument (std::string_view, const domain::ExternalPluginInsertState&, double, int, int) override
        {
        }
        void instrumentNoteOn (std::string_view, int, int, int) override {}
        void instrumentNoteOff (std::string_view, int, int) override {}
        void processInstrument (std::string_view, juce::AudioBuffer<float>&, int, int) override {}
        void releaseAll() override {}
    };

    // Format and samples of a decoded file. The defaults stand for a file that could not be
    // decoded: zero channels and zero frames, which makes the format checks fail.
    struct ReadBack
    {
        double sampleRate = 0.0;
        int channels = 0;
        int bitsPerSample = 0;
        bool floatingPoint = false;
        juce::AudioBuffer<float> audio;
    };

    ReadBack readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the true flag has the stream deleted if
        // the file cannot be opened as WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        ReadBack result;

        if (reader == nullptr)
            return result;

        result.sampleRate = reader->sampleRate;
        result.channels = static_cast<int> (reader->numChannels);
        result.bitsPerSample = static_cast<int> (reader->bitsPerSample);
        result.floatingPoint = reader->usesFloatingPointData;
        result.audio.setSize (result.channels, static_cast<int> (reader->lengthInSamples));
        reader->read (&result.audio, 0, static_cast<int> (reader->lengthInSamples), 0, true, true);
        return result;
    }

    // Searches backwards and stops at the first frame where either channel exceeds the threshold.
    // The result is an index, so the sound occupies result + 1 frames; -1 means nothing is
    // audible.
    int lastAudibleFrame (const juce::AudioBuffer<float>& audio)
    {
        for (int frame = audio.getNumSamples() - 1; frame >= 0; --frame)
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                if (std::abs (audio.getSample (channel, frame)) > audible)
                    return frame;

        return -1;
    }

    /** A fresh, empty folder for one test's renders. */
    juce::File renderFolder (const juce::String& name)
    {
        const auto folder = test::padSampleFolder().getSiblingFile ("pad-renders").getChildFile (name);
        // Removes what an earlier run or an earlier case of the same test left, since the tests
        // count the entries in this folder.
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    // Describes an assigned first pad that renders at the sample's own rate, so without a
    // transpose one sample frame gives one output frame. The frame count and rate are taken on
    // trust from the caller and must match the file that was written. Tests change single fields
    // afterwards.
    audio::PadRenderContext contextFor (const juce::File& sample, int frames, double rate, const juce::File& folder)
    {
        audio::PadRenderContext context;
        context.source.padTrackId = domain::PadTrackId::fromGroupAndPad (1, 1);
        context.source.sampleFile = sample;
        context.source.metadata.sampleRate = rate;
        context.source.metadata.lengthInSamples = frames;
        context.globalPadIndex = 0;
        context.sampleRate = rate;
        context.temporaryFolder = folder;
        return context;
    }

    // Fills one plug-in slot. The caller must also set the chain's count to 1, as the slot itself
    // does not change the count. Both names are parameters because the failure messages choose
    // between them.
    audio::EngineInsertSlot pluginSlot (const std::string& descriptiveName, const std::string& name)
    {
        audio::EngineInsertSlot slot;
        slot.used = 1;
        slot.isPlugin = 1;
        slot.insertId = "insert-1";
        slot.plugin.descriptiveName = descriptiveName;
        slot.plugin.name = name;
        slot.identityKey = 7;
        return slot;
    }

    // GoogleTest builds a new fixture for each test, so no host or effect state carries over from
    // one test to the next.
    struct PadAuditionEngineOfflineRenderTest : ::testing::Test
    {
        std::unique_ptr<PadAuditionEngine> engine =
            std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{0, 0});
    };
} // namespace pad_audition_engine_offline_render_test

using namespace pad_audition_engine_offline_render_test;

TEST_F (PadAuditionEngineOfflineRenderTest, WritesStereoFloatWavAtTheClampedRate)
{
    const auto sample = test::writePadSampleWav ("render-rates.wav", 1, 400, 8000.0, test::loudConstant());

    struct Case
    {
        double contextRate;
        double renderRate;
    };

    // One rate below the range, one above it and one inside: 4000 is raised to 8000, 500000 is
    // lowered to 384000, and 22050 passes unchanged.
    const Case cases[] = {{4000.0, 8000.0}, {500000.0, 384000.0}, {22050.0, 22050.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contextRate);
        const auto folder = renderFolder ("rates");
        auto context = contextFor (sample, 400, 8000.0, folder);
        context.sampleRate = c.contextRate;

        const auto result = engine->renderPadOffline (context);
        ASSERT_TRUE (result.succeeded) << result.errorMessage;
        EXPECT_TRUE (result.errorMessage.empty());
        EXPECT_TRUE (result.file.existsAsFile());
        EXPECT_EQ (result.file.getParentDirectory(), folder);
        // Exactly one entry means the render left no working file beside the finished one.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        const auto wav = readWav (result.file);
        EXPECT_EQ (wav.sampleRate, c.renderRate);
        EXPECT_EQ (wav.channels, 2);
        EXPECT_EQ (wav.bitsPerSample, 32);
        EXPECT_TRUE (wav.floatingPoint);
        EXPECT_EQ (result.metadata.sampleRate, c.renderRate);
        EXPECT_EQ (result.metadata.numChannels, 2);
        // The metadata must describe the file as written, tail included, and not the 400-frame
        // source. The duration therefore uses the output length divided by the clamped rate.
        EXPECT_EQ (result.metadata.lengthInSamples, wav.audio.getNumSamples());
        EXPECT_DOUBLE_EQ (result.metadata.durationSeconds, wav.audio.getNumSamples() / c.renderRate);

        // A mono sample fills both sides.
        EXPECT_GT (wav.audio.getMagnitude (0, 0, wav.audio.getNumSamples()), 0.1f);
        EXPECT_GT (wav.audio.getMagnitude (1, 0, wav.audio.getNumSamples()), 0.1f);
        result.file.deleteFile();
    }
}

TEST_F (PadAuditionEngineOfflineRenderTest, LengthEndsTwentyFiveMillisecondsAfterTheLastAudibleFrame)
{
    // Speed 2 (96 kHz sample, transpose 12): the body is half the region.
    const auto sample = test::writePadSampleWav ("render-octave.wav", 2, 1001, 96000.0, test::loudConstant());
    const auto folder = renderFolder ("octave");
    auto context = contextFor (sample, 1001, 96000.0, folder);
    context.source.transpose = 12;

    const auto result = engine->renderPadOffline (context);
    ASSERT_TRUE (result.succeeded) << result.errorMessage;

    const auto wav = readWav (result.file);
    const auto last = lastAudibleFrame (wav.audio);
    // Loose bounds only: sound must reach close to the end of the 501-frame body and stop within
    // two seconds after it, which is 192000 frames at 96 kHz. The exact length is checked next.
    EXPECT_GT (last, 450);
    EXPECT_LT (last, 501 + 192000);
    // 25 ms at 96 kHz is 2400 frames. Were the last audible frame 500, the file would hold 500 + 1
    // + 2400 = 2901 frames.
    EXPECT_EQ (wav.audio.getNumSamples(), last + 1 + 2400);
    result.file.deleteFile();

    // Muted, nothing is audible: exactly the body, ceil (1001 / 2).
    context.channelMix.muted = 1;
    // The same context is reused with only the mute changed, so the transposed body length still
    // applies. With no audible frame there is nothing to hang a tail on, and the 2400 extra frames
    // must not appear.
    const auto muted = engine->renderPadOffline (context);
    ASSERT_TRUE (muted.succeeded) << muted.errorMessage;
    const auto silent = readWav (muted.file);
    EXPECT_EQ (muted.metadata.lengthInSamples, 501);
    EXPECT_EQ (silent.audio.getNumSamples(), 501);
    EXPECT_EQ (lastAudibleFrame (silent.audio), -1);
    muted.file.deleteFile();
}

TEST_F (PadAuditionEngineOfflineRenderTest, QuietStretchBeforeALaterSoundIsWrittenInPlace)
{
    // A click, 10000 frames of silence, then a second click: the quiet stretch
    // outlasts the 200-frame tail many times over, yet belongs to the file.
    const auto sample = test::writePadSampleWav (
        "render-two-clicks.wav", 1, 12000, 8000.0,
        [] (int, int frame)
        { return (frame >= 100 && frame < 300) || (frame >= 10300 && frame < 10500) ? 0.5f : 0.0f; });
    const auto folder = renderFolder ("clicks");
    auto context = contextFor (sample, 12000, 8000.0, folder);
    // Small blocks spread the silence over many render steps, so the engine has to carry quiet
    // audio across block borders before it knows whether more sound follows.
    context.blockSize = 64;

    const auto result = engine->renderPadOffline (context);
    ASSERT_TRUE (result.succeeded) << result.errorMessage;

    const auto wav = readWav (result.file);
    const auto last = lastAudibleFrame (wav.audio);
    // The tail is 200 frames here because 25 ms is counted at 8 kHz. It must follow the second
    // click and not the first.
    EXPECT_EQ (wav.audio.getNumSamples(), last + 1 + 200);
    EXPECT_GT (last, 10499);

    // The output stage's DC blocker lets the first click ring out for a while; well
    // before the second click the stretch is quiet, and the second click starts
    // exactly where it lies in the sample.
    EXPECT_GT (std::abs (wav.audio.getSample (0, 200)), 0.1f);
    // Covers frames 6000 to 10199 and so ends 100 frames short of the second click at 10300.
    EXPECT_LT (wav.audio.getMagnitude (0, 6000, 4200), audible);
    // Starts inside the stretch just shown to be quiet, so the search cannot stop on the first
    // click. The bound on the frame count keeps it inside the buffer if the second click is
    // absent.
    auto onset = 6000;

    while (onset < wav.audio.getNumSamples() && std::abs (wav.audio.getSample (0, onset)) < 0.1f)
        ++onset;

    EXPECT_NEAR (onset, 10300, 1);

    // The quiet stretch went through the pending store: it must come back in
    // order and unaltered, a smooth decay that is not digital silence.
    EXPECT_NE (wav.audio.getSample (0, 5000), 0.0f);

    // Each sample may be no larger than the one before it. A block written twice, dropped or out
    // of order would make the level jump up somewhere in this range.
    for (int frame = 4000; frame < 6000; ++frame)
        EXPECT_LE (std::abs (wav.audio.getSample (0, frame + 1)), std::abs (wav.audio.getSample (0, frame))) << frame;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    result.file.deleteFile();
}

TEST_F (PadAuditionEngineOfflineRenderTest, ReverbTailIsKeptUpToTwoSecondsAfterTheBody)
{
    const auto sample = test::writePadSampleWav ("render-reverb.wav", 1, 800, 8000.0, test::loudConstant());
    const auto folder = renderFolder ("reverb");
    auto context = contextFor (sample, 800, 8000.0, folder);
    auto& slot = context.insertChain.slots[0];
    slot.used = 1;
    slot.insertId = "reverb";
    slot.effectType = domain::InsertEffectType::reverb;
    slot.parameters = {1.0f, 1.0f, 0.5f, 0.5f, 0.5f};
    slot.identityKey = 3;
    // The slot takes part through the chain's count, so filling the slot and raising the count
    // belong together.
    context.insertChain.count = 1;

    // Uses a new context without the insert, giving a reference for how long the bare sample stays
    // audible.
    const auto dry = engine->renderPadOffline (contextFor (sample, 800, 8000.0, folder));
    const auto result = engine->renderPadOffline (context);
    ASSERT_TRUE (dry.succeeded && result.succeeded) << result.errorMessage;

    const auto dryLast = lastAudibleFrame (readWav (dry.file).audio);
    const auto wav = readWav (result.file);
    const auto last = lastAudibleFrame (wav.audio);
    // 2000 frames are a quarter of a second at 8 kHz, far more than the 25 ms margin, so the extra
    // length has to come from the reverb.
    EXPECT_GT (last, dryLast + 2000);
    // Two limits compete: 200 frames after the last audible one, or the 800-frame body plus two
    // seconds, 800 + 16000 = 16800 frames. A reverb still sounding at the cap is cut there.
    EXPECT_EQ (wav.audio.getNumSamples(), std::min (last + 1 + 200, 800 + 16000));
    EXPECT_EQ (result.metadata.lengthInSamples, wav.audio.getNumSamples());
    dry.file.deleteFile();
    result.file.deleteFile();
}

TEST_F (PadAuditionEngineOfflineRenderTest, PluginInsertsArePreparedAndRunInClampedBlocks)
{
    const auto sample = test::writePadSampleWav ("render-plugin.wav", 1, 400, 8000.0, test::loudConstant());
    RecordingPluginHost host;
    engine->setExternalPluginProcessor (&host);

    auto context = contextFor (sample, 400, 8000.0, renderFolder ("plugin"));
    // Deliberately too small. The render must raise it to 64, and the host must see that same size
    // both when it prepares and when it processes.
    context.blockSize = 16;
    context.insertChain.slots[0] = pluginSlot ("Verb", "Verb");
    context.insertChain.count = 1;

    const auto result = engine->renderPadOffline (context);
    ASSERT_TRUE (result.succeeded) << result.errorMessage;
    // The context's pad index is 0, yet the host receives -1, so an offline insert is not prepared
    // under the index of the pad being printed.
    EXPECT_EQ (host.preparedRuntimeIndex, -1);
    EXPECT_EQ (host.preparedBlockSize, 64);
    EXPECT_EQ (host.largestProcessedBlock.load(), 64);
    result.file.deleteFile();
}

TEST_F (PadAuditionEngineOfflineRenderTest, AnExitSignalStopsTheRenderWithoutAFile)
{
    // Sixty seconds of audio, 480000 frames, so that the render is still under way when the exit
    // signal is read for the third time.
    const auto sample = test::writePadSampleWav ("render-cancel.wav", 1, 8000 * 60, 8000.0, test::loudConstant());
    const auto folder = renderFolder ("cancel");
    int readings = 0;

    const auto result = engine->renderPadOffline (contextFor (sample, 8000 * 60, 8000.0, folder),
                                                  [&readings] { return ++readings >= 3; });

    EXPECT_FALSE (result.succeeded);
    EXPECT_EQ (result.errorMessage, "The pad render was cancelled.");
    // Once the signal has answered true it must not be asked again, so the count stays at exactly
    // three.
    EXPECT_EQ (readings, 3);
    // Searches subfolders as well, so a partly written file would be found wherever below the
    // folder it lay.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F (PadAuditionEngineOfflineRenderTest, FailuresReportTheirMessageAndLeaveNoFile)
{
    const auto sample = test::writePadSampleWav ("render-errors.wav", 1, 400, 8000.0, test::loudConstant());
    // This text file serves two cases: as a sample that exists but cannot be decoded, and as a
    // parent path under which no folder can be created.
    const auto notAudio = test::padSampleFolder().getChildFile ("render-not-audio.wav");
    notAudio.replaceWithText ("not a wav file");

    struct Case
    {
        const char* name;
        // Each case spoils one thing in an otherwise valid context. Clearing useHost leaves the
        // engine without a plug-in host, while the host argument lets a case make preparation
        // fail.
        std::function<void (audio::PadRenderContext&, RecordingPluginHost&, bool& useHost)> setUp;
        std::string message;
    };

    const Case cases[] = {
        {"unassigned pad", [] (auto& c, auto&, bool&) { c.globalPadIndex = -1; },
         "Selected pad is not available for resampling."},
        {"pad beyond the grid", [] (auto& c, auto&, bool&) { c.globalPadIndex = 128; },
         "Selected pad is not available for resampling."},
        {"missing sample",
         [] (auto& c, auto&, bool&) { c.source.sampleFile = test::padSampleFolder().getChildFile ("absent.wav"); },
         "Selected pad sample is missing."},
        {"undecodable sample", [&] (auto& c, auto&, bool&) { c.source.sampleFile = notAudio; },
         "Selected pad sample could not be prepared."},
        {"invalid region",
         [] (auto& c, auto&, bool&) {
             // The region starts at 0.8 and ends at 0.2, so it holds no playable audio.
             c.source.region = {0.8, 0.2};
         },
         "Selected pad sample could not be prepared."},
        {"plug-in insert without a host",
         [] (auto& c, auto&, bool& useHost)
         {
             useHost = false;
             c.insertChain.slots[0] = pluginSlot ("Verb", "Verb");
             c.insertChain.count = 1;
         },
         "RESAMPLE needs an external plugin host to print this pad's external plugin inserts."},
        {"plug-in refuses, blank descriptive name",
         [] (auto& c, auto& host, bool&)
         {
             // A descriptive name of spaces alone counts as empty. The plain name is used in its
             // place, with its outer spaces trimmed, so "  Space Verb " is reported as "Space
             // Verb".
             host.prepareSucceeds = false;
             c.insertChain.slots[0] = pluginSlot ("   ", "  Space Verb ");
             c.insertChain.count = 1;
         },
         "RESAMPLE could not prepare Space Verb."},
        {"plug-in refuses, no name at all",
         [] (auto& c, auto& host, bool&)
         {
             // With both names blank after trimming, the message falls back to the generic words.
             host.prepareSucceeds = false;
             c.insertChain.slots[0] = pluginSlot ("", " ");
             c.insertChain.count = 1;
         },
         "RESAMPLE could not prepare external plugin."},
        {"temporary folder cannot be made",
         [&] (auto& c, auto&, bool&) { c.temporaryFolder = notAudio.getChildFile ("inside-a-file"); },
         "Could not create a temporary file for the resampled pad."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = renderFolder ("errors");
        auto context = contextFor (sample, 400, 8000.0, folder);
        RecordingPluginHost host;
        bool useHost = true;
        c.setUp (context, host, useHost);

        // A new engine per case keeps one failure from influencing the next. It is declared after
        // the host and thus destroyed first, so its host pointer stays valid for its whole life.
        auto fresh = std::make_unique<PadAuditionEngine> (PadAuditionEngineOptions{0, 0});
        fresh->setExternalPluginProcessor (useHost ? &host : nullptr);

        const auto result = fresh->renderPadOffline (context);
        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.errorMessage, c.message);
        // A failed result must carry default values, so a caller cannot pick up a path or a length
        // from a render that did not finish.
        EXPECT_EQ (result.file, juce::File());
        EXPECT_EQ (result.metadata, domain::AudioSampleMetadata{});
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (PadAuditionEngineOfflineRenderTest, SameSeedPrintsTheSameFile)
{
    const auto sample = test::writePadSampleWav ("render-seed.wav", 2, 4000, 8000.0, test::staircase());
    const auto folder = renderFolder ("seed");
    auto context = contextFor (sample, 4000, 8000.0, folder);
    context.transportPlaying = true;
    auto& grain = context.liveEffects.slots[0];
    grain.type = live::LiveEffectType::grainScatter;
    grain.parameterA = 0.3f;
    grain.parameterB = 1.0f;
    grain.enabled = true;
    // The scatter effect draws on random numbers, and the seed is the one input changed between
    // the renders below.
    context.liveEffectRandomSeed = 99;

    const auto first = engine->renderPadOffline (context);
    const auto second = engine->renderPadOffline (context);
    context.liveEffectRandomSeed = 12345;
    const auto other = engine->renderPadOffline (context);
    ASSERT_TRUE (first.succeeded && second.succeeded && other.succeeded);

    juce::MemoryBlock a, b, c;
    first.file.loadFileAsData (a);
    second.file.loadFileAsData (b);
    other.file.loadFileAsData (c);
    // Equal settings must still give separate files; otherwise the second render would overwrite
    // the first and the byte comparison would prove nothing.
    EXPECT_NE (first.file, second.file);
    EXPECT_EQ (a, b);
    // Guards the check above: if the effect were inactive, the files would match whatever the
    // seed.
    EXPECT_NE (a, c);

    for (const auto& file : {first.file, second.file, other.file})
        file.deleteFile();
}

TEST_F (PadAuditionEngineOfflineRenderTest, PlayingTransportPutsTheFirstFrameOnABeatLine)
{
    // BEAT REPEAT captures at once when stopped, and at the next slice line when the
    // song plays: the print starts at position 0, itself a line, so both renders
    // capture from the first frame and loop the same slice (a quarter note at 120
    // BPM is 4000 frames; parameter A 0.5 makes the slice half of that).
    const auto sample =
        test::writePadSampleWav ("render-ramp.wav", 1, 16000, 8000.0,
                                 [] (int, int frame) { return 0.1f + static_cast<float> (frame) / 40000.0f; });
    const auto folder = renderFolder ("beat-line");
    auto context = contextFor (sample, 16000, 8000.0, folder);
    context.liveEffects.slots[0] = {live::LiveEffectType::beatRepeat, 0.5f, 0.5f, true};

    const auto stopped = engine->renderPadOffline (context);
    context.transportPlaying = true;
    const auto playing = engine->renderPadOffline (context);
    // The dry render keeps the transport playing and switches off only the effect, so a difference
    // from it is due to the repeat.
    context.liveEffects.slots[0].enabled = false;
    const auto dry = engine->renderPadOffline (context);
    ASSERT_TRUE (stopped.succeeded && playing.succeeded && dry.succeeded);

    const auto a = readWav (stopped.file);
    const auto b = readWav (playing.file);
    const auto c = readWav (dry.file);
    constexpr int twoSlices = 4000;
    // Checked with an assertion that ends the test, because the loop below reads 4000 frames from
    // all three buffers without testing their lengths.
    ASSERT_GE (std::min ({a.audio.getNumSamples(), b.audio.getNumSamples(), c.audio.getNumSamples()}), twoSlices);

    auto differsFromDry = false;

    for (int frame = 0; frame < twoSlices; ++frame)
    {
        EXPECT_EQ (a.audio.getSample (0, frame), b.audio.getSample (0, frame)) << frame;
        differsFromDry =
            differsFromDry || std::abs (b.audio.getSample (0, frame) - c.audio.getSample (0, frame)) > 0.001f;
    }

    // Two equal renders would also result if the effect did nothing, so at least one frame has to
    // depart from the dry print.
    EXPECT_TRUE (differsFromDry);

    for (const auto& file : {stopped.file, playing.file, dry.file})
        file.deleteFile();
}

} // namespace qo::audio
