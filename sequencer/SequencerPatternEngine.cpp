/*
 * Holds the list of patterns, each with phrases per pad and their events, and carries out edits on
 * it. An edit looks up its pattern by id, refuses bad input before anything is changed, applies
 * the change, restores the rules on event order, event ends and empty phrases where they are
 * affected, and finishes with notify(). Pattern, phrase and event ids come from three counters
 * that only rise here, and 0 stands for no id. Edits assert the owner thread; pointers returned by
 * the find methods may dangle after the next edit.
 */
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>
#include <limits>

namespace qo::sequencer
{

namespace
{
    bool isInRange (std::int32_t value, std::int32_t low, std::int32_t high) noexcept
    {
        return value >= low && value <= high;
    }

    bool isPadOfPattern (const Pattern& pattern, int globalPadIndex) noexcept
    {
        return isGlobalPadInGroup (globalPadIndex, pattern.groupIndex);
    }

    // Returns the first match; findOrCreatePadPhrase searches here before appending, which keeps
    // it to one phrase per pad.
    PadPhrase* findPhraseOfPad (Pattern& pattern, int globalPadIndex) noexcept
    {
        for (auto& phrase : pattern.padPhrases)
            if (phrase.globalPadIndex == globalPadIndex)
                return &phrase;

        return nullptr;
    }
} // namespace

//==============================================================================
std::uint64_t SequencerPatternEngine::createPattern (int groupIndex, const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidGroupIndex (groupIndex))
        return 0;

    Pattern pattern;
    pattern.patternId = nextPatternId_++;
    pattern.groupIndex = static_cast<std::uint8_t> (groupIndex);
    pattern.name = name;
    patterns_.push_back (std::move (pattern));

    notify();
    // Read from the list after the listener has run, so a listener must not add or remove patterns
    // inside its callback.
    return patterns_.back().patternId;
}

bool SequencerPatternEngine::removePattern (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto it = std::find_if (patterns_.begin(), patterns_.end(),
                                  [patternId] (const Pattern& p) { return p.patternId == patternId; });

    if (patternId == 0 || it == patterns_.end())
        return false;

    patterns_.erase (it);
    notify();
    return true;
}

void SequencerPatternEngine::clearPatterns()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (patterns_.empty())
        return;

    patterns_.clear();
    notify();
}

bool SequencerPatternEngine::duplicatePattern (std::uint64_t patternId, std::uint64_t& newPatternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Cleared first so that a refusal leaves the caller with 0 and not an older id.
    newPatternId = 0;

    const auto* source = findPattern (patternId);

    if (source == nullptr)
        return false;

    // Copy before appending: the append may move the source.
    Pattern copy = *source;
    // Everything but the ids stays as in the source, the name included. The phrases are copied
    // while `source` still points at a live pattern, that is, before push_back.
    copy.patternId = nextPatternId_++;
    copyPhrasesWithNewIds (*source, copy);
    patterns_.push_back (std::move (copy));

    newPatternId = patterns_.back().patternId;
    notify();
    return true;
}

bool SequencerPatternEngine::copyPatternInto (std::uint64_t sourcePatternId, std::uint64_t targetPatternId,
                                              const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* source = findPattern (sourcePatternId);
    auto* target = findMutablePattern (targetPatternId);

    // Copying a pattern onto itself is refused; it would change nothing but the ids and perhaps
    // the name.
    if (source == nullptr || target == nullptr || sourcePatternId == targetPatternId)
        return false;

    // The target keeps its patternId and its place in the list, so references by id stay good. The
    // group must move along with the phrases, because their pad numbers belong to the source's
    // group.
    target->groupIndex = source->groupIndex;
    target->bars = source->bars;
    target->signatureNumerator = source->signatureNumerator;
    target->signatureDenominator = source->signatureDenominator;
    target->timing = source->timing;
    target->swingPercent = source->swingPercent;
    target->humanizePercent = source->humanizePercent;
    target->probabilityPercent = source->probabilityPercent;
    target->name = name.empty() ? source->name : name;
    copyPhrasesWithNewIds (*source, *target);

    notify();
    return true;
}

