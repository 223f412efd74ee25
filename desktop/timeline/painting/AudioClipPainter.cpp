/*
 * Draws one audio clip on its timeline row, with its fades, badges and the line shown in place of
 * a waveform. The rectangle comes from the display span, not from the stored clip, so a running
 * gesture moves the picture without touching the data. Drawing goes from back to front: face,
 * outlines, the caller's content, fades, mute veil, name, then badges. Colours pass through the
 * clip's ink at the point of drawing, so helpers that receive an ink expect to apply it
 * themselves. Most parts drop out below a minimum size.
 */
#include "desktop/timeline/painting/AudioClipPainter.h"

#include "desktop/timeline/view/TimelineGeometry.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{
namespace
{
    juce::Colour role (const ui::ThemeSettings& theme, ui::ThemeColourRole which, float alpha)
    {
        // The given alpha replaces the theme colour's own; it does not scale it.
        return theme.getColour (which).withAlpha (alpha);
    }

    /** A rectangle's outline drawn on its half-pixel inset. */
    juce::Rectangle<float> insetOutline (juce::Rectangle<int> r, float inset)
    {
        // A 1 px stroke is centred on its path, so an inset of 0.5 puts it on whole pixels: a
        // width of 100 becomes 99, starting half a pixel in. Small rectangles stop at size 0
        // instead of turning negative.
        const auto shrink = inset * 2.0f;
        return {static_cast<float> (r.getX()) + inset, static_cast<float> (r.getY()) + inset,
                std::max (0.0f, static_cast<float> (r.getWidth()) - shrink),
                std::max (0.0f, static_cast<float> (r.getHeight()) - shrink)};
    }

    void drawFadeHandle (juce::Graphics& g, float x, float y, juce::Colour colour, const ui::ThemeSettings& theme,
                         TimelineClipInk ink)
    {
        // Three layers around one centre, from back to front: a dark disc of radius 4.5 as a halo,
        // the coloured disc of 3.5, and a light ring of radius 3. Another order would hide the
        // smaller ones.
        g.setColour (ink (role (theme, ui::ThemeColourRole::timelineBackground, 0.88f)));
        g.fillEllipse (x - 4.5f, y - 4.5f, 9.0f, 9.0f);
        g.setColour (ink (colour.withAlpha (0.98f)));
        g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
        g.setColour (ink (role (theme, ui::ThemeColourRole::primaryText, 0.82f)));
        g.drawEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f, 1.0f);
    }
} // namespace

juce::Rectangle<int> audioClipBounds (const TimelineViewState& view, sequencer::Tick barTicks,
                                      juce::Rectangle<int> lanes, juce::Rectangle<int> row,
                                      const AudioClipDisplaySpan& span) noexcept
{
    // Short clips are widened to 10 px so they can still be seen and hit. The height leaves 4 px
    // free above and below, so a 40 px row gives a 32 px clip. It is not held above 0; the drawing
    // code turns away heights of 5 or less.
    return {tickToX (view, barTicks, lanes.getX(), span.startTick), row.getY() + 4,
            std::max (10, ticksToWidth (view, barTicks, span.lengthTicks)), row.getHeight() - 8};
}

