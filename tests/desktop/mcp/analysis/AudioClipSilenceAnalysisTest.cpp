/*
 * Generates short mono files, places them as song clips and checks which stretches of them count
 * as removable silence. A test first captures a source from the session and engine; analysis turns
 * that value into JSON and detection turns it into ranges, both by rendering the clip, and removal
 * then cuts the ranges out of the arrangement. Because the capture stands apart from the scan,
 * tests can delete the audio file or edit the clip between the two. Frames count in the order the
 * clip plays, source samples in the order of the file, and the two differ for a reversed clip.
 */
#include "desktop/mcp/analysis/AudioClipSilenceAnalysis.h"
#include "audio/sample/TemporarySampleFile.h"
#include "desktop/mcp/AudioClipsOfTrack.h"
#include "desktop/mcp/analysis/SilenceRemoval.h"
#include "mcp/ToolDefinition.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

// The silence analysis of song audio clips on generated 48 kHz mono files: half-scale 441 Hz
// tones around gaps, each gap a whole number of the analysis's 10 ms blocks.

namespace qo::test::clipsilence
{

constexpr int silenceRate = 48000;

// The phase comes from the absolute frame number, so the tone after a gap goes on as if it had
// never stopped. Its amplitude of 0.5 is the peak of -6.02 dB that the analysis must report.
inline float silenceTone (int frame)
{
    return 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * frame / silenceRate));
}

/** Half a second of tone, `gapFrames` at `gapLevel`, half a second of tone. */
inline runtime::test::TestSignal toneAroundAGap (int gapFrames, float gapLevel)
{
    // The gap is half-open: with 12000 gap frames it covers frames 24000 to 35999, and the tone is
    // back at 36000. The caller must make the file one second plus the gap long to get the full
    // closing tone.
    return [gapFrames, gapLevel] (int, int frame)
    { return frame >= silenceRate / 2 && frame < silenceRate / 2 + gapFrames ? gapLevel : silenceTone (frame); };
}

// A render bench fixed at the rate of the generated files, so that a frame of the render matches
// one sample of the source and the expected positions are whole numbers.
struct SilenceBench : TimelineRenderBench
{
    SilenceBench()
        : TimelineRenderBench (silenceRate)
    {
    }

    Clip clipOf (const juce::String& name, int frames, const runtime::test::TestSignal& signal)
    {
        return addClip (runtime::test::writeTestWav (name, 1, frames, silenceRate, signal), 0);
    }

    // Looks the clip up by id and throws a tool error when there is none. What it returns is all
    // the scan is given, apart from the settings.
    desktop::AudioClipSilenceSource capture (std::uint64_t clipId)
    {
        return desktop::captureAudioClipSilenceSource (session, *engine, clipId);
    }

    // Captures afresh on every call, so it sees edits made since the last one. Without settings it
    // runs on the defaults, which the first test pins as -45 dB, 250 ms and 80 ms.
    juce::var analyze (std::uint64_t clipId, const desktop::SilenceSettings& settings = {})
    {
        return desktop::analyzeAudioClipSilence (capture (clipId), settings, true);
    }
};

/** The files the sample routines' temporary folder holds now. */
inline int temporaryRenders()
{
    return audio::TemporarySampleFile::getPrivateFolder().getNumberOfChildFiles (juce::File::findFiles);
}

// Flattens the segments to one string such as "audio,silence,audio", so a single comparison checks
// their number, order and kind. The property must be an array, since the pointer is dereferenced
// without a check.
inline juce::String kinds (const juce::var& analysis)
{
    juce::StringArray names;

    for (const auto& segment : *analysis["segments"].getArray())
        names.add (segment["kind"].toString());

    return names.joinIntoString (",");
}

// Turns a refusal into its text. Another type of exception is not caught and fails the test, and a
// call that succeeds gives "no error", which matches no refusal text expected here.
inline juce::String toolErrorOf (const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const mcp::ToolError& error)
    {
        return error.what();
    }

    return "no error";
}

} // namespace qo::test::clipsilence

using namespace qo::test::clipsilence;

