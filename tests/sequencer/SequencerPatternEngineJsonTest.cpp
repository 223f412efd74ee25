/*
 * Checks that a pattern store survives being written to JSON and read back, and how reading treats
 * damaged input. Tests either fill the store through its own operations or build a section as
 * text, parse it and hand it to readJson. A successful read replaces the patterns and the id
 * counters, which is why table tests can reuse one store for case after case. The refused inputs
 * here are roots that are not objects and patterns whose phrases disagree about the group; other
 * bad values are repaired or cost only the element that holds them. The fixture's listener counts
 * notifications, so tests can tell one change from several or none.
 */
#include "sequencer/SequencerPatternEngine.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qo::sequencer;

namespace
{
// The count only grows, so tests note it before an action and compare afterwards.
struct CountingListener : SequencerPatternEngine::Listener
{
    void patternEngineChanged() override { ++calls; }
    int calls = 0;
};

juce::var parse (const std::string& text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text.c_str()));
}

// Equal states must give equal text for the round-trip tests, so the layout and the 15 decimal
// places are fixed here.
std::string toText (const juce::var& value)
{
    return juce::JSON::toString (value, false, 15).toStdString();
}

// The keys come back in the order they were set, which the key order test relies on. The value
// must be an object, since its pointer is used without a check.
std::vector<std::string> keysOf (const juce::var& object)
{
    std::vector<std::string> keys;

    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.push_back (property.name.toString().toStdString());

    return keys;
}

/** A section with one pattern (id 1, group 0, 1/16, 2 bars of 4/4) whose pad 0 phrase holds one event. */
std::string sectionWithEvent (const std::string& eventFields)
{
    // The fields are pasted straight after "eventId":1, so they must be empty or begin with a
    // comma. A second "eventId" among them replaces the first.
    return R"({"patterns":[{"patternId":1,"groupIndex":0,"padPhrases":[{"phraseId":1,"globalPadIndex":0,"events":[{"eventId":1)" +
           eventFields + "}]}]}]}";
}

/** A section with one pattern built from the given pattern fields and phrase list. */
std::string sectionWithPattern (const std::string& patternFields, const std::string& phrases = "[]")
{
    // As with events, the pattern fields must be empty or begin with a comma, and the phrase list
    // must be a complete JSON array.
    return R"({"patterns":[{"patternId":1)" + patternFields + R"(,"padPhrases":)" + phrases + "}]}";
}

class SequencerPatternEngineJsonTest : public ::testing::Test
{
protected:
    // Registration happens in the constructor body because the listener is declared after the
    // store and exists only by then.
    SequencerPatternEngineJsonTest() { store.setListener (&listener); }

    /** A store holding one of everything, edited through its own operations. */
    void fillStore()
    {
        // Group 1 covers pads 16 to 31, so the pads 16, 20 and 21 used below belong to this
        // pattern's group. A pad of another group would give a section that readJson refuses.
        const auto first = store.createPattern (1, "Kick line");
        store.setPatternSignature (first, 7, 8);
        store.setPatternTiming (first, 2);
        store.setPatternSwing (first, 62);
        store.setPatternHumanize (first, 12);
        store.setPatternProbability (first, 7);

        // These values differ from what reading fills in for absent fields (velocity 127, key 60,
        // and zero for nudge, pan and slice), so a field lost in writing would show up as a
        // difference.
        PhraseEventSettings loud;
        loud.velocity = 101;
        loud.key = 64;
        loud.lengthTicks = 500;
        loud.nudgePercent = -12;
        loud.panPercent = -80;
        loud.sliceNumber = 9;
        store.addEvent (first, 16, 0, loud);
        store.addEvent (first, 16, 48, {});
        store.addEvent (first, 20, 96, loud);
        // Pad 21 gets a probability but no event, which covers a phrase that is worth storing for
        // its probability alone.
        store.setPadPhraseProbability (first, 21, 30);

        // The name is spelled as UTF-8 bytes, so the round trip also covers text outside ASCII.
        const auto second = store.createPattern (0, "\xc3\xa9t\xc3\xa9");
        store.addEvent (second, 3, 24, {});
    }

