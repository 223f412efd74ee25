#include "desktop/timeline/automation/TimelineAutomationPainter.h"

#include "desktop/timeline/automation/TimelineAutomationRules.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qo::desktop
{

using ui::ThemeColourRole;

namespace
{
    /** The colours of a point's disc: its backing, the disc and the ring around it. */
    struct AutomationPointMarker
    {
        juce::Colour background, disc, ring;

        bool operator== (const AutomationPointMarker& other) const noexcept
        {
            return background == other.background && disc == other.disc && ring == other.ring;
        }
    };

    void drawAutomationPointMarker (juce::Graphics& g, const AutomationPointMarker& marker, juce::Point<float> centre)
    {
        g.setColour (marker.background);
        g.fillEllipse (centre.x - 5.5f, centre.y - 5.5f, 11.0f, 11.0f);
        g.setColour (marker.disc);
        g.fillEllipse (centre.x - 4.0f, centre.y - 4.0f, 8.0f, 8.0f);
        g.setColour (marker.ring);
        g.drawEllipse (centre.x - 4.0f, centre.y - 4.0f, 8.0f, 8.0f, 1.0f);
    }

    /** The marker reaches 6 px from its centre: it is drawn into a 14-px image with the centre
        on pixel 7. */
    constexpr int markerSpriteCentre = 7;

    /** A marker drawn once into an image, kept cut to the pixels it covers and where they lie
        from the centre. */
    struct MarkerSprite
    {
        AutomationPointMarker marker;
        juce::Image image;
        juce::Point<int> offset;
    };

    /** The pixels of `image` that are not fully transparent. */
    juce::Rectangle<int> coveredPixels (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        juce::Rectangle<int> covered;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 0)
                    covered = covered.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : covered.getUnion ({x, y, 1, 1});

        return covered;
    }

    /** Points sit on whole pixels, so at a scale of 1 the sprite put at the point gives the
        marker's pixels (to rounding) for a fraction of three path fills per point, which a lane
        of hundreds of points makes the bulk of a paint; cut to what it covers, it blends a
        quarter fewer pixels than the square it is drawn in. Kept per thread, since a sprite is
        drawn wherever the thread draws. Nothing under a scale or transform the image would be
        resampled by: the caller draws the marker. */
    const MarkerSprite* markerSpriteFor (juce::Graphics& g, const AutomationPointMarker& marker)
    {
        if (! juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f))
            return nullptr;

        thread_local std::vector<MarkerSprite> sprites;

        for (const auto& sprite : sprites)
            if (sprite.marker == marker)
                return &sprite;

        // Themes and lane switches give a handful of colour sets; a stray many start afresh.
        if (sprites.size() >= 8)
            sprites.clear();

        juce::Image image (juce::Image::ARGB, 2 * markerSpriteCentre, 2 * markerSpriteCentre, true,
                           juce::SoftwareImageType());
        {
            juce::Graphics spriteGraphics (image);
            drawAutomationPointMarker (
                spriteGraphics, marker,
                {static_cast<float> (markerSpriteCentre), static_cast<float> (markerSpriteCentre)});
        }

        auto covered = coveredPixels (image);

        if (covered.isEmpty())
            covered = image.getBounds();

        sprites.push_back ({marker, image.getClippedImage (covered).createCopy(),
                            covered.getPosition() - juce::Point<int> (markerSpriteCentre, markerSpriteCentre)});
        return &sprites.back();
    }

    /** How far outside the repaint a line is cut: beyond its half width and smoothing. */
    constexpr int automationPathMargin = 4;

    juce::Point<float> pointAtX (juce::Point<float> a, juce::Point<float> b, float x) noexcept
    {
        const auto t = (x - a.x) / (b.x - a.x);
        return {x, a.y + (b.y - a.y) * t};
    }

    /** The line through `corners`, cut to the columns `left`..`right`: a lane zoomed in has
        segments thousands of pixels long, and the renderer works along the whole of a sloping
        edge however little of it shows. Cuts fall outside the repaint (by
        `automationPathMargin`), where the ends they make do not show; inside, the line and its
        joints are the same. A segment wholly outside ends the run; the next starts afresh. */
    juce::Path automationPathWithin (const std::vector<juce::Point<float>>& corners, float left, float right)
    {
        juce::Path path;
        auto open = false;

        for (std::size_t i = 0; i + 1 < corners.size(); ++i)
        {
            const auto a = corners[i];
            const auto b = corners[i + 1];

            if ((a.x < left && b.x < left) || (a.x > right && b.x > right))
            {
                open = false;
                continue;
            }

            // One end outside means the ends differ in x: the cut is a proper interpolation.
            const auto start = a.x < left ? pointAtX (a, b, left) : a.x > right ? pointAtX (a, b, right) : a;
            const auto end = b.x < left ? pointAtX (a, b, left) : b.x > right ? pointAtX (a, b, right) : b;

            if (! open || start != a)
                path.startNewSubPath (start);

            path.lineTo (end);
            open = end == b;
        }

        return path;
    }
} // namespace