TEST (AudioClipSilenceAnalysis, DigitalSilenceIsOneRemovableRangeInsetByThePaddingAndItsRenderIsGone)
{
    SilenceBench bench;
    const auto clip = bench.clipOf ("silence.wav", silenceRate, qo::runtime::test::silentSignal());
    // Counted once the clip exists, so that a difference afterwards can only come from the
    // analysis.
    const auto before = temporaryRenders();

    const auto analysis = bench.analyze (clip.clipId);
    EXPECT_EQ (temporaryRenders(), before) << "the render is deleted";

    juce::StringArray keys;

    for (const auto& property : analysis.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    // Joining the names in property order makes this fail when a property is added, dropped,
    // renamed or moved.
    EXPECT_EQ (keys.joinIntoString (","),
               "ok,modelGeneration,audioClipId,thresholdDb,minSilenceMs,paddingMs,durationMs,"
               "silentMs,peakDb,silenceCount,audioSegmentCount,segments,removableSilences");
    EXPECT_EQ (static_cast<juce::int64> (analysis["audioClipId"]), static_cast<juce::int64> (clip.clipId));
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["thresholdDb"]), -45.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["minSilenceMs"]), 250.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["paddingMs"]), 80.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["durationMs"]), 1000.0);
    // The silent time is that of the whole run, padding included; the removable range below is
    // shorter, 840 ms of these 1000.
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["silentMs"]), 1000.0);
    // Digital silence has no finite level in decibels, and -120 is the number reported in its
    // place.
    EXPECT_DOUBLE_EQ (static_cast<double> (analysis["peakDb"]), -120.0);
    EXPECT_EQ (static_cast<int> (analysis["silenceCount"]), 1);
    EXPECT_EQ (kinds (analysis), "silence");

    const auto* removable = analysis["removableSilences"].getArray();
    ASSERT_EQ (removable->size(), 1);
    const auto& range = removable->getReference (0);
    // 80 ms at 48 frames per millisecond is 3840 frames, taken off both ends: 3840 to 44160 leaves
    // 40320 frames, which is the 840 ms below. The clip plays forwards, so the source samples are
    // the same numbers.
    EXPECT_EQ (static_cast<int> (range["startFrame"]), 3840) << "80 ms of padding";
    EXPECT_EQ (static_cast<int> (range["endFrame"]), silenceRate - 3840);
    EXPECT_EQ (static_cast<int> (range["startSourceSample"]), 3840);
    EXPECT_EQ (static_cast<int> (range["endSourceSample"]), silenceRate - 3840);
    EXPECT_DOUBLE_EQ (static_cast<double> (range["durationMs"]), 840.0);
}

