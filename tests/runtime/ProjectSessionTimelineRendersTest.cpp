/*
 * Renders short test songs to WAV files, as bounces and as exports, and checks the audio, the file
 * names, the log lines and the errors that come back. The tests build a bench, put tone clips or a
 * pattern into its song, make a request and read the resulting file back sample by sample. A
 * bounce takes the live engine and a request with a range and clip ids, while an export takes a
 * request that already holds the song captured by the bench. Setup order therefore matters: what
 * an export should contain has to be in the song before its request is made.
 */
#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/render/TimelineRenderBench.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using qo::runtime::TimelineBounceRenderRequest;
using qo::test::peakBetween;
using qo::test::readAudioFileContents;
using qo::test::TimelineRenderBench;

namespace
{

// At 120 BPM a second is 192 ticks, so a tick is 250 frames at this rate and a bar of 384 ticks is
// 96000. The frame counts expected below rest on that.
constexpr double timelineRendersRate = 48000.0;

// Ticks form a half-open range, start included and end not. By default the selection obeys mute
// and solo; passing true for the last argument makes it sound regardless.
TimelineBounceRenderRequest bounceOf (std::int64_t startTick, std::int64_t endTick,
                                      std::set<std::uint64_t> audioClipIds, bool forceAudible = false)
{
    TimelineBounceRenderRequest request;
    request.startTick = startTick;
    request.endTick = endTick;
    request.audioClipIds = std::move (audioClipIds);
    request.forceSelectionAudible = forceAudible;
    return request;
}

/** Frames after the last one louder than the export's quiet level. */
int trailingQuietFrames (const juce::AudioBuffer<float>& audio)
{
    int quiet = 0;

    for (int frame = audio.getNumSamples() - 1; frame >= 0; --frame, ++quiet)
        if (peakBetween (audio, frame, 1) > 0.000125f)
            break;

    return quiet;
}

} // namespace

// Bounces the same bar twice, so that the second run also shows how a taken file name is handled,
// then compares the song's serialized state and the model generation with copies taken before the
// first run.
TEST (ProjectSessionTimelineRenders, ABarBouncesToExactlyItsFramesAsStereoFloatAndTheSongStaysAsItWas)
{
    TimelineRenderBench bench (timelineRendersRate);
    const auto clip = bench.addClip (bench.tone ("bounced.wav", 1.0, 0.5f), 0);
    const auto songBefore = bench.engine->serializeSequencerState();
    const auto generationBefore = bench.session.getModelGeneration();
    // Has to exist before the renders, since their log lines are counted and read further down.
    const qo::test::LogCapture log ("QO Studio bounce: ");

    const auto first =
        bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, bounceOf (0, 384, {clip.clipId}));
    const auto second =
        bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, bounceOf (0, 384, {clip.clipId}));

    ASSERT_TRUE (first.success) << first.error;
    EXPECT_EQ (first.label, "BOUNCE");
    EXPECT_EQ (first.file, bench.session.getSessionDirectory().getChildFile ("bounces/timeline-bounce.wav"));
    // The first bounce is still on disk, so the second gets a numbered name instead of overwriting
    // it.
    EXPECT_EQ (second.file.getFileName(), "timeline-bounce(2).wav");

    const auto wav = readAudioFileContents (first.file);
    ASSERT_TRUE (wav.has_value());
    EXPECT_EQ (wav->audio.getNumChannels(), 2);
    // 384 ticks at 250 frames each are 96000 frames: the file has no tail and is not rounded up to
    // whole blocks.
    EXPECT_EQ (wav->audio.getNumSamples(), 96000);
    EXPECT_EQ (wav->sampleRate, timelineRendersRate);
    EXPECT_EQ (wav->bitsPerSample, 32);
    EXPECT_TRUE (wav->floatingPoint);
    EXPECT_GT (peakBetween (wav->audio, 0, 48000), 0.2f) << "the clip sounds for its second";
    // The clip ends at frame 48000. The check starts 2000 frames later, leaving room for a short
    // decay, and runs to the end of the file at 96000.
    EXPECT_LT (peakBetween (wav->audio, 50000, 46000), 0.001f) << "and then nothing does";

    ASSERT_EQ (log.lines().size(), 2);
    const auto line = log.lines()[0];
    EXPECT_TRUE (line.startsWith ("QO Studio bounce: frames=96000 peak=0.")) << line;
    EXPECT_TRUE (line.contains (" callbackMisses=0 voiceExhaustions=0 schedulerOverflows=0 insertLockSkips=0 "
                                "maxEventsSeen="))
        << line;
    // 96000 frames in blocks of 512 make 187.5, so the last block is a partial one and the count
    // is 188.
    EXPECT_TRUE (line.endsWith (" blocks=188")) << line;

    EXPECT_EQ (bench.engine->serializeSequencerState(), songBefore);
    EXPECT_EQ (bench.session.getModelGeneration(), generationBefore);
}

