/*
 * Renders drag descriptions through a bench's session and engine and checks what comes back.
 * renderDraggedAudio keeps two outcomes apart: no value for a drag it does not take, and a result
 * with success, error, label and file for one it does. The drop functions for pads and for the
 * song pass the same outcome on in result types of their own. A finished render leaves a file on
 * disk, which the tests delete themselves.
 */
#include "desktop/render/DraggedAudioRenders.h"
#include "tests/audio/support/AudioFileContents.h"
#include "tests/runtime/render/TimelineRenderBench.h"

#include <gtest/gtest.h>

using namespace qo::desktop;

namespace
{

constexpr double draggedAudioRate = 44100.0;

juce::var padDrag (const qo::domain::PadTrackId& pad)
{
    // juce::var holds the object by reference count, so this new needs no matching delete.
    auto* object = new juce::DynamicObject();
    object->setProperty ("type", "qostudio.pad.timeline-render");
    object->setProperty ("padTrackId", juce::String (pad.text()));
    // Differs from the loaded sample's name, so the expected "KICK RENDER" cannot come from the
    // description.
    object->setProperty ("label", "A1");
    return juce::var (object);
}

} // namespace

TEST (DraggedAudioRenders, EachKindOfDragRendersWhatItNamesAndOthersNothing)
{
    qo::test::TimelineRenderBench bench (draggedAudioRate);
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 1);
    ASSERT_TRUE (
        bench.session.loadAudioFileIntoPad (pad, bench.tone ("dragged-pad.wav", 0.25, 0.5f), nullptr, "KICK", false)
            .ok);
    const auto clip = bench.addClip (bench.tone ("dragged-clip.wav", 1.0, 0.5f), 0);

    TimelineBounceDrag bounce;
    bounce.startTick = 0;
    bounce.endTick = 384;
    bounce.audioClipIds = {clip.clipId};
    // Copied before the label is set below, so that the two bounces differ in the label alone.
    auto unlabelled = bounce;
    bounce.label = "BOUNCE 2 CLIPS";

    // includePads is an input, timelineAudio and label are expectations. A pad does not count as
    // timeline audio even where it is rendered. The last two cases pass includePads as true, so
    // their refusal is not down to the pads being switched off.
    struct Case
    {
        const char* what;
        juce::var description;
        bool includePads;
        bool timelineAudio;
        /** Empty: nothing is rendered. */
        juce::String label;
    };

    const Case cases[] = {
        {"an audio clip", makeTimelineAudioClipDragDescription (clip.clipId, "ignored"), false, true, "CLIP"},
        {"a labelled bounce", makeTimelineBounceDragDescription (bounce), false, true, "BOUNCE 2 CLIPS"},
        {"a bounce without a label", makeTimelineBounceDragDescription (unlabelled), false, true, "BOUNCE"},
        {"a pad where pads are taken", padDrag (pad), true, false, "KICK RENDER"},
        {"a pad where they are not", padDrag (pad), false, false, {}},
        {"anything else",
         juce::JSON::parse (R"({"type": "qostudio.desktop.pattern", "patternId": "1"})"),
         true,
         false,
         {}},
        {"no object", juce::var ("qostudio.timeline.bounce"), true, false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isTimelineAudioDrag (c.description), c.timelineAudio);
        const auto rendered = renderDraggedAudio (bench.session, *bench.engine, c.description, c.includePads);

        if (c.label.isEmpty())
        {
            EXPECT_FALSE (rendered.has_value());
            continue;
        }

        ASSERT_TRUE (rendered.has_value());
        ASSERT_TRUE (rendered->success) << rendered->error;
        EXPECT_EQ (rendered->label, c.label);
        EXPECT_TRUE (qo::test::readAudioFileContents (rendered->file).has_value());
        rendered->file.deleteFile();
    }
}

TEST (DraggedAudioRenders, APadsDropAndTheSongsPadDropCarryTheRendersOutcome)
{
    qo::test::TimelineRenderBench bench (draggedAudioRate);
    const auto pad = qo::domain::PadTrackId::fromGroupAndPad (1, 1);
    ASSERT_TRUE (
        bench.session.loadAudioFileIntoPad (pad, bench.tone ("song-pad.wav", 0.25, 0.5f), nullptr, "KICK", false).ok);

    const auto onSong = renderPadForSongDrop (bench.session, *bench.engine, pad);
    EXPECT_TRUE (onSong.ok);
    EXPECT_EQ (onSong.label, "KICK RENDER");
    EXPECT_TRUE (onSong.file.existsAsFile());
    onSong.file.deleteFile();

    const auto empty =
        renderPadForSongDrop (bench.session, *bench.engine, qo::domain::PadTrackId::fromGroupAndPad (1, 2));
    EXPECT_FALSE (empty.ok);
    EXPECT_EQ (empty.message, "Selected pad has no renderable sample.");

    // Made before the clip further down is added, yet it renders that clip: the session is
    // searched at the time of the drop.
    const auto renderer = makePadTimelineDropRenderer (bench.session);
    // No clip has this id. The description itself is well formed, so the answer is a failure with
    // a message to show.
    const auto missing = renderer.render (makeTimelineAudioClipDragDescription (987, "GONE"), *bench.engine);
    EXPECT_FALSE (missing.ok);
    EXPECT_EQ (missing.error, "Selected audio clip is not available.");

    const auto clip = bench.addClip (bench.tone ("pad-drop.wav", 0.5, 0.5f), 0);
    const auto dropped = renderer.render (makeTimelineAudioClipDragDescription (clip.clipId, "CLIP"), *bench.engine);
    EXPECT_TRUE (dropped.ok) << dropped.error;
    EXPECT_EQ (dropped.displayName, "CLIP");
    dropped.file.deleteFile();
}