    // Gives null when the pattern has no phrase for the pad, which is how tests see that a phrase
    // was dropped.
    const PadPhrase* phrase (std::uint64_t patternId, int pad) const { return store.findPadPhrase (patternId, pad); }

    /** Reads the text into the store, expecting success, and answers the only pattern's phrase of pad 0. */
    const PhraseEvent* onlyEvent (const std::string& text)
    {
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns one. The result is null both when the phrase is gone and when it
        // has no events.
        EXPECT_TRUE (store.readJson (parse (text))) << text;
        const auto* padPhrase = store.findPadPhrase (1, 0);
        return padPhrase != nullptr && ! padPhrase->events.empty() ? &padPhrase->events.front() : nullptr;
    }

    // Runs a read that must fail, then compares patterns, revision, the three counters and the
    // notification count with their earlier values.
    void expectUntouchedBy (const juce::var& section)
    {
        // This has to be a copy, which plain auto ensures. A reference would follow the store and
        // the later comparison would prove nothing.
        const auto patterns = store.patterns();
        const auto revision = store.revision();
        const auto counters = std::vector{store.nextPatternId(), store.nextPhraseId(), store.nextEventId()};
        const auto calls = listener.calls;

        EXPECT_FALSE (store.readJson (section));
        EXPECT_EQ (store.patterns(), patterns);
        EXPECT_EQ (store.revision(), revision);
        EXPECT_EQ ((std::vector{store.nextPatternId(), store.nextPhraseId(), store.nextEventId()}), counters);
        EXPECT_EQ (listener.calls, calls);
    }

    SequencerPatternEngine store;
    CountingListener listener;
};

//==============================================================================
TEST_F (SequencerPatternEngineJsonTest, WriteReadWriteGivesTheSameTextAndState)
{
    fillStore();
    const auto text = toText (store.writeJson());

    // Reading into a fresh store means that whatever matches afterwards came from the text.
    // Revisions are not compared, because the two stores reached this state through different
    // numbers of changes.
    SequencerPatternEngine copy;
    ASSERT_TRUE (copy.readJson (parse (text)));

    EXPECT_EQ (toText (copy.writeJson()), text);
    EXPECT_EQ (copy.patterns(), store.patterns());
    EXPECT_EQ (copy.nextPatternId(), store.nextPatternId());
    EXPECT_EQ (copy.nextPhraseId(), store.nextPhraseId());
    EXPECT_EQ (copy.nextEventId(), store.nextEventId());
}

TEST_F (SequencerPatternEngineJsonTest, KeysAreWrittenInTheirFixedOrder)
{
    // The store must be filled first, since the checks look into the first pattern, its first
    // phrase and that phrase's first event.
    fillStore();
    const auto section = store.writeJson();
    const auto& pattern = section["patterns"][0];
    const auto& padPhrase = pattern["padPhrases"][0];

    EXPECT_EQ (keysOf (section),
               (std::vector<std::string>{"patterns", "nextPatternId", "nextPhraseId", "nextEventId"}));
    EXPECT_EQ (keysOf (pattern),
               (std::vector<std::string>{"patternId", "groupIndex", "name", "bars", "signatureNumerator",
                                         "signatureDenominator", "timing", "swingPercent", "humanizePercent",
                                         "probabilityPercent", "padPhrases"}));
    EXPECT_EQ (keysOf (padPhrase),
               (std::vector<std::string>{"phraseId", "globalPadIndex", "probabilityPercent", "events"}));
    EXPECT_EQ (keysOf (padPhrase["events"][0]),
               (std::vector<std::string>{"eventId", "startTick", "lengthTicks", "velocity", "nudgePercent", "key",
                                         "panPercent", "sliceNumber"}));
}