TEST (ProjectSessionTimelineRenders, ABounceOfABounceIsTheSameAudioWhileAnExportIsWhatTheMasterPlays)
{
    // A bounce's clip plays through the master again, so the bounce must not have been through
    // the master's output stage (x 0.9, limiter) already: bounced once more, it comes back the
    // same. The export is the song as it leaves the master, 0.9 times as loud.
    TimelineRenderBench bench (timelineRendersRate);
    const auto source = bench.addClip (bench.tone ("source.wav", 1.0, 0.5f), 0);
    const auto first =
        bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, bounceOf (0, 384, {source.clipId}));
    ASSERT_TRUE (first.success) << first.error;

    // The copy gives the new clip a source file of its own, apart from the name that bounces are
    // written to.
    const auto copy = first.file.getSiblingFile ("first-bounce.wav");
    ASSERT_TRUE (first.file.copyFileTo (copy));
    const auto bounced = bench.addClip (copy, 0);
    // The source clip is still in the song at the same position. Selecting by id keeps it out,
    // otherwise both clips would add up and the comparison would fail.
    const auto second =
        bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, bounceOf (0, 384, {bounced.clipId}));
    // The captured song now holds both clips, so the export is narrowed to the source to be
    // comparable with the first bounce.
    auto sourceOnly = bench.exportOf (0, 384, false);
    sourceOnly.audioClipIds = {source.clipId};
    const auto exported = bench.session.renderTimelineExportToTemporaryFile (sourceOnly);
    ASSERT_TRUE (second.success) << second.error;
    ASSERT_TRUE (exported.success) << exported.error;

    const auto once = readAudioFileContents (first.file);
    const auto twice = readAudioFileContents (second.file);
    const auto master = readAudioFileContents (exported.file);
    ASSERT_TRUE (once.has_value() && twice.has_value() && master.has_value());
    // The loop below indexes both buffers with the first one's length, so unequal lengths have to
    // stop the test here.
    ASSERT_EQ (once->audio.getNumSamples(), twice->audio.getNumSamples());
    const auto peak = peakBetween (once->audio, 0, 48000);
    // Guards against two silent files passing as equal. With a peak above 0.4, one extra pass at x
    // 0.9 would shift samples by more than 0.04, far over the 0.0001 allowed.
    EXPECT_GT (peak, 0.4f);

    float difference = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < once->audio.getNumSamples(); ++frame)
            difference = std::max (difference, std::abs (once->audio.getSample (channel, frame) -
                                                         twice->audio.getSample (channel, frame)));

    EXPECT_LT (difference, 0.0001f) << "the bounce of the bounce differs";
    // Past the output stage's DC blocker settling on the tone's start.
    EXPECT_NEAR (peakBetween (master->audio, 24000, 24000) / peakBetween (once->audio, 24000, 24000), 0.9f, 0.005f);
}

TEST (ProjectSessionTimelineRenders, ARangeWithoutLengthRendersNothing)
{
    TimelineRenderBench bench (timelineRendersRate);
    const auto clip = bench.addClip (bench.tone ("unranged.wav", 1.0, 0.5f), 0);

    // One empty range and one that runs backwards; both must be turned down with the same message
    // by the bounce and by the export.
    for (const auto& [start, end] : {std::pair<std::int64_t, std::int64_t>{384, 384}, {400, 10}})
    {
        const auto bounce =
            bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, bounceOf (start, end, {clip.clipId}));
        const auto rendered = bench.session.renderTimelineExportToTemporaryFile (bench.exportOf (start, end, true));

        EXPECT_FALSE (bounce.success);
        EXPECT_EQ (bounce.error, "Selected clips have no renderable range.");
        EXPECT_FALSE (rendered.success);
        EXPECT_EQ (rendered.error, "Selected clips have no renderable range.");
    }

    // A refused request must not leave an empty or partial file behind.
    EXPECT_EQ (bench.filesIn ("bounces"), 0);
    EXPECT_EQ (bench.filesIn ("renders"), 0);
}

