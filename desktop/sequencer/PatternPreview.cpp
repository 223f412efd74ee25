/*
 * Turns a pattern's events into a small card picture in three stages: events become notes, notes
 * become pixel rectangles, and the rectangles are painted inside a frame with a title and a
 * subtitle. The middle stage works on spans with a free row key, so a caller with other material
 * can lay it out and hand the result straight to the card drawing. The rectangles are absolute, so
 * layout and drawing must be given the same bounds. Both stages use the same size test and inner
 * height, which keeps the bars between the two text lines.
 */
#include "desktop/sequencer/PatternPreview.h"

#include "sequencer/Pattern.h"
#include "sequencer/TickRules.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/GroupPalette.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    /** The fainter drag image and the on-page card differ only in these. */
    struct PreviewStyle
    {
        // The two styles below fill these by position, so a new or moved field must change both
        // lists. The card drawing takes its outline thickness as an argument; only
        // drawPatternPreview reads it from here.
        float frameFillAlpha, frameOutlineAlpha, frameOutlineThickness, titleAlpha, subtitleAlpha, notesAlpha;
    };

    constexpr PreviewStyle normalStyle{1.0f, 0.98f, 0.9f, 1.0f, 1.0f, 0.72f};
    constexpr PreviewStyle ghostStyle{0.68f, 0.82f, 1.0f, 0.82f, 0.7f, 0.5f};

    constexpr float previewTextTracking = 1.0f;

    // With 4 pixels of margin on each side, 8 pixels leave no inside at all.
    bool isTooSmall (juce::Rectangle<int> bounds) noexcept
    {
        return bounds.getWidth() <= 8 || bounds.getHeight() <= 8;
    }

    /** Height left for text and notes: 4 pixels of frame margin above and below. */
    int innerHeight (juce::Rectangle<int> bounds) noexcept
    {
        return std::max (0, bounds.getHeight() - 8);
    }
} // namespace

std::vector<PatternPreviewNote> collectPatternPreviewNotes (const sequencer::Pattern& pattern)
{
    std::vector<PatternPreviewNote> notes;

    for (const auto& phrase : pattern.padPhrases)
        for (const auto& event : phrase.events)
        {
            // The preview and the notes text carry 32-bit ticks; the model's values fit inside
            // a pattern of at most 64 bars.
            const PatternPreviewNote note{static_cast<std::int32_t> (event.startTick),
                                          static_cast<std::int32_t> (event.lengthTicks),
                                          static_cast<std::int32_t> (phrase.globalPadIndex % sequencer::padsPerGroup)};

            // The test sees the narrowed value, so a stored length is above 0 as a 32-bit number
            // too.
            if (note.lengthTicks > 0)
                notes.push_back (note);
        }

    return notes;
}

PatternPreviewNoteLayout layoutPreviewNoteBars (juce::Rectangle<int> bounds, std::int64_t lengthTicks,
                                                const std::vector<PreviewNoteSpan>& spans)
{
    PatternPreviewNoteLayout layout;
    // The area starts below the title and ends above the subtitle. A card 60 high has an inner
    // height of 52, so the area runs from 21 to 41 and the subtitle starts at 43. Heights below 48
    // leave less than the 8 pixels asked for below.
    layout.area = {bounds.getX() + 8, bounds.getY() + 21, std::max (0, bounds.getWidth() - 16),
                   std::max (0, innerHeight (bounds) - 32)};

    // The area stays filled in even when no notes are returned. Leaving on an empty list also
    // keeps the row count above 0 for the division below.
    if (isTooSmall (bounds) || layout.area.getHeight() < 8 || spans.empty())
        return layout;

    std::vector<int> rows;

    for (const auto& span : spans)
        rows.push_back (span.rowKey);

    // Sorting has to come first: unique drops only neighbouring repeats, and the binary search
    // below needs ascending keys. Keys 7, 3, 7 become 3, 7.
    std::sort (rows.begin(), rows.end());
    rows.erase (std::unique (rows.begin(), rows.end()), rows.end());

    // Everything in single precision and rounded half to even (juce::roundToInt), so a card
    // drawn here and one drawn by the timeline land on the same pixels.
    const auto rowHeight = static_cast<float> (layout.area.getHeight()) / static_cast<float> (rows.size());
    // At least 1, so the divisions by the length are defined and the clamp range 1..total is
    // valid.
    const auto total = std::max<std::int64_t> (1, lengthTicks);
    const auto length = static_cast<float> (total);
    const auto width = static_cast<float> (layout.area.getWidth());
    // Bars fill just under half a row, within 3 to 9 pixels: two rows in an area 20 high are 10
    // each, 4.8 rounds to 5.
    const auto noteHeight = std::clamp (juce::roundToInt (rowHeight * 0.48f), 3, 9);

    for (const auto& span : spans)
    {
        // The position of the key among the distinct keys is the row number, so unused pads take
        // no space. With two rows of 10 pixels the centres are at 5 and 15.
        const auto row = static_cast<float> (std::lower_bound (rows.begin(), rows.end(), span.rowKey) - rows.begin());
        const auto centre = juce::roundToInt (row * rowHeight + rowHeight * 0.5f);
        // Start and length are held separately, not their sum, so a note near the end can reach
        // past the area; the clip region set while drawing cuts it off.
        const auto start = static_cast<float> (std::clamp<std::int64_t> (span.startTick, 0, total));
        const auto extent = static_cast<float> (std::clamp<std::int64_t> (span.lengthTicks, 1, total));
        const auto left = juce::roundToInt (width * start / length);
        // A note takes at least 5 pixels, then gives up 1 or 2 of them as a gap to the next note.
        // With 100 pixels for 1536 ticks, 96 ticks give 6.25, so 6, drawn 5 wide; a span of 12 is
        // drawn 10 wide.
        const auto spanPixels = std::max (5, juce::roundToInt (width * extent / length));
        const auto drawnWidth = std::max (1, spanPixels > 6 ? spanPixels - 2 : spanPixels - 1);
        layout.notes.emplace_back (layout.area.getX() + left, layout.area.getY() + centre - noteHeight / 2, drawnWidth,
                                   noteHeight);
    }

    return layout;
}

