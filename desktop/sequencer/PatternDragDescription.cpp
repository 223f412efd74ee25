/*
 * Writes a pattern into a drag description and reads one back, so that a drop target can show and
 * place it without asking the engine. Both writers fill a dynamic object through the same content
 * helper and differ in the name they use and in what they write for a pattern that is not found.
 * The reader checks the type first, then brings bars, signature and group into range, and refuses
 * a result without an id or notes.
 */
#include "desktop/sequencer/PatternDragDescription.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/DragDescriptionFields.h"
#include "desktop/sequencer/SequencerDisplayNames.h"
#include "sequencer/Pattern.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    /** The fields both writers add for a pattern that exists: its signature, group and notes. */
    void writePatternContent (juce::DynamicObject& object, const sequencer::Pattern& pattern)
    {
        object.setProperty ("signatureNumerator", pattern.signatureNumerator);
        object.setProperty ("signatureDenominator", pattern.signatureDenominator);
        object.setProperty ("groupIndex", static_cast<int> (pattern.groupIndex));
        object.setProperty ("notes", encodePatternDragNotes (pattern));
    }

    const sequencer::Pattern* findPattern (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
    {
        // A null result covers both a missing engine and an unknown id, so the writers need only
        // one check.
        return engine == nullptr ? nullptr : engine->getPatternEngine().findPattern (patternId);
    }
} // namespace

juce::String formatPatternDragNotes (const std::vector<PatternPreviewNote>& notes)
{
    juce::StringArray tokens;

    for (const auto& note : notes)
        tokens.add (juce::String (note.startTick) + "," + juce::String (note.lengthTicks) + "," +
                    juce::String (note.padIndex));

    return tokens.joinIntoString (";");
}

juce::String encodePatternDragNotes (const sequencer::Pattern& pattern)
{
    return formatPatternDragNotes (collectPatternPreviewNotes (pattern));
}

std::vector<PatternPreviewNote> decodePatternDragNotes (const juce::String& text)
{
    std::vector<PatternPreviewNote> notes;
    juce::StringArray tokens;
    tokens.addTokens (text, ";", {});

    // Bad tokens are skipped one by one and do not spoil the rest: "0,24,3;96,0,5;7" yields only
    // the first note, since the second has no length and the third has one part.
    for (const auto& token : tokens)
    {
        juce::StringArray parts;
        parts.addTokens (token, ",", {});

        // An empty token (";;") splits into no parts and goes with the malformed ones.
        if (token.isEmpty() || parts.size() != 3)
            continue;

        // A pad out of range is moved to the nearest end, so 20 becomes 15, and the note is kept.
        const PatternPreviewNote note{readDragInteger (parts[0]), readDragInteger (parts[1]),
                                      std::clamp (readDragInteger (parts[2]), 0, 15)};

        if (note.lengthTicks > 0)
            notes.push_back (note);
    }

    return notes;
}

std::optional<PatternDrag> patternDragFromDescription (const juce::var& description)
{
    const auto* object = dragDescriptionOfType (description, patternDragDescriptionType);

    if (object == nullptr)
        return std::nullopt;

    PatternDrag drag;
    // Unsigned: ids run to 2^64 - 1, beyond what a signed read holds.
    drag.patternId = readDragUnsignedId (object->getProperty ("patternId").toString());
    drag.name = object->getProperty ("name").toString();
    drag.bars = std::max (1, readDragIntegerProperty (*object, "bars"));
    const auto signature = readDragSignature (*object);
    drag.signatureNumerator = signature.numerator;
    drag.signatureDenominator = signature.denominator;
    drag.groupIndex = std::clamp (readDragIntegerProperty (*object, "groupIndex"), 0, 7);
    drag.notes = decodePatternDragNotes (object->getProperty ("notes").toString());

    // A pattern without events can be written but is refused here. The same goes for a pool
    // description of a missing pattern, which has no "notes" property and so reads as empty text.
    if (drag.patternId == 0 || drag.notes.empty())
        return std::nullopt;

    return drag;
}

juce::var createPagePatternDragDescription (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("type", patternDragDescriptionType);

    if (const auto* pattern = findPattern (engine, patternId))
    {
        // The id travels as text because a juce::var holds only signed integers, which would turn
        // ids in the upper half of the range negative.
        object->setProperty ("patternId", juce::String (pattern->patternId));
        object->setProperty ("name", pagePatternDisplayName (engine, patternId));
        object->setProperty ("bars", pattern->bars);
        writePatternContent (*object, *pattern);
    }

    // The var takes its own reference to the object, which keeps it alive after the local pointer
    // is gone.
    return juce::var (object.get());
}

juce::var createPoolPatternDragDescription (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    const auto* pattern = findPattern (engine, patternId);
    object->setProperty ("type", patternDragDescriptionType);
    object->setProperty ("patternId", juce::String (patternId));
    object->setProperty ("name", poolPatternDisplayName (engine, patternId));
    // A card whose pattern is gone still gets a bar count, so the description keeps its basic
    // keys.
    object->setProperty ("bars", pattern != nullptr ? pattern->bars : 1);

    if (pattern != nullptr)
        writePatternContent (*object, *pattern);

    return juce::var (object.get());
}

} // namespace qo::desktop
