/*
 * Paints the waveform view from back to front: the frame, then either a status text or the peaks
 * with one set of editing marks, and an operation overlay on top of everything. The entry point
 * picks the layers from the model's status and the editing flags. One WaveformGeometry is fetched
 * per paint and handed to every layer drawn over the content, so they work from the same content
 * rectangle. The editing layers clip their lines and fills to that rectangle, but draw text labels
 * after the clip is gone so that boxes near an edge are not cut.
 */
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/waveform/WaveformPreviewComponent.h"
#include "ui/waveform/WaveformStatusText.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qo::ui
{
namespace
{
    constexpr float textTracking = 1.0f;
    constexpr float labelCorner = 5.0f;

    // Keeps x inside the content's horizontal extent.
    float clampX (float x, juce::Rectangle<float> area) noexcept
    {
        // std::clamp needs its low bound not to exceed the high one, so the area must not have a
        // negative width.
        return std::clamp (x, area.getX(), area.getRight());
    }

    // Both edges count as inside, so a marker at the very start or end of the content is still
    // drawn.
    bool isInsideHorizontally (float x, juce::Rectangle<float> area) noexcept
    {
        return x >= area.getX() && x <= area.getRight();
    }

    // A band of the content between two x positions (in any order), clamped into it.
    juce::Rectangle<float> band (juce::Rectangle<float> area, float a, float b) noexcept
    {
        // With an area from 10 to 110, a = 130 and b = 40 give left 40 and right 110, a band 70
        // wide. Two positions beyond the same edge both clamp to that edge and give a band of zero
        // width.
        const auto left = clampX (std::min (a, b), area);
        const auto right = clampX (std::max (a, b), area);
        return {left, area.getY(), right - left, area.getHeight()};
    }

    // Colours and drawing steps shared by the editing layers and the overlay. It keeps only a
    // reference to the theme, so it must not outlive it; the paint methods create one on the stack
    // for each call.
    class Painter
    {
    public:
        explicit Painter (const ThemeSettings& themeToUse)
            : theme (themeToUse)
        {
        }

        juce::Colour colour (ThemeColourRole role) const noexcept { return theme.getColour (role); }
        juce::Colour accent (float alpha) const noexcept
        {
            // Multiplies the theme colour's own alpha instead of replacing it, so a translucent
            // accent stays proportionally fainter.
            return colour (ThemeColourRole::accent).withMultipliedAlpha (alpha);
        }
        juce::Colour background (float alpha) const noexcept
        {
            return colour (ThemeColourRole::timelineBackground).withMultipliedAlpha (alpha);
        }
        // The dimmed sides outside a loop or a chop slice.
        juce::Colour shade() const noexcept
        {
            // The 8% step towards the text colour keeps the shade visible over empty content,
            // where the plain background colour would blend into itself.
            return colour (ThemeColourRole::timelineBackground)
                .interpolatedWith (colour (ThemeColourRole::primaryText), 0.08f)
                .withMultipliedAlpha (0.36f);
        }

        // A marker label or cue number: a rounded box with the text in accent.
        void label (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text) const
        {
            // The nearly opaque fill comes first so that peaks and marker lines beneath do not run
            // through the text.
            g.setColour (background (0.9f));
            g.fillRoundedRectangle (box, labelCorner);
            g.setColour (accent (0.94f));
            g.drawRoundedRectangle (box, labelCorner, 1.0f);
            g.setColour (colour (ThemeColourRole::accent));
            drawSpacedText (g, text, box.toNearestInt(), makeUiFont (11.0f, juce::Font::bold), textTracking);
        }

        // A loop or chop cue marker: a haloed vertical line below the labels.
        void marker (juce::Graphics& g, float x, juce::Rectangle<float> area) const
        {
            // A position scrolled out of the window is skipped rather than clamped, since a line
            // at the edge would show it at the wrong place.
            if (! isInsideHorizontally (x, area))
                return;

            // The chop number boxes end 22 px below the top, so a line starting at 24 leaves them
            // a 2 px gap.
            const auto top = area.getY() + 24.0f;
            const auto bottom = area.getBottom() - 1.0f;
            // The 3 px background line goes under the 1.2 px accent line and leaves a 0.9 px halo
            // on each side, which sets the marker off from peaks of the same colour.
            g.setColour (background (0.68f));
            g.drawLine (x, top, x, bottom, 3.0f);
            g.setColour (accent (0.94f));
            g.drawLine (x, top, x, bottom, 1.2f);
        }

        // Dims the content outside [left, right].
        void shadeOutside (juce::Graphics& g, juce::Rectangle<float> area, float left, float right) const
        {
            // Expects left and right in order and already inside the area, as band returns them;
            // otherwise the two rectangles would overlap or spill out of the content.
            g.setColour (shade());
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), left, area.getBottom()));
            g.fillRect (
                juce::Rectangle<float>::leftTopRightBottom (right, area.getY(), area.getRight(), area.getBottom()));
        }

    private:
        const ThemeSettings& theme;
    };
} // namespace