bool SequencerPatternEngine::doublePattern (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* stored = findMutablePattern (patternId);

    if (stored == nullptr)
        return false;

    // Only these lengths double, giving 2, 4, 8 or 16 bars; a pattern of 3 bars is refused.
    if (stored->bars != 1 && stored->bars != 2 && stored->bars != 4 && stored->bars != 8)
        return false;

    // Work on a copy so that a refusal after the trim leaves the pattern as it was.
    Pattern pattern = *stored;
    // Trimming first drops events beyond the end, so they neither count toward the event limit
    // below nor reappear in the second half.
    trimEventsToLength (pattern);

    const Tick length = pattern.lengthTicks();

    if (length <= 0)
        return false;

    // Counts the events after the trim; each may gain one copy, so twice the number has to fit.
    if (2 * pattern.eventCount() > maxEventsPerPattern)
        return false;

    const int doubledBars = 2 * pattern.bars;

    if (doubledBars < 1 || doubledBars > maxPatternBars)
        return false;

    // The geometry is asked for the new length instead of assuming 2 * length; the test below
    // makes sure there is room past the old end.
    const Tick doubledLength =
        PatternGeometry (doubledBars, pattern.signatureNumerator, pattern.signatureDenominator, pattern.timing)
            .lengthTicks;

    if (length >= doubledLength)
        return false;

    pattern.bars = doubledBars;

    for (auto& phrase : pattern.padPhrases)
    {
        // Fixed before the loop, because the copies go to the end of the same vector and would
        // otherwise be copied in turn.
        const auto originalCount = phrase.events.size();

        for (std::size_t i = 0; i < originalCount; ++i)
        {
            // A copy by value: push_back below may reallocate the vector, and a reference into it
            // would dangle.
            const auto original = phrase.events[i];

            if (original.startTick < 0 || original.startTick >= length || original.lengthTicks <= 0)
                continue;

            auto copy = original;
            copy.eventId = nextEventId_++;
            copy.startTick = original.startTick + length;
            // With a length of 1000 and a doubled length of 2000, an event at 900 lasting 100 gets
            // a copy at 1900, and min allows it 2000 - 1900 = 100 ticks.
            copy.lengthTicks = std::min (original.lengthTicks, doubledLength - copy.startTick);
            phrase.events.push_back (copy);
        }

        sortPhraseEvents (phrase.events);
    }

    *stored = std::move (pattern);
    notify();
    return true;
}

bool SequencerPatternEngine::renamePattern (std::uint64_t patternId, const std::string& name)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = findMutablePattern (patternId);

    if (pattern == nullptr)
        return false;

    pattern->name = name;
    notify();
    return true;
}

bool SequencerPatternEngine::setPatternBars (std::uint64_t patternId, int bars)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (bars < 1)
        return false;

    auto* pattern = findMutablePattern (patternId);

    if (pattern == nullptr)
        return false;

    const int minimum = minimumPatternBars (pattern->signatureNumerator, pattern->signatureDenominator);
    // The signature sets the lower bound. Requests from 1 up are clamped and not refused, so true
    // does not mean that exactly `bars` was stored: maxPatternBars + 1 becomes maxPatternBars.
    const int clamped = std::clamp (bars, minimum, maxPatternBars);

    if (clamped == pattern->bars)
        return true;

    pattern->bars = clamped;
    // Shortening deletes events that start past the new end and cuts those that cross it;
    // lengthening the pattern again does not bring them back.
    trimEventsToLength (*pattern);
    notify();
    return true;
}

bool SequencerPatternEngine::setPatternSignature (std::uint64_t patternId, int numerator, int denominator)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidTimeSignature (numerator, denominator))
        return false;

    auto* pattern = findMutablePattern (patternId);

    if (pattern == nullptr)
        return false;

    const int minimum = minimumPatternBars (numerator, denominator);

    // The bar count is part of the test: a pattern with the same signature but too few bars is
    // still raised to the minimum.
    if (pattern->signatureNumerator == numerator && pattern->signatureDenominator == denominator &&
        pattern->bars >= minimum)
        return true;

    pattern->signatureNumerator = numerator;
    pattern->signatureDenominator = denominator;
    // Bars are raised if the new signature needs more, never lowered. The trim follows because
    // signature and bars both go into the tick length.
    pattern->bars = std::max (pattern->bars, minimum);
    trimEventsToLength (*pattern);
    notify();
    return true;
}