TEST_F (SequencerPatternEngineJsonTest, IdsBeyondTheExactRangeOfDoublesRoundTrip)
{
    // 2^53 + 1 has no double; 2^63 + 5 and the largest usable id do not fit a signed 64-bit number.
    const std::string text =
        R"({"patterns":[{"patternId":9007199254740993,"padPhrases":[{"phraseId":-9223372036854775803,)"
        R"("globalPadIndex":0,"events":[{"eventId":-2,"startTick":0}]}]}],)"
        R"("nextPatternId":1000000000000000007})";

    // Ids above the signed range appear in JSON as negative numbers: -9223372036854775803 is 2^63
    // + 5 and -2 is 2^64 - 2. The latter is the largest usable id because the counter must still
    // fit one above it, at 2^64 - 1. The stored nextPatternId already exceeds the pattern's id and
    // is kept as it is.
    ASSERT_TRUE (store.readJson (parse (text)));
    ASSERT_EQ (store.patternCount(), 1);
    EXPECT_EQ (store.patternIdAt (0), 9007199254740993ull);
    EXPECT_EQ (store.nextPatternId(), 1000000000000000007ull);
    const auto& padPhrase = store.patterns().front().padPhrases.front();
    EXPECT_EQ (padPhrase.phraseId, 9223372036854775813ull);
    EXPECT_EQ (padPhrase.events.front().eventId, 18446744073709551614ull);
    EXPECT_EQ (store.nextEventId(), 18446744073709551615ull);

    // Had an id passed through a double, 9007199254740993 would be written as 9007199254740992, so
    // the digits themselves are searched for.
    const auto written = toText (store.writeJson());
    EXPECT_NE (written.find ("9007199254740993"), std::string::npos);
    EXPECT_NE (written.find ("1000000000000000007"), std::string::npos);

    SequencerPatternEngine copy;
    ASSERT_TRUE (copy.readJson (parse (written)));
    EXPECT_EQ (toText (copy.writeJson()), written);
}

TEST_F (SequencerPatternEngineJsonTest, ASuccessfulReadIsOneChange)
{
    fillStore();
    const auto revision = store.revision();
    const auto calls = listener.calls;

    // Replacing two patterns with none still raises the revision by one and notifies once, however
    // much content goes away.
    ASSERT_TRUE (store.readJson (parse (R"({"patterns":[]})")));

    EXPECT_EQ (store.patternCount(), 0);
    EXPECT_EQ (store.revision(), revision + 1);
    EXPECT_EQ (listener.calls, calls + 1);
}

TEST_F (SequencerPatternEngineJsonTest, RefusedReadsLeaveTheStoreAlone)
{
    // The store starts with content, so a read that cleared or partly replaced it before failing
    // would be noticed.
    fillStore();

    // A pad's group is its index divided by 16: pad 5 is in group 0, pad 17 in group 1 and pad 40
    // in group 2. The probability of 10 makes a phrase worth keeping even without events.
    const std::vector<std::string> refused{
        "[]",
        "null",
        R"("patterns")",
        // Group 2 declared, but the phrase plays pad 5 of group 0.
        sectionWithPattern (R"(,"groupIndex":2)", R"([{"phraseId":1,"globalPadIndex":5,"probabilityPercent":10}])"),
        // No group declared, phrases in groups 0 and 1.
        sectionWithPattern ("", R"([{"phraseId":1,"globalPadIndex":5,"probabilityPercent":10},)"
                                R"({"phraseId":2,"globalPadIndex":17,"probabilityPercent":10}])"),
        // The conflicting phrase would be dropped for being empty, but still decides the group.
        sectionWithPattern (R"(,"groupIndex":0)", R"([{"phraseId":1,"globalPadIndex":40}])"),
    };

    for (const auto& text : refused)
    {
        SCOPED_TRACE (text);
        expectUntouchedBy (parse (text));
    }

    // A default var holds no value at all and is refused like the parsed texts.
    expectUntouchedBy (juce::var());
}