void WaveformPreviewComponent::paint (juce::Graphics& g)
{
    paintFrame (g);

    // Read once and passed on, so the title drawn belongs to the same status that chose this
    // branch.
    const auto status = model.getStatus();

    if (status != audio::WaveformPreviewModel::Status::Ready)
    {
        paintStatusText (g, status);
        paintOperationOverlay (g);
        return;
    }

    const auto peaks = model.getPeaks();
    const auto geometry = getGeometry();

    // paintPeaks relies on this check: it divides by the number of peaks and clamps indices to
    // count - 1, which makes no sense for zero peaks.
    if (! peaks->empty())
    {
        paintPeaks (g, geometry, *peaks);

        // Chop editing wins over the other modes and does not depend on editingEnabled. Below it,
        // loop editing wins over envelope editing, and the region markers are what remains when
        // neither is on.
        if (chopEditing)
        {
            paintChopCues (g, geometry);
            paintScrollBar (g, geometry);
        }
        else if (editingEnabled)
        {
            if (loopEditing)
                paintLoop (g, geometry);
            else if (envelopeEditing)
                paintEnvelope (g, geometry);
            else
                paintRegionMarkers (g, geometry);

            paintScrollBar (g, geometry);
        }
    }

    // Has to come last, because its veil is meant to cover the peaks and markers as well.
    paintOperationOverlay (g);
}

void WaveformPreviewComponent::paintFrame (juce::Graphics& g) const
{
    // The half pixel inset puts the centre of the 1 px outline on pixel centres, so it stays sharp
    // and is not cut at the component's edge.
    const auto frame = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (theme.getColour (ThemeColourRole::timelineBackground));
    g.fillRoundedRectangle (frame, 5.0f);

    if (! dropHighlight)
    {
        g.setColour (theme.getColour (ThemeColourRole::timelineBorder));
        g.drawRoundedRectangle (frame, 5.0f, 1.0f);
        return;
    }

    g.setColour (theme.getColour (ThemeColourRole::accent));
    g.drawRoundedRectangle (frame, 5.0f, 1.5f);
    // The second ring runs 2 px inside the first. With strokes 1.5 px wide that leaves a gap of
    // half a pixel, so the highlight reads as a double line.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (2.5f), 4.0f, 1.5f);
}

void WaveformPreviewComponent::paintStatusText (juce::Graphics& g, audio::WaveformPreviewModel::Status status) const
{
    // The detail is cleaned before the layout is made, because the layout reserves space only for
    // a non-empty detail.
    const auto detail = waveformStatusDetail (model.getStatusMessage());
    const auto layout = layoutWaveformStatusText (getLocalBounds(), status, detail);
    const auto secondary = theme.getColour (ThemeColourRole::secondaryText);

    g.setColour (secondary);
    drawSpacedText (g, waveformStatusTitle (status), layout.titleArea, makeUiFont (11.0f, juce::Font::bold),
                    textTracking);

    // The area is also absent for an empty or loading model, so a message the model may still hold
    // is not shown in those states.
    if (layout.detailArea.has_value())
    {
        g.setColour (secondary.withMultipliedAlpha (0.82f));
        drawSpacedText (g, detail, *layout.detailArea, makeUiFont (8.5f), textTracking);
    }
}

