/*
 * Tests how PadAuditionEngine saves its sequencer state to JSON and restores it. The helpers fill
 * an engine with non-default settings, so a restore that drops or keeps something shows up against
 * known values. Most tests then edit or hand-write a document, restore it into such an engine and
 * read the result back through getters or a second write. Refused documents are judged by
 * comparing a snapshot taken before with one taken after. The fixture-based tests add rendering,
 * to see what a restore does to running playback. The last test holds the direct text writer to
 * the layout of the juce::var tree.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "sequencer/JsonDocumentText.h"
#include "tests/audio/support/PreparedEngineTest.h"
#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qo::audio
{
namespace
{
    // 2^53 - 1 is 9007199254740991. Up to here a double holds every whole number exactly, so an id
    // that passes through a JSON number as a double still keeps its last digit.
    constexpr std::uint64_t largestExactId = (std::uint64_t{1} << 53) - 1;

    // The byte length is passed along, so the text is decoded as UTF-8 up to its real end. Input
    // that does not parse gives a void var rather than an error.
    juce::var parseJson (const std::string& text)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    }

    // A juce::var shares its object by reference count, so this edits the document itself even
    // though the var is const. The var must hold an object, because getDynamicObject() gives null
    // for anything else. A key that already exists keeps its place in the order.
    void setKey (const juce::var& object, const char* key, const juce::var& value)
    {
        object.getDynamicObject()->setProperty (key, value);
    }

    // JUCE keeps properties in insertion order, so the result is the order in which the writer set
    // them. The var must hold an object.
    std::vector<std::string> keysOf (const juce::var& object)
    {
        std::vector<std::string> keys;

        for (const auto& property : object.getDynamicObject()->getProperties())
            keys.push_back (property.name.toString().toStdString());

        return keys;
    }

    /** What a refused restore must leave alone. */
    struct EngineState
    {
        // The complete saved form, which covers store contents and settings that have no field of
        // their own below.
        std::string text;
        double bpm = 0.0;
        int numerator = 0;
        int denominator = 0;
        // The saved Playback section holds a sequence number and a pattern id but no target, so a
        // changed target would not show in the text.
        EnginePlaybackTarget target = EnginePlaybackTarget::none;
        int sequenceNumber = 0;
        std::uint64_t patternId = 0;
        // The revision counters are compared beside the text, so a store that was edited and then
        // put back to equal contents can still be told apart.
        std::uint64_t patternRevision = 0;
        std::uint64_t sequenceRevision = 0;
        std::uint64_t arrangementRevision = 0;

        // Compares member by member, with the tempo compared exactly. That is right here, since a
        // refused restore must not recompute the value at all.
        bool operator== (const EngineState&) const = default;
    };

    // The braces fill EngineState by position, so this order must follow the field order. Swapping
    // two values of the same type, such as two revisions, would still compile.
    EngineState captureState (const PadAuditionEngine& engine)
    {
        return {engine.serializeSequencerState(),
                engine.getTempoBpm(),
                engine.getSignatureNumerator(),
                engine.getSignatureDenominator(),
                engine.getPlaybackTarget(),
                engine.getActivePlaybackSequenceNumber(),
                engine.getActivePlaybackPatternId(),
                engine.getPatternEngine().revision(),
                engine.getSequenceEngine().revision(),
                engine.getArrangement().revision()};
    }

    /**
        An engine with something in every store and every setting away from
        its default: two patterns with events, a second sequence, a linked clip
        on the timeline, a custom song loop, 97.5 BPM in 3/4, a pattern target.
    */
    void populate (PadAuditionEngine& engine)
    {
        // The restore comes first because it replaces the stores that the calls below fill. It
        // also brings in a song name with spaces around it, which the key order test expects back
        // as "My Song", and it leaves the default sequence 1 in place. The ASSERT macros return
        // from the enclosing function, which is why this helper returns void.
        ASSERT_TRUE (engine.restoreSequencerState (R"({"version":2,"SongName":"  My Song  ","PatternEngine":{},
                                                      "SequenceEngine":{},"Arrangement":{}})"));

        auto& patterns = engine.getPatternEngine();
        // Groups span 16 pads, so pad 0 belongs to KICK in group 0 and pad 33 to HATS in group 2
        // (pads 32 to 47).
        const auto kick = patterns.createPattern (0, "KICK");
        const auto hats = patterns.createPattern (2, "HATS");
        ASSERT_NE (patterns.addEvent (kick, 0, 0, {}), 0u);
        ASSERT_NE (patterns.addEvent (kick, 0, 192, {90, 62, 48, -5, 20, 0}), 0u);
        ASSERT_NE (patterns.addEvent (hats, 33, 96, {}), 0u);

        auto& sequences = engine.getSequenceEngine();
        const auto verse = sequences.createSequence ("VERSE");
        ASSERT_TRUE (sequences.setSequenceSignature (verse, 6, 8));
        // Sequence 1 is the default one left by the restore above. VERSE stays without slots, so
        // the saved store has both a filled and an empty sequence.
        ASSERT_TRUE (sequences.addPatternSlot (patterns, 1, 0, kick, 0));
        ASSERT_TRUE (sequences.addPatternSlot (patterns, 1, 2, hats, 768));
        ASSERT_NE (engine.addPatternToArrangement (kick, 384, 768), 0u);

        engine.setTempoBpm (97.5);
        ASSERT_TRUE (engine.setTimeSignature (3, 4));
        // The second value is a length and not an end tick: the loop runs from 1536 to 4608, and
        // both numbers are saved as given here.
        engine.setSongLoopRange (1536, 3072);
        engine.setSongLoopEnabled (true);
        ASSERT_TRUE (engine.selectPatternPlaybackTarget (hats));
    }

    std::unique_ptr<PadAuditionEngine> makePopulatedEngine()
    {
        auto engine = std::make_unique<PadAuditionEngine>();
        populate (*engine);
        return engine;
    }

    juce::var transportOf (const PadAuditionEngine& engine)
    {
        // The returned var is a copy that shares the section's object. Returning a reference
        // instead would dangle, as the document is a temporary that ends with this statement.
        return engine.writeSequencerState()["Transport"];
    }
} // namespace