bool SequencerPatternEngine::setPatternTiming (std::uint64_t patternId, int timing)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = isValidQuantize (timing) ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    if (pattern->timing != timing)
    {
        // Existing events keep their start and length; they are not moved to the new steps.
        pattern->timing = timing;
        notify();
    }

    return true;
}

bool SequencerPatternEngine::setPatternSwing (std::uint64_t patternId, int percent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // An out-of-range percent skips the lookup, so a bad value and an unknown id give the same
    // false. The range starts at 50, so 0 is refused.
    auto* pattern = isInRange (percent, 50, 75) ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    if (pattern->swingPercent != percent)
    {
        pattern->swingPercent = percent;
        notify();
    }

    return true;
}

bool SequencerPatternEngine::setPatternHumanize (std::uint64_t patternId, int percent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = isInRange (percent, 0, 99) ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    // Setting the value already held succeeds without a notification, so the revision does not
    // move.
    if (pattern->humanizePercent != percent)
    {
        pattern->humanizePercent = percent;
        notify();
    }

    return true;
}

bool SequencerPatternEngine::setPatternProbability (std::uint64_t patternId, int percent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = isInRange (percent, 0, 99) ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    if (pattern->probabilityPercent != percent)
    {
        pattern->probabilityPercent = percent;
        notify();
    }

    return true;
}

bool SequencerPatternEngine::setPatternGroup (std::uint64_t patternId, int groupIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = isValidGroupIndex (groupIndex) ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    // Tested before the phrases, so naming the group it already has succeeds for a filled pattern
    // too.
    if (pattern->groupIndex == groupIndex)
        return true;

    // The phrases' pads belong to the old group; such a pattern stays where it is.
    if (! pattern->padPhrases.empty())
        return false;

    pattern->groupIndex = static_cast<std::uint8_t> (groupIndex);
    notify();
    return true;
}

//==============================================================================
std::uint64_t SequencerPatternEngine::addEvent (std::uint64_t patternId, int globalPadIndex, Tick startTick,
                                                const PhraseEventSettings& settings)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // A length of 0 passes this test and later stands for one step; only negative lengths are
    // refused.
    if (! isValidGlobalPadIndex (globalPadIndex) || ! isInRange (settings.velocity, 1, 127) ||
        ! isInRange (settings.nudgePercent, -30, 30) || ! isInRange (settings.key, 0, 127) ||
        ! isInRange (settings.panPercent, -100, 100) || ! isInRange (settings.sliceNumber, 0, 64) ||
        settings.lengthTicks < 0)
        return 0;

    auto* pattern = findMutablePattern (patternId);

    if (pattern == nullptr || ! isPadOfPattern (*pattern, globalPadIndex))
        return 0;

    const auto geometry = pattern->geometry();

    // The start must lie strictly inside the pattern, which leaves at least one tick for the
    // event's length below.
    if (startTick < 0 || startTick >= geometry.lengthTicks)
        return 0;

    if (pattern->eventCount() >= maxEventsPerPattern)
        return 0;

    const Tick wantedLength = settings.lengthTicks > 0 ? settings.lengthTicks : geometry.stepTicks;

    PhraseEvent event;
    event.eventId = nextEventId_++;
    event.startTick = startTick;
    // Cut at the pattern's end: in a pattern of 1000 ticks, 240 ticks wanted at 900 become 100.
    event.lengthTicks = std::min (wantedLength, geometry.lengthTicks - startTick);
    event.velocity = settings.velocity;
    event.nudgePercent = settings.nudgePercent;
    event.key = settings.key;
    event.panPercent = settings.panPercent;
    event.sliceNumber = settings.sliceNumber;

    // Comes after every refusal, so a rejected event does not leave an empty phrase behind.
    auto& phrase = findOrCreatePadPhrase (*pattern, globalPadIndex);
    phrase.events.push_back (event);
    sortPhraseEvents (phrase.events);

    notify();
    // `event` is the local copy, so its id is right wherever the sort has put the stored one.
    return event.eventId;
}