// Draws one vertical line per peak that falls into the visible window. A peak's position is the
// middle of its share of the sample, mapped linearly from the window to the content's width.
void WaveformPreviewComponent::paintPeaks (juce::Graphics& g, const WaveformGeometry& geometry,
                                           const audio::WaveformPeakLevel& peaks) const
{
    const auto content = geometry.getContent();
    const auto windowWidth = window.end - window.start;

    // A window without width would divide by zero below. The negated comparison also rejects NaN,
    // which a test for <= 0 would let through.
    if (content.isEmpty() || ! (windowWidth > 0.0))
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (content);

    const auto count = static_cast<int> (peaks.size());
    // Rounding outwards keeps peaks that are only partly in the window. With 1000 peaks and a
    // window of 0.25 to 0.5 this gives 250 to 500. A window end of 1 would give index 1000, which
    // the clamp brings back to 999.
    const auto first = std::clamp (static_cast<int> (std::floor (count * window.start)), 0, count - 1);
    const auto last = std::clamp (static_cast<int> (std::ceil (count * window.end)), 0, count - 1);
    const auto centre = static_cast<float> (content.getY()) + static_cast<float> (content.getHeight()) * 0.5f;
    // A peak reaching 1 or -1 stops 2% of the height short of the content's edge.
    const auto halfHeight = 0.48f * static_cast<float> (content.getHeight());
    // Chop editing keeps all peaks at full strength here, since paintChopCues shades everything
    // outside the selected slice itself.
    const auto dimOutsideRegion = editingEnabled && ! chopEditing;
    const auto full = theme.getColour (ThemeColourRole::accent);
    const auto dimmed = full.withMultipliedAlpha (0.34f);
    // Remembers which colour is set, so the colour changes only where the peaks cross a region
    // border and not for every line.
    auto drawingDimmed = false;
    g.setColour (full);

    for (int index = first; index <= last; ++index)
    {
        const auto position = (index + 0.5) / count;
        // With content at x 10, 400 wide, and a window of 0.25 to 0.5, peak 250 of 1000 has
        // position 0.2505 and lands at 10 + 0.002 * 400 = 10.8, rounded to 11. Several peaks can
        // share one column when there are more of them than pixels.
        const auto x = static_cast<int> (
            std::lround (content.getX() + (position - window.start) / windowWidth * content.getWidth()));
        // The peak's middle decides, and a middle exactly on a region border still counts as
        // inside.
        const auto dim =
            dimOutsideRegion && (position < markers.region.startNormalized || position > markers.region.endNormalized);

        if (dim != drawingDimmed)
        {
            drawingDimmed = dim;
            g.setColour (dim ? dimmed : full);
        }

        const auto& peak = peaks[static_cast<size_t> (index)];
        // y grows downwards, so the maximum gives the top. For content 100 px high at y 0, a peak
        // from -0.25 to 0.5 runs from 50 - 24 = 26 to 50 + 12 = 62.
        const auto top = centre - halfHeight * peak.max;
        const auto bottom = centre - halfHeight * peak.min;

        // A peak whose minimum equals its maximum has no height and draws nothing.
        if (bottom > top)
            g.drawVerticalLine (x, top, bottom);
    }
}

void WaveformPreviewComponent::paintRegionMarkers (juce::Graphics& g, const WaveformGeometry& geometry) const
{
    const auto content = geometry.getContent();
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (content);

    const auto top = static_cast<float> (content.getY());
    const auto bottom = static_cast<float> (content.getBottom());

    // The start flag points right and the end flag points left, so both point into the region.
    // Each flag is a triangle from 7 to 21 px below the top, and the marker's line begins where
    // the flag ends.
    for (const auto isStart : {true, false})
    {
        const auto x = geometry.xForPosition (isStart ? markers.region.startNormalized : markers.region.endNormalized);
        juce::Path flag;
        flag.addTriangle (x, top + 7.0f, x + (isStart ? 13.0f : -13.0f), top + 14.0f, x, top + 21.0f);

        // The wider strokes in the background colour go first and stay visible as a halo: 1 px on
        // each side of the line, 1.7 px around the flag.
        g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withMultipliedAlpha (0.86f));
        g.drawLine (x, top + 21.0f, x, bottom, 3.6f);
        g.strokePath (flag, juce::PathStrokeType (3.4f));

        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        g.drawLine (x, top + 21.0f, x, bottom, 1.6f);
        g.fillPath (flag);
    }
}

