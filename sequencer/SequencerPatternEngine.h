#pragma once

#include "domain/ThreadContract.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"
#include "sequencer/StoreIdentity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace juce
{
class var;
}

namespace qo::sequencer
{

class JsonOutput;

/**
    The pattern store: every pattern of the open project with its pad phrases
    and their events.

    It hands out pattern, phrase and event ids (one counter per kind, starting
    at 1, never reused while the store lives, kept by `clearPatterns`), keeps
    each phrase's events in (start, id) order, enforces the value ranges and
    the limit of 8192 events per pattern, and counts every change in
    `revision`.

    Message thread only (the thread that built the store; every change
    checks it in debug builds); not thread-safe and takes no locks. Every operation
    that changes the store increments the revision and then calls the one
    listener (if set) before returning; a refusal (false or 0) or an operation
    that finds nothing to change leaves the store, the revision and the
    listener alone. Nothing throws.

    Pointers returned by the queries stay valid only until the next change.
*/
class SequencerPatternEngine
{
public:
    /** Told after each change, on the message thread, inside the changing call. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void patternEngineChanged() = 0;
    };

    static constexpr std::size_t maxEventsPerPattern = 8192;

    SequencerPatternEngine() = default;

    //==============================================================================
    // Patterns

    /** A new 2-bar 4/4 1/16 pattern at the end of the list; 0 for a group outside 0..7. */
    std::uint64_t createPattern (int groupIndex, const std::string& name);

    /** Sequences and the arrangement that refer to the pattern are not touched. */
    bool removePattern (std::uint64_t patternId);

    /** Removes every pattern; the id counters keep their values. */
    void clearPatterns();

    /**
        Appends a copy with fresh pattern, phrase and event ids and answers its
        id through newPatternId (0 and false for a missing pattern).
    */
    bool duplicatePattern (std::uint64_t patternId, std::uint64_t& newPatternId);

    /**
        The target keeps its id and place and takes the source's group,
        settings and phrases (with fresh ids); an empty name takes the source's.
    */
    bool copyPatternInto (std::uint64_t sourcePatternId, std::uint64_t targetPatternId, const std::string& name);

    /** Doubles a 1, 2, 4 or 8 bar pattern, repeating its events one old length later. */
    bool doublePattern (std::uint64_t patternId);

    /** Stores the name; a change even when the name is the same. */
    bool renamePattern (std::uint64_t patternId, const std::string& name);

    /** Bars are kept within the signature's minimum..64; events are trimmed to the new length. */
    bool setPatternBars (std::uint64_t patternId, int bars);

    /** One of the five valid signatures; bars are raised to its minimum and events trimmed. */
    bool setPatternSignature (std::uint64_t patternId, int numerator, int denominator);

    /** Timing 0..8; events are not moved. */
    bool setPatternTiming (std::uint64_t patternId, int timing);

    /** 50..75. */
    bool setPatternSwing (std::uint64_t patternId, int percent);

    /** 0..99. */
    bool setPatternHumanize (std::uint64_t patternId, int percent);

    /** 0..99. */
    bool setPatternProbability (std::uint64_t patternId, int percent);

    /** A pattern moves to another group only while it has no pad phrase. */
    bool setPatternGroup (std::uint64_t patternId, int groupIndex);

    //==============================================================================
    // Events and phrases

    /** The new event's id, or 0 when refused. */
    std::uint64_t addEvent (std::uint64_t patternId, int globalPadIndex, Tick startTick,
                            const PhraseEventSettings& settings);

    /** Also removes the pattern's phrases left without events and with probability 0. */
    bool removeEvent (std::uint64_t patternId, std::uint64_t eventId);

    /** The event stays in its phrase; its length is cut at the pattern's end. */
    bool moveEvent (std::uint64_t patternId, std::uint64_t eventId, Tick newStartTick);

    /** The stored length is the request cut at the pattern's end. */
    bool setEventLength (std::uint64_t patternId, std::uint64_t eventId, Tick lengthTicks);

    /** The event setters store the value (also an unchanged one) and notify. 1..127. */
    bool setEventVelocity (std::uint64_t patternId, std::uint64_t eventId, std::int32_t velocity);
    /** 0..127. */
    bool setEventKey (std::uint64_t patternId, std::uint64_t eventId, std::int32_t key);
    /** -30..30. */
    bool setEventNudge (std::uint64_t patternId, std::uint64_t eventId, std::int32_t nudgePercent);
    /** -100..100. */
    bool setEventPan (std::uint64_t patternId, std::uint64_t eventId, std::int32_t panPercent);
    /** 0..64. */
    bool setEventSlice (std::uint64_t patternId, std::uint64_t eventId, std::int32_t sliceNumber);

    /** 0..99; creates the pad's phrase when needed and drops it again at 0 when it is empty. */
    bool setPadPhraseProbability (std::uint64_t patternId, int globalPadIndex, int percent);