// The key lists are compared as ordered vectors, so a missing, extra or moved key fails. Changing
// the writer's order therefore means changing this test as well.
TEST (PadAuditionEngineSequencerStateTest, WritesEveryKeyInItsOrder)
{
    const auto engine = makePopulatedEngine();
    const auto document = engine->writeSequencerState();

    EXPECT_EQ (keysOf (document), (std::vector<std::string>{"version", "SongName", "Transport", "Playback",
                                                            "PatternEngine", "SequenceEngine", "Arrangement"}));
    EXPECT_EQ (keysOf (document["Transport"]),
               (std::vector<std::string>{"bpm", "signatureNumerator", "signatureDenominator", "playheadTick",
                                         "songLoopEnabled", "songLoopRangeCustom", "songLoopStartTick",
                                         "songLoopLengthTicks"}));
    EXPECT_EQ (keysOf (document["Playback"]),
               (std::vector<std::string>{"activePlaybackSequenceNumber", "activePlaybackPatternId"}));

    // The type is checked before the value, because the cast below would also accept a double 2.0.
    EXPECT_TRUE (document["version"].isInt());
    EXPECT_EQ (static_cast<int> (document["version"]), 2);
    EXPECT_EQ (document["SongName"].toString(), "My Song");

    const auto& transport = document["Transport"];
    EXPECT_DOUBLE_EQ (static_cast<double> (transport["bpm"]), 97.5);
    EXPECT_EQ (static_cast<int> (transport["signatureNumerator"]), 3);
    EXPECT_EQ (static_cast<int> (transport["signatureDenominator"]), 4);
    EXPECT_TRUE (static_cast<bool> (transport["songLoopEnabled"]));
    EXPECT_TRUE (static_cast<bool> (transport["songLoopRangeCustom"]));
    EXPECT_EQ (static_cast<juce::int64> (transport["songLoopStartTick"]), 1536);
    EXPECT_EQ (static_cast<juce::int64> (transport["songLoopLengthTicks"]), 3072);

    const auto& playback = document["Playback"];
    EXPECT_EQ (static_cast<juce::int64> (playback["activePlaybackPatternId"]),
               static_cast<juce::int64> (engine->getActivePlaybackPatternId()));

    // The text is the multi-line form of the same object.
    const auto text = engine->serializeSequencerState();
    // Parsing the text and printing it with JUCE's default layout must give the same bytes, so the
    // writer may not differ even in spacing.
    EXPECT_NE (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text, juce::JSON::toString (parseJson (text)).toStdString());
}

// Only a text of length zero resets the engine. Text made of spaces is refused, as the next test
// shows.
TEST (PadAuditionEngineSequencerStateTest, EmptyTextResetsToTheEmptySequencer)
{
    const auto engine = makePopulatedEngine();

    ASSERT_TRUE (engine->restoreSequencerState (""));

    EXPECT_EQ (engine->getSongName(), "SONG");
    EXPECT_DOUBLE_EQ (engine->getTempoBpm(), 120.0);
    EXPECT_EQ (engine->getSignatureNumerator(), 4);
    EXPECT_EQ (engine->getSignatureDenominator(), 4);
    EXPECT_EQ (engine->getPatternEngine().patternCount(), 0);
    EXPECT_TRUE (engine->getArrangement().padClips().empty());
    EXPECT_FALSE (engine->isSongLoopEnabled());
    // The reset turns the loop off but keeps its range: 1536 is the start that populate set. A
    // document without loop keys behaves differently and gives start 0.
    EXPECT_TRUE (engine->isSongLoopRangeCustom());
    EXPECT_EQ (engine->getSongLoopStartTick(), 1536);
    EXPECT_EQ (engine->getActivePlaybackPatternId(), 0u);

    // This must be fatal, since the lines below take the first sequence and dereference it.
    ASSERT_EQ (engine->getSequenceEngine().sequenceCount(), 1);
    const auto number = engine->getSequenceEngine().sequenceNumberAt (0);
    EXPECT_EQ (engine->getSequenceEngine().findSequence (number)->name, "SEQUENCE 1");
    // populate had selected a pattern target, so this shows that the reset moves playback back to
    // the remaining sequence.
    EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::sequence);
    EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), number);
}

