/*
 * Places and paints the boxes, outlines, labels and note previews of timeline clips and sequence
 * blocks. The geometry functions only compute: a note area is cut from the clip's box, and a bar's
 * row or top is then worked out inside that area. The box drawers fill first, stroke the outline
 * over the fill and put the label last, passing their colours through the caller's ink, except the
 * drawer for a clip still being drawn, which uses its colour directly. Nothing is kept between
 * calls beyond the graphics state that a layer object saves and restores.
 */
#include "desktop/timeline/clips/TimelineClipPainters.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    using ui::ThemeColourRole;

    void strokeOutline (juce::Graphics& g, juce::Rectangle<int> box, float inset, juce::Colour colour, float radius,
                        float thickness)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (timelineOutlineRectangle (box, inset), radius, thickness);
    }

    /** Labels: bold, one line, left-aligned, vertically centred, widened by 1.06. */
    void drawBoxLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height,
                       juce::Colour colour)
    {
        // A label area shrunk to nothing by its side margins draws no text.
        if (area.getWidth() <= 0 || area.getHeight() <= 0)
            return;

        g.setColour (colour);
        ui::drawSpacedTextLeft (g, text, area, ui::makeUiFont (height, juce::Font::bold), 1.0f);
    }
} // namespace

TimelineClipLayer::TimelineClipLayer (juce::Graphics& graphics, juce::Rectangle<int> area, bool fade)
    : g (graphics)
    , saved (graphics)
    , faded (fade)
{
    // The state is already saved here, because `saved` is initialised before the body runs, so
    // this clip ends with the layer object.
    g.reduceClipRegion (area);

    // Graphics::setOpacity would be undone by the next setColour: a layer fades it all.
    if (faded)
        g.beginTransparencyLayer (0.25f);
}

TimelineClipLayer::~TimelineClipLayer()
{
    // The body runs before the members are destroyed, so the transparency layer is closed before
    // `saved` restores the graphics state. That keeps begin and end nested inside one saved state.
    if (faded)
        g.endTransparencyLayer();
}

// A stroke is centred on its path, so an inset of half the thickness keeps the line within the
// box. A box 10 px wide at inset 1.5 gives a rectangle 7 px wide.
juce::Rectangle<float> timelineOutlineRectangle (juce::Rectangle<int> box, float inset) noexcept
{
    return {static_cast<float> (box.getX()) + inset, static_cast<float> (box.getY()) + inset,
            std::max (0.0f, static_cast<float> (box.getWidth()) - 2.0f * inset),
            std::max (0.0f, static_cast<float> (box.getHeight()) - 2.0f * inset)};
}

bool patternClipShowsLabel (int boxWidth, bool onPadRow) noexcept
{
    return onPadRow && boxWidth > 58;
}

bool midiClipShowsLabel (int boxWidth) noexcept
{
    return boxWidth >= 55;
}

juce::Rectangle<int> patternClipNoteArea (juce::Rectangle<int> box, bool onPadRow) noexcept
{
    const auto margin = onPadRow ? 5 : 3;
    return {box.getX(), box.getY() + margin, box.getWidth(), std::max (box.getHeight() - 2 * margin, 0)};
}

juce::Rectangle<int> midiClipNoteArea (juce::Rectangle<int> box, bool withLabel) noexcept
{
    // The label takes 13 px above and 5 px stay free below, hence 18: a box 40 px high leaves 22
    // px for notes.
    return {box.getX(), box.getY() + (withLabel ? 13 : 5), box.getWidth(),
            std::max (box.getHeight() - (withLabel ? 18 : 10), 0)};
}

// Four siblings {1, 4, 7, 9} in a group row area 40 px high give lanes of 10 px. Own pad 5 lands
// on lane 2 (pad 7), its bar is round(5.4) = 5 px high, its centre lies at 25 and its top at 23.
PatternNoteRow patternClipNoteRow (juce::Rectangle<int> noteArea, bool onPadRow,
                                   const std::vector<std::uint8_t>& siblingPads, int ownPad) noexcept
{
    auto laneCount = 1;
    auto lane = 0;

    if (! onPadRow && ! siblingPads.empty())
    {
        laneCount = static_cast<int> (siblingPads.size());
        // The binary search needs `siblingPads` in ascending order. An own pad above them all
        // falls back to lane 0.
        const auto first = std::lower_bound (siblingPads.begin(), siblingPads.end(), ownPad);
        lane = first == siblingPads.end() ? 0 : static_cast<int> (first - siblingPads.begin());
    }

    const auto laneHeight = static_cast<double> (noteArea.getHeight()) / laneCount;
    const auto rounded = static_cast<int> (std::lround ((onPadRow ? 0.42 : 0.54) * laneHeight));
    const auto barHeight = rounded <= 1 ? 2 : std::min (rounded, onPadRow ? 5 : 8);
    const auto centre = static_cast<int> (std::lround (lane * laneHeight + laneHeight / 2.0));
    return {noteArea.getY() + centre - barHeight / 2, barHeight};
}

