/*
 * Checks how SequencerSequenceEngine turns its sequences into JSON and back: round trips, key
 * order, refused input, defaults, clamping and the dropping of entries that do not fit. Most tests
 * build JSON text with the fixture's helpers, hand it to the store through read() and then compare
 * the stored sequences. A read also takes the pattern engine, because a slot is accepted or
 * dropped by the group and length of its pattern. The patterns therefore have to exist before any
 * text that refers to them is read.
 */
#include "sequencer/SequencerSequenceEngine.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qo::sequencer;

namespace
{
// Going through fromUTF8 keeps names with non-ASCII characters intact; a plain conversion from
// char could change them and break the round trip.
juce::var sequencerSequenceEngineJsonParse (const std::string& text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text.c_str()));
}

// Fifteen decimal places let a tempo such as 133.7 come back as the same double after parsing.
std::string sequencerSequenceEngineJsonToText (const juce::var& value)
{
    return juce::JSON::toString (value, false, 15).toStdString();
}

// The value must hold an object, since its pointer is used directly. The names come out in stored
// order, which is what the key order test compares.
std::vector<std::string> sequencerSequenceEngineJsonKeysOf (const juce::var& object)
{
    std::vector<std::string> keys;

    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.push_back (property.name.toString().toStdString());

    return keys;
}

using Slots = std::vector<SequencePatternSlot>;

class SequencerSequenceEngineJsonTest : public ::testing::Test
{
protected:
    // In 4/4 a bar is 384 ticks, so these patterns last 768, 1536 and 384 ticks in a sequence with
    // the default signature.
    SequencerSequenceEngineJsonTest()
    {
        twoBarsGroup0 = makePattern (0, 2);
        fourBarsGroup0 = makePattern (0, 4);
        oneBarGroup1 = makePattern (1, 1);
    }

    // Uses EXPECT_TRUE because a gtest ASSERT returns without a value and so cannot stand in a
    // function that returns an id.
    std::uint64_t makePattern (int group, int bars)
    {
        const auto id = patterns.createPattern (group, "");
        EXPECT_TRUE (patterns.setPatternBars (id, bars));
        return id;
    }

    /** A section with one sequence (number 1 unless the fields say otherwise) and the given slots. */
    static std::string sectionWithSequence (const std::string& fields, const std::string& slots = "[]")
    {
        // The fields text must be empty or start with a comma. It lands after the first
        // sequenceNumber, so a second sequenceNumber in it replaces the 1, as the case with 99
        // relies on.
        return R"({"sequences":[{"sequenceNumber":1)" + fields + R"(,"patternSlots":)" + slots + "}]}";
    }

    // The start is passed as text so that cases can choose its spelling, such as "768.0", and not
    // just its value.
    static std::string slot (int group, std::uint64_t patternId, const std::string& start)
    {
        return R"({"groupIndex":)" + std::to_string (group) + R"(,"patternId":)" + std::to_string (patternId) +
               R"(,"startTick":)" + start + "}";
    }

    // The assertion ends this helper but not the calling test, so callers check the store's
    // contents themselves.
    void read (const std::string& text)
    {
        ASSERT_TRUE (store.readJson (sequencerSequenceEngineJsonParse (text), patterns)) << text;
    }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine store;
    std::uint64_t twoBarsGroup0 = 0, fourBarsGroup0 = 0, oneBarGroup1 = 0;
};

//==============================================================================
TEST_F (SequencerSequenceEngineJsonTest, WriteReadWriteGivesTheSameTextAndState)
{
    const int first = store.createSequence ("Verse \xe2\x99\xaa");
    store.setSequenceTempo (first, 133.7);
    store.addPatternSlot (patterns, first, 0, twoBarsGroup0, 0);
    store.addPatternSlot (patterns, first, 0, fourBarsGroup0, 768);
    store.addPatternSlot (patterns, first, 1, oneBarGroup1, 384);

    const int second = store.createSequence ("");
    // The signature has to come before the slot: 864 is the start of the fourth 6/8 bar (3 * 288)
    // but lies on no 4/4 bar line.
    store.setSequenceSignature (second, 6, 8);
    store.addPatternSlot (patterns, second, 1, oneBarGroup1, 288 * 3);

    const auto text = sequencerSequenceEngineJsonToText (store.writeJson());

    SequencerSequenceEngine copy;
    // The copy reads with the same pattern engine, as the slots would be dropped if their pattern
    // ids were unknown.
    ASSERT_TRUE (copy.readJson (sequencerSequenceEngineJsonParse (text), patterns));
    EXPECT_EQ (copy.sequences(), store.sequences());
    EXPECT_EQ (sequencerSequenceEngineJsonToText (copy.writeJson()), text);
}

