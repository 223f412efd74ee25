#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qo::sequencer
{
struct Pattern;
}

namespace qo::ui
{
class ThemeSettings;
}

/*
    The pattern preview: a small card with a pattern's name, its length and
    signature, and its notes as bars on one row per pad. The pattern card of
    the piano and steps pages, its drag image and the pattern items of the
    song timeline are all drawn here. Message thread (or any thread drawing
    into its own image; nothing here touches a store).
*/
namespace qo::desktop
{

/** One note of a preview and of a drag description's notes text. */
struct PatternPreviewNote
{
    /** Ticks (96 per quarter note) from the pattern's start; may be negative in a decoded list. */
    std::int32_t startTick = 0;
    /** Always above 0 in a note list. */
    std::int32_t lengthTicks = 0;
    /** Pad within the pattern's group, 0..15. */
    std::int32_t padIndex = 0;

    bool operator== (const PatternPreviewNote&) const = default;
};

/** Every event of the pattern with a positive length, phrase by phrase and event by event in
    stored order: the low 32 bits of its start and length, and its pad within the group. */
std::vector<PatternPreviewNote> collectPatternPreviewNotes (const sequencer::Pattern& pattern);

/** Where the notes of a preview in `bounds` go. */
struct PatternPreviewNoteLayout
{
    /** The notes area; the notes are clipped to it. */
    juce::Rectangle<int> area;
    /** One rectangle per note, in list order; empty when nothing is drawn. */
    std::vector<juce::Rectangle<int>> notes;
};

/**
    The note bars of a preview: one row per distinct pad (ascending), bars placed along the
    pattern's length for (max(1, bars), numerator, denominator), or 1 tick for a length the
    model refuses (more than 64 bars). Single-precision arithmetic rounded half to even.
    No notes for bounds of 8 pixels or less, a notes area lower than 8 or an empty list.
*/
PatternPreviewNoteLayout computePatternPreviewNoteLayout (juce::Rectangle<int> bounds, int bars, int signatureNumerator,
                                                          int signatureDenominator,
                                                          const std::vector<PatternPreviewNote>& notes);

/** A note bar to place: its start and length in ticks and the key of its row (rows are the
    distinct keys, ascending). */
struct PreviewNoteSpan
{
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 0;
    int rowKey = 0;
};

/**
    The note bars of a card in `bounds` over a length of `lengthTicks` (at least 1): starts held
    in 0..length, lengths in 1..length, so a zero-length note still gets the minimum width.
    Single-precision arithmetic rounded half to even. No notes for bounds of 8 pixels or less, a
    notes area lower than 8 or no spans.
*/
PatternPreviewNoteLayout layoutPreviewNoteBars (juce::Rectangle<int> bounds, std::int64_t lengthTicks,
                                                const std::vector<PreviewNoteSpan>& spans);

/**
    Draws a card around laid-out notes: frame in `accent` (outline `outlineThickness` px thick),
    title, subtitle and the note bars, in the normal or the fainter `ghost` look. Draws nothing
    for bounds of 8 pixels or less in either direction.
*/
void drawPatternCard (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
                      const juce::String& subtitle, juce::Colour accent, const PatternPreviewNoteLayout& notes,
                      const ui::ThemeSettings& theme, bool ghost, float outlineThickness);

/**
    Draws the card: frame in the accent colour (the override, else the group's colour), title,
    "n BARS a/b" subtitle and the note bars. `ghost` draws the fainter look of a drag image.
    Draws nothing for bounds of 8 pixels or less in either direction.
*/
void drawPatternPreview (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, int bars,
                         int signatureNumerator, int signatureDenominator, int groupIndex,
                         const std::vector<PatternPreviewNote>& notes, const ui::ThemeSettings& theme, bool ghost,
                         std::optional<juce::Colour> accentColour = std::nullopt);

} // namespace qo::desktop