// The selected clip is silenced in three ways at once: its track is muted, another track is soloed
// and the clip itself is muted. Forcing has to overcome all three together.
TEST (ProjectSessionTimelineRenders, AForcedSelectionSoundsThroughMuteAndSoloAndAPlainOneDoesNot)
{
    TimelineRenderBench bench (timelineRendersRate);
    const auto muted = bench.addClip (bench.tone ("muted.wav", 1.0, 0.5f), 0);
    const auto soloed = bench.addClip (bench.tone ("soloed.wav", 1.0, 0.5f), 0);

    qo::domain::MixState mutedMix;
    mutedMix.muted = true;
    qo::domain::MixState soloedMix;
    soloedMix.soloed = true;
    ASSERT_TRUE (bench.session.setAudioTrackMix (muted.trackId, mutedMix));
    ASSERT_TRUE (bench.session.setAudioTrackMix (soloed.trackId, soloedMix));
    ASSERT_TRUE (bench.session.setAudioClipsMuted (*bench.engine, {muted.clipId}, true));

    const qo::test::LogCapture log ("QO Studio bounce: ");
    const auto forced =
        bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, bounceOf (0, 384, {muted.clipId}, true));
    // Nothing audible is not an error: the plain bounce succeeds and writes a file of exact zeros.
    const auto plain =
        bench.session.renderTimelineBounceToTemporaryFile (*bench.engine, bounceOf (0, 384, {muted.clipId}, false));

    ASSERT_TRUE (forced.success) << forced.error;
    ASSERT_TRUE (plain.success) << plain.error;
    EXPECT_GT (peakBetween (readAudioFileContents (forced.file)->audio, 0, 96000), 0.2f);
    EXPECT_EQ (peakBetween (readAudioFileContents (plain.file)->audio, 0, 96000), 0.0f);
    ASSERT_EQ (log.lines().size(), 2);
    // Lines come in render order, so index 1 belongs to the plain bounce.
    EXPECT_TRUE (log.lines()[1].contains (" peak=0.0000 ")) << log.lines()[1];
}

// Places a clip of 192 ticks around both edges of the range. Starting at 0 it ends at 192, which
// only touches the range; starting at 1 it ends at 193 and shares one tick, or 250 frames, with
// it.
TEST (ProjectSessionTimelineRenders, AnExportOfNoSelectionTakesWhatOverlapsTheRangeByATickOrMore)
{
    struct Case
    {
        const char* what;
        std::int64_t clipStart;
        bool rendered;
    };

    // The range [192, 384); each one-second clip is 192 ticks long at 120 BPM.
    const Case cases[] = {
        {"ending where the range starts", 0, false},
        {"overlapping its start by a tick", 1, true},
        {"overlapping its end by a tick", 383, true},
        {"starting where the range ends", 384, false},
    };

    for (const auto& c : cases)
    {
        // A fresh bench for each case keeps earlier clips out of the song and earlier files out of
        // the count.
        TimelineRenderBench bench (timelineRendersRate);
        bench.addClip (bench.tone ("overlap.wav", 1.0, 0.5f), c.clipStart);
        const auto result = bench.session.renderTimelineExportToTemporaryFile (bench.exportOf (192, 384, false));

        EXPECT_EQ (result.success, c.rendered) << c.what;

        if (! c.rendered)
        {
            // With no ids given, the export picks clips by overlap; when none qualifies it fails
            // instead of writing silence.
            EXPECT_EQ (result.error, "Selected clips could not be found in the render export engine.") << c.what;
            EXPECT_EQ (bench.filesIn ("renders"), 0) << c.what;
        }
    }
}

