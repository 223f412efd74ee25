/*
 * Checks what a session writes when it renders one pad or one timeline audio clip to a temporary
 * file: the label, the samples and the refusals. A test builds a TimelineRenderBench, puts sound
 * on a pad or in a clip, asks the bench's session to render it with the bench's engine, then looks
 * at the result or reads the file back. Pads get a tone, where only the peak matters, while clips
 * get a counting signal whose samples name their own source frame. Setup has to succeed before the
 * render, since a refused setup would look like a failed render.
 */
#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

#include <functional>

using qo::domain::PadTrackId;
using qo::test::peakBetween;
using qo::test::readAudioFileContents;
using qo::test::TimelineRenderBench;

namespace
{

constexpr double padRendersRate = 44100.0;
const PadTrackId padRendersPad = PadTrackId::fromGroupAndPad (1, 1);

/** The bench's pad 1 loaded with a half-scale tone, then changed by `edit` on a copy of the
    project put back as a whole. */
void loadPad (TimelineRenderBench& bench, const std::function<void (qo::domain::PadTrack&)>& edit = {})
{
    const auto loaded = bench.session.loadAudioFileIntoPad (padRendersPad, bench.tone ("pad.wav", 0.5, 0.5f),
                                                            bench.engine.get(), "Vox", false);
    ASSERT_TRUE (loaded.ok) << loaded.message;

    if (edit == nullptr)
        return;

    // `edit` works on a copy, so the session sees nothing until the restore. The engine's own
    // sequencer state is serialised and passed along, so only the project differs.
    auto project = bench.session.getProject();
    edit (qo::runtime::test::padOf (project, padRendersPad));
    ASSERT_TRUE (
        bench.session.restoreProjectSnapshot (project, bench.engine->serializeSequencerState(), *bench.engine));
}

/** A mono file whose frame n holds n / 100000, so order and range show exactly. */
juce::File countingFile (int frames)
{
    return qo::runtime::test::writeTestWav ("counting.wav", 1, frames, padRendersRate,
                                            [] (int, int frame) { return static_cast<float> (frame) / 100000.0f; });
}

} // namespace

TEST (ProjectSessionPadRenders, APadIsNamedAfterItsSampleOrItselfWithRenderOnce)
{
    struct Case
    {
        const char* sampleName;
        const char* padName;
        const char* label;
    };

    // The sample's name wins over the pad's, and a blank one counts as absent: "  " falls through
    // to "  hat ", which is trimmed to "hat". A name that already ends in "render", in lower case
    // too, gets no second one. With both names empty the label starts from "PAD".
    const Case cases[] = {
        {"Vox", "LEAD", "Vox RENDER"},  {"", "KICK", "KICK RENDER"}, {"snare render", "X", "snare render"},
        {"  ", "  hat ", "hat RENDER"}, {"", "", "PAD RENDER"},
    };

    for (const auto& c : cases)
    {
        // A new bench for each case keeps the names of one case out of the next.
        TimelineRenderBench bench (padRendersRate);
        loadPad (bench,
                 [&c] (qo::domain::PadTrack& pad)
                 {
                     // Dereferencing is fine here because loadPad runs the edit only after the
                     // sample has loaded.
                     auto sample = *pad.audioSampleSource();
                     sample.asset.displayName = c.sampleName;
                     pad.setAudioSampleSource (sample);
                     pad.setCustomName (c.padName);
                 });

        const auto result = bench.session.renderPadToTemporaryFile (*bench.engine, padRendersPad);
        ASSERT_TRUE (result.success) << result.error;
        EXPECT_EQ (result.label, c.label);
        // The rendered file outlives the call, so the test removes it.
        result.file.deleteFile();
    }
}

TEST (ProjectSessionPadRenders, APadSoundsAtItsLevelAndNotAtAllFromMinus96Decibels)
{
    struct Case
    {
        double levelDecibels;
        float lowest;
        float highest;
    };

    // The tone peaks near 0.5, so 0 dB gets a loose window around that. Plain gain at -96 dB would
    // still leave about 0.5 * 0.0000158 = 0.0000079, whereas both bounds of 0 ask for complete
    // silence.
    const Case cases[] = {
        {0.0, 0.3f, 0.75f},
        {-96.0, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        TimelineRenderBench bench (padRendersRate);
        loadPad (bench);
        // A copy of the current mix with only the level changed, so the other mix values go back
        // as they were.
        auto mix = bench.session.findPadTrack (padRendersPad)->mix();
        mix.levelDecibels = c.levelDecibels;
        ASSERT_TRUE (bench.session.setPadTrackMix (padRendersPad, mix));

        const auto result = bench.session.renderPadToTemporaryFile (*bench.engine, padRendersPad);
        ASSERT_TRUE (result.success) << result.error;
        const auto wav = readAudioFileContents (result.file);
        ASSERT_TRUE (wav.has_value());
        const auto peak = peakBetween (wav->audio, 0, wav->audio.getNumSamples());
        EXPECT_GE (peak, c.lowest) << c.levelDecibels;
        EXPECT_LE (peak, c.highest) << c.levelDecibels;
        result.file.deleteFile();
    }
}

TEST (ProjectSessionPadRenders, APadWithoutASampleToPlayIsRefused)
{
    TimelineRenderBench bench (padRendersRate);
    loadPad (bench);

    // Gives pad 2 an instrument but no sample, to show that having a sound source is not enough
    // for this render.
    qo::domain::ExternalPluginInsertState synth;
    synth.name = "Synth";
    synth.formatName = "VST3";
    synth.identifier = "synth-1";
    synth.fileOrIdentifier = "/plugins/Synth.vst3";
    ASSERT_TRUE (bench.session.setPadInstrumentPlugin (PadTrackId::fromGroupAndPad (1, 2), synth));

    // Pad 1 does hold a sample, so the refusal has to come from the pad asked for and not from an
    // empty project. All three pads get the same message.
    for (const auto& pad :
         {PadTrackId::fromGroupAndPad (1, 2), PadTrackId::fromGroupAndPad (1, 3), PadTrackId::fromGroupAndPad (9, 1)})
    {
        const auto result = bench.session.renderPadToTemporaryFile (*bench.engine, pad);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.error, "Selected pad has no renderable sample.") << pad.text();
    }
}