// Draws the envelope over the region in three steps: a tint and handle lines, the curve with its
// filled area, then the labels. The curve runs from level zero at the region's start through the
// envelope points and back to level zero at its end.
void WaveformPreviewComponent::paintEnvelope (juce::Graphics& g, const WaveformGeometry& geometry) const
{
    const Painter painter (theme);
    const auto area = geometry.getContent().toFloat();
    const auto points = makeWaveformEnvelopePoints (geometry, markers);
    const auto startX = geometry.xForPosition (markers.region.startNormalized);
    const auto endX = geometry.xForPosition (markers.region.endNormalized);
    const auto levelZero = geometry.levelZeroY();

    {
        // The clip lasts only for this block. The labels below are drawn after it is restored, so
        // a box that reaches past the content stays whole.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (geometry.getContent());

        g.setColour (painter.accent (0.12f));
        g.fillRect (band (area, startX, endX));

        g.setColour (painter.accent (0.92f));

        // One line for each handle. The release line stands at points.release, while the curve
        // bends at points.releaseOnSustain.
        for (const auto x : {points.attack.x, points.decaySustain.x, points.release.x})
            g.drawLine (x, area.getY() + 1.0f, x, area.getBottom() - 1.0f, 1.2f);

        juce::Path path;
        path.startNewSubPath (startX, levelZero);
        path.lineTo (points.attack);
        path.lineTo (points.decaySustain);
        path.lineTo (points.releaseOnSustain);
        path.lineTo (endX, levelZero);

        // The fill works on a copy, because closing the original path would make the strokes below
        // also run along the sides and the bottom.
        auto filled = path;
        filled.lineTo (endX, area.getBottom());
        filled.lineTo (startX, area.getBottom());
        filled.closeSubPath();
        g.setColour (painter.accent (0.13f));
        g.fillPath (filled);

        // Stroked after the fill so that the halo is not tinted; it shows 1.35 px on each side of
        // the accent curve.
        g.setColour (painter.background (0.78f));
        g.strokePath (path, juce::PathStrokeType (4.6f));
        g.setColour (painter.accent (0.96f));
        g.strokePath (path, juce::PathStrokeType (1.9f));
    }

    painter.label (g, geometry.envelopeLabelBox (points.attack, 28.0f), "A");
    painter.label (g, geometry.envelopeLabelBox (points.decaySustain, 36.0f), "D/S");
    painter.label (g, geometry.envelopeLabelBox (points.release, 28.0f), "R");
}