PatternPreviewNoteLayout computePatternPreviewNoteLayout (juce::Rectangle<int> bounds, int bars, int signatureNumerator,
                                                          int signatureDenominator,
                                                          const std::vector<PatternPreviewNote>& notes)
{
    std::vector<PreviewNoteSpan> spans;
    spans.reserve (notes.size());

    // Starts are passed on as they are; a negative one is held at 0 by the shared layout.
    for (const auto& note : notes)
        spans.push_back ({note.startTick, note.lengthTicks, note.padIndex});

    return layoutPreviewNoteBars (
        bounds,
        sequencer::patternLengthTicksForSignature (std::max (1, bars), signatureNumerator, signatureDenominator),
        spans);
}

void drawPatternCard (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
                      const juce::String& subtitle, juce::Colour accent, const PatternPreviewNoteLayout& notes,
                      const ui::ThemeSettings& theme, bool ghost, float outlineThickness)
{
    using Role = ui::ThemeColourRole;

    if (isTooSmall (bounds))
        return;

    const auto& style = ghost ? ghostStyle : normalStyle;
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto inner = innerHeight (bounds);

    // The half-pixel inset centres the outline on whole pixels, so a 1 pixel line is not smeared
    // over two.
    const juce::Rectangle<float> frame (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f,
                                        static_cast<float> (std::max (0, w - 1)),
                                        static_cast<float> (std::max (0, h - 1)));
    g.setColour (theme.getColour (Role::inactiveControlBackground).withAlpha (style.frameFillAlpha));
    g.fillRoundedRectangle (frame, 3.0f);
    g.setColour (accent.withAlpha (style.frameOutlineAlpha));
    g.drawRoundedRectangle (frame, 3.0f, outlineThickness);

    const auto tall = h >= 52;
    const auto textWidth = std::max (0, w - 16);
    g.setColour (theme.getColour (Role::primaryText).withAlpha (style.titleAlpha));
    ui::drawSpacedTextLeft (g, title, {x + 8, y + 4, textWidth, std::min (14, inner)},
                            ui::makeUiFont (tall ? 10.5f : 9.5f, juce::Font::bold), previewTextTracking);

    // The subtitle hangs from the bottom margin while the title hangs from the top. Both heights
    // are limited to the inner height, so on a very low card they overlap instead of leaving the
    // frame.
    const auto subtitleHeight = std::min (13, inner);
    g.setColour (theme.getColour (Role::secondaryText).withAlpha (style.subtitleAlpha));
    ui::drawSpacedTextLeft (g, subtitle, {x + 8, y + 4 + inner - subtitleHeight, textWidth, subtitleHeight},
                            ui::makeUiFont (tall ? 9.5f : 8.5f, juce::Font::bold), previewTextTracking);

    if (notes.notes.empty())
        return;

    // Puts the caller's clip region back when the function ends; without it, later drawing would
    // stay confined to the notes area.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (notes.area);
    g.setColour (theme.getColour (Role::primaryText).withAlpha (style.notesAlpha));

    for (const auto& note : notes.notes)
        g.fillRect (note);
}

void drawPatternPreview (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, int bars,
                         int signatureNumerator, int signatureDenominator, int groupIndex,
                         const std::vector<PatternPreviewNote>& notes, const ui::ThemeSettings& theme, bool ghost,
                         std::optional<juce::Colour> accentColour)
{
    const auto subtitle = ui::barCountText (std::max (1, bars)) + " " + juce::String (signatureNumerator) + "/" +
                          juce::String (signatureDenominator);
    // The group colour is worked out even when an accent is given, because value_or evaluates its
    // argument first, so the index has to be clamped in both cases.
    drawPatternCard (g, bounds, title, subtitle,
                     accentColour.value_or (ui::groupColour (std::clamp (groupIndex, 0, 7))),
                     computePatternPreviewNoteLayout (bounds, bars, signatureNumerator, signatureDenominator, notes),
                     theme, ghost, (ghost ? ghostStyle : normalStyle).frameOutlineThickness);
}

} // namespace qo::desktop