TEST (ProjectSessionTimelineRenders, AnExportWithoutItsCapturedStateRefusesClearly)
{
    TimelineRenderBench bench (timelineRendersRate);
    bench.addClip (bench.tone ("state.wav", 1.0, 0.5f), 0);

    // Has a valid range but neither project nor sequencer state, so the refusal comes from the
    // missing capture and not from the range.
    qo::runtime::TimelineExportRenderRequest uncaptured;
    uncaptured.startTick = 0;
    uncaptured.endTick = 384;

    auto withoutProject = bench.exportOf (0, 384, false);
    withoutProject.project.reset();

    // Both parts are present here but the state cannot be parsed, so it fails at a later step,
    // with the message about the engine.
    auto unreadable = bench.exportOf (0, 384, false);
    unreadable.sequencerState = "{ not a sequencer state";

    const std::pair<const qo::runtime::TimelineExportRenderRequest*, const char*> cases[] = {
        {&uncaptured, "Could not prepare the render export state."},
        {&withoutProject, "Could not prepare the render export state."},
        {&unreadable, "Could not prepare the render export engine."},
    };

    for (const auto& [request, message] : cases)
    {
        const auto result = bench.session.renderTimelineExportToTemporaryFile (*request);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.error, message);
    }

    EXPECT_EQ (bench.filesIn ("renders"), 0);
}