TEST (PadAuditionEngineSequencerStateTest, RefusedDocumentsLeaveTheEngineAsItWas)
{
    // The cases go from text that does not parse, through roots that are not objects, to versions
    // that are missing, outside 1 to 2 or too large for an int, and then to missing or wrongly
    // typed sections. The one with the name NEW and 200 BPM lacks its Arrangement, so it catches a
    // reader that applies name or tempo before it has checked the sections. The last one has the
    // right shape and fails only inside the pattern data.
    const std::string cases[] = {
        "not json",
        "   ",
        "null",
        "[1, 2]",
        "42",
        R"({"SongName":"X","PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":3,"PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":0,"PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":1e300,"PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":2,"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":2,"PatternEngine":[],"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":2,"PatternEngine":{},"SequenceEngine":"x","Arrangement":{}})",
        R"({"version":2,"SongName":"NEW","Transport":{"bpm":200},"PatternEngine":{},"SequenceEngine":{}})",
        R"({"version":1,"PatternEngine":{},"Arrangement":7})",
        // Pattern 5 plays group 0, but its phrase sits on pad 20 of group 1.
        R"({"version":2,"PatternEngine":{"patterns":[{"patternId":5,"groupIndex":0,"bars":2,
            "padPhrases":[{"phraseId":1,"globalPadIndex":20,"probabilityPercent":10}]}]},
            "SequenceEngine":{},"Arrangement":{}})",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text);
        // Each case gets its own engine, so a change left behind by one refusal cannot affect the
        // next.
        const auto engine = makePopulatedEngine();
        const auto before = captureState (*engine);

        EXPECT_FALSE (engine->restoreSequencerState (text));
        EXPECT_EQ (captureState (*engine), before);
        // The listener is not part of EngineState. A reader that swaps in a new pattern store and
        // then backs out could lose it without changing the snapshot.
        EXPECT_EQ (engine->getPatternEngine().getListener(), engine.get());
    }
}

TEST (PadAuditionEngineSequencerStateTest, NonObjectValuesAreRefused)
{
    const auto engine = makePopulatedEngine();
    // One snapshot serves every value, so even a small change that builds up over several refusals
    // would be found.
    const auto before = captureState (*engine);
    const juce::var values[] = {juce::var(), juce::var (2), juce::var ("text"), juce::var (juce::Array<juce::var>{})};

    for (const auto& value : values)
    {
        EXPECT_FALSE (engine->readSequencerState (value));
        EXPECT_EQ (captureState (*engine), before);
    }
}

using PadAuditionEngineSequencerStatePlayingTest = test::PreparedEngineTest;

// The alias gives the fixture its own suite name, because GoogleTest does not let TEST and TEST_F
// share one. The first document is wrong only in its Arrangement, so playback must not be stopped
// on the strength of the two good sections. The second document is accepted, and there the stop
// and the change of target are expected.
TEST_F (PadAuditionEngineSequencerStatePlayingTest, ARefusedSectionDoesNotStopPlayback)
{
    // The fixture's own engine is filled in place, because makePopulatedEngine would return a
    // different one from the engine that renderBlock drives.
    populate (*engine);
    engine->play();
    renderBlock();
    ASSERT_TRUE (engine->isPlaying());

    EXPECT_FALSE (
        engine->restoreSequencerState (R"({"version":2,"PatternEngine":{},"SequenceEngine":{},"Arrangement":"none"})"));
    // A block is rendered before the check, so a stop that takes effect only during rendering
    // would be seen too.
    renderBlock();
    EXPECT_TRUE (engine->isPlaying());
    EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::pattern);

    EXPECT_TRUE (engine->restoreSequencerState (R"({"version":2,"PatternEngine":{},"SequenceEngine":{},
                                                   "Arrangement":{}})"));
    renderBlock();
    EXPECT_FALSE (engine->isPlaying());
    EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::sequence);
}