TEST_F (SequencerPatternEngineJsonTest, PatternSettingsAreCheckedAndRepaired)
{
    struct Case
    {
        const char* fields;
        bool kept;
        int bars;
    };

    // A number outside its range drops the pattern, while a value of the wrong kind or a fraction
    // counts as absent: "4" and 4.5 both leave the default of 2 bars. One bar of 7/8 or 5/4 is
    // raised to two. A numerator of 6 alone fails because it meets the default denominator 4.
    // Pattern id -1 wraps to the largest id, which has no successor for the counter.
    const Case cases[] = {
        {"", true, 2},
        {R"(,"bars":1,"signatureNumerator":7,"signatureDenominator":8)", true, 2},
        {R"(,"bars":1,"signatureNumerator":5,"signatureDenominator":4)", true, 2},
        {R"(,"bars":64)", true, 64},
        {R"(,"bars":0)", false, 0},
        {R"(,"bars":65)", false, 0},
        {R"(,"bars":"4")", true, 2},
        {R"(,"bars":4.0)", true, 4},
        {R"(,"bars":4.5)", true, 2},
        {R"(,"signatureNumerator":7,"signatureDenominator":4)", false, 0},
        {R"(,"signatureNumerator":6)", false, 0},
        {R"(,"timing":9)", false, 0},
        {R"(,"timing":-1)", false, 0},
        {R"(,"swingPercent":49)", false, 0},
        {R"(,"swingPercent":76)", false, 0},
        {R"(,"swingPercent":75)", true, 2},
        {R"(,"humanizePercent":100)", false, 0},
        {R"(,"probabilityPercent":-1)", false, 0},
        {R"(,"patternId":0)", false, 0},
        {R"(,"patternId":"7")", false, 0},
        {R"(,"patternId":-1)", false, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fields);
        // The table's fields come after "patternId":1, so a repeated key overrides it.
        ASSERT_TRUE (store.readJson (parse (sectionWithPattern (c.fields))));
        // The read succeeds even when its only pattern is dropped, so the count is what tells the
        // two outcomes apart.
        ASSERT_EQ (store.patternCount(), c.kept ? 1 : 0);

        // A dropped pattern leaves the list empty, and front() must not be called on it.
        if (c.kept)
        {
            EXPECT_EQ (store.patterns().front().bars, c.bars);
        }
    }
}

TEST_F (SequencerPatternEngineJsonTest, TheGroupComesFromGroupIndexOrFromThePhrases)
{
    struct Case
    {
        const char* fields;
        const char* phrases;
        int group;
    };

    // The declared group is narrowed to 8 bits before its range check, so 259 becomes 3. Group 9
    // is out of range and ignored, leaving pad 100 to decide: 100 / 16 = 6. Pad 200 does not exist
    // and has no say, so the group falls back to 0.
    const Case cases[] = {
        {"",
         R"([{"phraseId":1,"globalPadIndex":16,"probabilityPercent":5},{"phraseId":2,"globalPadIndex":31,"probabilityPercent":5}])",
         1},
        {"", "[]", 0},
        {"", R"([{"phraseId":1,"globalPadIndex":200,"probabilityPercent":5}])", 0},
        {R"(,"groupIndex":3)", "[]", 3},
        {R"(,"groupIndex":259)", "[]", 3},
        {R"(,"groupIndex":9)", R"([{"phraseId":1,"globalPadIndex":100,"probabilityPercent":5}])", 6},
        // An empty phrase is dropped, yet it still tells the group.
        {"", R"([{"phraseId":1,"globalPadIndex":40}])", 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.fields) + c.phrases);
        ASSERT_TRUE (store.readJson (parse (sectionWithPattern (c.fields, c.phrases))));
        ASSERT_EQ (store.patternCount(), 1);
        EXPECT_EQ (store.patterns().front().groupIndex, c.group);
    }
}

