#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include "desktop/timeline/painting/TimelineColours.h"
#include "tests/desktop/timeline/support/TimelineImageProbes.h"
#include "tests/support/UiEvents.h"

// The clip drawers inside the track area's paint: an expanded group draws its pattern clip on
// its pad rows only, with the label where it fits; automation mode fades clips and blocks to a
// quarter while the MIDI clip being drawn keeps its full look; held notes reach the MIDI clip.

using namespace qo;
using ui::ThemeColourRole;

namespace timeline_track_area_clips_test
{
struct TimelineTrackAreaClips : test::TimelineTrackAreaFixture
{
    juce::Image paintArea()
    {
        auto image = test::filledImage (1000, 400, juce::Colours::magenta);
        juce::Graphics g (image);
        area.paint (g);
        return image;
    }

    juce::Colour lanesFill() const { return theme.getColour (ThemeColourRole::timelineBackground); }

    /** A row's top in the lanes, by index. */
    int rowTop (std::size_t index) const
    {
        auto top = area.getLanesViewport().getY() - view.scrollY;

        for (std::size_t i = 0; i < index; ++i)
            top += area.getRows()[i].height;

        return top;
    }
};
} // namespace timeline_track_area_clips_test

using namespace timeline_track_area_clips_test;

TEST_F (TimelineTrackAreaClips, AnExpandedGroupDrawsItsPatternClipOnItsPadRowsOnlyWithItsLabel)
{
    placePattern (0, {0, 1}, 0, "verse");
    area.setGroupExpanded (1, true);
    ASSERT_EQ (area.getRows().size(), 3u);

    const auto image = paintArea();
    const auto& project = session.getProject();
    const auto padFill =
        lanesFill().overlaidWith (desktop::timelinePadColour (project, area.getRows()[1].padTrackId).withAlpha (0.24f));

    // Right of the notes (they sit in the first sixteenth), below the label: the clip's fill on
    // the pad rows, the empty lanes on the header row.
    const auto x = 220 + 60;
    EXPECT_LE (test::colourDistance (image.getPixelAt (x, rowTop (0) + area.getRows()[0].height / 2), lanesFill()), 2)
        << "the expanded header row shows no clip";

    for (const std::size_t row : {1u, 2u})
    {
        const auto top = rowTop (row);
        const auto height = area.getRows()[row].height;
        EXPECT_LE (test::colourDistance (image.getPixelAt (x, top + height - 6), padFill), 3) << "pad row " << row;

        // The label "VERSE" in primary text at the clip's top left (the box is 88 px wide).
        EXPECT_GT (test::inkPixels (image, {220 + 7, top + 4, 60, 11}, theme.getColour (ThemeColourRole::primaryText)),
                   0)
            << "pad row " << row;
    }
}

TEST_F (TimelineTrackAreaClips, AutomationModeFadesClipsAndBlocksButNotTheMidiClipBeingDrawn)
{
    placePattern (0, {0}, 0);
    const auto instrument = addInstrumentTrack();
    juce::ignoreUnused (instrument);
    ASSERT_EQ (area.getRows().back().kind, desktop::TimelineRowKind::instrumentTrack);

    const auto groupColour = desktop::timelineGroupColour (session.getProject(), 1);
    const juce::Point<int> inClip (220 + 60, rowTop (0) + area.getRows()[0].height - 5);

    const auto plain = paintArea();
    EXPECT_LE (test::colourDistance (plain.getPixelAt (inClip.x, inClip.y),
                                     lanesFill().overlaidWith (groupColour.withAlpha (0.18f))),
               2);

    view.showAutomation = true;
    const auto faded = paintArea();
    EXPECT_LE (test::colourDistance (faded.getPixelAt (inClip.x, inClip.y),
                                     lanesFill().overlaidWith (groupColour.withAlpha (0.18f * 0.25f))),
               2);

    // The clip's notes fade with it, each laid on at a quarter of its own opacity over the
    // faded box (the first note lies at the clip's start).
    const auto text = theme.getColour (ThemeColourRole::primaryText);
    const auto noteOverBox = [&] (float opacity)
    {
        return lanesFill()
            .overlaidWith (groupColour.withAlpha (0.18f * opacity))
            .overlaidWith (text.withAlpha (0.58f * opacity));
    };
    std::optional<juce::Point<int>> note;

    for (auto y = rowTop (0); y < rowTop (0) + area.getRows()[0].height && ! note.has_value(); ++y)
        if (test::colourDistance (plain.getPixelAt (222, y), noteOverBox (1.0f)) <= 2)
            note = juce::Point<int> (222, y);

    ASSERT_TRUE (note.has_value()) << "the first note shows at the clip's start";
    EXPECT_LE (test::colourDistance (faded.getPixelAt (note->x, note->y), noteOverBox (0.25f)), 2);

    // The DRAW tool's clip, drawn while the mode is on, keeps its 0.16 fill.
    view.showAutomation = false;
    view.editTool = desktop::TimelineEditTool::draw;
    const auto instrumentTop = rowTop (area.getRows().size() - 1);
    const juce::Point<float> press (220.0f + 100.0f, static_cast<float> (instrumentTop + 20));
    test::pressAt (area, press);
    test::dragAt (area, press, press + juce::Point<float> (200.0f, 0.0f));
    ASSERT_TRUE (area.getMidiDrawState().active);
    view.showAutomation = true;

    auto drawn = test::filledImage (1000, 400, lanesFill());
    {
        juce::Graphics g (drawn);
        area.drawDrawnMidiClip (g, area.getLanesViewport());
    }
    const auto trackColour = area.getAudioTrackColour (area.getRows().back().trackId);
    EXPECT_LE (test::colourDistance (drawn.getPixelAt (220 + 200, instrumentTop + area.getRows().back().height - 6),
                                     lanesFill().overlaidWith (trackColour.withAlpha (0.16f))),
               2);
    area.cancelInteractions();
}

TEST_F (TimelineTrackAreaClips, HeldNotesOfAClipWithoutNotesDrawAndATrackWithoutThemDrawsNone)
{
    const auto instrument = addInstrumentTrack();
    const auto clip = engine.getArrangement().addMidiClip (instrument, 0, 384);
    ASSERT_NE (clip, 0u);
    commit();

    const auto top = rowTop (area.getRows().size() - 1);
    const auto height = area.getRows().back().height;
    const auto trackColour = area.getAudioTrackColour (instrument);
    const auto noteInk = [&] (const juce::Image& image)
    {
        // Notes are drawn in the brightened track colour; the box's own fill is far fainter.
        return test::inkPixels (image, {220 + 2, top + 3 + 13, 80, height - 6 - 18}, trackColour, 70);
    };

    EXPECT_EQ (noteInk (paintArea()), 0);

    area.getMidiNotePreviews = [clip] { return std::vector<desktop::TimelineHeldNote>{{clip, 96, 192, 60}}; };
    EXPECT_GT (noteInk (paintArea()), 0);
}