TEST_F (SequencerSequenceEngineJsonTest, KeysAreWrittenInTheirFixedOrder)
{
    const int number = store.createSequence ("A");
    // One slot is needed so that the last check has a slot object whose keys it can list.
    store.addPatternSlot (patterns, number, 0, twoBarsGroup0, 0);
    const auto section = store.writeJson();

    EXPECT_EQ (sequencerSequenceEngineJsonKeysOf (section), (std::vector<std::string>{"sequences"}));
    EXPECT_EQ (sequencerSequenceEngineJsonKeysOf (section["sequences"][0]),
               (std::vector<std::string>{"sequenceNumber", "name", "bars", "tempoBpm", "signatureNumerator",
                                         "signatureDenominator", "patternSlots"}));
    EXPECT_EQ (sequencerSequenceEngineJsonKeysOf (section["sequences"][0]["patternSlots"][0]),
               (std::vector<std::string>{"groupIndex", "patternId", "startTick"}));
}

TEST_F (SequencerSequenceEngineJsonTest, ARefusedReadLeavesTheStoreAlone)
{
    // With a sequence already present, a read that cleared the store before refusing the value
    // would show up.
    store.createSequence ("Kept");
    const auto sequences = store.sequences();
    const auto revision = store.revision();

    // An empty value, an array, a number and a string: none is an object, and that alone makes the
    // read fail.
    for (const auto& value :
         {juce::var(), sequencerSequenceEngineJsonParse ("[]"), sequencerSequenceEngineJsonParse ("3"),
          sequencerSequenceEngineJsonParse (R"("sequences")")})
    {
        EXPECT_FALSE (store.readJson (value, patterns));
        EXPECT_EQ (store.sequences(), sequences);
        EXPECT_EQ (store.revision(), revision);
    }
}

TEST_F (SequencerSequenceEngineJsonTest, AReadReplacesEverySequenceAsOneChange)
{
    store.createSequence ("Old");
    const auto revision = store.revision();

    read (R"({"sequences":[{"sequenceNumber":7,"name":"New"}]})");

    ASSERT_EQ (store.sequenceCount(), 1);
    EXPECT_EQ (store.sequenceNumberAt (0), 7);
    // Dropping "Old" and adding "New" counts as a single revision step.
    EXPECT_EQ (store.revision(), revision + 1);

    // An object without "sequences" is valid input and empties the store, unlike the refused
    // values above.
    read ("{}");
    EXPECT_EQ (store.sequenceCount(), 0);
}

TEST_F (SequencerSequenceEngineJsonTest, SequenceValuesAreCheckedAndClamped)
{
    // When kept is false the whole sequence is dropped, and the remaining numbers are not looked
    // at.
    struct Case
    {
        const char* fields;
        bool kept;
        int number;
        int bars;
        double tempo;
    };

    // A bad number, tempo or signature drops the sequence, while bars are clamped to 1..64. Number
    // 259 is cut to 8 bits first and becomes 3. A tempo given as text falls back to 120, but a
    // number given as text drops the sequence. 5000000000 does not fit in 32 bits, so bars take
    // the default 2. A lone numerator pairs with the default denominator 4: 3/4 is accepted, 6/4
    // is not.
    const Case cases[] = {
        {"", true, 1, 2, 120.0},
        {R"(,"sequenceNumber":0)", false, 0, 0, 0.0},
        {R"(,"sequenceNumber":100)", false, 0, 0, 0.0},
        {R"(,"sequenceNumber":99)", true, 99, 2, 120.0},
        {R"(,"sequenceNumber":259)", true, 3, 2, 120.0},
        {R"(,"sequenceNumber":"2")", false, 0, 0, 0.0},
        {R"(,"tempoBpm":301)", false, 0, 0, 0.0},
        {R"(,"tempoBpm":19.99)", false, 0, 0, 0.0},
        {R"(,"tempoBpm":20)", true, 1, 2, 20.0},
        {R"(,"tempoBpm":300.0)", true, 1, 2, 300.0},
        {R"(,"tempoBpm":"90")", true, 1, 2, 120.0},
        {R"(,"bars":0)", true, 1, 1, 120.0},
        {R"(,"bars":-7)", true, 1, 1, 120.0},
        {R"(,"bars":65)", true, 1, 64, 120.0},
        {R"(,"bars":5000000000)", true, 1, 2, 120.0},
        {R"(,"signatureNumerator":7,"signatureDenominator":4)", false, 0, 0, 0.0},
        {R"(,"signatureNumerator":3)", true, 1, 2, 120.0},
        {R"(,"signatureNumerator":6)", false, 0, 0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fields);
        read (sectionWithSequence (c.fields));
        // Must be an ASSERT, since front() below needs a sequence to be there.
        ASSERT_EQ (store.sequenceCount(), c.kept ? 1 : 0);

        if (! c.kept)
            continue;

        const auto& sequence = store.sequences().front();
        EXPECT_EQ (sequence.sequenceNumber, c.number);
        EXPECT_EQ (sequence.bars, c.bars);
        EXPECT_EQ (sequence.tempoBpm, c.tempo);
    }
}

