/*
 * These tests build small ESPI and Koala projects by hand, turn them into sequencer state text and
 * check the text in two ways. The text is parsed as JSON to compare ticks, names, ids and
 * counters, and in several tests it is also loaded into a real PadAuditionEngine and written out
 * again, which shows whether the engine accepts and keeps what the builder wrote. A bar of four
 * beats is 384 ticks, or 96 a beat, and most of the expected numbers follow from that.
 */
#include "project/foreign/ImportedSequencerState.h"

#include "audio/engine/PadAuditionEngine.h"
#include "tests/project/foreign/ForeignImportTestSupport.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    ImportedSegment segment (int number, int bars, std::vector<ImportedNoteEvent> events)
    {
        return {number, bars, std::move (events)};
    }

    // Pads count from 0 and ticks from the start of the segment, not of the song.
    ImportedNoteEvent hit (int pad, std::int64_t tick, std::int64_t length = 24)
    {
        ImportedNoteEvent event;
        event.padIndex = pad;
        event.startTick = tick;
        event.lengthTicks = length;
        return event;
    }

    // The list must be a JSON array, since getArray returns null for anything else. An item
    // without the key reads as 0.
    std::vector<double> numbersOf (const juce::var& list, const char* key)
    {
        std::vector<double> numbers;

        for (const auto& item : *list.getArray())
            numbers.push_back (static_cast<double> (item[key]));

        return numbers;
    }

    std::vector<juce::String> namesOf (const juce::var& list)
    {
        std::vector<juce::String> names;

        for (const auto& item : *list.getArray())
            names.push_back (item["name"].toString());

        return names;
    }

    /** What the engine keeps of the text: patterns, sequences and song blocks. */
    struct Restored
    {
        int patterns = 0;
        int sequences = 0;
        int blocks = 0;
    };

    Restored restoreInEngine (const std::string& text)
    {
        audio::PadAuditionEngine engine;
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns one.
        EXPECT_TRUE (engine.restoreSequencerState (text));
        // The counts come from what the engine writes back, so a pattern or block that it dropped
        // on loading is missing from them.
        const auto state = test::parseState (engine.serializeSequencerState());
        return {state["PatternEngine"]["patterns"].size(), state["SequenceEngine"]["sequences"].size(),
                state["Arrangement"]["SequenceBlocks"].size()};
    }

    TEST (ImportedSequencerState, ASongStepRepeatsItsSequenceWithNewLocalCopies)
    {
        EspiProject espi;
        // Pad 9 becomes global pad 17: the expected numbers fit eight source pads to a bank and
        // sixteen to a group, so 9 is bank 1, position 1, and 16 + 1 is 17.
        espi.segments = {segment (1, 2, {hit (0, 0), hit (9, 400)}), segment (2, 1, {hit (1, 0)})};
        // Sequence 1 lasts two bars, or 768 ticks, and plays three times from 0, 768 and 1536.
        // Sequence 2 follows at 2304 and lasts 384.
        espi.songSteps = {{1, 3}, {2, 1}};

        const auto state = test::parseState (buildEspiSequencerStateJson (espi));
        const auto& arrangement = state["Arrangement"];

        EXPECT_EQ (numbersOf (arrangement["SequenceBlocks"], "timelineStartTick"),
                   (std::vector<double>{0, 768, 1536, 2304}));
        EXPECT_EQ (numbersOf (arrangement["SequenceBlocks"], "timelineLengthTicks"),
                   (std::vector<double>{768, 768, 768, 384}));
        // Each repeat has a clip of its own for both pads, which makes three pairs and then the
        // single pad of sequence 2.
        EXPECT_EQ (numbersOf (arrangement["PadClips"], "globalPadIndex"),
                   (std::vector<double>{0, 17, 0, 17, 0, 17, 1}));

        std::vector<double> localEventIds;

        for (const auto& phrase : *arrangement["LocalPadPhrases"].getArray())
            for (const auto id : numbersOf (phrase["events"], "eventId"))
                localEventIds.push_back (id);

        // No id occurs twice: three repeats of two notes and one more note take the ids 1 to 7, so
        // a repeat does not reuse the ids of the one before.
        EXPECT_EQ (localEventIds, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
        // Lanes are shared between blocks, one for each pad in use. Three lanes make the next lane
        // id 4, and four blocks make the next block id 5.
        EXPECT_EQ (numbersOf (arrangement["PadLanes"], "globalPadIndex"), (std::vector<double>{0, 1, 17}));
        EXPECT_EQ (static_cast<int> (arrangement["IdCounters"]["nextPadLaneId"]), 4);
        EXPECT_EQ (static_cast<int> (arrangement["IdCounters"]["nextSequenceBlockId"]), 5);

        const auto restored = restoreInEngine (buildEspiSequencerStateJson (espi));
        // Sequence 1 has notes in groups A and B and so makes two patterns, and sequence 2 makes
        // one.
        EXPECT_EQ (restored.patterns, 3);
        EXPECT_EQ (restored.sequences, 2);
        EXPECT_EQ (restored.blocks, 4);
    }

    TEST (ImportedSequencerState, SequencesAreNumberedInOrderAndNamedAfterTheirSegments)
    {
        EspiProject espi;
        // The gap in the numbers and the later pad given first are deliberate: names keep the 3
        // while the sequence number is 2, and the pattern for group A still comes before the one
        // for C.
        espi.segments = {segment (1, 1, {hit (17, 0)}), segment (3, 1, {hit (20, 0), hit (2, 0)})};

        const auto state = test::parseState (buildEspiSequencerStateJson (espi));

        EXPECT_EQ (namesOf (state["SequenceEngine"]["sequences"]),
                   (std::vector<juce::String>{"ESPI SEQUENCE 1", "ESPI SEQUENCE 3"}));
        EXPECT_EQ (numbersOf (state["SequenceEngine"]["sequences"], "sequenceNumber"), (std::vector<double>{1, 2}));
        EXPECT_EQ (namesOf (state["PatternEngine"]["patterns"]),
                   (std::vector<juce::String>{"ESPI SEQ 1 C", "ESPI SEQ 3 A", "ESPI SEQ 3 C"}));
        EXPECT_EQ (numbersOf (state["PatternEngine"]["patterns"][0]["padPhrases"], "globalPadIndex"),
                   (std::vector<double>{33}));
        // There are no song steps, so the sequences exist but nothing is placed on the timeline.
        EXPECT_TRUE (state["Arrangement"]["SequenceBlocks"].getArray()->isEmpty());

        EspiProject empty;
        // A project with no segments still gives complete state, with empty lists and the event
        // counter at its first id.
        const auto nothing = test::parseState (buildEspiSequencerStateJson (empty));
        EXPECT_TRUE (nothing["PatternEngine"]["patterns"].getArray()->isEmpty());
        EXPECT_EQ (static_cast<int> (nothing["PatternEngine"]["nextEventId"]), 1);
    }

    TEST (ImportedSequencerState, AFastProjectKeepsItsSequencesAtTheFastestTempoTheyAccept)
    {
        EspiProject espi;
        espi.tempoBpm = 310.0;
        espi.segments = {segment (1, 1, {hit (0, 0)})};

        const auto text = buildEspiSequencerStateJson (espi);
        const auto state = test::parseState (text);

        EXPECT_DOUBLE_EQ (static_cast<double> (state["Transport"]["bpm"]), 310.0);
        // The transport keeps 310 while the sequence is held at 300. The engine then has to keep
        // that sequence when it loads the text.
        EXPECT_DOUBLE_EQ (static_cast<double> (state["SequenceEngine"]["sequences"][0]["tempoBpm"]), 300.0);
        EXPECT_EQ (restoreInEngine (text).sequences, 1);
    }

    TEST (ImportedSequencerState, KoalaPatternsAreMeasuredInTheBarsOfTheirWrittenSignature)
    {
        struct Case
        {
            int beatsPerBar;
            int numerator;
            std::int64_t barTicks;
        };

        // Three, four and five beats are written as they are, at 96 ticks each. Seven and sixteen
        // are written as four beats, so their bars are 384 ticks long as well.
        for (const auto c : {Case{3, 3, 288}, Case{4, 4, 384}, Case{5, 5, 480}, Case{7, 4, 384}, Case{16, 4, 384}})
        {
            KoalaProject koala;
            koala.beatsPerBar = c.beatsPerBar;
            const auto bars = std::max (koalaMinimumBars (c.beatsPerBar), 1);
            // The second note starts on the last tick of the segment, so its length of 200 is cut
            // to 1. With three beats and one bar that is tick 287 of 288.
            koala.sequences = {segment (1, bars, {hit (0, 0), hit (17, c.barTicks * bars - 1, 200)})};

            const auto text = buildKoalaSequencerStateJson (koala);
            const auto state = test::parseState (text);
            // Pad 0 falls in group A and pad 17 in group B, so the shortened note is in the second
            // pattern.
            const auto& pattern = state["PatternEngine"]["patterns"][1];

            EXPECT_EQ (koalaBarTicks (c.beatsPerBar), c.barTicks);
            EXPECT_EQ (static_cast<int> (state["Transport"]["signatureNumerator"]), c.numerator);
            EXPECT_EQ (static_cast<int> (pattern["signatureNumerator"]), c.numerator);
            EXPECT_EQ (static_cast<double> (pattern["padPhrases"][0]["events"][0]["lengthTicks"]), 1.0);

            // Every note is kept when the engine reads the patterns back.
            audio::PadAuditionEngine engine;
            ASSERT_TRUE (engine.restoreSequencerState (text));
            const auto restored = test::parseState (engine.serializeSequencerState());
            EXPECT_EQ (restored["PatternEngine"]["patterns"].size(), 2) << c.beatsPerBar;
            EXPECT_EQ (restored["PatternEngine"]["patterns"][1]["padPhrases"][0]["events"].size(), 1) << c.beatsPerBar;
            EXPECT_EQ (restored["SequenceEngine"]["sequences"].size(), 1) << c.beatsPerBar;
        }
    }

    TEST (ImportedSequencerState, KoalaKeepsEveryGroupAndSequenceAndOrdersTiesByLength)
    {
        KoalaProject koala;
        // In one bar of 384 ticks, the note at 300 is cut from 200 to 84, and the two notes at 0
        // are ordered by length, 24 before 48. The note at 30000 lies past the end.
        koala.sequences = {segment (2, 1, {hit (5, 300, 200), hit (5, 0, 48), hit (5, 0, 24), hit (40, 30000)}),
                           segment (3, 1, {hit (70, 0)})};
        koala.currentSequence = 2;

        const auto state = test::parseState (buildKoalaSequencerStateJson (koala));
        const auto& patterns = state["PatternEngine"]["patterns"];

        EXPECT_EQ (namesOf (patterns), (std::vector<juce::String>{"KOALA SEQ 2 A", "KOALA SEQ 2 C"}));
        EXPECT_EQ (numbersOf (patterns[0]["padPhrases"][0]["events"], "lengthTicks"),
                   (std::vector<double>{24, 48, 84}));
        // The only note of group C was past the end of the bar, so the pattern stays but holds no
        // phrases.
        EXPECT_TRUE (patterns[1]["padPhrases"].getArray()->isEmpty());
        EXPECT_EQ (namesOf (state["SequenceEngine"]["sequences"]),
                   (std::vector<juce::String>{"KOALA SEQUENCE 2", "KOALA SEQUENCE 3"}));
        // Pad 70 is beyond the 64 pads of four groups, so sequence 3 is kept without any pattern.
        EXPECT_TRUE (state["SequenceEngine"]["sequences"][1]["patternSlots"].getArray()->isEmpty());
        EXPECT_EQ (static_cast<int> (state["Playback"]["activePlaybackSequenceNumber"]), 2);
        EXPECT_TRUE (state["Arrangement"]["PadClips"].getArray()->isEmpty());
    }

    TEST (ImportedSequencerState, ASongOfBillionsOfRepeatsIsTooLargeToImport)
    {
        EspiProject espi;
        espi.segments = {segment (1, 1, {hit (0, 0)})};
        // Each repeat would become a block, and at 384 ticks a bar the song would be
        // 768,000,000,000 ticks long, so the builder has to refuse it before it creates the
        // blocks.
        espi.songSteps = {{1, 2000000000}};

        // EXPECT_THROW checks only the type, so the inner catch compares the message and throws
        // the exception on. Without that second throw the outer check would report that nothing
        // was thrown.
        EXPECT_THROW (
            {
                try
                {
                    buildEspiSequencerStateJson (espi);
                }
                catch (const std::runtime_error& error)
                {
                    EXPECT_STREQ (error.what(), "ESPI project is too large to import.");
                    throw;
                }
            },
            std::runtime_error);
    }

} // namespace
} // namespace qo::project