TEST_F (PadAuditionEngineSequencerStatePlayingTest, ARestoredStateStopsAtItsPlayhead)
{
    engine->play();
    renderBlock();

    ASSERT_TRUE (engine->restoreSequencerState (R"({"version":2,"Transport":{"playheadTick":768},
                                                   "PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})"));
    renderBlock();

    EXPECT_FALSE (engine->isPlaying());
    // The match is exact: had the block after the restore still played, the playhead would have
    // moved past 768.
    EXPECT_EQ (engine->getPlayheadTick(), 768);
}

TEST (PadAuditionEngineSequencerStateTest, AcceptsVersionsOneAndTwo)
{
    // A whole number written as 2.0 counts as version 2. The SequenceEngine value "x" is accepted
    // under version 1, while the refusal test shows the same value failing under version 2.
    const std::string cases[] = {
        R"({"version":2,"PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":2.0,"PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})",
        R"({"version":1,"PatternEngine":{},"Arrangement":{}})",
        // Version 1 never reads the sequence section, whatever it holds.
        R"({"version":1,"PatternEngine":{},"SequenceEngine":"x","Arrangement":{}})",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text);
        const auto engine = makePopulatedEngine();

        ASSERT_TRUE (engine->restoreSequencerState (text));
        EXPECT_EQ (engine->getPatternEngine().patternCount(), 0);
        ASSERT_EQ (engine->getSequenceEngine().sequenceCount(), 1);
        const auto* sequence =
            engine->getSequenceEngine().findSequence (engine->getSequenceEngine().sequenceNumberAt (0));
        EXPECT_EQ (sequence->name, "SEQUENCE 1");
        EXPECT_EQ (sequence->bars, 2);
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::sequence);
        EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), sequence->sequenceNumber);
        // The documents have no Transport, so the tempo goes to the default of 120 and does not
        // stay at the 97.5 that populate set. The song name falls back in the same way.
        EXPECT_DOUBLE_EQ (engine->getTempoBpm(), 120.0);
        EXPECT_EQ (engine->getSongName(), "SONG");
        EXPECT_EQ (engine->getPatternEngine().getListener(), engine.get());
    }
}

TEST (PadAuditionEngineSequencerStateTest, FirstVersionDocumentsGetOneSequenceOfTheirPatterns)
{
    // Patterns in document order: 11 and 12 in group 1, 13 in group 3.
    const auto source = std::make_unique<PadAuditionEngine>();
    auto& sourcePatterns = source->getPatternEngine();
    const auto first = sourcePatterns.createPattern (1, "A");
    const auto second = sourcePatterns.createPattern (1, "B");
    const auto third = sourcePatterns.createPattern (3, "C");

    struct Case
    {
        std::uint64_t activePatternId;
        std::vector<sequencer::SequencePatternSlot> expectedSlots;
    };

    // With id 0 the new sequence takes the first pattern of each group: A for group 1 and C for
    // group 3, while B is left out because its group already has a slot. The unknown id 999 gives
    // the same result. When the id names a held pattern, here B, that pattern gets the only slot.
    const Case cases[] = {
        {0, {{1, first, 0}, {3, third, 0}}},
        {999, {{1, first, 0}, {3, third, 0}}},
        {second, {{1, second, 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.activePatternId);
        // The document is written again for each case, because setKey and removeProperty below
        // change the shared object in place.
        const auto document = source->writeSequencerState();
        setKey (document, "version", 1);
        document.getDynamicObject()->removeProperty ("SequenceEngine");
        // 95 differs from the default 120 and from the 97.5 of the populated engine, so finding it
        // in the sequence proves that it came from this document.
        setKey (document["Transport"], "bpm", 95.0);
        // juce::var has no unsigned 64-bit form, so ids are stored as signed 64-bit values.
        setKey (document["Playback"], "activePlaybackPatternId", static_cast<juce::int64> (c.activePatternId));

        const auto engine = makePopulatedEngine();
        ASSERT_TRUE (engine->readSequencerState (document));

        const auto& sequences = engine->getSequenceEngine();
        ASSERT_EQ (sequences.sequenceCount(), 1);
        const auto* sequence = sequences.findSequence (sequences.sequenceNumberAt (0));
        EXPECT_EQ (sequence->name, "SEQUENCE 1");
        EXPECT_DOUBLE_EQ (sequence->tempoBpm, 95.0);
        EXPECT_EQ (sequence->patternSlots, c.expectedSlots);
        EXPECT_DOUBLE_EQ (engine->getTempoBpm(), 95.0);
        EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), sequence->sequenceNumber);
    }
}