juce::Point<int> automationPointPosition (const TimelineViewState& view, sequencer::Tick barTicks,
                                          juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                                          const domain::AutomationParameterDescriptor& parameter,
                                          const domain::AutomationPoint& point) noexcept
{
    const auto tick = static_cast<sequencer::Tick> (std::llround (point.beat * 96.0));
    return {tickToX (view, barTicks, lanes.getX(), tick), automationYForValue (laneArea, parameter, point.value)};
}

void drawAutomationLanePath (juce::Graphics& g, const TimelineViewState& view, sequencer::Tick barTicks,
                             juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                             const domain::AutomationLane& lane, const domain::AutomationParameterDescriptor& parameter,
                             const ui::ThemeSettings& theme)
{
    if (lane.points.empty())
        return;

    const auto accent = theme.getColour (ThemeColourRole::accent);
    g.setColour (accent.withAlpha (0.08f));
    g.fillRect (laneArea);

    const auto steps = automationLaneDrawsSteps (lane, parameter);
    const auto clip = g.getClipBounds();
    const auto& points = lane.points;
    const auto positionOf = [&] (std::size_t i)
    { return automationPointPosition (view, barTicks, lanes, laneArea, parameter, points[i]); };

    // A lane in beat order (a stored one) is drawn from the last point left of the repaint to
    // the first right of it; a working copy folded back by a drag is drawn whole.
    std::size_t from = 0;
    auto to = points.size();

    if (std::is_sorted (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.beat < b.beat; }))
    {
        const auto firstTick = tickAtX (view, barTicks, lanes.getX(), clip.getX());
        const auto lastTick = tickAtX (view, barTicks, lanes.getX(), clip.getRight()) + 1;
        const auto leftOf = std::lower_bound (points.begin(), points.end(), firstTick / 96.0,
                                              [] (const auto& point, double beat) { return point.beat < beat; });
        const auto rightOf = std::upper_bound (points.begin(), points.end(), lastTick / 96.0,
                                               [] (double beat, const auto& point) { return beat < point.beat; });
        from = static_cast<std::size_t> (std::max<std::ptrdiff_t> (leftOf - points.begin() - 1, 0));
        to = std::min (points.size(), static_cast<std::size_t> (rightOf - points.begin()) + 1);
    }

    std::vector<juce::Point<float>> corners;
    corners.reserve (2 * (to - from) + 1);
    auto previous = positionOf (from);
    corners.push_back (previous.toFloat());

    for (auto i = from + 1; i < to; ++i)
    {
        const auto at = positionOf (i);

        if (steps)
            corners.push_back ({static_cast<float> (at.x), static_cast<float> (previous.y)});

        corners.push_back (at.toFloat());
        previous = at;
    }

    if (to == points.size() && previous.x < lanes.getRight() + 12)
        corners.push_back ({static_cast<float> (lanes.getRight() + 12), static_cast<float> (previous.y)});

    // Nothing drawn here leaves the lane by more than a marker's reach: the renderer's cost for
    // a path grows with the height of the region it may fill, so the region is cut to that.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (laneArea.expanded (0, markerSpriteCentre));

    g.setColour (accent.withAlpha (lane.enabled ? 0.96f : 0.36f));
    g.strokePath (automationPathWithin (corners, static_cast<float> (clip.getX() - automationPathMargin),
                                        static_cast<float> (clip.getRight() + automationPathMargin)),
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const AutomationPointMarker marker{theme.getColour (ThemeColourRole::timelineBackground).withAlpha (0.94f),
                                       accent.withAlpha (lane.enabled ? 1.0f : 0.45f),
                                       theme.getColour (ThemeColourRole::primaryText).withAlpha (0.62f)};
    const auto* sprite = markerSpriteFor (g, marker);

    for (auto i = from; i < to; ++i)
    {
        const auto at = positionOf (i);

        if (at.x < lanes.getX() - 10 || at.x > lanes.getRight() + 10 || at.x < clip.getX() - 6 ||
            at.x > clip.getRight() + 6)
            continue;

        if (sprite != nullptr)
        {
            g.setColour (juce::Colours::black);
            g.drawImageAt (sprite->image, at.x + sprite->offset.x, at.y + sprite->offset.y);
        }
        else
        {
            drawAutomationPointMarker (g, marker, at.toFloat());
        }
    }
}