TEST_F (SequencerSequenceEngineJsonTest, TheFirstSequenceOfANumberWinsAndArrayOrderStays)
{
    // The "x" is skipped because it is not an object. The empty name stays empty here, whereas
    // createSequence would fill one in, and the number 12 becomes the text "12".
    read (R"({"sequences":[{"sequenceNumber":3,"name":"first"},{"sequenceNumber":3,"name":"second"},)"
          R"({"sequenceNumber":1,"name":""},"x",{"sequenceNumber":3,"tempoBpm":500},{"sequenceNumber":2,"name":12}]})");

    ASSERT_EQ (store.sequenceCount(), 3);
    EXPECT_EQ (store.sequenceNumberAt (0), 3);
    EXPECT_EQ (store.sequenceNumberAt (1), 1);
    EXPECT_EQ (store.sequenceNumberAt (2), 2);
    EXPECT_EQ (store.findSequence (3)->name, "first");
    EXPECT_EQ (store.findSequence (1)->name, "");
    EXPECT_EQ (store.findSequence (2)->name, "12");
}

TEST_F (SequencerSequenceEngineJsonTest, SlotsAreKeptOnlyWhenTheyFit)
{
    struct Case
    {
        std::string slots;
        Slots expected;
    };

    const auto p0 = twoBarsGroup0;
    const auto p1 = oneBarGroup1;

    // Where two slots overlap, the one earlier in the array stays, even if it starts later: 384
    // beats 0. Accepted slots end up ordered by group and start. Group 256 is cut to 8 bits and
    // becomes 0, while 8 is refused. A missing startTick means 0, and the stray 4 is skipped.
    const Case cases[] = {
        {"[" + slot (0, p0, "100") + "]", {}},
        {"[" + slot (0, p0, "768") + "]", {{0, p0, 768}}},
        {"[" + slot (0, p0, "768.0") + "]", {{0, p0, 768}}},
        {"[" + slot (0, p0, "-384") + "]", {}},
        {"[" + slot (8, p0, "0") + "]", {}},
        {"[" + slot (256, p0, "0") + "]", {{0, p0, 0}}},
        {"[" + slot (0, 999, "0") + "]", {}},
        {"[" + slot (1, p0, "0") + "]", {}},
        {"[" + slot (0, p0, "0") + "," + slot (0, p0, "384") + "]", {{0, p0, 0}}},
        {"[" + slot (0, p0, "384") + "," + slot (0, p0, "0") + "]", {{0, p0, 384}}},
        {"[" + slot (0, p0, "768") + "," + slot (0, p0, "0") + "," + slot (1, p1, "0") + "]",
         {{0, p0, 0}, {0, p0, 768}, {1, p1, 0}}},
        // Starts whose end the bar count cannot reach, and one whose end overflows.
        {"[" + slot (0, p0, "824633720832000") + "]", {}},
        {"[" + slot (0, p0, "9223372036854775680") + "]", {}},
        {R"([{"groupIndex":0,"patternId":)" + std::to_string (p0) + "}, 4]", {{0, p0, 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slots);
        read (sectionWithSequence ("", c.slots));
        ASSERT_EQ (store.sequenceCount(), 1);
        EXPECT_EQ (store.sequences().front().patternSlots, c.expected);
    }
}

TEST_F (SequencerSequenceEngineJsonTest, SlotsFollowTheSequencesOwnBars)
{
    // 3/4: bars of 288 ticks; the 2-bar pattern lasts 576 ticks here.
    const auto p0 = twoBarsGroup0;
    // 384 is no multiple of 288 and is dropped. The slot at 288 runs to 864, so 576 overlaps it,
    // and 864 just touches its end and fits.
    read (sectionWithSequence (R"(,"signatureNumerator":3)", "[" + slot (0, p0, "384") + "," + slot (0, p0, "288") +
                                                                 "," + slot (0, p0, "576") + "," + slot (0, p0, "864") +
                                                                 "]"));

    EXPECT_EQ (store.sequences().front().patternSlots, (Slots{{0, p0, 288}, {0, p0, 864}}));
    // The last slot ends at 864 + 576 = 1440 ticks, which is 5 bars of 288.
    EXPECT_EQ (store.sequences().front().bars, 5);
}

TEST_F (SequencerSequenceEngineJsonTest, BarsGrowToCoverTheSlots)
{
    // The slot ends at 768 + 1536 = 2304 ticks, so the stored 2 bars become 6.
    read (sectionWithSequence (R"(,"bars":2)", "[" + slot (0, fourBarsGroup0, "768") + "]"));
    EXPECT_EQ (store.sequences().front().bars, 6);

    // Growth may pass 64 bars, unlike the clamp of the stored value.
    read (sectionWithSequence (R"(,"bars":100)", "[" + slot (0, fourBarsGroup0, "38400") + "]"));
    // The slot starts after 38400 / 384 = 100 bars and lasts 4 more, so the 104 comes from the
    // slot and not from the stored 100.
    EXPECT_EQ (store.sequences().front().bars, 104);
}

} // namespace