TEST (PadAuditionEngineSequencerStateTest, TransportValuesAreReadWithTheirRules)
{
    // The document's sequences: 1 in 5/4 and 2 in 6/8.
    const auto source = std::make_unique<PadAuditionEngine>();
    auto& sourceSequences = source->getSequenceEngine();
    // The signatures 5/4 and 6/8 differ from each other and from 4/4, so each expected value below
    // shows which source the reader used.
    ASSERT_TRUE (sourceSequences.containsSequence (1));
    ASSERT_TRUE (sourceSequences.setSequenceSignature (1, 5, 4));
    const auto second = sourceSequences.createSequence ("B");
    ASSERT_TRUE (sourceSequences.setSequenceSignature (second, 6, 8));

    struct Case
    {
        // Raw JSON for the whole section, which lets a case use wrong types or something that is
        // not an object.
        const char* transport;
        int activeSequence;
        // Numbers are limited to 30 to 320, so 400 becomes 320 and 10 becomes 30. A missing or
        // non-number tempo becomes 120.
        double bpm;
        // The signature is read as a pair. If either half is missing or null, the active
        // sequence's signature is used: 6/8 for sequence 2, and 5/4 for the unknown 77, which
        // falls back to the first sequence. If both halves are present but not acceptable, as with
        // 7/4 or the text "6", the result is 4/4 and not the sequence's signature.
        int numerator;
        int denominator;
        // A negative start becomes 0, and a length of 3 is raised to 6. Start 1 with length 7
        // comes back unchanged, so values are not snapped to a grid. Missing keys give 0 and 384.
        sequencer::Tick loopStart;
        sequencer::Tick loopLength;
        // Only a JSON boolean turns the loop on; the number 1 leaves it off.
        bool loopEnabled;
    };

    const Case cases[] = {
        {R"({"bpm":140.5,"signatureNumerator":3,"signatureDenominator":4,"songLoopEnabled":true,
              "songLoopStartTick":768,"songLoopLengthTicks":1536})",
         1, 140.5, 3, 4, 768, 1536, true},
        {R"({"signatureNumerator":3})", 2, 120.0, 6, 8, 0, 384, false},
        {R"({"signatureNumerator":3})", 77, 120.0, 5, 4, 0, 384, false},
        {R"({"signatureNumerator":3,"signatureDenominator":null})", 2, 120.0, 6, 8, 0, 384, false},
        {R"({"signatureNumerator":7,"signatureDenominator":4})", 2, 120.0, 4, 4, 0, 384, false},
        {R"({"signatureNumerator":"6","signatureDenominator":8})", 2, 120.0, 4, 4, 0, 384, false},
        {R"({"songLoopLengthTicks":3,"songLoopStartTick":-100})", 1, 120.0, 5, 4, 0, 6, false},
        {R"({"songLoopLengthTicks":7,"songLoopStartTick":1})", 1, 120.0, 5, 4, 1, 7, false},
        {R"({"bpm":400})", 1, 320.0, 5, 4, 0, 384, false},
        {R"({"bpm":10})", 1, 30.0, 5, 4, 0, 384, false},
        {R"({"bpm":"fast","songLoopEnabled":1})", 1, 120.0, 5, 4, 0, 384, false},
        {R"("not an object")", 2, 120.0, 6, 8, 0, 384, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.transport);
        const auto document = source->writeSequencerState();
        // JUCE parses a document only when its root is an object or an array, and one case is a
        // bare string. Wrapping the text in brackets and taking element 0 handles both kinds.
        setKey (document, "Transport", parseJson (std::string ("[") + c.transport + "]")[0]);
        setKey (document["Playback"], "activePlaybackSequenceNumber", c.activeSequence);

        const auto engine = makePopulatedEngine();
        ASSERT_TRUE (engine->readSequencerState (document));

        EXPECT_DOUBLE_EQ (engine->getTempoBpm(), c.bpm);
        EXPECT_EQ (engine->getSignatureNumerator(), c.numerator);
        EXPECT_EQ (engine->getSignatureDenominator(), c.denominator);
        EXPECT_EQ (engine->isSongLoopEnabled(), c.loopEnabled);
        EXPECT_FALSE (engine->isSongLoopPastEnd());

        const auto transport = transportOf (*engine);
        EXPECT_EQ (static_cast<juce::int64> (transport["songLoopStartTick"]), c.loopStart);
        EXPECT_EQ (static_cast<juce::int64> (transport["songLoopLengthTicks"]), c.loopLength);
    }
}

