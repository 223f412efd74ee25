#include "desktop/timeline/automation/TimelineAutomationPainter.h"

#include "desktop/timeline/automation/TimelineAutomationRules.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A lane's point discs, drawn from one image per colour set at a scale of 1, give the pixels of
// the three ellipses each disc is made of (to rounding), on and off, cut by the lanes' edge; under
// a scale they are drawn as ellipses.

using namespace qo::desktop;

namespace
{
using qo::ui::ThemeColourRole;

qo::domain::AutomationParameterDescriptor level()
{
    return {"mix.levelDecibels", "LEVEL", "dB", qo::domain::AutomationValueType::continuous, -96.0, 12.0, 0.0};
}

/** The lane as its looks say: tint, the line through the points on to the lanes' right + 12,
    then per point a backing disc, the disc and its ring. */
void drawReferenceLane (juce::Graphics& g, const TimelineViewState& view, juce::Rectangle<int> lanes,
                        juce::Rectangle<int> laneArea, const qo::domain::AutomationLane& lane,
                        const qo::ui::ThemeSettings& theme)
{
    const auto accent = theme.getColour (ThemeColourRole::accent);
    g.setColour (accent.withAlpha (0.08f));
    g.fillRect (laneArea);

    juce::Path path;

    for (const auto& point : lane.points)
    {
        const auto at = automationPointPosition (view, 384, lanes, laneArea, level(), point).toFloat();

        // Path::isEmpty stays true while a path holds nothing but its start.
        if (&point == &lane.points.front())
            path.startNewSubPath (at);
        else
            path.lineTo (at);
    }

    const auto last = automationPointPosition (view, 384, lanes, laneArea, level(), lane.points.back());
    path.lineTo (static_cast<float> (lanes.getRight() + 12), static_cast<float> (last.y));
    g.setColour (accent.withAlpha (lane.enabled ? 0.96f : 0.36f));
    g.strokePath (path, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (const auto& point : lane.points)
    {
        const auto c = automationPointPosition (view, 384, lanes, laneArea, level(), point).toFloat();
        g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withAlpha (0.94f));
        g.fillEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f);
        g.setColour (accent.withAlpha (lane.enabled ? 1.0f : 0.45f));
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
        g.setColour (theme.getColour (ThemeColourRole::primaryText).withAlpha (0.62f));
        g.drawEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f, 1.0f);
    }
}

int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y);
            const auto cb = pb.getPixelColour (x, y);

            for (const auto d : {ca.getRed() - cb.getRed(), ca.getGreen() - cb.getGreen(), ca.getBlue() - cb.getBlue(),
                                 ca.getAlpha() - cb.getAlpha()})
                largest = std::max (largest, std::abs (d));
        }

    return largest;
}
} // namespace

TEST (TimelineAutomationPainter, PointDiscsGiveTheirEllipsesPixelsOnAndOffCutByTheLanesAndUnderAScale)
{
    qo::ui::ThemeSettings theme;
    TimelineViewState view;
    view.pixelsPerBar = 96; // a beat is 24 px
    const juce::Rectangle<int> lanes (20, 0, 300, 60);
    const juce::Rectangle<int> laneArea (20, 8, 300, 44);

    for (const auto scale : {1.0f, 2.0f})
        for (const auto enabled : {true, false})
        {
            qo::domain::AutomationLane lane;
            lane.parameterId = "mix.levelDecibels";
            lane.enabled = enabled;
            // Overlapping discs, one on the lanes' left edge, one past their right.
            lane.points = {{-0.05, -10.0}, {1.0, 12.0}, {1.3, -96.0}, {4.0, -30.0}, {12.6, 0.0}};

            const auto draw = [&] (bool reference)
            {
                juce::Image image (juce::Image::ARGB, static_cast<int> (340 * scale), static_cast<int> (60 * scale),
                                   true, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.fillAll (theme.getColour (ThemeColourRole::timelineBackground));
                g.reduceClipRegion (lanes);

                if (reference)
                    drawReferenceLane (g, view, lanes, laneArea, lane, theme);
                else
                    drawAutomationLanePath (g, view, 384, lanes, laneArea, lane, level(), theme);

                return image;
            };

            const auto drawn = draw (false);
            const auto reference = draw (true);
            const auto accent = theme.getColour (ThemeColourRole::accent);
            const auto centre = automationPointPosition (view, 384, lanes, laneArea, level(), lane.points[3]);

            // A disc's image laid over the line rounds its edge pixels once more than the
            // ellipses drawn there (8-bit premultiplied): a few units, where a missing or
            // misplaced disc or line differs by a hundred and more.
            EXPECT_LE (largestChannelDifference (drawn, reference), scale == 1.0f ? 10 : 0)
                << "scale " << scale << (enabled ? " on" : " off");

            if (enabled)
            {
                EXPECT_EQ (drawn.getPixelAt (static_cast<int> (centre.x * scale), static_cast<int> (centre.y * scale)),
                           accent.withAlpha (1.0f))
                    << "a disc's middle is the accent";
            }
        }
}

// Zoomed far in, a lane's segments run thousands of pixels past the repaint; the line is cut just
// outside it, which must leave the repainted pixels as the whole line gives them, in strips at the
// lanes' edges and between the turns.
TEST (TimelineAutomationPainter, ALineCutToTheRepaintGivesTheWholeLinesPixels)
{
    qo::ui::ThemeSettings theme;
    TimelineViewState view;
    view.pixelsPerBar = 96;
    const juce::Rectangle<int> lanes (20, 0, 300, 60);
    const juce::Rectangle<int> laneArea (20, 8, 300, 44);

    qo::domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    // From 1,200 px left of the lanes to 1,400 px right of them, turning twice inside.
    lane.points = {{-50.0, -90.0}, {2.0, 12.0}, {6.5, -60.0}, {70.0, -5.0}};

    for (const auto strip : {juce::Rectangle<int> (20, 0, 40, 60), juce::Rectangle<int> (60, 0, 7, 60),
                             juce::Rectangle<int> (150, 0, 90, 60), juce::Rectangle<int> (300, 0, 20, 60)})
    {
        const auto draw = [&] (bool reference)
        {
            // At a scale of 2 the discs are ellipses on both sides: only the line can differ.
            juce::Image image (juce::Image::ARGB, 680, 120, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            g.fillAll (theme.getColour (ThemeColourRole::timelineBackground));
            g.reduceClipRegion (lanes);
            g.reduceClipRegion (strip);

            if (reference)
                drawReferenceLane (g, view, lanes, laneArea, lane, theme);
            else
                drawAutomationLanePath (g, view, 384, lanes, laneArea, lane, level(), theme);

            return image;
        };

        // A cut edge is sampled by the rasteriser from another start: a unit or two, where a lost
        // segment or an end cap showing differs by a hundred and more.
        EXPECT_LE (largestChannelDifference (draw (false), draw (true)), 2) << strip.toString();
    }
}