// Covers how an export's length is decided: the range alone, the range plus a tail cut after
// quiet, and the limits of 30 seconds for a tail and ten minutes for the whole file.
TEST (ProjectSessionTimelineRenders, AnExportsTailRunsUntilASecondOfQuietKeepingItsFirst150Milliseconds)
{
    struct Case
    {
        const char* what;
        double rate;
        double clipSeconds;
        double fadeSeconds;
        std::int64_t endTick;
        bool includeTail;
        /** -1: the tail decides. */
        int frames;
    };

    // The expected lengths are range plus tail. 1440000 is 30 s and 7200 is 150 ms at 48000 Hz. In
    // the last row 126720 ticks are 660 s, and ten minutes at 8000 Hz are 4800000 frames.
    const Case cases[] = {
        {"a clip sounding 40 s past the range stops 30 s after it", 48000.0, 42.0, 0.0, 384, true, 96000 + 1440000},
        {"a song that ends quietly keeps 150 ms past its range", 48000.0, 0.5, 0.0, 384, true, 96000 + 7200},
        {"without the tail the range alone", 48000.0, 42.0, 0.0, 384, false, 96000},
        {"a sound dying away ends 150 ms into its quiet", 48000.0, 4.0, 1.0, 192, true, -1},
        {"eleven minutes are cut at ten", 8000.0, 1.0, 0.0, 126720, true, 4800000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TimelineRenderBench bench (c.rate);
        bench.addClip (bench.tone ("tail.wav", c.clipSeconds, 0.5f, c.fadeSeconds), 0);
        const qo::test::LogCapture log ("QO Studio render export: ");

        const auto result =
            bench.session.renderTimelineExportToTemporaryFile (bench.exportOf (0, c.endTick, c.includeTail));
        ASSERT_TRUE (result.success) << result.error;
        EXPECT_EQ (result.file, bench.session.getSessionDirectory().getChildFile ("renders/timeline-render.wav"));
        const auto wav = readAudioFileContents (result.file);
        ASSERT_TRUE (wav.has_value());
        const auto frames = wav->audio.getNumSamples();
        // Ticks over 192 give seconds: 384 ticks at 48000 Hz are 96000 frames.
        const auto rangeFrames = static_cast<int> (c.rate * c.endTick / 192.0);

        if (c.frames >= 0)
        {
            EXPECT_EQ (frames, c.frames);
        }
        else
        {
            // The file ends in the block after 150 ms of quiet blocks: past the last loud sample by
            // 150 ms plus what of its block was already quiet.
            const auto quiet = trailingQuietFrames (wav->audio);
            // The last loud sample can have up to 511 quiet frames after it in its own block. With
            // 100 such frames, the count would be 7300.
            EXPECT_GE (quiet, 7200);
            EXPECT_LT (quiet, 7200 + 512);
            EXPECT_GT (frames, rangeFrames + 24000) << "the sound went on well past the range";
        }

        ASSERT_EQ (log.lines().size(), 1);
        // The song cut at ten minutes is shorter than its range, 4800000 against 5280000 frames,
        // so the difference is held at 0: no tail is reported.
        const auto detected = c.includeTail ? std::max (0, frames - rangeFrames) : 0;
        EXPECT_TRUE (log.lines()[0].startsWith ("QO Studio render export: frames=" + juce::String (frames) + " peak="))
            << log.lines()[0];
        EXPECT_TRUE (log.lines()[0].contains (" detectedTailFrames=" + juce::String (detected) + " callbackMisses=0"))
            << log.lines()[0];
    }
}

TEST (ProjectSessionTimelineRenders, AnExportRendersTheProjectAsCapturedAndStopsWhenAsked)
{
    TimelineRenderBench bench (timelineRendersRate);
    const auto clip = bench.addClip (bench.tone ("captured.wav", 1.0, 0.5f), 0);
    // Must be taken before the edits below, as they are what the capture is tested against.
    const auto request = bench.exportOf (0, 384, false);

    // Edits after the capture reach neither the song nor the mix the export renders.
    qo::domain::MixState mutedMix;
    mutedMix.muted = true;
    ASSERT_TRUE (bench.session.setAudioTrackMix (clip.trackId, mutedMix));
    bench.engine->getArrangement().removeAudioClip (clip.clipId);

    const auto captured = bench.session.renderTimelineExportToTemporaryFile (request);
    ASSERT_TRUE (captured.success) << captured.error;
    EXPECT_GT (peakBetween (readAudioFileContents (captured.file)->audio, 0, 48000), 0.2f);

    // Already set when the render begins, so the outcome does not depend on timing. The request
    // holds a pointer to it, so it has to outlive the call.
    std::atomic<bool> stop{true};
    auto stopped = request;
    stopped.stopRequested = &stop;
    const auto cancelled = bench.session.renderTimelineExportToTemporaryFile (stopped);
    EXPECT_FALSE (cancelled.success);
    EXPECT_EQ (cancelled.error, "The render was cancelled.");
    EXPECT_EQ (bench.filesIn ("renders"), 1) << "only the first file";
}

// Checks that a repeated pattern keeps sounding however long its clip is. At 128 hits a bar, 64
// bars hold 8192 notes; 65 bars are just past that with 8320, 300 bars reach 38400, and 2 bars
// serve as the small case.
TEST (ProjectSessionTimelineRenders, AnExportOfALongDenseSongSoundsToItsLastBar)
{
    // One pad hit 128 times a bar by a one-bar pattern whose clip lasts `bars` bars: past 64
    // bars the song holds more notes than a pattern may. Only the song's last bar is
    // exported; the whole clip is scheduled for it.
    for (const int bars : {2, 65, 300})
    {
        TimelineRenderBench bench (timelineRendersRate);
        bench.session.loadAudioFileIntoPad (qo::domain::PadTrackId::fromGroupAndPad (1, 1),
                                            bench.tone ("hit.wav", 0.05, 0.5f), nullptr, "HIT", false);

        auto& patterns = bench.engine->getPatternEngine();
        const auto pattern = patterns.createPattern (0, "DENSE");
        patterns.setPatternBars (pattern, 1);

        // A hit at each third tick gives 384 / 3 = 128 in the bar. An id of 0 would mean the event
        // was not added, and the song would be less dense than intended.
        for (int tick = 0; tick < 384; tick += 3)
            ASSERT_NE (patterns.addEvent (pattern, 0, tick, {}), 0u);

        // The clip is longer than its one-bar pattern, so the pattern repeats to fill it: 65 bars
        // make a clip of 24960 ticks.
        bench.engine->addPatternToArrangement (pattern, 0, bars * 384);
        // The edits above went straight to the engine; they are committed to the session before
        // the export request is captured.
        bench.session.commitSequencerEdit (*bench.engine, false);

        // Bars count from 0 here: for 65 bars the last one starts at tick 64 * 384 = 24576.
        const auto lastBar = static_cast<std::int64_t> (bars - 1) * 384;
        const auto result =
            bench.session.renderTimelineExportToTemporaryFile (bench.exportOf (lastBar, lastBar + 384, false));
        ASSERT_TRUE (result.success) << bars << ": " << result.error;

        const auto wav = readAudioFileContents (result.file);
        ASSERT_TRUE (wav.has_value()) << bars;
        ASSERT_EQ (wav->audio.getNumSamples(), 96000) << bars;

        // A quarter is 24000 frames and holds 32 hits. Checking the four separately catches notes
        // that run out partway through the bar, which one peak over the whole bar would hide.
        for (int quarter = 0; quarter < 4; ++quarter)
            EXPECT_GT (peakBetween (wav->audio, quarter * 24000, 24000), 0.1f) << bars << " bars, beat " << quarter;
    }
}
