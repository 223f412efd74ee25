/*
 * Converts between normalised sample positions or envelope levels and pixels, places the view's
 * fixed parts, and works out new zoom windows. A geometry derives its content area and clamped
 * span once, at construction, and has no setters, so a new size or window needs a new geometry.
 * The free functions that zoom, scroll or reveal change nothing themselves: they return the next
 * window, or nothing when they decline to move it. Forward and inverse mappings come in pairs that
 * must be changed together.
 */
#include "ui/waveform/WaveformGeometry.h"

#include <algorithm>
#include <cmath>

namespace qo::ui
{
namespace
{
    constexpr int contentInset = 8;
    constexpr float scrollTrackSideInset = 12.0f;
    constexpr float scrollTrackBottomGap = 5.0f;
    constexpr float scrollTrackMaxHeight = 4.0f;
    constexpr float scrollThumbMinWidth = 22.0f;
    constexpr float autoScrollEdge = 18.0f;
    // A share of the span, so the view moves by the same distance on screen at any zoom: 0.035 x
    // 400 px of content is 14 px a step.
    constexpr double autoScrollStep = 0.035;
    constexpr float labelHeight = 18.0f;
    constexpr float loopLabelWidth = 24.0f;

    double clampUnit (double value) noexcept
    {
        return std::clamp (value, 0.0, 1.0);
    }
} // namespace

// The lower limit also covers an empty or reversed window, so dividing by the span cannot divide
// by zero.
double waveformWindowSpan (WaveformWindow window) noexcept
{
    return std::clamp (window.end - window.start, minimumWaveformSpan, 1.0);
}

juce::Rectangle<int> waveformContentArea (juce::Rectangle<int> localBounds) noexcept
{
    return localBounds.reduced (contentInset);
}

// The window is stored as given, but the mapping uses its start and the clamped span, not its end.
WaveformGeometry::WaveformGeometry (juce::Rectangle<int> localBounds, WaveformWindow windowToUse) noexcept
    : bounds (localBounds)
    , content (waveformContentArea (localBounds))
    , window (windowToUse)
    , span (waveformWindowSpan (windowToUse))
{
}

float WaveformGeometry::xForPosition (double position) const noexcept
{
    // A position outside the window lands outside the content, not at its edge. With content at x
    // 8, 400 px wide, and the window 0.25..0.75, position 0.5 gives 8 + 0.25 / 0.5 x 400 = 208 and
    // position 0 gives -192.
    return static_cast<float> (content.getX() + (clampUnit (position) - window.start) / span * content.getWidth());
}

double WaveformGeometry::positionAt (float x) const noexcept
{
    if (content.getWidth() <= 0)
        return window.start;

    const auto clampedX = std::clamp (static_cast<double> (x), static_cast<double> (content.getX()),
                                      static_cast<double> (content.getRight()));
    return clampUnit (window.start + (clampedX - content.getX()) / content.getWidth() * span);
}

float WaveformGeometry::levelZeroY() const noexcept
{
    return static_cast<float> (content.getY()) + 0.88f * static_cast<float> (content.getHeight());
}

float WaveformGeometry::levelOneY() const noexcept
{
    return static_cast<float> (content.getY()) + 0.16f * static_cast<float> (content.getHeight());
}

float WaveformGeometry::yForLevel (double level) const noexcept
{
    const auto bottom = levelZeroY();
    // Screen y grows downwards, so the level is subtracted. For content at y 8, 100 px high, level
    // 0 lies at 96, level 1 at 24 and level 0.5 at 60.
    return bottom - static_cast<float> (level) * (bottom - levelOneY());
}

double WaveformGeometry::levelAtY (float y) const noexcept
{
    const auto bottom = levelZeroY();
    const auto top = levelOneY();

    if (bottom <= top)
        return 0.0;

    return (bottom - std::clamp (y, top, bottom)) / (bottom - top);
}

float WaveformGeometry::middleY() const noexcept
{
    return static_cast<float> (content.getY()) + static_cast<float> (content.getHeight()) * 0.5f;
}

juce::Rectangle<float> WaveformGeometry::scrollTrack() const noexcept
{
    const auto width = std::max (static_cast<float> (content.getWidth()) - 2.0f * scrollTrackSideInset, 0.0f);
    const auto height = std::min (std::max (static_cast<float> (content.getHeight()) - scrollTrackBottomGap, 0.0f),
                                  scrollTrackMaxHeight);
    const auto bottom = static_cast<float> (content.getBottom()) - scrollTrackBottomGap;
    return {static_cast<float> (content.getX()) + scrollTrackSideInset, bottom - height, width, height};
}

juce::Rectangle<float> WaveformGeometry::scrollThumb() const noexcept
{
    const auto track = scrollTrack();
    const auto width = std::max (static_cast<float> (span) * track.getWidth(), scrollThumbMinWidth);
    const auto room = std::max (track.getWidth() - width, 0.0f);
    // The start can run from 0 to 1 - span, so the quotient is the scrolled share; the 1e-6 floor
    // avoids a division by zero at full span. On a 376 px track with span 0.25 the thumb is 94
    // wide and the room 282, so start 0.375 puts it 141 px in.
    const auto left = track.getX() + static_cast<float> (window.start / std::max (1.0 - span, 1e-6)) * room;
    return {left, track.getY(), width, track.getHeight()};
}

float WaveformGeometry::crossfadeBarY (double crossfade, double maximum) const noexcept
{
    // A maximum of zero or less leaves the bar at its lowest place. dragWaveformHandle inverts the
    // 36 and 24 used below, so both places must change together.
    const auto fraction = maximum > 0.0 ? clampUnit (crossfade / maximum) : 0.0;
    return static_cast<float> (content.getBottom()) - 36.0f - 24.0f * static_cast<float> (fraction);
}

juce::Rectangle<float> WaveformGeometry::activeBadge() const noexcept
{
    return {static_cast<float> (content.getCentreX()) - 28.0f, static_cast<float> (content.getBottom()) - 31.0f, 56.0f,
            15.0f};
}

juce::Rectangle<float> WaveformGeometry::activeBadgeHitArea() const noexcept
{
    const auto badge = activeBadge();
    return {badge.getX() - 6.0f, badge.getY() - 6.0f, badge.getWidth() + 12.0f, badge.getHeight() + 6.0f};
}

juce::Rectangle<float> WaveformGeometry::envelopeLabelBox (juce::Point<float> point, float width) const noexcept
{
    const auto maxLeft = static_cast<float> (bounds.getWidth()) - width - 1.0f;
    // The outer max lets the left edge win when the label is wider than the component. In a 400 px
    // view a 40 px label for x 395 moves to 359.
    const auto left = std::max (1.0f, std::min (point.x - width / 2.0f, maxLeft));
    const auto minTop = static_cast<float> (content.getY()) - 10.0f;
    const auto maxTop = static_cast<float> (content.getBottom()) - 8.0f;
    const auto top = std::max (minTop, std::min (point.y - 9.0f, maxTop));
    return {left, top, width, labelHeight};
}

juce::Rectangle<float> WaveformGeometry::loopLabelBox (float x) const noexcept
{
    const auto maxLeft = static_cast<float> (bounds.getWidth()) - loopLabelWidth - 1.0f;
    const auto left = std::max (1.0f, std::min (x - loopLabelWidth / 2.0f, maxLeft));
    return {left, static_cast<float> (content.getY()) + 4.0f, loopLabelWidth, labelHeight};
}

std::optional<WaveformWindow> revealWaveformRange (WaveformWindow window, double start, double end) noexcept
{
    start = clampUnit (start);
    end = clampUnit (end);

    constexpr double tolerance = 1e-9;

    // The tolerance keeps rounding from moving a window that already shows the range. A reversed
    // range counts as empty.
    if (start >= end || (start >= window.start - tolerance && end <= window.end + tolerance))
        return std::nullopt;

    const auto span = waveformWindowSpan (window);
    const auto rangeLength = end - start;
    // With span 0.25, range 0.5..0.6 gets a lead of 0.075 and the window 0.425..0.675. Range
    // 0.4..0.9 does not fit, so its lead is 0.03 and the window starts at 0.37.
    const auto lead = span < rangeLength ? span * 0.12 : (span - rangeLength) * 0.5;
    const auto newStart = std::clamp (start - lead, 0.0, std::max (1.0 - span, 0.0));
    return WaveformWindow{newStart, newStart + span};
}

std::optional<WaveformWindow> zoomWaveformWindow (const WaveformGeometry& geometry, float x, double factor) noexcept
{
    const auto content = geometry.getContent();

    // The negated comparison refuses a NaN factor too.
    if (content.getWidth() <= 0 || ! (factor > 0.0))
        return std::nullopt;

    const auto span = geometry.getSpan();
    const auto newSpan = std::clamp (span / factor, minimumWaveformSpan, 1.0);

    if (std::abs (newSpan - span) < 1e-6)
        return std::nullopt;

    const auto position = geometry.positionAt (x);
    const auto clampedX = std::clamp (static_cast<double> (x), static_cast<double> (content.getX()),
                                      static_cast<double> (content.getRight()));
    // x is clamped as in positionAt, so offset and position describe the same pixel. For a full
    // window over content at x 8, 400 px wide, x 108 and factor 2 give position 0.25, offset 0.125
    // and the window 0.125..0.625. Near the sample's ends the clamp below wins over holding the
    // position under x.
    const auto offset = (clampedX - content.getX()) / content.getWidth() * newSpan;
    const auto newStart = std::clamp (position - offset, 0.0, 1.0 - newSpan);
    return WaveformWindow{newStart, newStart + newSpan};
}

std::optional<WaveformWindow> autoScrollWaveformWindow (const WaveformGeometry& geometry, float x) noexcept
{
    if (! geometry.isZoomed())
        return std::nullopt;

    const auto content = geometry.getContent().toFloat();
    const auto span = geometry.getSpan();
    auto start = geometry.getWindow().start;

    // A pointer beyond the content counts too. One call makes one step, so steady scrolling needs
    // repeated calls.
    if (x < content.getX() + autoScrollEdge)
        start -= span * autoScrollStep;
    else if (x > content.getRight() - autoScrollEdge)
        start += span * autoScrollStep;
    else
        return std::nullopt;

    start = std::clamp (start, 0.0, 1.0 - span);
    const WaveformWindow moved{start, start + span};

    if (moved == geometry.getWindow())
        return std::nullopt;

    return moved;
}

std::optional<WaveformWindow> scrollWaveformWindowTo (const WaveformGeometry& geometry, float x,
                                                      float grabOffset) noexcept
{
    const auto track = geometry.scrollTrack();
    const auto thumb = geometry.scrollThumb();
    const auto room = track.getWidth() - thumb.getWidth();

    if (room <= 0.0f)
        return std::nullopt;

    const auto thumbLeft = std::clamp (x - grabOffset, track.getX(), track.getX() + room);
    const auto span = geometry.getSpan();
    // The inverse of scrollThumb: 141 of 282 px at span 0.25 gives 0.5 x 0.75 = 0.375.
    const auto start = static_cast<double> ((thumbLeft - track.getX()) / room) * (1.0 - span);
    return WaveformWindow{start, start + span};
}

juce::Rectangle<float> waveformOperationPill (juce::Rectangle<int> localBounds) noexcept
{
    const auto frame = localBounds.toFloat().reduced (0.5f);
    const auto width = std::max (std::min (frame.getWidth() - 16.0f, 136.0f), 64.0f);
    const auto height = 22.0f;
    const auto centred = frame.getCentreX() - width / 2.0f;
    // On a frame under 80 px wide the 64 px minimum no longer fits between both margins, and the
    // left margin wins.
    const auto left = std::max (frame.getX() + 8.0f, std::min (centred, frame.getRight() - width - 8.0f));
    return {left, frame.getCentreY() - height / 2.0f, width, height};
}

bool isLoopReleaseShownSeparately (float releaseX, float loopEndX, bool releaseDragged) noexcept
{
    // The distance is in pixels, so zooming in can separate the two markers. The drag flag keeps
    // the release handle alive when it is pulled close to the loop end.
    return releaseDragged || std::abs (releaseX - loopEndX) >= 40.0f;
}

} // namespace qo::ui