bool SequencerPatternEngine::removeEvent (std::uint64_t patternId, std::uint64_t eventId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = eventId != 0 ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    for (auto& phrase : pattern->padPhrases)
    {
        const auto it = std::find_if (phrase.events.begin(), phrase.events.end(),
                                      [eventId] (const PhraseEvent& e) { return e.eventId == eventId; });

        if (it != phrase.events.end())
        {
            phrase.events.erase (it);
            // May erase the phrase the loop is standing on, if it has no events left and no
            // probability; `phrase` and `it` must not be used after this, hence the return without
            // going on.
            removeEmptyPhrases (*pattern);
            notify();
            return true;
        }
    }

    return false;
}

bool SequencerPatternEngine::moveEvent (std::uint64_t patternId, std::uint64_t eventId, Tick newStartTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = eventId != 0 ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    PadPhrase* phrase = nullptr;
    // The owning phrase is needed as well, because a new start can break the order of its events.
    auto* event = findMutableEvent (*pattern, eventId, &phrase);
    const Tick length = pattern->lengthTicks();

    if (event == nullptr || newStartTick < 0 || newStartTick >= length)
        return false;

    event->startTick = newStartTick;
    // A move can shorten an event but not lengthen it. With 1000 ticks, an event of 300 moved to
    // 800 keeps 200, and still has 200 when moved back.
    event->lengthTicks = std::min (event->lengthTicks, length - newStartTick);
    // From here `event` may point at another event, since the sort moves elements within the
    // vector.
    sortPhraseEvents (phrase->events);

    notify();
    return true;
}

bool SequencerPatternEngine::setEventLength (std::uint64_t patternId, std::uint64_t eventId, Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = eventId != 0 && lengthTicks > 0 ? findMutablePattern (patternId) : nullptr;

    if (pattern == nullptr)
        return false;

    auto* event = findMutableEvent (*pattern, eventId);
    const Tick length = pattern->lengthTicks();

    if (event == nullptr || event->startTick >= length)
        return false;

    // No sort is needed, as the order depends on start and id only.
    event->lengthTicks = std::min (lengthTicks, length - event->startTick);
    notify();
    return true;
}

// Common path of the single-value setters: finds the event, lets `apply` write to it and notifies.
// Callers check the thread and the value range first. `apply` must leave startTick, eventId and
// lengthTicks alone, because neither the order nor the pattern's end is checked afterwards.
template <typename Apply>
bool SequencerPatternEngine::changeEvent (std::uint64_t patternId, std::uint64_t eventId, Apply&& apply)
{
    auto* pattern = eventId != 0 ? findMutablePattern (patternId) : nullptr;
    auto* event = pattern != nullptr ? findMutableEvent (*pattern, eventId) : nullptr;

    if (event == nullptr)
        return false;

    // Stored and announced even when unchanged: editors rely on the notification.
    apply (*event);
    notify();
    return true;
}

bool SequencerPatternEngine::setEventVelocity (std::uint64_t patternId, std::uint64_t eventId, std::int32_t velocity)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The && stops at a bad value before any lookup or notification. Velocity starts at 1, so 0 is
    // refused.
    return isInRange (velocity, 1, 127) &&
           changeEvent (patternId, eventId,
                        [velocity] (PhraseEvent& e) { e.velocity = static_cast<std::uint8_t> (velocity); });
}

bool SequencerPatternEngine::setEventKey (std::uint64_t patternId, std::uint64_t eventId, std::int32_t key)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return isInRange (key, 0, 127) &&
           changeEvent (patternId, eventId, [key] (PhraseEvent& e) { e.key = static_cast<std::uint8_t> (key); });
}

bool SequencerPatternEngine::setEventNudge (std::uint64_t patternId, std::uint64_t eventId, std::int32_t nudgePercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return isInRange (nudgePercent, -30, 30) &&
           changeEvent (patternId, eventId,
                        [nudgePercent] (PhraseEvent& e) { e.nudgePercent = static_cast<std::int8_t> (nudgePercent); });
}