// Draws the loop as a body from start to end and a tail from end to release, with the crossfade
// bar, markers, labels and the ACTIVE badge on top. An active loop gets stronger fills and
// outlines.
void WaveformPreviewComponent::paintLoop (juce::Graphics& g, const WaveformGeometry& geometry) const
{
    const Painter painter (theme);
    const auto area = geometry.getContent().toFloat();
    const auto startX = geometry.xForPosition (markers.loopStart);
    const auto endX = geometry.xForPosition (markers.loopEnd);
    const auto releaseX = geometry.xForPosition (markers.loopRelease);
    // Also passes on whether the release handle is being dragged. The result decides about both
    // the LR marker and its label, so the two appear and disappear together.
    const auto releaseShown = isLoopReleaseShownSeparately (releaseX, endX, activeHandle == Handle::loopRelease);
    const auto active = markers.loopActive;

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (geometry.getContent());

        // With start at 50, end at 200 and release at 260, the body covers 50 to 200, the tail 200
        // to 260 and the span 50 to 260. A release on the end gives a tail without width, which
        // fills nothing.
        const auto span = band (area, startX, releaseX);
        const auto body = band (area, startX, endX);
        const auto tail = band (area, endX, releaseX);
        // Shades only outside the whole span, so the tail stays as bright as the body before both
        // get their tint.
        painter.shadeOutside (g, area, span.getX(), span.getRight());

        g.setColour (painter.accent (active ? 0.19f : 0.13f));
        g.fillRect (body);
        g.setColour (painter.colour (ThemeColourRole::accent)
                         .interpolatedWith (painter.colour (ThemeColourRole::timelineBackground), 0.36f)
                         .withMultipliedAlpha (active ? 0.13f : 0.09f));
        g.fillRect (tail);

        g.setColour (painter.accent (0.28f));
        g.drawRoundedRectangle (span.reduced (0.0f, 1.0f), 4.0f, 1.0f);
        g.setColour (painter.accent (active ? 0.34f : 0.24f));
        g.drawRoundedRectangle (body.reduced (0.0f, 2.0f), 3.0f, 1.2f);

        const auto barY = geometry.crossfadeBarY (markers.loopCrossfade, markers.loopCrossfadeMaximum);
        // Ordered but not clamped: when a loop edge is scrolled out of view, the bar runs on to it
        // and the clip cuts it, so no end dot appears at a false position.
        const auto barLeft = std::min (startX, endX);
        const auto barRight = std::max (startX, endX);
        const auto crossfadeDragged = activeHandle == Handle::loopCrossfade;
        g.setColour (painter.background (0.85f));
        g.drawLine (barLeft, barY, barRight, barY, 3.6f);
        g.setColour (painter.accent (crossfadeDragged ? 1.0f : 0.8f));
        g.drawLine (barLeft, barY, barRight, barY, 2.0f);

        // Dots of 6 px centred on the bar's ends, in the accent colour still set from the bar.
        for (const auto x : {barLeft, barRight})
            g.fillEllipse (x - 3.0f, barY - 3.0f, 6.0f, 6.0f);

        if (crossfadeDragged)
        {
            // The value box floats 20 px above the bar while the crossfade is dragged. For a bar
            // 10 px below the top, its upper edge would lie 18 px above the content, so it is
            // pushed back inside.
            auto box = juce::Rectangle<float> (68.0f, 16.0f).withCentre ({(barLeft + barRight) * 0.5f, barY - 20.0f});
            box = box.constrainedWithin (area);
            g.setColour (painter.background (0.85f * 0.94f));
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (painter.colour (ThemeColourRole::accent));
            g.drawRoundedRectangle (box, 4.0f, 1.0f);
            // The factor of 1000 turns seconds into milliseconds: 0.0254 reads "XF 25 ms".
            drawSpacedText (g, "XF " + juce::String (juce::roundToInt (markers.loopCrossfade * 1000.0)) + " ms",
                            box.toNearestInt(), makeUiFont (10.0f, juce::Font::bold), 0.0f);
        }

        painter.marker (g, startX, area);
        painter.marker (g, endX, area);

        if (releaseShown)
            painter.marker (g, releaseX, area);
    }

    // Labels are drawn outside the clip and only for markers in view. Where boxes overlap, the
    // later one covers the earlier, so LR lies over LE and LE over LS.
    for (const auto& [x, text, shown] :
         {std::tuple (startX, "LS", true), std::tuple (endX, "LE", true), std::tuple (releaseX, "LR", releaseShown)})
        if (shown && isInsideHorizontally (x, area))
            painter.label (g, geometry.loopLabelBox (x), text);

    // The clip is set again for the badge alone, since the first one had to end before the labels.
    // Coming last, the badge also covers a label that reaches under it.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (geometry.getContent());
    const auto badge = geometry.activeBadge();
    g.setColour (active ? painter.accent (0.85f) : painter.background (0.92f));
    g.fillRoundedRectangle (badge, 4.0f);
    g.setColour (active ? painter.colour (ThemeColourRole::accent) : painter.accent (0.5f));
    g.drawRoundedRectangle (badge, 4.0f, active ? 1.2f : 1.0f);
    g.setColour (active ? painter.colour (ThemeColourRole::primaryText) : painter.accent (0.75f));
    drawSpacedText (g, "ACTIVE", badge.toNearestInt(), makeUiFont (8.5f, juce::Font::bold), textTracking);
}

