/*
 * Covers what a pad hands over when it is dragged out: the JSON description, the label chosen for
 * it and the drag image. The image is checked by its pixels, so the alpha values of background,
 * box and text have to stay apart for the text to be found.
 */
#include "ui/pads/PadTimelineRenderDrag.h"

#include "domain/ProjectFactory.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <gtest/gtest.h>

using namespace qo::ui;
using qo::domain::PadTrack;

namespace
{

PadTrack padWithIndex (std::uint16_t index)
{
    // The pad is returned by value because the project it comes from is local. Indices start at 1:
    // 0 would turn into a huge array index.
    auto project = qo::domain::makeNewProjectWithEightGroups();
    return project.groups()[0].padTracks()[static_cast<size_t> (index - 1)];
}

qo::domain::AudioSampleSource padTimelineRenderDragSampleNamed (const std::string& displayName)
{
    qo::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    sample.asset.packageRelativeAssetPath = "assets/kick.wav";
    sample.asset.displayName = displayName;
    return sample;
}

} // namespace

TEST (PadTimelineRenderDrag, DescribesThePadWithTypeIdAndLabelInThatOrder)
{
    const auto description = makePadTimelineRenderDescription (qo::domain::PadTrackId::fromGroupAndPad (1, 1), "KICK");

    EXPECT_EQ (juce::JSON::toString (description, true),
               R"({"type": "qostudio.pad.timeline-render", "padTrackId": "pad-track-1-1", "label": "KICK"})");
}

TEST (PadTimelineRenderDrag, LabelsThePadBySampleNameThenPadNameThenNumber)
{
    auto pad = padWithIndex (7);
    EXPECT_EQ (padNumberText (pad), "07");

    pad.setAudioSampleSource (padTimelineRenderDragSampleNamed ("  Kick 808 "));
    EXPECT_EQ (padTimelineRenderLabel (pad), "Kick 808");

    // A name of blanks counts as none once trimmed, so the label moves on to the custom name and,
    // when that is blank too, to the number padded to two digits.
    pad.setAudioSampleSource (padTimelineRenderDragSampleNamed (" "));
    pad.setCustomName ("  LOW TOM ");
    EXPECT_EQ (padTimelineRenderLabel (pad), "LOW TOM");

    pad.setCustomName ("   ");
    EXPECT_EQ (padTimelineRenderLabel (pad), "PAD 07");
    EXPECT_EQ (padNumberText (padWithIndex (16)), "16");
}

TEST (PadTimelineRenderDrag, TheImageReadsPadToSongOnAnAccentBox)
{
    ThemeSettings theme;

    for (const auto width : {168, 178})
    {
        const auto image = makePadSongDragImage (theme, "01", width);
        ASSERT_EQ (image.getWidth(), width);
        ASSERT_EQ (image.getHeight(), 40);
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "transparent outside the box";

        const auto fill = image.getPixelAt (width - 6, 20);
        EXPECT_NEAR (fill.getFloatAlpha(), 0.24f, 0.01f) << width;

        // The text starts 8 px in and is as wide as the spaced text.
        const auto textWidth = spacedTextWidth (makeUiFont (10.0f, juce::Font::bold), "PAD 01 -> SONG", 1.0f);
        // left and right start past opposite ends, so the first text pixel sets both. The 0.5
        // alpha limit skips the box fill, at about 0.24, and keeps the text; right + 1 - left then
        // counts the columns from first to last.
        auto left = width;
        auto right = -1;

        for (int y = 4; y < 36; ++y)
            for (int x = 3; x < width - 3; ++x)
                if (image.getPixelAt (x, y).getFloatAlpha() > 0.5f)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }

        EXPECT_NEAR (left, 8, 2) << width;
        EXPECT_NEAR (right + 1 - left, textWidth, 3.0f) << width;
    }
}