bool SequencerPatternEngine::setEventPan (std::uint64_t patternId, std::uint64_t eventId, std::int32_t panPercent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return isInRange (panPercent, -100, 100) &&
           changeEvent (patternId, eventId,
                        [panPercent] (PhraseEvent& e) { e.panPercent = static_cast<std::int8_t> (panPercent); });
}

bool SequencerPatternEngine::setEventSlice (std::uint64_t patternId, std::uint64_t eventId, std::int32_t sliceNumber)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    return isInRange (sliceNumber, 0, 64) &&
           changeEvent (patternId, eventId,
                        [sliceNumber] (PhraseEvent& e) { e.sliceNumber = static_cast<std::uint8_t> (sliceNumber); });
}

bool SequencerPatternEngine::setPadPhraseProbability (std::uint64_t patternId, int globalPadIndex, int percent)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidGlobalPadIndex (globalPadIndex) || ! isInRange (percent, 0, 99))
        return false;

    auto* pattern = findMutablePattern (patternId);

    if (pattern == nullptr || ! isPadOfPattern (*pattern, globalPadIndex))
        return false;

    if (auto* phrase = findPhraseOfPad (*pattern, globalPadIndex))
    {
        if (phrase->probabilityPercent == percent)
            return true;

        phrase->probabilityPercent = percent;
        // Setting 0 on a phrase without events makes it empty and it is erased here, so `phrase`
        // must not be used afterwards.
        removeEmptyPhrases (*pattern);
        notify();
        return true;
    }

    // A missing phrase already counts as 0 percent, so there is nothing to store and no phrase is
    // created.
    if (percent == 0)
        return true;

    // Creates a phrase without events; its non-zero percent is what keeps removeEmptyPhrases from
    // erasing it.
    findOrCreatePadPhrase (*pattern, globalPadIndex).probabilityPercent = percent;
    notify();
    return true;
}

bool SequencerPatternEngine::removePadPhrase (std::uint64_t patternId, int globalPadIndex)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (! isValidGlobalPadIndex (globalPadIndex))
        return false;

    auto* pattern = findMutablePattern (patternId);

    if (pattern == nullptr || ! isPadOfPattern (*pattern, globalPadIndex))
        return false;

    // Takes the events and the probability with it, unlike removeEvent, which leaves a phrase that
    // still has a probability.
    const auto removed = std::erase_if (pattern->padPhrases, [globalPadIndex] (const PadPhrase& phrase)
                                        { return phrase.globalPadIndex == globalPadIndex; });

    if (removed == 0)
        return false;

    notify();
    return true;
}

bool SequencerPatternEngine::clearPatternEvents (std::uint64_t patternId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* pattern = findMutablePattern (patternId);

    if (pattern == nullptr)
        return false;

    if (! pattern->padPhrases.empty())
    {
        // Drops the phrases themselves, so pad probabilities go too, not only events.
        pattern->padPhrases.clear();
        notify();
    }

    return true;
}

//==============================================================================
const Pattern* SequencerPatternEngine::findPattern (std::uint64_t patternId) const noexcept
{
    if (patternId == 0)
        return nullptr;

    for (const auto& pattern : patterns_)
        if (pattern.patternId == patternId)
            return &pattern;

    return nullptr;
}

bool SequencerPatternEngine::containsPattern (std::uint64_t patternId) const noexcept
{
    return findPattern (patternId) != nullptr;
}

int SequencerPatternEngine::patternCount() const noexcept
{
    return static_cast<int> (patterns_.size());
}

std::uint64_t SequencerPatternEngine::patternIdAt (int index) const noexcept
{
    if (index < 0 || index >= patternCount())
        return 0;

    return patterns_[static_cast<std::size_t> (index)].patternId;
}

int SequencerPatternEngine::patternCountInGroup (int groupIndex) const noexcept
{
    if (! isValidGroupIndex (groupIndex))
        return 0;

    return static_cast<int> (std::count_if (patterns_.begin(), patterns_.end(),
                                            [groupIndex] (const Pattern& p) { return p.groupIndex == groupIndex; }));
}

