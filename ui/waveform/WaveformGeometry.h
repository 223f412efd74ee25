#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace qo::ui
{

/*
    Coordinate rules of the waveform view: where a normalised sample position
    lies on screen inside the zoom window, where the envelope levels, the
    scroll bar, the crossfade bar, the ACTIVE badge and the marker labels
    sit, and how the window moves when the view zooms, scrolls or reveals a
    range. Pure arithmetic shared by painting, hit-testing and dragging, so
    all three agree. Message thread (no state, so any thread would do).
*/

/** The deepest zoom shows 1/32 of the sample. */
inline constexpr double minimumWaveformSpan = 1.0 / 32.0;

/** A span below this counts as zoomed (the scroll bar shows). */
inline constexpr double zoomedWaveformSpanLimit = 0.999999;

/** The part of the sample the view shows, as normalised positions. */
struct WaveformWindow
{
    double start = 0.0;
    double end = 1.0;

    bool operator== (const WaveformWindow&) const noexcept = default;
};

/** The window's width clamped to 1/32 .. 1. */
double waveformWindowSpan (WaveformWindow window) noexcept;

/** The local bounds inset by 8 px on every side (sizes at least 0). */
juce::Rectangle<int> waveformContentArea (juce::Rectangle<int> localBounds) noexcept;

/** The geometry of one view size and zoom window. */
class WaveformGeometry
{
public:
    WaveformGeometry (juce::Rectangle<int> localBounds, WaveformWindow window) noexcept;

    juce::Rectangle<int> getLocalBounds() const noexcept { return bounds; }
    juce::Rectangle<int> getContent() const noexcept { return content; }
    WaveformWindow getWindow() const noexcept { return window; }
    double getSpan() const noexcept { return span; }
    bool isZoomed() const noexcept { return span < zoomedWaveformSpanLimit; }

    /** content left + (p clamped to 0..1 - window start) / span x content width. */
    float xForPosition (double position) const noexcept;

    /** The position under x, clamped into the content's horizontal extent first; 0..1. */
    double positionAt (float x) const noexcept;

    /** The envelope's level 0 (88 % down the content) and level 1 (16 % down) lines. */
    float levelZeroY() const noexcept;
    float levelOneY() const noexcept;
    float yForLevel (double level) const noexcept;
    /** y clamped between the two level lines, as a level 0..1. */
    double levelAtY (float y) const noexcept;
    float middleY() const noexcept;

    /** The scroll bar's track: content left + 12, width content width - 24, at most 4 high, its
        bottom 5 px above the content bottom. */
    juce::Rectangle<float> scrollTrack() const noexcept;
    /** The thumb: span x track width (at least 22) wide, placed by the window start. */
    juce::Rectangle<float> scrollThumb() const noexcept;

    /** y of the loop crossfade bar: 36 px above the content bottom for no crossfade, 24 px
        higher at the maximum. */
    float crossfadeBarY (double crossfade, double maximum) const noexcept;

    /** The loop's ACTIVE badge: 56 x 15, centred, 31 px above the content bottom. */
    juce::Rectangle<float> activeBadge() const noexcept;
    /** The badge widened by 6 px left, right and above: where a press toggles the loop. */
    juce::Rectangle<float> activeBadgeHitArea() const noexcept;

    /** An envelope label box 18 px high centred on the point, kept inside the component and
        near the content. */
    juce::Rectangle<float> envelopeLabelBox (juce::Point<float> point, float width) const noexcept;
    /** A loop label box 24 x 18 centred on x, 4 px below the content top, kept inside the
        component. */
    juce::Rectangle<float> loopLabelBox (float x) const noexcept;

private:
    juce::Rectangle<int> bounds;
    juce::Rectangle<int> content;
    WaveformWindow window;
    double span = 1.0;
};

/**
    The window after revealing a range: unchanged (nothing) when the range is
    empty or already inside the window; otherwise a window of the same span
    that shows the range, centred when it fits and starting 12 % of the span
    before it when it does not.
*/
std::optional<WaveformWindow> revealWaveformRange (WaveformWindow window, double start, double end) noexcept;

/**
    The window after zooming by `factor` around x (the position under x stays
    under x), the span kept within 1/32..1; nothing when the content has no
    width or the span would not change.
*/
std::optional<WaveformWindow> zoomWaveformWindow (const WaveformGeometry& geometry, float x, double factor) noexcept;

/** While zoomed, a pointer less than 18 px inside the content's left or right edge moves the
    window by 3.5 % of its span that way; nothing otherwise or at the ends. */
std::optional<WaveformWindow> autoScrollWaveformWindow (const WaveformGeometry& geometry, float x) noexcept;

/** The window whose thumb left edge sits at x - grabOffset (within the track); nothing when the
    thumb fills the track. */
std::optional<WaveformWindow> scrollWaveformWindowTo (const WaveformGeometry& geometry, float x,
                                                      float grabOffset) noexcept;

/** The operation overlay's text pill: min(width - 16, 136) wide (at least 64), 22 high, centred
    on the frame (the bounds inset by 0.5) and kept 8 px inside it. */
juce::Rectangle<float> waveformOperationPill (juce::Rectangle<int> localBounds) noexcept;

/** The loop release gets its own marker, label and handle while it is dragged or lies at
    least 40 px from the loop end. */
bool isLoopReleaseShownSeparately (float releaseX, float loopEndX, bool releaseDragged) noexcept;

} // namespace qo::ui