TEST_F (SequencerPatternEngineJsonTest, EventValuesAreNarrowedCheckedAndClamped)
{
    struct Case
    {
        const char* fields;
        bool kept;
        PhraseEvent expected;
    };

    // Builds the expected event with id 1, as sectionWithEvent writes it. The default arguments
    // are the values reading supplies for absent fields, so a case names only what differs. The
    // casts are needed because brace initialisation rejects narrowing from int.
    const auto event =
        [] (Tick start, Tick length, int velocity = 127, int nudge = 0, int key = 60, int pan = 0, int slice = 0)
    {
        return PhraseEvent{1,
                           start,
                           length,
                           static_cast<std::uint8_t> (velocity),
                           static_cast<std::int8_t> (nudge),
                           static_cast<std::uint8_t> (key),
                           static_cast<std::int8_t> (pan),
                           static_cast<std::uint8_t> (slice)};
    };

    // Small fields are narrowed to 8 bits first and checked afterwards: velocity 300 becomes 44
    // and passes, 128 stays 128 and fails, and pan 156 becomes -100. Lengths are cut at the
    // pattern's end, so 200 ticks from 700 leave 768 - 700 = 68. The start 767.9 is cut to 767,
    // and a length of 1e300 then shrinks to the one remaining tick.
    const Case cases[] = {
        // No "lengthTicks": one step of the pattern's timing (1/16).
        {"", true, event (0, 24)},
        {R"(,"startTick":96,"lengthTicks":10,"velocity":90,"nudgePercent":-30,"key":0,"panPercent":100,"sliceNumber":64)",
         true, event (96, 10, 90, -30, 0, 100, 64)},
        {R"(,"velocity":0)", false, {}},
        {R"(,"velocity":300)", true, event (0, 24, 44)},
        {R"(,"velocity":128)", false, {}},
        {R"(,"velocity":100.0)", true, event (0, 24, 100)},
        {R"(,"velocity":"100")", true, event (0, 24, 127)},
        {R"(,"nudgePercent":31)", false, {}},
        {R"(,"nudgePercent":-31)", false, {}},
        {R"(,"key":128)", false, {}},
        {R"(,"panPercent":-101)", false, {}},
        {R"(,"panPercent":156)", true, event (0, 24, 127, 0, 60, -100)},
        {R"(,"sliceNumber":65)", false, {}},
        // The pattern is 768 ticks long.
        {R"(,"startTick":768)", false, {}},
        {R"(,"startTick":-1)", false, {}},
        {R"(,"startTick":700,"lengthTicks":200)", true, event (700, 68)},
        {R"(,"startTick":767.9,"lengthTicks":1e300)", true, event (767, 1)},
        {R"(,"lengthTicks":0)", false, {}},
        {R"(,"lengthTicks":-5)", false, {}},
        {R"(,"eventId":0)", false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fields);
        const auto* read = onlyEvent (sectionWithEvent (c.fields));

        // A rejected event leaves its phrase with neither events nor a probability, so the phrase
        // goes too and the lookup finds nothing.
        if (! c.kept)
        {
            EXPECT_EQ (read, nullptr);
            continue;
        }

        ASSERT_NE (read, nullptr);
        EXPECT_EQ (*read, c.expected);
    }
}

TEST_F (SequencerPatternEngineJsonTest, DefaultEventLengthFollowsThePatternTiming)
{
    ASSERT_TRUE (store.readJson (parse (R"({"patterns":[{"patternId":1,"timing":0,"padPhrases":[)"
                                        R"({"phraseId":1,"globalPadIndex":0,"events":[{"eventId":1}]}]}]})")));
    // With timing 0 a step is a quarter note: two 4/4 bars are 768 ticks, so one beat is 768 / 8 =
    // 96. The default timing gives 24 instead.
    ASSERT_NE (phrase (1, 0), nullptr);
    EXPECT_EQ (phrase (1, 0)->events.front().lengthTicks, 96);
}