TEST (ProjectSessionPadRenders, AClipRendersTheSourceRangeItPlaysBackwardsWhenReversedWithoutItsGain)
{
    TimelineRenderBench bench (padRendersRate);
    const auto clip = bench.addClip (countingFile (1000), 0);
    auto& arrangement = bench.engine->getArrangement();
    const auto* placed = arrangement.findAudioClip (clip.clipId);
    // `placed` is dereferenced below for the asset and start tick, which the new source range must
    // keep.
    ASSERT_NE (placed, nullptr);

    // Frames [600, 1000): up to the asset's very end.
    ASSERT_TRUE (arrangement.replaceAudioClipSource (clip.clipId, placed->audioAssetId, placed->timelineStartTick, 40,
                                                     600, 400));
    // -20 dB is a factor of 0.1: with the gain applied, the first sample would read 0.0006 instead
    // of 0.006 and the loop below would fail.
    ASSERT_TRUE (arrangement.setAudioClipGainDb (clip.clipId, -20.0f));

    // Rendered before the reverse flag is set, so the two files differ by that flag alone.
    const auto forwards = bench.session.renderTimelineAudioClipToTemporaryFile (*bench.engine, clip.clipId);
    ASSERT_TRUE (arrangement.setAudioClipReverse (clip.clipId, true));
    const auto backwards = bench.session.renderTimelineAudioClipToTemporaryFile (*bench.engine, clip.clipId);

    ASSERT_TRUE (forwards.success) << forwards.error;
    ASSERT_TRUE (backwards.success) << backwards.error;
    EXPECT_EQ (forwards.label, "CLIP CLIP") << "a clip playing part of its source says so";

    const auto ahead = readAudioFileContents (forwards.file);
    const auto behind = readAudioFileContents (backwards.file);
    ASSERT_EQ (ahead->audio.getNumSamples(), 400);
    ASSERT_EQ (behind->audio.getNumSamples(), 400);

    // Forwards runs from source frame 600 to 999. Backwards starts at 999 and ends at 999 - 399 =
    // 600, so an offset of one frame in either direction fails at once.
    for (int i = 0; i < 400; ++i)
    {
        ASSERT_FLOAT_EQ (ahead->audio.getSample (0, i), static_cast<float> (600 + i) / 100000.0f) << i;
        ASSERT_FLOAT_EQ (behind->audio.getSample (0, i), static_cast<float> (999 - i) / 100000.0f) << i;
    }
}

TEST (ProjectSessionPadRenders, AClipIsRefusedWhenItOrItsSourceIsNotThere)
{
    TimelineRenderBench bench (padRendersRate);
    const auto whole = bench.addClip (countingFile (1000), 0);

    // This success is the baseline: the same clip is refused at the end of the test, when only its
    // file has changed.
    const auto wholeResult = bench.session.renderTimelineAudioClipToTemporaryFile (*bench.engine, whole.clipId);
    ASSERT_TRUE (wholeResult.success) << wholeResult.error;
    EXPECT_EQ (wholeResult.label, "CLIP") << "a clip playing its whole source is named after it alone";

    struct Case
    {
        std::uint64_t clipId;
        const char* error;
    };

    const Case cases[] = {
        {0, "Selected audio clip is not available."},
        {987654, "Selected audio clip is not available."},
    };

    for (const auto& c : cases)
    {
        const auto result = bench.session.renderTimelineAudioClipToTemporaryFile (*bench.engine, c.clipId);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.error, c.error) << c.clipId;
    }

    // The asset's file gone.
    const auto asset = bench.session.getAssetRootDirectory().getChildFile ("assets");
    // Removes the files lying directly in the folder, while the clip stays in the arrangement.
    for (const auto& entry : juce::RangedDirectoryIterator (asset, false, "*", juce::File::findFiles))
        entry.getFile().deleteFile();

    // The clip is still found, so the message must now be the one about the source file and not
    // the one about the clip.
    const auto missing = bench.session.renderTimelineAudioClipToTemporaryFile (*bench.engine, whole.clipId);
    EXPECT_FALSE (missing.success);
    EXPECT_EQ (missing.error, "Selected audio clip source file is not available.");
}