std::uint64_t SequencerPatternEngine::patternIdInGroupAt (int groupIndex, int n) const noexcept
{
    if (! isValidGroupIndex (groupIndex) || n < 0)
        return 0;

    // n counts down only on patterns of the group, because && skips the decrement for others. With
    // groups 1, 2, 1 and n = 1 for group 1, the first match lowers n to 0 and the third pattern is
    // returned.
    for (const auto& pattern : patterns_)
        if (pattern.groupIndex == groupIndex && n-- == 0)
            return pattern.patternId;

    return 0;
}

int SequencerPatternEngine::indexWithinGroup (std::uint64_t patternId) const noexcept
{
    const auto* pattern = findPattern (patternId);

    if (pattern == nullptr)
        return -1;

    // Counts the patterns of the same group that come before this one in the list, so it is the
    // inverse of patternIdInGroupAt.
    int index = 0;

    for (const auto& candidate : patterns_)
    {
        if (candidate.patternId == patternId)
            return index;

        if (candidate.groupIndex == pattern->groupIndex)
            ++index;
    }

    return -1;
}

Tick SequencerPatternEngine::patternLengthTicks (std::uint64_t patternId) const noexcept
{
    const auto* pattern = findPattern (patternId);
    return pattern != nullptr ? pattern->lengthTicks() : 0;
}

int SequencerPatternEngine::patternStepCount (std::uint64_t patternId) const noexcept
{
    const auto* pattern = findPattern (patternId);
    return pattern != nullptr ? pattern->geometry().stepCount : 0;
}

Tick SequencerPatternEngine::stepStartTick (std::uint64_t patternId, int step) const noexcept
{
    const auto* pattern = findPattern (patternId);

    if (pattern == nullptr)
        return 0;

    const auto geometry = pattern->geometry();

    // The first step also starts at 0, so callers cannot tell it from a refused step by the
    // result.
    if (step < 0 || step >= geometry.stepCount)
        return 0;

    return step * geometry.stepTicks;
}

const PadPhrase* SequencerPatternEngine::findPadPhrase (std::uint64_t patternId, int globalPadIndex) const noexcept
{
    const auto* pattern = isValidGlobalPadIndex (globalPadIndex) ? findPattern (patternId) : nullptr;

    if (pattern == nullptr || ! isPadOfPattern (*pattern, globalPadIndex))
        return nullptr;

    for (const auto& phrase : pattern->padPhrases)
        if (phrase.globalPadIndex == globalPadIndex)
            return &phrase;

    return nullptr;
}

const PadPhrase* SequencerPatternEngine::findPadPhraseById (std::uint64_t patternId,
                                                            std::uint64_t phraseId) const noexcept
{
    const auto* pattern = phraseId != 0 ? findPattern (patternId) : nullptr;

    if (pattern == nullptr)
        return nullptr;

    for (const auto& phrase : pattern->padPhrases)
        if (phrase.phraseId == phraseId)
            return &phrase;

    return nullptr;
}

std::uint64_t SequencerPatternEngine::eventIdAtStep (std::uint64_t patternId, int globalPadIndex,
                                                     int step) const noexcept
{
    const auto* phrase = findPadPhrase (patternId, globalPadIndex);

    if (phrase == nullptr)
        return 0;

    // No null test is needed: findPadPhrase has just found a phrase in this pattern.
    const auto geometry = findPattern (patternId)->geometry();

    if (step < 0 || step >= geometry.stepCount)
        return 0;

    const Tick stepTick = step * geometry.stepTicks;

    // Only an exact start matches; an event one tick off the step is not found, and nudge plays no
    // part. With several on the same step, the first in stored order wins.
    for (const auto& event : phrase->events)
        if (event.startTick == stepTick)
            return event.eventId;

    return 0;
}

