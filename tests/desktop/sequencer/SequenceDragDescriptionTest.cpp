/*
 * Checks both directions of the description that a dragged sequence carries as a juce::var. The
 * reader tests start from a valid hand-built object and spoil one property at a time, so a changed
 * result points to that property. The writer tests build descriptions from an engine, or from
 * none, and the first of them passes its result through the reader, which ties the two formats
 * together.
 */
#include "desktop/sequencer/SequenceDragDescription.h"

#include "tests/desktop/sequencer/SequencerTestEngine.h"

#include <gtest/gtest.h>

#include <array>

using namespace qo::desktop;

namespace
{
// Starts from a complete, valid description and replaces a single property. A void value removes
// the property instead, which is how the cases written with {} describe a missing key.
juce::var sequenceDescriptionWith (const char* key, const juce::var& value)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("type", "qostudio.desktop.sequence");
    object->setProperty ("sequenceNumber", 7);
    object->setProperty ("name", "Verse");
    object->setProperty ("bars", 4);
    object->setProperty ("signatureNumerator", 6);
    object->setProperty ("signatureDenominator", 8);

    if (value.isVoid())
        object->removeProperty (key);
    else
        object->setProperty (key, value);

    // The var takes its own reference to the object, so the object outlives the local Ptr.
    return juce::var (object.get());
}
} // namespace

TEST (SequenceDragReader, RefusesOtherTypesAndNumberZero)
{
    // Number 0 and negative numbers are refused, not raised to 1, whereas numbers above the range
    // are clamped.
    const struct
    {
        const char* what;
        juce::var value;
    } refused[] = {
        {"another type", sequenceDescriptionWith ("type", "qostudio.desktop.pattern")},
        {"no object", juce::var (7)},
        {"number 0", sequenceDescriptionWith ("sequenceNumber", 0)},
        {"no number", sequenceDescriptionWith ("sequenceNumber", {})},
        {"negative number", sequenceDescriptionWith ("sequenceNumber", -4)},
    };

    for (const auto& c : refused)
        EXPECT_FALSE (sequenceDragFromDescription (c.value).has_value()) << c.what;
}

TEST (SequenceDragReader, ClampsTheNumberAndNamesABlankSequenceByIt)
{
    // Each row gives the changed key and the whole expected result. 300 is held at 255, the text
    // "12 " is read as 12, and -2 bars become 1. A denominator of 4 would make 6/4, which is not
    // kept: both halves fall back to 4/4.
    const struct
    {
        const char* key;
        juce::var value;
        int number;
        juce::String name;
        int bars, numerator, denominator;
    } cases[] = {
        {"name", "Verse", 7, "Verse", 4, 6, 8},           {"sequenceNumber", 300, 255, "Verse", 4, 6, 8},
        {"sequenceNumber", "12 ", 12, "Verse", 4, 6, 8},  {"name", "   ", 7, "SEQUENCE 7", 4, 6, 8},
        {"name", {}, 7, "SEQUENCE 7", 4, 6, 8},           {"bars", -2, 7, "Verse", 1, 6, 8},
        {"signatureDenominator", 4, 7, "Verse", 4, 4, 4},
    };

    for (const auto& c : cases)
    {
        const auto drag = sequenceDragFromDescription (sequenceDescriptionWith (c.key, c.value));
        // Stops the test here, because the lines below dereference the optional.
        ASSERT_TRUE (drag.has_value()) << c.key << " " << c.value.toString();
        EXPECT_EQ (drag->sequenceNumber, c.number) << c.key;
        EXPECT_EQ (drag->name, c.name) << c.key;
        EXPECT_EQ (drag->bars, c.bars) << c.key;
        EXPECT_EQ (drag->signatureNumerator, c.numerator) << c.key;
        EXPECT_EQ (drag->signatureDenominator, c.denominator) << c.key;
    }
}

TEST (SequenceDragWriter, WritesTheDisplayNameTheWholeBarsAndTheSignatureOfAnExistingSequence)
{
    qo::test::SequencerTestEngine fixture;
    const auto pattern = fixture.addPattern (0, "", {{0, 0}});
    fixture.patterns().setPatternBars (pattern, 4);
    const auto number = fixture.sequences().createSequence ("  verse ");
    fixture.sequences().setSequenceSignature (number, 7, 8);
    fixture.sequences().addPatternSlot (fixture.patterns(), number, 0, pattern, 0);

    const auto value = createSequenceDragDescription (&fixture.engine, static_cast<std::uint8_t> (number));
    const auto drag = sequenceDragFromDescription (value);
    ASSERT_TRUE (drag.has_value());
    EXPECT_EQ (drag->sequenceNumber, number);
    EXPECT_EQ (drag->name, "VERSE");
    EXPECT_EQ (drag->bars, 4) << "the 4-bar slot grows the 2-bar sequence";
    EXPECT_EQ (drag->signatureNumerator, 7);
    EXPECT_EQ (drag->signatureDenominator, 8);

    auto* object = value.getDynamicObject();
    const juce::StringArray keys{"type", "sequenceNumber",     "name",
                                 "bars", "signatureNumerator", "signatureDenominator"};

    // Compares by index, so the order in which the properties are written is fixed as well as
    // their names.
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (object->getProperties().getName (i).toString(), keys[i]);
}

TEST (SequenceDragWriter, AMissingSequenceKeepsItsNumberWithTheDefaultNameAndOneBar)
{
    qo::test::SequencerTestEngine fixture;

    // No engine and an engine without sequence 42 must give the same description. It has four
    // properties instead of six, as there is no signature to report.
    for (const qo::audio::PadAuditionEngine* engine :
         std::array<const qo::audio::PadAuditionEngine*, 2>{nullptr, &fixture.engine})
    {
        const auto value = createSequenceDragDescription (engine, 42);
        EXPECT_EQ (value.getDynamicObject()->getProperties().size(), 4);
        EXPECT_EQ (static_cast<int> (value["sequenceNumber"]), 42);
        EXPECT_EQ (value["name"].toString(), "SEQUENCE 42");
        EXPECT_EQ (static_cast<int> (value["bars"]), 1);
    }

    // The writer raises number 0 to 1, so what it writes is a number that the reader accepts.
    EXPECT_EQ (createSequenceDragDescription (nullptr, 0)["name"].toString(), "SEQUENCE 1");
}
