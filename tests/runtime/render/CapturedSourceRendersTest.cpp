/*
 * Exercises renders in two steps: a capture that reads the session and the live engine, then a
 * render that is given only the captured source. The tests change the session or switch threads
 * between the two steps, then judge the result by its label, error text and the samples in the
 * written file. A refusal travels the same path, as an error held in the source.
 */
#include "runtime/render/CapturedSourceRenders.h"

#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

#include <thread>

// A bounce and a pad print captured on the message thread render later on another thread as the
// session stood at the capture; a bounce stops without a file when asked.

using qo::test::peakBetween;
using qo::test::readAudioFileContents;
using qo::test::TimelineRenderBench;

namespace qo::test::captured_renders
{
// The bench runs its engine at this rate and a bounce renders at the engine's rate, so the frame
// counts below depend on it: a tone of 1 s is 48000 frames.
constexpr double capturedRate = 48000.0;

// Asks for ticks 0 to 384 with this one clip selected. That range lasts 2 s here, twice the length
// of the tones the tests put in it.
runtime::TimelineBounceRenderRequest bounceOfClip (std::uint64_t clipId)
{
    runtime::TimelineBounceRenderRequest request;
    request.startTick = 0;
    request.endTick = 384;
    request.audioClipIds = {clipId};
    request.forceSelectionAudible = true;
    return request;
}
} // namespace qo::test::captured_renders

using namespace qo::test::captured_renders;

TEST (CapturedSourceRenders, ABounceRendersOnAnotherThreadAsCapturedWhateverTheSessionDidSince)
{
    TimelineRenderBench bench (capturedRate);
    const auto clip = bench.addClip (bench.tone ("captured.wav", 1.0, 0.5f), 0);
    // The capture has to come before the changes below; taken after them, it would find the clip
    // gone.
    const auto source = qo::runtime::captureTimelineBounce (bench.session, *bench.engine, bounceOfClip (clip.clipId));

    // The clip goes from the song and its track is muted after the capture.
    qo::domain::MixState mutedMix;
    mutedMix.muted = true;
    ASSERT_TRUE (bench.session.setAudioTrackMix (clip.trackId, mutedMix));
    bench.engine->getArrangement().removeAudioClip (clip.clipId);

    qo::runtime::TimelineAudioClipRenderResult rendered;
    std::thread worker ([&] { rendered = qo::runtime::renderTimelineBounceSource (source); });
    // The worker writes into a local variable by reference, so the join must come before any read
    // of the result.
    worker.join();

    ASSERT_TRUE (rendered.success) << rendered.error;
    EXPECT_EQ (rendered.label, "BOUNCE");
    EXPECT_EQ (rendered.file, bench.session.getSessionDirectory().getChildFile ("bounces/timeline-bounce.wav"));
    const auto wav = readAudioFileContents (rendered.file);
    ASSERT_TRUE (wav.has_value());
    // The file spans the whole 2 s range, not just the 1 s the clip fills.
    EXPECT_EQ (wav->audio.getNumSamples(), 96000);
    // Only the first second is measured, where the tone lies. The limit sits well below the tone's
    // peak of 0.5, so it tells sound from silence without fixing the exact gain.
    EXPECT_GT (peakBetween (wav->audio, 0, 48000), 0.2f) << "the clip as it was at the capture";
}

TEST (CapturedSourceRenders, ABounceAskedToStopEndsWithoutAFileAndOneLeftToRunIsWritten)
{
    TimelineRenderBench bench (capturedRate);
    const auto clip = bench.addClip (bench.tone ("stopped.wav", 1.0, 0.5f), 0);
    const auto source = qo::runtime::captureTimelineBounce (bench.session, *bench.engine, bounceOfClip (clip.clipId));

    auto asked = 0;
    // The counter makes the question answer no twice and yes the third time. A total of exactly 3
    // then also shows that nothing was asked after the yes.
    const auto stoppedAtTheThirdBlock =
        qo::runtime::renderTimelineBounceSource (source, [&asked] { return ++asked >= 3; });
    EXPECT_FALSE (stoppedAtTheThirdBlock.success);
    EXPECT_EQ (stoppedAtTheThirdBlock.error, "The bounce was cancelled.");
    EXPECT_EQ (asked, 3) << "asked once a block until it answered yes";
    EXPECT_EQ (bench.filesIn ("bounces"), 0) << "no partial file";

    // Renders the very source whose first render was stopped, so a cancelled run must leave the
    // capture usable.
    const auto whole = qo::runtime::renderTimelineBounceSource (source, [] { return false; });
    ASSERT_TRUE (whole.success) << whole.error;
    EXPECT_EQ (bench.filesIn ("bounces"), 1);
}

TEST (CapturedSourceRenders, APadPrintRendersOnAnotherThreadAndARefusalIsCapturedWithItsReason)
{
    TimelineRenderBench bench (44100.0);
    // Two pads of the same group, of which only the first gets a sample; the second provides the
    // refusal.
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 1);
    const auto empty = qo::domain::PadTrackId::fromGroupAndPad (1, 2);
    ASSERT_TRUE (
        bench.session.loadAudioFileIntoPad (pad, bench.tone ("pad.wav", 0.5, 0.5f), bench.engine.get(), "Vox", false)
            .ok);

    const auto refused = qo::runtime::capturePadRender (bench.session, *bench.engine, empty);
    EXPECT_EQ (refused.error, "Selected pad has no renderable sample.");
    // Rendering a refused source hands back the reason found at the capture, so a caller can pass
    // it on without checking first.
    EXPECT_EQ (qo::runtime::renderPadSource (refused).error, refused.error);

    const auto source = qo::runtime::capturePadRender (bench.session, *bench.engine, pad);
    ASSERT_TRUE (source.error.isEmpty()) << source.error;
    qo::runtime::TimelineAudioClipRenderResult printed;
    std::thread worker ([&] { printed = qo::runtime::renderPadSource (source); });
    worker.join();

    ASSERT_TRUE (printed.success) << printed.error;
    // The label is built from the name given when the sample was loaded, Vox.
    EXPECT_EQ (printed.label, "Vox RENDER");
    const auto wav = readAudioFileContents (printed.file);
    ASSERT_TRUE (wav.has_value());
    // Half a second at 44100 Hz is 22050 frames, the full length of the pad's tone.
    EXPECT_GT (peakBetween (wav->audio, 0, 22050), 0.2f);
    // The render leaves its file behind, so the test removes it once it has been read.
    printed.file.deleteFile();
}