    /** Removes the pad's phrase with all its events; false when it had none. */
    bool removePadPhrase (std::uint64_t patternId, int globalPadIndex);

    /** Removes every phrase of the pattern; true for any existing pattern. */
    bool clearPatternEvents (std::uint64_t patternId);

    //==============================================================================
    // Queries

    const Pattern* findPattern (std::uint64_t patternId) const noexcept;
    bool containsPattern (std::uint64_t patternId) const noexcept;

    int patternCount() const noexcept;
    /** 0 outside 0..count-1. */
    std::uint64_t patternIdAt (int index) const noexcept;

    /** 0 for a group outside 0..7. */
    int patternCountInGroup (int groupIndex) const noexcept;
    /** The id of the n-th pattern of the group in list order; 0 when there is none. */
    std::uint64_t patternIdInGroupAt (int groupIndex, int n) const noexcept;
    /** The pattern's 0-based place among its group's patterns in list order; -1 when absent. */
    int indexWithinGroup (std::uint64_t patternId) const noexcept;

    /** The geometry's length; 0 for a missing pattern. */
    Tick patternLengthTicks (std::uint64_t patternId) const noexcept;
    /** The geometry's step count; 0 for a missing pattern. */
    int patternStepCount (std::uint64_t patternId) const noexcept;
    /** step x step ticks for a step in 0..stepCount-1, else 0. */
    Tick stepStartTick (std::uint64_t patternId, int step) const noexcept;

    /** The pad's phrase; null for an invalid pad, a pad of another group or no phrase. */
    const PadPhrase* findPadPhrase (std::uint64_t patternId, int globalPadIndex) const noexcept;
    /** Null for phrase id 0 or no such phrase in the pattern. */
    const PadPhrase* findPadPhraseById (std::uint64_t patternId, std::uint64_t phraseId) const noexcept;

    /** The first of the pad's events that starts exactly on the step; 0 when none. */
    std::uint64_t eventIdAtStep (std::uint64_t patternId, int globalPadIndex, int step) const noexcept;

    /**
        Bars the sequence's slots cover, in the sequence's own bar length: 1
        without slots or when no slot's pattern exists with a positive length.
    */
    int barsNeededBySequence (const Sequence& sequence) const noexcept;

    const std::vector<Pattern>& patterns() const noexcept { return patterns_; }

    std::uint64_t nextPatternId() const noexcept { return nextPatternId_; }
    std::uint64_t nextPhraseId() const noexcept { return nextPhraseId_; }
    std::uint64_t nextEventId() const noexcept { return nextEventId_; }

    /** A change stamp: incremented once by every change. */
    std::uint64_t revision() const noexcept { return revision_; }
    /** Renewed whenever the store is made, copied or moved: with `revision`, one content. */
    std::uint64_t identity() const noexcept { return identity_.get(); }

    //==============================================================================
    // Stored state ("PatternEngine" section of the sequencer state)

    /**
        Every pattern with its id counters, leaving out events outside their
        pattern and phrases that hold neither events nor a probability; long
        events are written cut at the pattern's end.
    */
    juce::var writeJson() const;
    /** The same section written into `out` (the tree above, or its text without a tree). */
    void writeJson (JsonOutput& out) const;

    /**
        Replaces every pattern and the three id counters with the section's,
        skipping what is invalid and raising each counter above the largest id
        kept. False, with the store untouched, when the value is not an object
        or a pattern's phrases lie in two groups; otherwise one change.
    */
    bool readJson (const juce::var& section);

    //==============================================================================
    /**
        Stores the listener (not owned); null removes it. To batch several
        changes into one notification, remove the listener, change the store,
        set it again and notify it yourself.
    */
    void setListener (Listener* newListener) noexcept { listener_ = newListener; }
    Listener* getListener() const noexcept { return listener_; }

private:
    Pattern* findMutablePattern (std::uint64_t patternId) noexcept;
    PhraseEvent* findMutableEvent (Pattern& pattern, std::uint64_t eventId, PadPhrase** owner = nullptr) noexcept;

    PadPhrase& findOrCreatePadPhrase (Pattern& pattern, int globalPadIndex);
    static void trimEventsToLength (Pattern& pattern);
    static void removeEmptyPhrases (Pattern& pattern);
    void copyPhrasesWithNewIds (const Pattern& source, Pattern& target);

    template <typename Apply> bool changeEvent (std::uint64_t patternId, std::uint64_t eventId, Apply&& apply);

    void notify();

    // Every change checks it is made on the thread that built the store.
    domain::OwnerThread ownerThread;
    std::vector<Pattern> patterns_;
    std::uint64_t nextPatternId_ = 1;
    std::uint64_t nextPhraseId_ = 1;
    std::uint64_t nextEventId_ = 1;
    std::uint64_t revision_ = 0;
    StoreIdentity identity_;
    Listener* listener_ = nullptr;
};

} // namespace qo::sequencer