// Shows every cue as a numbered marker and highlights the selected slice, which runs from its cue
// to the next one. This counts on the cues being stored in ascending order.
void WaveformPreviewComponent::paintChopCues (juce::Graphics& g, const WaveformGeometry& geometry) const
{
    const Painter painter (theme);
    const auto area = geometry.getContent().toFloat();
    const auto& cues = markers.chopCues;
    const auto count = static_cast<int> (cues.size());

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (geometry.getContent());

        if (markers.selectedChopCue.has_value() && count > 0)
        {
            // A selection beyond the last cue falls back to the last one: 7 with five cues becomes
            // 4. The check for count > 0 keeps the clamp's upper bound from dropping to -1.
            const auto index = std::clamp (*markers.selectedChopCue, 0, count - 1);
            // The last slice has no following cue and ends with the sample. With cues at 0, 0.25
            // and 0.6, slice 1 covers 0.25 to 0.6 and slice 2 covers 0.6 to 1.
            const auto end = index + 1 < count ? cues[static_cast<size_t> (index + 1)] : 1.0;
            const auto slice =
                band (area, geometry.xForPosition (cues[static_cast<size_t> (index)]), geometry.xForPosition (end));

            painter.shadeOutside (g, area, slice.getX(), slice.getRight());
            g.setColour (painter.accent (0.19f));
            g.fillRect (slice);
            g.setColour (painter.accent (0.34f));
            g.drawRoundedRectangle (slice.reduced (0.0f, 1.0f), 3.0f, 1.2f);
        }

        // Drawn after the shading, which would otherwise dim the markers outside the selected
        // slice.
        for (const auto cue : cues)
            painter.marker (g, geometry.xForPosition (cue), area);
    }

    // A second loop, so that every number lies above every marker line and outside the clip. The
    // 24 px box is centred on its cue, so up to 12 px may stick out past the content's edge.
    for (int index = 0; index < count; ++index)
    {
        const auto x = geometry.xForPosition (cues[static_cast<size_t> (index)]);

        if (isInsideHorizontally (x, area))
            painter.label (g, {x - 12.0f, area.getY() + 4.0f, 24.0f, 18.0f}, juce::String (index + 1));
    }
}

void WaveformPreviewComponent::paintScrollBar (juce::Graphics& g, const WaveformGeometry& geometry) const
{
    // Without zoom the whole sample is in view and there is nothing to scroll.
    if (! geometry.isZoomed())
        return;

    const auto track = geometry.scrollTrack();
    // Half the track's height rounds its ends fully; the thumb uses the same radius.
    const auto corner = track.getHeight() * 0.5f;
    g.setColour (theme.getColour (ThemeColourRole::timelineBorder).withMultipliedAlpha (0.7f));
    g.fillRoundedRectangle (track, corner);
    g.setColour (
        theme.getColour (ThemeColourRole::primaryText).withMultipliedAlpha (scrollBarDragging ? 0.95f : 0.78f));
    g.fillRoundedRectangle (geometry.scrollThumb(), corner);
}

// Veils the whole view while an operation runs or has failed, and adds a pill with its text. It
// works in the component's bounds and needs no geometry, so it also covers the status texts.
void WaveformPreviewComponent::paintOperationOverlay (juce::Graphics& g) const
{
    if (operationState == OperationState::idle)
        return;

    const Painter painter (theme);
    const auto frame = getLocalBounds().toFloat().reduced (0.5f);
    const auto failed = operationState == OperationState::failed;

    g.setColour (painter.background (0.88f));
    g.fillRoundedRectangle (frame, 5.0f);
    g.setColour (painter.accent (failed ? 0.58f : 0.78f));
    g.drawRoundedRectangle (frame.reduced (1.0f), 4.0f, 1.2f);

    const auto text = operationOverlayText (operationState, operationText);

    // Without a text the veil and the border stay, only the pill is left out.
    if (text.isEmpty())
        return;

    const auto pill = waveformOperationPill (getLocalBounds());
    g.setColour (painter.colour (ThemeColourRole::timelineBackground)
                     .interpolatedWith (painter.colour (ThemeColourRole::primaryText), 0.08f)
                     .withMultipliedAlpha (0.92f));
    g.fillRoundedRectangle (pill, 5.0f);
    g.setColour (painter.accent (0.9f));
    g.drawRoundedRectangle (pill, 5.0f, 1.0f);
    g.setColour (failed ? painter.accent (0.86f) : painter.colour (ThemeColourRole::primaryText));
    drawSpacedText (g, text, pill.toNearestInt(), makeUiFont (11.0f, juce::Font::bold), textTracking);
}

} // namespace qo::ui
