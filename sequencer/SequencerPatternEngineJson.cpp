#include "sequencer/SequencerPatternEngine.h"

#include "sequencer/JsonOutput.h"
#include "sequencer/SequencerJsonValues.h"

#include <algorithm>
#include <array>
#include <limits>

/*
    The "PatternEngine" section of the stored sequencer state: writing the
    pattern store out and reading it back with every repair rule. Message
    thread, like the store.
*/
namespace qo::sequencer
{

namespace
{

    bool inRange (int value, int low, int high) noexcept
    {
        return value >= low && value <= high;
    }

    /** The pattern keys before "padPhrases", in stored order. */
    void writePatternSettings (JsonOutput& out, const Pattern& pattern)
    {
        out.idMember ("patternId", pattern.patternId);
        out.intMember ("groupIndex", static_cast<int> (pattern.groupIndex));
        out.textMember ("name", pattern.name);
        out.intMember ("bars", pattern.bars);
        out.intMember ("signatureNumerator", pattern.signatureNumerator);
        out.intMember ("signatureDenominator", pattern.signatureDenominator);
        out.intMember ("timing", pattern.timing);
        out.intMember ("swingPercent", pattern.swingPercent);
        out.intMember ("humanizePercent", pattern.humanizePercent);
        out.intMember ("probabilityPercent", pattern.probabilityPercent);
    }

    /** Events that lie inside the pattern are written, cut at its end. */
    bool isWritable (const PhraseEvent& event, Tick patternLength) noexcept
    {
        return event.startTick >= 0 && event.startTick < patternLength && event.lengthTicks > 0;
    }

    /** The phrase's events that lie inside the pattern, cut at its end. */
    void writeEvents (JsonOutput& out, const PadPhrase& phrase, Tick patternLength)
    {
        out.key ("events");
        out.beginArray();

        for (auto event : phrase.events)
        {
            if (! isWritable (event, patternLength))
                continue;

            event.lengthTicks = std::min (event.lengthTicks, patternLength - event.startTick);
            writePhraseEvent (out, event);
        }

        out.endArray();
    }

    /**
        Reads a pattern object's settings; false when one of them is out of
        range. The group byte is answered separately, since it may be undecided.
    */
    bool readPatternSettings (const juce::var& object, Pattern& pattern, int& groupByte)
    {
        pattern.patternId = readUInt64Property (object, "patternId", 0);
        groupByte = static_cast<std::uint8_t> (readSmallIntProperty (object, "groupIndex", 255));
        pattern.name = readTextProperty (object, "name");
        pattern.bars = readSmallIntProperty (object, "bars", 2);
        pattern.signatureNumerator = readSmallIntProperty (object, "signatureNumerator", 4);
        pattern.signatureDenominator = readSmallIntProperty (object, "signatureDenominator", 4);
        pattern.timing = readSmallIntProperty (object, "timing", 4);
        pattern.swingPercent = readSmallIntProperty (object, "swingPercent", 50);
        pattern.humanizePercent = readSmallIntProperty (object, "humanizePercent", 0);
        pattern.probabilityPercent = readSmallIntProperty (object, "probabilityPercent", 0);

        return isUsableStoredId (pattern.patternId) && inRange (pattern.bars, 1, maxPatternBars) &&
               isValidTimeSignature (pattern.signatureNumerator, pattern.signatureDenominator) &&
               isValidQuantize (pattern.timing) && inRange (pattern.swingPercent, 50, 75) &&
               inRange (pattern.humanizePercent, 0, 99) && inRange (pattern.probabilityPercent, 0, 99);
    }

    /**
        The phrase's valid events, cut at the pattern's end and sorted; at most
        `capacity` of them, in document order, so a pattern never exceeds the
        store's event limit.
    */
    std::vector<PhraseEvent> readPhraseEvents (const juce::var& phraseObject, const PatternGeometry& geometry,
                                               std::size_t capacity)
    {
        std::vector<PhraseEvent> events;

        for (const auto* eventObject : objectElements (phraseObject, "events"))
        {
            if (events.size() >= capacity)
                break;

            auto event = readPhraseEventObject (*eventObject, geometry.stepTicks);

            if (! isUsableStoredId (event.eventId) || event.startTick < 0 || event.startTick >= geometry.lengthTicks ||
                event.lengthTicks <= 0 || ! phraseEventValuesInRange (event))
                continue;

            event.lengthTicks = std::min (event.lengthTicks, geometry.lengthTicks - event.startTick);
            events.push_back (event);
        }

        sortPhraseEvents (events);
        return events;
    }

    /** Largest ids among the patterns, phrases and events kept so far. */
    struct LargestIds
    {
        std::uint64_t pattern = 0;
        std::uint64_t phrase = 0;
        std::uint64_t event = 0;
    };