TEST_F (SequencerPatternEngineJsonTest, PhrasesAreKeptOnlyWhenTheyCarrySomething)
{
    // Pad 0 loses its only event and has no probability, so it goes. Pad 1 loses its event too but
    // stays for its probability of 30. Pad 2 has a valid event, yet a probability of 100 is out of
    // range and drops the whole phrase, as does phrase id 0 on pad 3. The bare 7 and the "x" are
    // passed over without harming their neighbours.
    const std::string phrases =
        R"([)"
        R"({"phraseId":1,"globalPadIndex":0,"events":[{"eventId":1,"velocity":0}]},)"
        R"({"phraseId":2,"globalPadIndex":1,"probabilityPercent":30,"events":[{"eventId":2,"velocity":0}]},)"
        R"({"phraseId":3,"globalPadIndex":2,"probabilityPercent":100,"events":[{"eventId":3}]},)"
        R"({"phraseId":0,"globalPadIndex":3,"events":[{"eventId":4}]},)"
        R"(7,)"
        R"({"phraseId":5,"globalPadIndex":4,"events":[{"eventId":5}, "x"]}])";

    ASSERT_TRUE (store.readJson (parse (sectionWithPattern ("", phrases))));

    EXPECT_EQ (phrase (1, 0), nullptr);
    ASSERT_NE (phrase (1, 1), nullptr);
    EXPECT_TRUE (phrase (1, 1)->events.empty());
    EXPECT_EQ (phrase (1, 2), nullptr);
    EXPECT_EQ (phrase (1, 3), nullptr);
    ASSERT_NE (phrase (1, 4), nullptr);
    EXPECT_EQ (phrase (1, 4)->events.size(), 1u);

    // The probability-only phrase is written with an empty "events" array.
    const auto written = store.writeJson();
    // Index 0 is the phrase of pad 1, because the one for pad 0 was dropped on reading.
    const auto& kept = written["patterns"][0]["padPhrases"][0];
    EXPECT_EQ (static_cast<int> (kept["probabilityPercent"]), 30);
    // The kind is checked first because size() also gives 0 for a var that is no array, so a
    // missing "events" key would pass the size check alone.
    ASSERT_TRUE (kept["events"].isArray());
    EXPECT_EQ (kept["events"].size(), 0);
}

TEST_F (SequencerPatternEngineJsonTest, ASecondPhraseForTheSamePadIsDropped)
{
    // Phrase 1 is empty and dropped before it can claim the pad, so phrase 2 is the first to hold
    // it and phrase 3 is the duplicate.
    const std::string phrases = R"([{"phraseId":1,"globalPadIndex":0},)"
                                R"({"phraseId":2,"globalPadIndex":0,"events":[{"eventId":1,"startTick":0}]},)"
                                R"({"phraseId":3,"globalPadIndex":0,"events":[{"eventId":2,"startTick":24}]}])";

    ASSERT_TRUE (store.readJson (parse (sectionWithPattern ("", phrases))));

    ASSERT_EQ (store.patterns().front().padPhrases.size(), 1u);
    EXPECT_EQ (phrase (1, 0)->phraseId, 2u);
    // The dropped phrase 3 and its event 2 do not push the counters up: they stand one above the
    // kept phrase 2 and event 1.
    EXPECT_EQ (store.nextPhraseId(), 3u);
    EXPECT_EQ (store.nextEventId(), 2u);
}

TEST_F (SequencerPatternEngineJsonTest, EventsAreSortedByStartThenId)
{
    const auto text = sectionWithPattern ("", R"([{"phraseId":1,"globalPadIndex":0,"events":[)"
                                              R"({"eventId":9,"startTick":48},{"eventId":4,"startTick":96},)"
                                              R"({"eventId":7,"startTick":0},{"eventId":2,"startTick":48}]}])");
    ASSERT_TRUE (store.readJson (parse (text)));

    std::vector<std::uint64_t> ids;

    for (const auto& e : phrase (1, 0)->events)
        ids.push_back (e.eventId);

    // Events 9 and 2 both start at tick 48, so the smaller id comes first although it was listed
    // last.
    EXPECT_EQ (ids, (std::vector<std::uint64_t>{7, 2, 9, 4}));
}