void drawAudioClip (
    juce::Graphics& g, const TimelineViewState& view, sequencer::Tick barTicks, const ui::ThemeSettings& theme,
    const AudioClipPaint& paint,
    const std::function<void (juce::Graphics&, juce::Rectangle<int>, juce::Rectangle<int>, juce::Colour)>& drawContent)
{
    if (paint.clip == nullptr)
        return;

    const auto& clip = *paint.clip;
    const auto& span = paint.span;
    const auto r = audioClipBounds (view, barTicks, paint.lanes, paint.row, span);

    // Gives up before any drawing when the clip is too flat (a row of 13 px or less), outside the
    // lanes, or outside the region being repainted.
    if (r.getHeight() <= 5 || ! r.intersects (paint.lanes) || ! g.clipRegionIntersects (r))
        return;

    const auto background = theme.getColour (ui::ThemeColourRole::timelineBackground);
    // A muted clip's colour moves 58 % of the way to the background. The outline, content and
    // fades below all use this mixed colour.
    const auto colour = clip.muted ? paint.trackColour.interpolatedWith (background, 0.58f) : paint.trackColour;
    const auto ink = paint.ink;

    g.setColour (ink (colour.withAlpha (clip.muted ? 0.1f : 0.2f)));
    g.fillRoundedRectangle (r.toFloat(), 2.0f);
    g.setColour (ink (colour.withAlpha (clip.muted ? 0.48f : 0.92f)));
    g.drawRoundedRectangle (insetOutline (r, 0.5f), 2.0f, 1.0f);

    // Inset by 1.5 px so that the selection line lies inside the clip's border rather than over
    // it.
    if (paint.selected)
    {
        g.setColour (ink (role (theme, ui::ThemeColourRole::primaryText, 0.96f)));
        g.drawRoundedRectangle (insetOutline (r, 1.5f), 1.75f, 1.4f);
    }

    const juce::Rectangle<int> content (r.getX() + 3, r.getY() + 4, std::max (0, r.getWidth() - 6),
                                        std::max (0, r.getHeight() - 8));
    // The rectangle the waveform is laid out on, inset like the content. When the layout span
    // equals the shown span the two match; when they differ, the content rectangle is the visible
    // window on a waveform placed by this one.
    const auto layoutWidth = std::max (10, ticksToWidth (view, barTicks, span.layoutLengthTicks));
    const juce::Rectangle<int> layout (tickToX (view, barTicks, paint.lanes.getX(), span.layoutStartTick) + 3,
                                       r.getY() + 4, std::max (0, layoutWidth - 6), std::max (0, r.getHeight() - 8));

    if (drawContent != nullptr)
        drawContent (g, content, layout, ink (colour));

    // The colour goes in without ink because the fade drawing applies it; inking it here would
    // apply it twice.
    drawAudioClipFades (g, view, barTicks, content, clip.fadeInTicks, clip.fadeOutTicks, span.lengthTicks, colour,
                        theme, ink);

    // The veil covers content and fades, and is drawn before the name and badges so that those
    // stay at full strength.
    if (clip.muted)
    {
        g.setColour (ink (background.withAlpha (0.36f)));
        g.fillRoundedRectangle (insetOutline (r, 1.5f), 1.5f);
    }

    // Clips of 54 px or less carry no name. The text gets a strip of at most 12 px at the top,
    // indented 7 px on both sides.
    if (r.getWidth() > 54)
    {
        g.setColour (ink (role (theme, ui::ThemeColourRole::primaryText, 0.9f)));
        ui::drawSpacedTextLeft (g, paint.name,
                                {r.getX() + 7, r.getY() + 1, std::max (0, r.getWidth() - 14),
                                 std::min (12, std::max (0, r.getHeight() - 2))},
                                ui::makeUiFont (9.0f, juce::Font::bold), 1.0f);
    }

    if (clip.muted)
        drawMuteBadge (g, r, theme, ink);

    // Present only while a gain value is supplied, and drawn last so that nothing covers it.
    if (paint.gainDragDb.has_value())
        drawGainBadge (g, r, *paint.gainDragDb, theme, ink);
}