    /**
        Reads one valid pattern object's phrases into the pattern and decides
        its group; false when the phrases' pads lie in two groups or in another
        group than a valid "groupIndex".
    */
    bool readPatternPhrases (const juce::var& patternObject, int groupByte, Pattern& pattern, LargestIds& largest)
    {
        const auto geometry = pattern.geometry();
        int group = isValidGroupIndex (groupByte) ? groupByte : -1;
        std::array<bool, padCount> padHasPhrase{};
        std::size_t eventCount = 0;

        for (const auto* phraseObject : objectElements (patternObject, "padPhrases"))
        {
            PadPhrase phrase;
            phrase.phraseId = readUInt64Property (*phraseObject, "phraseId", 0);
            const int pad = static_cast<std::uint8_t> (readSmallIntProperty (*phraseObject, "globalPadIndex", 255));
            phrase.probabilityPercent = readSmallIntProperty (*phraseObject, "probabilityPercent", 0);

            if (! isUsableStoredId (phrase.phraseId) || ! isValidGlobalPadIndex (pad) ||
                ! inRange (phrase.probabilityPercent, 0, 99))
                continue;

            // Decided before the events are looked at: a phrase dropped for
            // having nothing to play still tells which group the pattern plays.
            const int phraseGroup = groupIndexForGlobalPad (pad);

            if (group < 0)
                group = phraseGroup;
            else if (group != phraseGroup)
                return false;

            // The store keeps one phrase per pad; a second one would be
            // unreachable by every edit, so only the first is kept.
            if (padHasPhrase[static_cast<std::size_t> (pad)])
                continue;

            phrase.globalPadIndex = static_cast<std::uint8_t> (pad);
            phrase.events =
                readPhraseEvents (*phraseObject, geometry, SequencerPatternEngine::maxEventsPerPattern - eventCount);

            if (phrase.events.empty() && phrase.probabilityPercent == 0)
                continue;

            padHasPhrase[static_cast<std::size_t> (pad)] = true;
            eventCount += phrase.events.size();
            largest.phrase = std::max (largest.phrase, phrase.phraseId);

            for (const auto& event : phrase.events)
                largest.event = std::max (largest.event, event.eventId);

            pattern.padPhrases.push_back (std::move (phrase));
        }

        pattern.groupIndex = static_cast<std::uint8_t> (group < 0 ? 0 : group);
        return true;
    }
} // namespace

//==============================================================================
juce::var SequencerPatternEngine::writeJson() const
{
    JsonTreeOutput out;
    writeJson (out);
    return out.result();
}

void SequencerPatternEngine::writeJson (JsonOutput& out) const
{
    out.beginObject();
    out.key ("patterns");
    out.beginArray();

    for (const auto& pattern : patterns_)
    {
        const Tick length = pattern.lengthTicks();
        out.beginObject();
        writePatternSettings (out, pattern);
        out.key ("padPhrases");
        out.beginArray();

        for (const auto& phrase : pattern.padPhrases)
        {
            // A phrase with nothing to write and no probability is left out.
            if (phrase.probabilityPercent == 0 &&
                std::none_of (phrase.events.begin(), phrase.events.end(),
                              [length] (const PhraseEvent& event) { return isWritable (event, length); }))
                continue;

            out.beginObject();
            out.idMember ("phraseId", phrase.phraseId);
            out.intMember ("globalPadIndex", static_cast<int> (phrase.globalPadIndex));
            out.intMember ("probabilityPercent", phrase.probabilityPercent);
            writeEvents (out, phrase, length);
            out.endObject();
        }

        out.endArray();
        out.endObject();
    }

    out.endArray();
    out.idMember ("nextPatternId", nextPatternId_);
    out.idMember ("nextPhraseId", nextPhraseId_);
    out.idMember ("nextEventId", nextEventId_);
    out.endObject();
}

bool SequencerPatternEngine::readJson (const juce::var& section)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (section.getDynamicObject() == nullptr)
        return false;

    std::vector<Pattern> readPatterns;
    LargestIds largest;

    for (const auto* patternObject : objectElements (section, "patterns"))
    {
        Pattern pattern;
        int groupByte = 255;

        if (! readPatternSettings (*patternObject, pattern, groupByte))
            continue;

        pattern.bars =
            std::max (pattern.bars, minimumPatternBars (pattern.signatureNumerator, pattern.signatureDenominator));

        if (! readPatternPhrases (*patternObject, groupByte, pattern, largest))
            return false;

        largest.pattern = std::max (largest.pattern, pattern.patternId);
        readPatterns.push_back (std::move (pattern));
    }

    // Ids of kept entries are below the largest value, so 1 + id cannot wrap.
    const auto counter = [&section] (const char* key, std::uint64_t largestKept)
    { return std::max (readUInt64Property (section, key, 1), largestKept + 1); };

    patterns_ = std::move (readPatterns);
    nextPatternId_ = counter ("nextPatternId", largest.pattern);
    nextPhraseId_ = counter ("nextPhraseId", largest.phrase);
    nextEventId_ = counter ("nextEventId", largest.event);
    notify();
    return true;
}

} // namespace qo::sequencer