int SequencerPatternEngine::barsNeededBySequence (const Sequence& sequence) const noexcept
{
    const Tick barTicks = sequence.barTicks();
    Tick furthestEnd = 0;

    for (const auto& slot : sequence.patternSlots)
    {
        const auto* pattern = findPattern (slot.patternId);

        if (pattern == nullptr)
            continue;

        // The bar length is the sequence's, not the one from the pattern's own signature. The full
        // qualification is needed because the member function of the same name hides the free one.
        const Tick length = qo::sequencer::patternLengthTicks (pattern->bars, barTicks);

        if (length <= 0)
            continue;

        // Saturate instead of overflowing for slots read from damaged files.
        const Tick end = slot.startTick > std::numeric_limits<Tick>::max() - length ? std::numeric_limits<Tick>::max()
                                                                                    : slot.startTick + length;
        furthestEnd = std::max (furthestEnd, end);
    }

    if (furthestEnd <= 0)
        return 1;

    // Rounds up without adding to furthestEnd, which may already be the largest Tick. With bars of
    // 1000 ticks, 2500 gives 2 + 1 = 3 and 2000 gives 2.
    const Tick bars = furthestEnd / barTicks + (furthestEnd % barTicks != 0 ? 1 : 0);
    return static_cast<int> (std::min<Tick> (bars, std::numeric_limits<int>::max()));
}

//==============================================================================
Pattern* SequencerPatternEngine::findMutablePattern (std::uint64_t patternId) noexcept
{
    return const_cast<Pattern*> (findPattern (patternId));
}

PhraseEvent* SequencerPatternEngine::findMutableEvent (Pattern& pattern, std::uint64_t eventId,
                                                       PadPhrase** owner) noexcept
{
    for (auto& phrase : pattern.padPhrases)
    {
        for (auto& event : phrase.events)
        {
            if (event.eventId == eventId)
            {
                // Written only on a hit; after a miss the caller's pointer is as it was.
                if (owner != nullptr)
                    *owner = &phrase;

                return &event;
            }
        }
    }

    return nullptr;
}

PadPhrase& SequencerPatternEngine::findOrCreatePadPhrase (Pattern& pattern, int globalPadIndex)
{
    if (auto* phrase = findPhraseOfPad (pattern, globalPadIndex))
        return *phrase;

    PadPhrase phrase;
    phrase.phraseId = nextPhraseId_++;
    phrase.globalPadIndex = static_cast<std::uint8_t> (globalPadIndex);
    // Appending may move the pattern's other phrases, so pointers to them taken earlier must be
    // fetched again.
    pattern.padPhrases.push_back (std::move (phrase));
    return pattern.padPhrases.back();
}

void SequencerPatternEngine::trimEventsToLength (Pattern& pattern)
{
    const Tick length = pattern.lengthTicks();

    for (auto& phrase : pattern.padPhrases)
    {
        // Must run before the lengths are cut: for a start at or past the end, length - startTick
        // would be zero or negative.
        std::erase_if (phrase.events,
                       [length] (const PhraseEvent& e) { return e.startTick < 0 || e.startTick >= length; });

        // In 1000 ticks an event at 900 lasting 300 keeps 100.
        for (auto& event : phrase.events)
            event.lengthTicks = std::min (event.lengthTicks, length - event.startTick);

        sortPhraseEvents (phrase.events);
    }

    // A phrase that lost all its events survives if it has a probability.
    removeEmptyPhrases (pattern);
}

void SequencerPatternEngine::removeEmptyPhrases (Pattern& pattern)
{
    std::erase_if (pattern.padPhrases,
                   [] (const PadPhrase& phrase) { return phrase.events.empty() && phrase.probabilityPercent == 0; });
}

void SequencerPatternEngine::copyPhrasesWithNewIds (const Pattern& source, Pattern& target)
{
    // Fresh ids in phrase order, then event order; the (start, id) order of
    // each phrase survives because the new ids rise in the old order.
    std::vector<PadPhrase> phrases = source.padPhrases;

    // Runs on a copy, so the source keeps its ids and the target's old phrases stay until the
    // final move.
    for (auto& phrase : phrases)
    {
        phrase.phraseId = nextPhraseId_++;

        for (auto& event : phrase.events)
            event.eventId = nextEventId_++;
    }

    target.padPhrases = std::move (phrases);
}

void SequencerPatternEngine::notify()
{
    // Raised before the callback, so a listener that reads the revision sees the new one. It rises
    // without a listener too.
    ++revision_;

    if (listener_ != nullptr)
        listener_->patternEngineChanged();
}

} // namespace qo::sequencer