void forEachPatternPreviewBar (const std::vector<PatternPreviewEvent>& events, sequencer::Tick sourceStart,
                               sequencer::Tick loopLength, sequencer::Tick spanLength,
                               const std::function<void (sequencer::Tick from, sequencer::Tick to)>& visit,
                               sequencer::Tick windowFrom, sequencer::Tick windowTo)
{
    if (spanLength <= 0 || windowFrom >= windowTo)
        return;

    const auto end = std::min (spanLength, windowTo);
    const auto drawAt = [&] (sequencer::Tick at, sequencer::Tick length)
    {
        // Drops bars that end at or before tick 0, start at or past the span's end, or miss the
        // window. The bar handed on is clamped to the span, not to the window, so it may reach
        // past the window's edges.
        if (at + length < 1 || at >= spanLength || at >= windowTo || at + length <= windowFrom)
            return;

        visit (std::max<sequencer::Tick> (at, 0), std::min (at + length, spanLength));
    };

    for (const auto& event : events)
    {
        if (event.lengthTicks <= 0)
            continue;

        if (loopLength <= 0)
        {
            drawAt (event.startTick - sourceStart, event.lengthTicks);
            continue;
        }

        if (event.startTick < 0 || event.startTick >= loopLength)
            continue;

        // With a loop of 100 and a source start of 30, an event at 10 gives -20. The remainder
        // keeps the sign in C++, so one loop is added and the first bar starts at 80.
        auto at = (event.startTick - sourceStart) % loopLength;

        if (at < 0)
            at += loopLength;

        // Loops wholly left of the window are skipped in one step.
        if (const auto before = windowFrom - (at + event.lengthTicks); before > 0)
            at += before / loopLength * loopLength;

        // After the skip the first bar may still end exactly at the window's start, which `drawAt`
        // rejects. An event at 80 of length 20 with a loop of 100 and a window from 1000 jumps to
        // 980, is rejected there and is first visited at 1080.
        for (; at < end; at += loopLength)
            drawAt (at, event.lengthTicks);
    }
}

std::optional<MidiKeyRange> midiClipKeyRange (const std::vector<sequencer::MidiNote>& notes,
                                              const std::vector<TimelineHeldNote>& held) noexcept
{
    // The bounds start crossed, so they stay crossed when no key is counted, and the check after
    // the loops reads that as no range.
    auto lowest = 1 << 20;
    auto highest = -(1 << 20);

    for (const auto& note : notes)
    {
        lowest = std::min (lowest, static_cast<int> (note.key));
        highest = std::max (highest, static_cast<int> (note.key));
    }

    for (const auto& note : held)
    {
        if (note.startTick >= note.endTick)
            continue;

        lowest = std::min (lowest, note.key);
        highest = std::max (highest, note.key);
    }

    if (lowest > highest)
        return std::nullopt;

    const auto range = highest - lowest;
    return MidiKeyRange{lowest, range < 2 ? 1 : range};
}

int midiNoteBarHeight (int noteAreaHeight) noexcept
{
    return std::clamp (noteAreaHeight / 6, 2, 6);
}

// In an area 40 px high bars are 6 px and travel 34 px. With lowest key 60 and range 12, key 66
// rises 17 px and its top is 23 px above the bottom; key 72 reaches the area's top. A single key
// has range 1 and rests on the bottom edge.
int midiNoteBarTop (juce::Rectangle<int> noteArea, const MidiKeyRange& keys, int key) noexcept
{
    const auto h = noteArea.getHeight();
    const auto f = midiNoteBarHeight (h);
    const auto travel = static_cast<double> (std::max (h - f, 1));
    return noteArea.getBottom() -
           static_cast<int> (std::lround (travel * (key - keys.lowest) / std::max (keys.range, 1))) - f;
}

void drawPatternClipBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Rectangle<int> row, juce::Colour colour,
                         bool onPadRow, bool selected, const juce::String& label, const ui::ThemeSettings& theme,
                         TimelineClipInk ink)
{
    if (box.getHeight() <= 5)
        return;

    g.setColour (ink (colour.withAlpha (onPadRow ? 0.24f : 0.18f)));
    g.fillRoundedRectangle (box.toFloat(), 2.0f);
    strokeOutline (g, box, 0.5f, ink (colour.withAlpha (0.88f)), 2.0f, 0.9f);

    const auto text = theme.getColour (ThemeColourRole::primaryText);

    // The selection outline lies one pixel inside the clip's own, so both stay visible.
    if (selected)
        strokeOutline (g, box, 1.5f, ink (text.withAlpha (0.96f)), 1.75f, 1.4f);

    // The label hangs from the row's top, while its width and height limits come from the box.
    if (patternClipShowsLabel (box.getWidth(), onPadRow))
        drawBoxLabel (g, label,
                      {box.getX() + 7, row.getY() + 4, std::max (box.getWidth() - 14, 0),
                       std::min (std::max (box.getHeight() - 2, 0), 11)},
                      9.0f, ink (text.withAlpha (0.88f)));
}

void drawMidiClipBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Rectangle<int> row, juce::Colour colour,
                      bool muted, bool selected, const ui::ThemeSettings& theme, TimelineClipInk ink)
{
    if (box.getHeight() <= 5)
        return;

    const auto text = theme.getColour (ThemeColourRole::primaryText);
    g.setColour (ink (colour.withAlpha (muted ? 0.08f : 0.2f)));
    g.fillRoundedRectangle (box.toFloat(), 2.0f);

    // Selection recolours and thickens the single outline here, but muting decides the opacity
    // first, so a muted selected clip stays at 0.45.
    const auto outlineAlpha = muted ? 0.45f : (selected ? 0.96f : 0.92f);
    strokeOutline (g, box, 0.5f, ink ((selected ? text : colour).withAlpha (outlineAlpha)), 2.0f,
                   selected ? 2.0f : 1.0f);

    if (midiClipShowsLabel (box.getWidth()))
        drawBoxLabel (g, muted ? "MIDI MUTE" : "MIDI",
                      {box.getX() + 7, row.getY() + 4, std::max (box.getWidth() - 14, 0),
                       std::min (std::max (box.getHeight() - 2, 0), 12)},
                      9.0f, ink (text.withAlpha (muted ? 0.48f : 0.9f)));
}

void drawDrawnMidiClipBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Rectangle<int> row, int pixelWidth,
                           juce::Colour colour)
{
    if (row.getHeight() < 7)
        return;

    g.setColour (colour.withAlpha (0.16f));
    g.fillRoundedRectangle (box.toFloat(), 2.0f);
    const auto outline = colour.withAlpha (0.92f);
    strokeOutline (g, box, 0.5f, outline, 2.0f, 1.5f);

    // The box width decides whether the label shows, but `pixelWidth` decides its room, held at 0
    // below 15 px so it cannot go negative.
    if (box.getWidth() > 54)
        drawBoxLabel (g, "MIDI",
                      {box.getX() + 7, row.getY() + 4, pixelWidth < 15 ? 0 : pixelWidth - 14,
                       std::min (std::max (row.getHeight() - 8, 0), 12)},
                      9.0f, outline);
}

void drawSequenceBlockBox (juce::Graphics& g, juce::Rectangle<int> box, juce::Colour base, bool selected, bool preview,
                           const juce::String& name, const ui::ThemeSettings& theme, TimelineClipInk ink)
{
    if (box.getWidth() <= 0 || box.getHeight() <= 0)
        return;

    g.setColour (ink (base.withAlpha (preview ? 0.16f : 0.28f)));
    g.fillRoundedRectangle (box.toFloat(), 2.5f);
    strokeOutline (g, box, 0.5f, ink (base.withAlpha (preview ? 0.7f : 0.95f)), 2.5f, preview ? 1.0f : 1.2f);

    const auto text = theme.getColour (ThemeColourRole::primaryText);

    // A drop preview never gets the selection outline, even when `selected` is set.
    if (selected && ! preview)
        strokeOutline (g, box, 1.5f, ink (text.withAlpha (0.95f)), 2.0f, 1.6f);

    drawBoxLabel (g, name, {box.getX() + 9, box.getY(), std::max (box.getWidth() - 18, 0), box.getHeight()}, 10.5f,
                  ink (text.withAlpha (preview ? 0.72f : 0.96f)));
}

juce::String sequenceDropPreviewName (const juce::String& sequenceName, int sequenceNumber)
{
    // The number is tested before the name, so a name without a number still reads "SEQUENCE".
    // With number 3, " intro " gives "INTRO" and a blank name "SEQUENCE 3".
    if (sequenceNumber <= 0)
        return "SEQUENCE";

    const auto trimmed = sequenceName.trim().toUpperCase();
    return trimmed.isNotEmpty() ? trimmed : "SEQUENCE " + juce::String (sequenceNumber);
}

} // namespace qo::desktop