juce::Rectangle<int> automationCalloutBounds (juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                                              juce::Point<int> point, float textWidth) noexcept
{
    const auto width = std::clamp (static_cast<int> (std::ceil (textWidth)) + 18, 72, 220);
    auto left = point.x + 16;

    if (point.x + width + 16 > lanes.getRight() - 8)
        left = point.x - width - 16;

    left = std::clamp (left, lanes.getX() + 6, std::max (lanes.getX() + 6, lanes.getRight() - width - 6));
    const auto top =
        std::clamp (point.y - 27, laneArea.getY() + 4, std::max (laneArea.getY() + 4, laneArea.getBottom() - 26));
    return {left, top, width, 22};
}

void drawAutomationCallout (juce::Graphics& g, juce::Rectangle<int> lanes, juce::Rectangle<int> laneArea,
                            juce::Point<int> point, const juce::String& text, const ui::ThemeSettings& theme)
{
    if (point.x < lanes.getX() - 24 || point.x > lanes.getRight() + 24)
        return;

    const auto font = ui::makeUiFont (10.0f, juce::Font::bold);
    const auto box = automationCalloutBounds (lanes, laneArea, point, ui::spacedTextWidth (font, text, 1.0f));

    g.setColour (theme.getColour (ThemeColourRole::modalBackground).withAlpha (0.94f));
    g.fillRoundedRectangle (box.toFloat(), 4.0f);
    g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.86f));
    g.drawRoundedRectangle (static_cast<float> (box.getX()) + 0.5f, static_cast<float> (box.getY()) + 0.5f,
                            static_cast<float> (box.getWidth() - 1), 21.0f, 4.0f, 1.0f);
    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    ui::drawSpacedTextLeft (g, text, {box.getX() + 8, box.getY(), std::max (box.getWidth() - 16, 0), 22}, font, 1.0f);
}

juce::Rectangle<int> automationSelectorBounds (juce::Rectangle<int> header) noexcept
{
    const auto spare = std::max (header.getWidth() - 44, 0);
    const auto height = std::clamp (header.getHeight() - 8, 16, 24);
    const auto top = header.getY() + (header.getHeight() - height) / 2;
    const auto left = spare >= 118 ? header.getX() + 8 + spare - 118 : header.getX() + 8 + (spare - 118) / 2;
    return {left, top, 118, height};
}

void drawAutomationSelectorButton (juce::Graphics& g, juce::Rectangle<int> header, const juce::String& label,
                                   const ui::ThemeSettings& theme)
{
    const auto button = automationSelectorBounds (header);
    const auto shown = label.isNotEmpty();
    const auto background = theme.getColour (ThemeColourRole::groupSelectorBackground);
    const auto selectedText = theme.getColour (ThemeColourRole::groupSelectorSelectedText);

    g.setColour (shown ? background.interpolatedWith (theme.getColour (ThemeColourRole::accent), 0.1f) : background);
    g.fillRect (button);

    const auto barHeight = shown ? 2 : 1;
    g.setColour (selectedText.withAlpha (shown ? 0.42f : 0.14f));
    g.fillRect (button.getX(), button.getBottom() - barHeight, button.getWidth(), barHeight);

    const auto textHeight = button.getHeight() - barHeight;
    const auto ink =
        shown ? selectedText.withAlpha (0.95f) : theme.getColour (ThemeColourRole::secondaryText).withAlpha (0.62f);
    g.setColour (ink);
    ui::drawSpacedTextLeft (g, shown ? label : juce::String ("NO AUTO"),
                            {button.getX() + 6, button.getY(), 94, textHeight},
                            ui::makeUiFont (textHeight > 18 ? 9.5f : 8.5f, juce::Font::bold), 1.0f);

    const auto centreY = static_cast<float> (button.getY()) + static_cast<float> (textHeight) / 2.0f + 1.0f;
    const auto left = static_cast<float> (button.getX());
    juce::Path chevron;
    chevron.startNewSubPath (left + 106.0f, centreY - 2.5f);
    chevron.lineTo (left + 110.0f, centreY + 2.5f);
    chevron.lineTo (left + 114.0f, centreY - 2.5f);
    g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace qo::desktop