void drawAudioClipPlaceholder (juce::Graphics& g, juce::Rectangle<int> content, juce::Colour colour, int status,
                               const ui::ThemeSettings& theme, TimelineClipInk ink)
{
    if (content.getWidth() <= 3 || content.getHeight() <= 3)
        return;

    // The colour may come through the clip's ink already: its own alpha scales the line's.
    g.setColour (colour.withMultipliedAlpha (0.3f));
    g.drawHorizontalLine (juce::roundToInt (content.getY() + content.getHeight() * 0.5),
                          static_cast<float> (content.getX()), static_cast<float> (content.getRight()));

    // Any other status gives an empty word, which ends the drawing after the centre line, as does
    // a content area too small for text.
    const auto word = status == 1 ? "LOADING" : status == 4 ? "MISSING" : status == 3 ? "WAVEFORM" : "";

    if (*word == 0 || content.getWidth() < 42 || content.getHeight() < 12)
        return;

    g.setColour (ink (role (theme, ui::ThemeColourRole::primaryText, 0.48f)));
    ui::drawSpacedText (
        g, word,
        {content.getX() + 4, content.getY(), std::max (0, content.getWidth() - 8), std::max (0, content.getHeight())},
        ui::makeUiFont (8.5f, juce::Font::bold), 1.0f);
}

void drawAudioClipFades (juce::Graphics& g, const TimelineViewState& view, sequencer::Tick barTicks,
                         juce::Rectangle<int> content, sequencer::Tick fadeInTicks, sequencer::Tick fadeOutTicks,
                         sequencer::Tick shownLengthTicks, juce::Colour colour, const ui::ThemeSettings& theme,
                         TimelineClipInk ink)
{
    // The shown length only decides whether fades are drawn at all; their widths come from their
    // own ticks.
    if (shownLengthTicks <= 0 || content.getWidth() <= 4 || content.getHeight() <= 4)
        return;

    const auto a = content.toFloat();
    const auto fadeColour = ink (colour.withAlpha (0.95f));
    // At least 1 px, so a tiny fade keeps its handle, and at most the content width: in 94 px of
    // content a fade worth 200 px ends at the far edge. The size check above keeps the upper bound
    // above the lower one, which std::clamp requires.
    const auto fadeWidth = [&] (sequencer::Tick ticks)
    { return static_cast<float> (std::clamp (ticksToWidth (view, barTicks, ticks), 1, content.getWidth())); };

    if (fadeInTicks > 0)
    {
        // The line climbs from the bottom left corner to the top, where the handle marks the end
        // of the fade in. The fade out below mirrors this from the right edge.
        const auto k = fadeWidth (fadeInTicks);
        g.setColour (fadeColour);
        g.drawLine (a.getX(), a.getBottom(), a.getX() + k, a.getY(), 1.4f);
        drawFadeHandle (g, a.getX() + k, a.getY(), colour, theme, ink);
    }

    if (fadeOutTicks > 0)
    {
        const auto k = fadeWidth (fadeOutTicks);
        g.setColour (fadeColour);
        g.drawLine (a.getRight() - k, a.getY(), a.getRight(), a.getBottom(), 1.4f);
        drawFadeHandle (g, a.getRight() - k, a.getY(), colour, theme, ink);
    }
}

void drawMuteBadge (juce::Graphics& g, juce::Rectangle<int> r, const ui::ThemeSettings& theme, TimelineClipInk ink)
{
    if (r.getWidth() <= 21 || r.getHeight() <= 14)
        return;

    // The box is 14 px wide and ends 4 px before the clip's right edge: a clip from 0 to 100 has
    // it at 82 to 96.
    const juce::Rectangle<int> box (r.getRight() - 18, r.getY() + 3, 14, std::min (r.getHeight() - 6, 13));
    g.setColour (ink (role (theme, ui::ThemeColourRole::timelineBackground, 0.88f)));
    g.fillRoundedRectangle (box.toFloat(), 2.0f);
    g.setColour (ink (role (theme, ui::ThemeColourRole::primaryText, 0.78f)));
    g.drawRoundedRectangle (
        {box.getX() + 0.5f, box.getY() + 0.5f, 13.0f, std::max (0.0f, static_cast<float> (box.getHeight()) - 1.0f)},
        2.0f, 1.0f);
    g.setColour (ink (role (theme, ui::ThemeColourRole::primaryText, 0.95f)));
    ui::drawSpacedText (g, "M", box, ui::makeUiFont (9.0f, juce::Font::bold), 1.0f);
}