TEST_F (SequencerPatternEngineJsonTest, CountersRiseAboveTheLargestKeptIds)
{
    struct Case
    {
        const char* counters;
        std::uint64_t pattern, phrase, event;
    };

    // Kept: pattern 3, phrase 6, event 9; the dropped phrase 50 and event 60 do not count.
    const std::string body =
        R"({"patterns":[{"patternId":3,"padPhrases":[)"
        R"({"phraseId":6,"globalPadIndex":0,"events":[{"eventId":9},{"eventId":60,"velocity":0}]},)"
        R"({"phraseId":50,"globalPadIndex":1}]}])";

    // A stored counter counts only when it is above every kept id: nextEventId 5 is raised to 10,
    // while nextPatternId 100 stays. The text "500" is ignored, and whole reals such as 4.0 and
    // 1e16 are accepted.
    const Case cases[] = {
        {R"(,"nextEventId":5)", 4, 7, 10},
        {"", 4, 7, 10},
        {R"(,"nextPatternId":100,"nextPhraseId":0,"nextEventId":"500")", 100, 7, 10},
        {R"(,"nextPatternId":4.0,"nextPhraseId":1e16)", 4, 10000000000000000ull, 10},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.counters);
        // The body leaves its outermost object open so that the counters can be added before the
        // closing brace.
        ASSERT_TRUE (store.readJson (parse (body + c.counters + "}")));
        EXPECT_EQ (store.nextPatternId(), c.pattern);
        EXPECT_EQ (store.nextPhraseId(), c.phrase);
        EXPECT_EQ (store.nextEventId(), c.event);
    }

    // An empty object is a valid section without patterns. The counters return to 1, so nothing
    // carries over from the reads before it.
    ASSERT_TRUE (store.readJson (parse ("{}")));
    EXPECT_EQ (store.nextPatternId(), 1u);
    EXPECT_EQ (store.nextPhraseId(), 1u);
    EXPECT_EQ (store.nextEventId(), 1u);
}

TEST_F (SequencerPatternEngineJsonTest, APatternNeverHoldsMoreEventsThanTheStoreAllows)
{
    // 64 bars of 1/32t steps give room for far more events than the limit.
    juce::Array<juce::var> events;

    // Each event has its own tick, and the last one at 8999 lies well inside 64 bars of 384 ticks,
    // or 24576. None is therefore dropped for its position, and only the limit can reduce their
    // number.
    for (int i = 0; i < 9000; ++i)
    {
        juce::DynamicObject::Ptr event (new juce::DynamicObject());
        // Ids start at 1 because an event with id 0 is dropped.
        event->setProperty ("eventId", i + 1);
        event->setProperty ("startTick", i);
        // The var shares ownership of the object, so the event outlives the pointer that ends with
        // this pass of the loop.
        events.add (juce::var (event.get()));
    }

    auto section = parse (sectionWithPattern (R"(,"bars":64)", R"([{"phraseId":1,"globalPadIndex":0}])"));
    // Objects inside a var are shared by reference, so setting the property here changes the
    // phrase within section itself.
    section["patterns"][0]["padPhrases"][0].getDynamicObject()->setProperty ("events", events);

    ASSERT_TRUE (store.readJson (section));
    // Surplus events are left out and the read still succeeds, so an overfull pattern is shortened
    // and not refused.
    EXPECT_EQ (store.patterns().front().eventCount(), SequencerPatternEngine::maxEventsPerPattern);
}

TEST_F (SequencerPatternEngineJsonTest, NonObjectElementsAndWrongKindsAreSkipped)
{
    ASSERT_TRUE (store.readJson (parse (R"({"patterns":[1,"x",null,[],{"patternId":2}]})")));
    ASSERT_EQ (store.patternCount(), 1);
    EXPECT_EQ (store.patternIdAt (0), 2u);

    // A "patterns" value that is an object and not an array counts as no patterns. The read still
    // succeeds and removes pattern 2 left by the previous read.
    ASSERT_TRUE (store.readJson (parse (R"({"patterns":{"patternId":2}})")));
    EXPECT_EQ (store.patternCount(), 0);
}

TEST_F (SequencerPatternEngineJsonTest, NamesReadByTheTextRule)
{
    ASSERT_TRUE (
        store.readJson (parse (R"({"patterns":[{"patternId":1,"name":12},{"patternId":2,"name":"B\u00e9"}]})")));
    EXPECT_EQ (store.findPattern (1)->name, "12");
    EXPECT_EQ (store.findPattern (2)->name, "B\xc3\xa9");
}

} // namespace
