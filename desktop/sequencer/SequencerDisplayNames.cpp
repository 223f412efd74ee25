/*
 * Builds the pattern and sequence names and the bar count shown on screen from the engine's live
 * stores. Callers pass ids or numbers, and each call looks the item up afresh, so a rename or
 * reorder shows at the next call. A missing engine, item or name ends in a fallback text or count
 * instead of an error.
 */
#include "desktop/sequencer/SequencerDisplayNames.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    const sequencer::Pattern* findDisplayedPattern (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
    {
        return engine == nullptr ? nullptr : engine->getPatternEngine().findPattern (patternId);
    }

    /** A stored name as shown: trimmed and in upper case. */
    juce::String shownName (const std::string& name)
    {
        return juce::String (name).trim().toUpperCase();
    }
} // namespace

int currentPatternIndexInGroup (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    return engine == nullptr ? -1 : engine->getPatternEngine().indexWithinGroup (patternId);
}

juce::String patternNumberText (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    const auto index = currentPatternIndexInGroup (engine, patternId);
    // The place is 0-based, so 0 gives "01", 8 gives "09" and 99 gives "100"; padding only fills
    // up, it never cuts.
    return index < 0 ? juce::String ("--") : juce::String (index + 1).paddedLeft ('0', 2);
}

juce::String pagePatternDisplayName (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    if (const auto* pattern = findDisplayedPattern (engine, patternId))
    {
        // Trimmed before the comparison, so a default name with stray spaces still counts as the
        // default and gets the padded number.
        const auto trimmed = juce::String (pattern->name).trim();
        const auto defaultName = sequencer::defaultPatternName (currentPatternIndexInGroup (engine, patternId) + 1);

        // Exactly the default (case-sensitive): a renamed "pattern 1" keeps its own spelling.
        if (trimmed.isNotEmpty() && trimmed != juce::String (defaultName))
            return trimmed.toUpperCase();
    }

    return "PATTERN " + patternNumberText (engine, patternId);
}

juce::String poolPatternDisplayName (const audio::PadAuditionEngine* engine, std::uint64_t patternId)
{
    const auto* pattern = findDisplayedPattern (engine, patternId);

    if (pattern == nullptr)
        return "PATTERN";

    // No comparison with the default is needed here: a stored default name already reads as the
    // pool wants it, unpadded.
    if (const auto name = shownName (pattern->name); name.isNotEmpty())
        return name;

    return sequencer::defaultPatternName (currentPatternIndexInGroup (engine, patternId) + 1);
}

juce::String sequenceDisplayName (const audio::PadAuditionEngine* engine, std::uint8_t sequenceNumber)
{
    // No engine, an unknown number and a blank name all fall through to the numbered default
    // below.
    if (engine != nullptr)
        if (const auto* sequence = engine->getSequenceEngine().findSequence (sequenceNumber))
            if (const auto name = shownName (sequence->name); name.isNotEmpty())
                return name;

    return sequencer::defaultSequenceName (sequenceNumber == 0 ? 1 : sequenceNumber);
}

int sequenceBarCount (const audio::PadAuditionEngine* engine, std::uint8_t sequenceNumber)
{
    if (engine == nullptr)
        return 1;

    const auto& sequences = engine->getSequenceEngine();
    const auto length = sequences.sequenceLengthTicks (engine->getPatternEngine(), sequenceNumber);
    const auto* sequence = sequences.findSequence (sequenceNumber);

    if (length <= 0 || sequence == nullptr)
        return 1;

    // At least 1, because the next line divides by it.
    const auto barTicks = std::max<sequencer::Tick> (1, sequence->barTicks());
    // Adding barTicks - 1 rounds up: 400 ticks in bars of 384 give 783 / 384 = 2. The upper bound
    // keeps the 64-bit quotient within an int.
    return static_cast<int> (std::clamp<sequencer::Tick> ((length + barTicks - 1) / barTicks, 1, 1 << 30));
}

} // namespace qo::desktop
