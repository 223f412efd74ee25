#include "sequencer/SequencerPatternEngine.h"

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
    void writePatternSettings (juce::DynamicObject& object, const Pattern& pattern)
    {
        object.setProperty ("patternId", makeIdVar (pattern.patternId));
        object.setProperty ("groupIndex", static_cast<int> (pattern.groupIndex));
        object.setProperty ("name", makeTextVar (pattern.name));
        object.setProperty ("bars", pattern.bars);
        object.setProperty ("signatureNumerator", pattern.signatureNumerator);
        object.setProperty ("signatureDenominator", pattern.signatureDenominator);
        object.setProperty ("timing", pattern.timing);
        object.setProperty ("swingPercent", pattern.swingPercent);
        object.setProperty ("humanizePercent", pattern.humanizePercent);
        object.setProperty ("probabilityPercent", pattern.probabilityPercent);
    }

    /** The phrase's events that lie inside the pattern, cut at its end. */
    juce::Array<juce::var> writableEvents (const PadPhrase& phrase, Tick patternLength)
    {
        juce::Array<juce::var> events;

        for (auto event : phrase.events)
        {
            if (event.startTick < 0 || event.startTick >= patternLength || event.lengthTicks <= 0)
                continue;

            event.lengthTicks = std::min (event.lengthTicks, patternLength - event.startTick);
            events.add (writePhraseEventObject (event));
        }

        return events;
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
    juce::Array<juce::var> patternArray;

    for (const auto& pattern : patterns_)
    {
        const Tick length = pattern.lengthTicks();
        juce::Array<juce::var> phraseArray;

        for (const auto& phrase : pattern.padPhrases)
        {
            if (phrase.events.empty() && phrase.probabilityPercent == 0)
                continue;

            auto events = writableEvents (phrase, length);

            if (events.isEmpty() && phrase.probabilityPercent == 0)
                continue;

            juce::DynamicObject::Ptr phraseObject (new juce::DynamicObject());
            phraseObject->setProperty ("phraseId", makeIdVar (phrase.phraseId));
            phraseObject->setProperty ("globalPadIndex", static_cast<int> (phrase.globalPadIndex));
            phraseObject->setProperty ("probabilityPercent", phrase.probabilityPercent);
            phraseObject->setProperty ("events", std::move (events));
            phraseArray.add (juce::var (phraseObject.get()));
        }

        juce::DynamicObject::Ptr patternObject (new juce::DynamicObject());
        writePatternSettings (*patternObject, pattern);
        patternObject->setProperty ("padPhrases", std::move (phraseArray));
        patternArray.add (juce::var (patternObject.get()));
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    section->setProperty ("patterns", std::move (patternArray));
    section->setProperty ("nextPatternId", makeIdVar (nextPatternId_));
    section->setProperty ("nextPhraseId", makeIdVar (nextPhraseId_));
    section->setProperty ("nextEventId", makeIdVar (nextEventId_));
    return juce::var (section.get());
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