TEST (PadAuditionEngineSequencerStateTest, SongNameIsTrimmedTextWithADefault)
{
    struct Case
    {
        // Raw JSON, so quotes belong to the value and "12" stands for a number that is turned into
        // text. A null pointer leaves the key out.
        const char* songName;
        const char* expected;
    };

    const Case cases[] = {
        {R"("  Night Drive  ")", "Night Drive"},
        {R"("   ")", "SONG"},
        {R"("")", "SONG"},
        {"12", "12"},
        {nullptr, "SONG"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // The object is left open here so that the name can be appended; the closing brace is
        // added at the restore call.
        std::string text = R"({"version":2,"PatternEngine":{},"SequenceEngine":{},"Arrangement":{})";

        if (c.songName != nullptr)
            text += std::string (R"(,"SongName":)") + c.songName;

        const auto engine = makePopulatedEngine();
        ASSERT_TRUE (engine->restoreSequencerState (text + "}"));
        EXPECT_EQ (engine->getSongName(), c.expected);
        EXPECT_EQ (engine->writeSequencerState()["SongName"].toString(), c.expected);
    }
}

TEST (PadAuditionEngineSequencerStateTest, PlaybackChoiceFallsBackToWhatTheStoresHold)
{
    // The document's store: sequences 3 and 7 (3 first), pattern 1.
    const auto source = std::make_unique<PadAuditionEngine>();
    const auto kick = source->getPatternEngine().createPattern (0, "KICK");
    const auto document = source->writeSequencerState();
    // The stored numbers are 3 and 7, with no sequence 1, so a fallback to a fixed number instead
    // of the first held sequence would fail.
    setKey (document, "SequenceEngine", parseJson (R"({"sequences":[
        {"sequenceNumber":3,"name":"THREE","bars":2,"tempoBpm":120.0,"signatureNumerator":4,"signatureDenominator":4,"patternSlots":[]},
        {"sequenceNumber":7,"name":"SEVEN","bars":2,"tempoBpm":120.0,"signatureNumerator":4,"signatureDenominator":4,"patternSlots":[]}]})"));

    struct Case
    {
        // Held as vars so that the cases can include void, negative and text values.
        juce::var activeSequence;
        juce::var activePattern;
        int expectedSequence;
        std::uint64_t expectedPattern;
    };

    // Sequence and pattern are settled separately. 263 selects sequence 7, its low eight bits (263
    // - 256 = 7), while 50 and 0 match nothing and give 3, the first in the store. The text "7" is
    // not converted and also gives 3, yet its valid pattern id is kept. The pattern ids 12345,
    // void and -1 all give 0, meaning no pattern.
    const Case cases[] = {
        {7, static_cast<juce::int64> (kick), 7, kick},   {256 + 7, 12345, 7, 0}, {50, juce::var(), 3, 0}, {0, -1, 3, 0},
        {"7", static_cast<juce::int64> (kick), 3, kick},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.activeSequence.toString());
        // The document is shared between the cases, so both keys are set on every pass and nothing
        // remains from the case before.
        setKey (document["Playback"], "activePlaybackSequenceNumber", c.activeSequence);
        setKey (document["Playback"], "activePlaybackPatternId", c.activePattern);

        const auto engine = makePopulatedEngine();
        ASSERT_TRUE (engine->readSequencerState (document));
        // A held pattern id does not make the pattern the target; a restore ends on the sequence.
        EXPECT_EQ (engine->getPlaybackTarget(), EnginePlaybackTarget::sequence);
        EXPECT_EQ (engine->getActivePlaybackSequenceNumber(), c.expectedSequence);
        EXPECT_EQ (engine->getActivePlaybackPatternId(), c.expectedPattern);
    }
}

TEST (PadAuditionEngineSequencerStateTest, RestoredStoresComeFreshWithTheEngineListening)
{
    const auto source = makePopulatedEngine();
    const auto engine = std::make_unique<PadAuditionEngine>();

    // Five old patterns against the two in the source: a restore that reused the old store would
    // show in the revision, in the next pattern id or in the contents.
    for (int i = 0; i < 5; ++i)
        engine->getPatternEngine().createPattern (0, "OLD");

    ASSERT_TRUE (engine->restoreSequencerState (source->serializeSequencerState()));

    // Each section reader counts one change; the edits before the restore are gone.
    EXPECT_EQ (engine->getPatternEngine().revision(), 1u);
    EXPECT_EQ (engine->getSequenceEngine().revision(), 1u);
    EXPECT_EQ (engine->getArrangement().revision(), 1u);
    // The next ids must match the source, so that patterns and events created after a restore do
    // not take ids the source had already used.
    EXPECT_EQ (engine->getPatternEngine().nextPatternId(), source->getPatternEngine().nextPatternId());
    EXPECT_EQ (engine->getPatternEngine().nextEventId(), source->getPatternEngine().nextEventId());
    EXPECT_EQ (engine->getPatternEngine().getListener(), engine.get());
    EXPECT_EQ (engine->getPatternEngine().patterns(), source->getPatternEngine().patterns());
    EXPECT_EQ (engine->getSequenceEngine().sequences(), source->getSequenceEngine().sequences());
}