TEST (AudioClipSilenceAnalysis, ASilentRunIsRemovableFromExactlyTheShortestLengthAndOutsideThePadding)
{
    struct Case
    {
        const char* what;
        int gapFrames;
        float gapLevel;
        qo::desktop::SilenceSettings settings;
        const char* kinds;
        int removable;
    };

    // The gap is 12000 frames, exactly 250 ms. Asking for 12001 / 48 ms makes it one frame too
    // short, and it stays in the list as an audio segment of its own. Padding of 125 ms on both
    // sides uses up all 250 ms, so no silence segment is left. A level of 1.0e-6 is -120 dB and
    // counts as silence at -45, but not at -100, where nothing except exact zeros does.
    const Case cases[] = {
        {"exactly the shortest silence", silenceRate / 4, 0.0f, {-45.0, 250.0, 80.0}, "audio,silence,audio", 1},
        {"one frame shorter than the shortest",
         silenceRate / 4,
         0.0f,
         {-45.0, 12001.0 / 48.0, 80.0},
         "audio,audio,audio",
         0},
        {"no longer than twice the padding", silenceRate / 4, 0.0f, {-45.0, 250.0, 125.0}, "audio,audio", 0},
        {"a quiet gap under the threshold", silenceRate / 4, 1.0e-6f, {-45.0, 250.0, 80.0}, "audio,silence,audio", 1},
        {"a quiet gap when only digital silence counts", silenceRate / 4, 1.0e-6f, {-100.0, 250.0, 80.0}, "audio", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SilenceBench bench;
        const auto clip = bench.clipOf ("gap.wav", silenceRate + c.gapFrames, toneAroundAGap (c.gapFrames, c.gapLevel));
        const auto analysis = bench.analyze (clip.clipId, c.settings);

        EXPECT_EQ (kinds (analysis), c.kinds);
        EXPECT_EQ (analysis["removableSilences"].getArray()->size(), c.removable);
        EXPECT_EQ (static_cast<int> (analysis["silenceCount"]), c.removable);
        // 20 * log10 (0.5) is -6.02, the level of the tone; the gap must not affect the peak.
        EXPECT_NEAR (static_cast<double> (analysis["peakDb"]), -6.02, 0.01);

        // Detection is a second way to the same answer, the one removal uses, so it has to agree
        // with the JSON on the number of ranges.
        const auto ranges = qo::desktop::detectAudioClipSilences (bench.capture (clip.clipId), c.settings);
        ASSERT_EQ (static_cast<int> (ranges.size()), c.removable);

        if (c.removable == 1)
        {
            // With 80 ms the padding is 3840 samples, so the gap from 24000 to 36000 gives a range
            // from 27840 to 32160.
            const auto padding = std::llround (c.settings.paddingMs * 48.0);
            EXPECT_EQ (ranges[0].startSourceSample, silenceRate / 2 + padding);
            EXPECT_EQ (ranges[0].endSourceSample, silenceRate / 2 + c.gapFrames - padding);
            EXPECT_LT (ranges[0].startTick, ranges[0].endTick);
        }
    }
}

TEST (AudioClipSilenceAnalysis, AReversedClipLosesTheSilenceItPlaysAndKeepsEverythingItHears)
{
    // Two seconds of tone, then a second of digital silence; played backwards, the silence comes first.
    SilenceBench bench;
    const auto clip =
        bench.clipOf ("ends-silent.wav", 3 * silenceRate,
                      [] (int, int frame) { return frame < 2 * silenceRate ? silenceTone (frame) : 0.0f; });
    ASSERT_TRUE (bench.engine->getArrangement().setAudioClipReverse (clip.clipId, true));

    // Rendered before anything is cut: this is what the listener hears of the reversed clip, and
    // the parts left after the removal are compared with it. The file is deleted as soon as its
    // contents are in memory.
    const auto old = bench.session.renderTimelineAudioClipToTemporaryFile (*bench.engine, clip.clipId);
    ASSERT_TRUE (old.success) << old.error;
    const auto heard = qo::test::readAudioFileContents (old.file);
    old.file.deleteFile();
    ASSERT_TRUE (heard.has_value());

    const auto analysis = bench.analyze (clip.clipId);
    const auto* removable = analysis["removableSilences"].getArray();
    ASSERT_EQ (removable->size(), 1);
    const auto& range = removable->getReference (0);
    EXPECT_EQ (static_cast<int> (range["startFrame"]), 3840);
    EXPECT_EQ (static_cast<int> (range["endFrame"]), 44160);
    // In a file of 144000 samples, played frame f is read from the far end, so the range 3840 to
    // 44160 becomes 144000 - 44160 = 99840 to 144000 - 3840 = 140160, with start and end changing
    // places.
    EXPECT_EQ (static_cast<int> (range["startSourceSample"]), 99840) << "the frames name the mirrored samples";
    EXPECT_EQ (static_cast<int> (range["endSourceSample"]), 140160);

    const auto ranges = qo::desktop::detectAudioClipSilences (bench.capture (clip.clipId), {});
    const auto generation = bench.session.getModelGeneration();
    ASSERT_EQ (qo::desktop::applySilenceRemoval (bench.session, *bench.engine, clip.clipId, ranges), 1);
    // A removal that cut something must move the generation on; the test of the cutting order
    // below checks that an empty one does not.
    EXPECT_NE (bench.session.getModelGeneration(), generation);

    const auto& clips = bench.engine->getArrangement().audioClips();
    ASSERT_EQ (clips.size(), 2u);

    struct Kept
    {
        int firstFrame, frames;
    };

    // What should remain, in played frames: the 3840 before the cut and the 99840 from 44160 to
    // the end. The loop below relies on the arrangement listing the two parts in that order.
    const Kept kept[] = {{0, 3840}, {44160, 3 * silenceRate - 44160}};

    for (std::size_t i = 0; i < clips.size(); ++i)
    {
        SCOPED_TRACE (static_cast<int> (i));
        const auto part = bench.session.renderTimelineAudioClipToTemporaryFile (*bench.engine, clips[i].audioClipId);
        ASSERT_TRUE (part.success) << part.error;
        const auto contents = qo::test::readAudioFileContents (part.file);
        part.file.deleteFile();
        ASSERT_TRUE (contents.has_value());
        // Checked before the samples are read, since the loop below indexes by the expected length
        // and not by the real one.
        ASSERT_EQ (contents->audio.getNumSamples(), kept[i].frames);

        // The samples must be equal, not merely close. A part cut one sample off, or read from the
        // unmirrored place in the file, fails at the first frame that differs, which the message
        // names.
        for (int frame = 0; frame < kept[i].frames; ++frame)
            ASSERT_EQ (contents->audio.getSample (0, frame), heard->audio.getSample (0, kept[i].firstFrame + frame))
                << frame;
    }
}

TEST (AudioClipSilenceAnalysis, RefusalsPassTheRenderersTextAndLeaveNoRenderBehind)
{
    SilenceBench bench;
    const auto clip = bench.clipOf ("gone.wav", silenceRate, qo::runtime::test::silentSignal());

    // Id 0 and an id that was never given out are refused with the same text, already at capture.
    EXPECT_EQ (toolErrorOf ([&] { bench.capture (0); }), "Unknown or invalid audioClipId");
    EXPECT_EQ (toolErrorOf ([&] { bench.capture (987654); }), "Unknown or invalid audioClipId");

    // Captured while the file is still there, so the missing file is met by the render inside
    // analysis and detection. Deleting the file first would not show which stage refuses.
    const auto source = bench.capture (clip.clipId);
    const auto assets = bench.session.getAssetRootDirectory().getChildFile ("assets");

    for (const auto& entry : juce::RangedDirectoryIterator (assets, false, "*", juce::File::findFiles))
        entry.getFile().deleteFile();

    const auto before = temporaryRenders();
    EXPECT_EQ (toolErrorOf ([&] { qo::desktop::analyzeAudioClipSilence (source, {}, true); }),
               "Selected audio clip source file is not available.");
    EXPECT_EQ (toolErrorOf ([&] { qo::desktop::detectAudioClipSilences (source, {}); }),
               "Selected audio clip source file is not available.");
    // One count after both refusals covers the two failed renders together.
    EXPECT_EQ (temporaryRenders(), before);
}

TEST (AudioClipSilenceAnalysis, DetectionReadsItsCopyWhileTheClipIsEditedAndRemoved)
{
    SilenceBench bench;
    const auto clip =
        bench.clipOf ("copied.wav", silenceRate + silenceRate / 2, toneAroundAGap (silenceRate / 2, 0.0f));
    const auto source = bench.capture (clip.clipId);

    std::vector<qo::desktop::SilenceRange> ranges;
    // The worker alone writes the ranges, and they are read only after the join, so no lock is
    // needed. Both variables are captured by reference and must outlive the thread, which the join
    // below ensures.
    std::thread worker ([&] { ranges = qo::desktop::detectAudioClipSilences (source, {}); });

    auto& arrangement = bench.engine->getArrangement();
    // Nothing makes the edits wait for the scan, so they may land before, during or after it. The
    // result has to be the same in every case, which holds only if the worker reads nothing but
    // its captured source.
    EXPECT_TRUE (arrangement.setAudioClipReverse (clip.clipId, true));
    EXPECT_TRUE (arrangement.removeAudioClip (clip.clipId));
    worker.join();

    ASSERT_EQ (ranges.size(), 1u);
    // The gap runs from 24000 to 48000; with 3840 samples of padding on both sides the range is
    // 27840 to 44160.
    EXPECT_EQ (ranges[0].startSourceSample, silenceRate / 2 + 3840) << "the clip as it was captured, forwards";
    EXPECT_EQ (ranges[0].endSourceSample, silenceRate - 3840);
}

TEST (AudioClipSilenceAnalysis, RangesAreCutLatestFirstAndStopWhenTheClipIsGone)
{
    SilenceBench bench;
    const auto clip = bench.clipOf ("cut.wav", 3 * silenceRate, qo::runtime::test::silentSignal());
    // A copy and not a reference, because the cuts below change the clip and finally remove it,
    // while the ranges must go on using its first placement.
    const auto placed = *bench.engine->getArrangement().findAudioClip (clip.clipId);
    const auto ticks = placed.timelineLengthTicks;
    const auto samples = placed.sourceLengthSamples;

    // Builds a range from sixths of the original clip. Multiplying before dividing loses less to
    // whole-number rounding: of 144000 samples, sixths 1 to 2 are 24000 to 48000.
    const auto range = [&] (int from, int to)
    {
        return qo::desktop::SilenceRange{placed.timelineStartTick + ticks * from / 6,
                                         placed.timelineStartTick + ticks * to / 6, samples * from / 6,
                                         samples * to / 6};
    };

    const auto generation = bench.session.getModelGeneration();
    EXPECT_EQ (qo::desktop::applySilenceRemoval (bench.session, *bench.engine, clip.clipId, {}), 0);
    EXPECT_EQ (bench.session.getModelGeneration(), generation) << "nothing cut, nothing committed";

    // Sixths 1..2 and 3..4 of the clip: the later first, so the clip keeps its id for the earlier.
    ASSERT_EQ (
        qo::desktop::applySilenceRemoval (bench.session, *bench.engine, clip.clipId, {range (1, 2), range (3, 4)}), 2);
    const auto& arrangement = bench.engine->getArrangement();
    // The two cuts leave sixth 0, sixth 2 and sixths 4 to 5. The clip keeps its id for its head,
    // so it is now one sixth long.
    ASSERT_EQ (arrangement.audioClips().size(), 3u);
    EXPECT_EQ (arrangement.findAudioClip (clip.clipId)->sourceLengthSamples, samples / 6);

    // The whole clip, then its head: the first cut takes the clip and the loop stops.
    const auto whole =
        qo::desktop::SilenceRange{placed.timelineStartTick, placed.timelineStartTick + ticks / 6, 0, samples / 6};
    // Both ranges name the first sixth, which is all that is left under this id. One cut removes
    // it, the other finds no clip to cut, and the result counts the cuts made and not the ranges
    // given.
    EXPECT_EQ (qo::desktop::applySilenceRemoval (bench.session, *bench.engine, clip.clipId, {whole, range (0, 1)}), 1);
    EXPECT_EQ (arrangement.findAudioClip (clip.clipId), nullptr);
    EXPECT_EQ (arrangement.audioClips().size(), 2u);
}

TEST (AudioClipSilenceAnalysis, ATracksClipsAreThoseOfItsLanesInLaneOrder)
{
    SilenceBench bench;
    const auto first = bench.clipOf ("first.wav", silenceRate, qo::runtime::test::silentSignal());
    const auto other = bench.clipOf ("other.wav", silenceRate, qo::runtime::test::silentSignal());
    // The second clip goes onto the lane the first was given, at a later tick, so the two share a
    // track while the other clip has its own.
    const auto lane = bench.engine->getArrangement().findAudioClip (first.clipId)->audioLaneId;
    const auto second = bench.session.addAudioClipFromFile (
        *bench.engine,
        qo::runtime::test::writeTestWav ("second.wav", 1, silenceRate, silenceRate, qo::runtime::test::silentSignal()),
        10000, lane, first.trackId, "SECOND");
    ASSERT_TRUE (second.ok) << second.message;

    const auto& project = bench.session.getProject();
    const auto& arrangement = bench.engine->getArrangement();
    // The vector comparison checks order as well as membership, and shows that the other track's
    // clip is left out.
    EXPECT_EQ (qo::desktop::audioClipIdsForTrack (project, arrangement, first.trackId),
               (std::vector<std::uint64_t>{first.clipId, second.audioClipId}));
    EXPECT_EQ (qo::desktop::audioClipIdsForTrack (project, arrangement, other.trackId),
               (std::vector<std::uint64_t>{other.clipId}));
    EXPECT_EQ (toolErrorOf ([&] { qo::desktop::audioClipIdsForTrack (project, arrangement, 987654); }),
               "Unknown audioTrackId");
}