void drawGainBadge (juce::Graphics& g, juce::Rectangle<int> r, float gainDb, const ui::ThemeSettings& theme,
                    TimelineClipInk ink)
{
    if (r.getWidth() <= 27 || r.getHeight() <= 13)
        return;

    // Centred in the clip and capped at 70 by 20 px. A clip of 100 by 32 at the origin gives a box
    // at x = (100 - 10 - 70) / 2 + 5 = 15 and y = 16 - 10 = 6.
    const auto width = std::min (r.getWidth() - 10, 70);
    const auto height = std::min (r.getHeight() - 4, 20);
    const juce::Rectangle<int> box (r.getX() + (r.getWidth() - 10 - width) / 2 + 5,
                                    r.getY() + r.getHeight() / 2 - height / 2, width, height);

    g.setColour (ink (role (theme, ui::ThemeColourRole::timelineBackground, 0.82f)));
    g.fillRoundedRectangle (box.toFloat(), 2.0f);
    g.setColour (ink (role (theme, ui::ThemeColourRole::accent, 0.84f)));
    g.drawRoundedRectangle (
        {box.getX() + 0.5f, box.getY() + 0.5f, static_cast<float> (width - 1), static_cast<float> (height - 1)}, 2.0f,
        1.0f);
    g.setColour (ink (role (theme, ui::ThemeColourRole::primaryText, 0.96f)));
    ui::drawSpacedText (g, gainBadgeText (gainDb), {box.getX() + 3, box.getY(), std::max (0, width - 6), height},
                        ui::makeUiFont (10.0f, juce::Font::bold), 1.0f);
}

juce::String gainBadgeText (float gainDb)
{
    // Rounded to one decimal before anything is decided, so sign and wording agree with the digits
    // shown. An infinite or NaN gain reads as 0.
    const auto tenths = std::isfinite (gainDb) ? std::round (static_cast<double> (gainDb) * 10.0) / 10.0 : 0.0;

    // Also catches small negative values: -0.04 rounds to minus zero and reads "0 dB", without a
    // sign.
    if (std::abs (tenths) < 0.05)
        return "0 dB";

    const auto whole = std::round (tenths);
    // Whole values lose their decimal: 3.04 gives "+3 dB", -1.26 gives "-1.3 dB". The tolerance
    // allows for the inexact division by 10. Only the plus is added by hand, as the number text
    // brings its own minus.
    const auto number =
        std::abs (tenths - whole) < 0.05 ? juce::String (static_cast<int> (whole)) : juce::String (tenths, 1);
    return (tenths > 0.0 ? "+" : "") + number + " dB";
}

namespace
{
    /** The overlap of two rectangles; the empty rectangle at the origin when it would have a
        negative width or height (JUCE's own intersection is not relied on for that). */
    juce::Rectangle<float> overlapOf (juce::Rectangle<float> a, juce::Rectangle<float> b) noexcept
    {
        const auto left = std::max (a.getX(), b.getX());
        const auto top = std::max (a.getY(), b.getY());
        const auto width = std::min (a.getRight(), b.getRight()) - left;
        const auto height = std::min (a.getBottom(), b.getBottom()) - top;

        // Rectangles that merely touch pass this test and give a zero width or height at their
        // real position.
        if (width < 0.0f || height < 0.0f)
            return {};

        return {left, top, width, height};
    }
} // namespace

juce::Rectangle<float> visibleDrawRect (const juce::Graphics& g, juce::Rectangle<float> clipBounds,
                                        juce::Rectangle<float> content) noexcept
{
    // The graphics clip comes last and can only shrink the result, so an empty first overlap stays
    // without area.
    return overlapOf (overlapOf (clipBounds, content), g.getClipBounds().toFloat());
}

} // namespace qo::desktop