TEST (PadAuditionEngineSequencerStateTest, WriteRestoreWriteGivesTheSameText)
{
    const auto source = makePopulatedEngine();
    const auto document = source->writeSequencerState();

    // Ids and ticks at the edge of exact doubles must come back digit for digit.
    const auto& pattern = document["PatternEngine"]["patterns"][0];
    // Only the pattern's own id changes; slots and clips in the document still name the old one.
    // That is why the comparison below uses the text written by the first engine and not this
    // edited document.
    setKey (pattern, "patternId", static_cast<juce::int64> (largestExactId));
    setKey (document["Transport"], "songLoopStartTick", static_cast<juce::int64> (largestExactId - 1000));
    setKey (document["Transport"], "songLoopLengthTicks", static_cast<juce::int64> (largestExactId - 7));
    setKey (document["Playback"], "activePlaybackPatternId", static_cast<juce::int64> (largestExactId));

    const auto first = std::make_unique<PadAuditionEngine>();
    ASSERT_TRUE (first->restoreSequencerState (juce::JSON::toString (document).toStdString()));
    const auto text = first->serializeSequencerState();

    EXPECT_NE (text.find ("9007199254740991"), std::string::npos);
    // An exponent would mean that a large number was printed as a floating-point value, which can
    // lose its last digits.
    EXPECT_EQ (text.find ("e+"), std::string::npos);
    EXPECT_EQ (first->getActivePlaybackPatternId(), largestExactId);
    EXPECT_NE (first->getPatternEngine().findPattern (largestExactId), nullptr);
    EXPECT_EQ (static_cast<juce::int64> (transportOf (*first)["songLoopStartTick"]),
               static_cast<juce::int64> (largestExactId - 1000));

    const auto second = std::make_unique<PadAuditionEngine>();
    ASSERT_TRUE (second->restoreSequencerState (text));
    // Once written by an engine, the text must be a fixed point: restoring it and writing again
    // changes nothing.
    EXPECT_EQ (second->serializeSequencerState(), text);

    // A plain populated engine round-trips as well, sections and settings alike.
    const auto plain = source->serializeSequencerState();
    const auto third = std::make_unique<PadAuditionEngine>();
    ASSERT_TRUE (third->restoreSequencerState (plain));
    const auto restored = parseJson (third->serializeSequencerState());
    const auto original = parseJson (plain);

    // Playback is not in the list. The source has a pattern target, while the restores tested
    // above end on a sequence target.
    for (const char* key : {"SongName", "Transport", "PatternEngine", "SequenceEngine", "Arrangement"})
    {
        SCOPED_TRACE (key);
        // Sections are compared as text because juce::var compares objects by identity, so two
        // separately parsed trees would not be equal.
        EXPECT_EQ (juce::JSON::toString (restored[key]), juce::JSON::toString (original[key]));
    }
}

