#pragma once

#include "desktop/sequencer/PatternPreview.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

/*
    The pattern drag description, "qostudio.desktop.pattern": the
    `juce::DynamicObject` handed to JUCE's drag-and-drop container when a
    pattern is dragged out of the piano, steps or pool page, and read by every
    drop target. Its keys, in order: "type", "patternId" (decimal text),
    "name", "bars", "signatureNumerator", "signatureDenominator",
    "groupIndex", "notes" (the notes text: "start,length,pad" joined by ";").

    Writers read the engine's pattern store; everything runs on the message
    thread, which owns the stores.
*/
namespace qo::desktop
{

inline constexpr const char* patternDragDescriptionType = "qostudio.desktop.pattern";

/** What a drop target gets from an accepted pattern description. */
struct PatternDrag
{
    std::uint64_t patternId = 0;
    /** As written, not trimmed. */
    juce::String name;
    /** At least 1, no upper bound. */
    int bars = 1;
    /** An allowed signature (3/4, 4/4, 5/4, 6/8, 7/8). */
    int signatureNumerator = 4;
    int signatureDenominator = 4;
    /** 0..7. */
    int groupIndex = 0;
    /** Never empty. */
    std::vector<PatternPreviewNote> notes;
};

/** The notes text of a list: "0,24,3;96,24,5"; the empty text for no notes. */
juce::String formatPatternDragNotes (const std::vector<PatternPreviewNote>& notes);

/** The notes text of the pattern's `collectPatternPreviewNotes`. */
juce::String encodePatternDragNotes (const sequencer::Pattern& pattern);

/** Tokens of other than three parts and notes of length 0 or less are skipped; pads are
    clamped to 0..15; starts are kept as read. */
std::vector<PatternPreviewNote> decodePatternDragNotes (const juce::String& text);

/** Empty when the value is not a pattern description, its id reads 0 or it has no notes. */
std::optional<PatternDrag> patternDragFromDescription (const juce::var& description);

/**
    The description a piano or steps page writes for its current pattern, named with
    `pagePatternDisplayName` ("PATTERN 01"). With no engine or no such pattern it holds only
    "type", which every reader refuses. Message thread.
*/
juce::var createPagePatternDragDescription (const audio::PadAuditionEngine* engine, std::uint64_t patternId);

/**
    The description the pool writes for a pattern card, named with `poolPatternDisplayName`
    ("PATTERN 1"). A missing pattern (or engine) still gets its id, name and 1 bar. Message
    thread.
*/
juce::var createPoolPatternDragDescription (const audio::PadAuditionEngine* engine, std::uint64_t patternId);

} // namespace qo::desktop