TEST (PadAuditionEngineSequencerStateTest, TheStateTextIsTheLayoutOfTheStateTree)
{
    // The text is written without the tree; every byte must still be the tree's layout, which
    // is what every earlier save stored and every undo step compares.
    const auto fixture = [] (const char* path)
    {
        // The inner lambda keeps only the pointer, so the path must outlive it; the string
        // literals passed below do.
        return [path] (PadAuditionEngine& engine)
        {
            const auto text = test::readFixtureText (path);
            // An empty text would be accepted as a reset, and the case would then pass without
            // having tested any stored document.
            ASSERT_FALSE (text.empty()) << path;
            ASSERT_TRUE (engine.restoreSequencerState (text)) << path;
        };
    };

    const auto everyKind = [] (PadAuditionEngine& engine)
    {
        // The raw string hands the escapes to the JSON parser. They cover an accented letter,
        // quotes, a backslash, a tab and a surrogate pair, so the writer has to escape or encode
        // each kind.
        ASSERT_TRUE (engine.restoreSequencerState (
            R"({"version":2,"SongName":"Caf\u00e9 \"Nord\" \\ \t \ud83c\udfb5 end","PatternEngine":{},"SequenceEngine":{},
                "Arrangement":{}})"));

        auto& patterns = engine.getPatternEngine();
        // Here the compiler resolves the escapes, so the name itself holds a control character and
        // 0x7f next to quotes and non-ASCII letters.
        const auto beat = patterns.createPattern (1, "BEAT \"A\" \u00fc\u2603 \x01\x7f");
        ASSERT_NE (patterns.addEvent (beat, 16, 0, {}), 0u);
        // The values mix signs and digit counts, and the event after this one sits at the uneven
        // tick 700 on a pad that already has an event.
        ASSERT_NE (patterns.addEvent (beat, 17, 48, {127, 0, 96, 30, -100, 64}), 0u);
        ASSERT_NE (patterns.addEvent (beat, 16, 700, {1, 127, 300, -30, 100, 0}), 0u);
        // An empty name and no events, but one pad with a probability of its own, so a phrase
        // without events gets written too.
        const auto empty = patterns.createPattern (3, "");
        ASSERT_TRUE (patterns.setPadPhraseProbability (empty, 48, 30));

        auto& sequences = engine.getSequenceEngine();
        ASSERT_TRUE (sequences.renameSequence (1, "INTRO / \u00c9T\u00c9"));
        // 97.35 has no exact binary form, so the two writers agree only if they round decimals
        // alike.
        ASSERT_TRUE (sequences.setSequenceTempo (1, 97.35));
        ASSERT_TRUE (sequences.addPatternSlot (patterns, 1, 1, beat, 0));
        ASSERT_TRUE (sequences.addPatternSlot (patterns, 1, 3, empty, 384));
        sequences.createSequence ("EMPTY");

        auto& arrangement = engine.getArrangement();
        ASSERT_NE (arrangement.placeSequence (patterns, sequences, 1, 768), 0u);
        ASSERT_NE (engine.addPatternToArrangement (beat, 4608, 768), 0u);
        ASSERT_TRUE (arrangement.setSongTimelineGrid (3));

        // The first asset leaves its file fields empty and has a whole-number sample rate. The
        // copy below fills those fields and uses a fractional rate, so both forms are written.
        sequencer::ArrangementAudioAsset bare;
        bare.audioAssetId = 7;
        bare.sourceLengthSamples = 44100;
        bare.sourceSampleRate = 44100.0;
        bare.numChannels = 1;
        ASSERT_TRUE (arrangement.addAudioAsset (bare));
        auto stored = bare;
        stored.audioAssetId = 8;
        stored.sourceSampleRate = 47999.99;
        stored.numChannels = 2;
        stored.asset.assetId = "loop-1";
        stored.asset.packageRelativeAssetPath = "assets/loop \"1\".wav";
        stored.asset.displayName = "Loop \u00e9";
        stored.asset.fileExtension = "wav";
        stored.asset.contentHash = "abc123";
        ASSERT_TRUE (arrangement.addAudioAsset (stored));

        const auto lane = arrangement.addAudioLane (41, true);
        // The clip refers to its lane and to asset 8 by id, so both are created before it.
        const auto clip = arrangement.addAudioClip (lane, 8, 384, 768, 10, 20000);
        ASSERT_NE (clip, 0u);
        // The nearest float to -3.3 is about -3.29999995 once widened to double, so a different
        // rounding in either writer would show.
        ASSERT_TRUE (arrangement.setAudioClipGainDb (clip, -3.3f));
        ASSERT_TRUE (arrangement.setAudioClipReverse (clip, true));
        ASSERT_TRUE (arrangement.setAudioClipFades (clip, 12, 24));
        ASSERT_NE (arrangement.addAudioClip (arrangement.addAudioLane (42, false), 7, 0, 96, 0, 4410), 0u);

        const auto midi = arrangement.addMidiClip (41, 96, 768);
        ASSERT_NE (midi, 0u);
        ASSERT_NE (arrangement.addMidiNote (midi, 96, 48, 60, 100), 0u);
        ASSERT_NE (arrangement.addMidiNote (midi, 192, 24, 127, 1), 0u);
        // This clip stays without notes, so an empty list is written beside the filled one above.
        ASSERT_NE (arrangement.addMidiClip (42, 1536, 384), 0u);

        engine.setTempoBpm (133.7);
        ASSERT_TRUE (engine.setTimeSignature (7, 8));
        engine.locateToTick (1234);
        engine.setSongLoopRange (96, 9000);
        engine.setSongLoopEnabled (true);
        ASSERT_TRUE (engine.setActivePlaybackPatternId (beat));
    };

    struct Case
    {
        const char* what;
        // std::function is needed because the fixture lambdas capture their path and cannot become
        // plain function pointers.
        std::function<void (PadAuditionEngine&)> make;
    };

    const Case cases[] = {
        {"a new engine", [] (PadAuditionEngine&) {}},
        {"the populated engine", [] (PadAuditionEngine& engine) { populate (engine); }},
        {"every kind of item and text", everyKind},
        {"the first stored version", fixture ("audio/fixtures/sequencer-state-1.json")},
        {"the second stored version", fixture ("audio/fixtures/sequencer-state-2.json")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PadAuditionEngine engine{PadAuditionEngineOptions{0, 0}};
        // A failed ASSERT inside make leaves only that lambda, so the comparisons below still run
        // on whatever state was reached.
        c.make (engine);

        const auto tree = engine.writeSequencerState();
        // Multi-line layout with at most 15 decimal places. The text is held against the
        // sequencer's own tree writer and then against JUCE's, so a failure tells which of the two
        // it differs from.
        EXPECT_EQ (engine.serializeSequencerState(), sequencer::writeJsonText (tree, false, 15));
        EXPECT_EQ (engine.serializeSequencerState(), juce::JSON::toString (tree, false, 15).toStdString());
    }
}

} // namespace qo::audio
