/*
 * Checks that a cached copy of the engine's serialized state always matches what the engine would
 * write now. Asking for the text hands out a shared string, which is reused while the state is
 * unchanged and replaced after a change. A text the engine was just restored from can be adopted
 * as that string, but only if the engine would write the very same bytes. Comparisons of the
 * shared pointers test reuse, and comparisons of the strings test content.
 */
#include "runtime/SequencerStateText.h"

#include "audio/engine/PadAuditionEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using qo::runtime::SequencerStateText;

TEST (SequencerStateText, EveryChangeOfWhatTheTextHoldsGivesTheEnginesNewText)
{
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    // One cache serves all cases, so each change has to be noticed against the text kept from the
    // case before.
    SequencerStateText text;
    // Filled in by the first case and captured by reference, so the later cases that use it depend
    // on running in table order.
    std::uint64_t pattern = 0;

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };

    const Case cases[] = {
        {"a pattern", [&] { pattern = engine.getPatternEngine().createPattern (0, "BEAT"); }},
        {"an event", [&] { engine.getPatternEngine().addEvent (pattern, 0, 96, {}); }},
        {"a sequence", [&] { engine.getSequenceEngine().renameSequence (1, "VERSE"); }},
        {"the tempo", [&] { engine.setTempoBpm (97.0); }},
        {"the signature", [&] { engine.setTimeSignature (3, 4); }},
        {"the loop", [&] { engine.setSongLoopEnabled (! engine.isSongLoopEnabled()); }},
        {"the loop range", [&] { engine.setSongLoopRange (384, 768); }},
        {"the playback pattern", [&] { engine.setActivePlaybackPatternId (pattern); }},
        {"the playhead", [&] { engine.locateToTick (960); }},
        {"the arrangement", [&] { engine.getArrangement().setSongTimelineGrid (3); }},
        {"a clip", [&] { engine.addPatternToArrangement (pattern, 384, 384); }},
        {"the song name",
         [&]
         {
             // Replaces the whole state, including what the earlier cases built up, and so comes
             // last.
             ASSERT_TRUE (engine.restoreSequencerState (
                 R"({"version":2,"SongName":"OTHER","PatternEngine":{},"SequenceEngine":{},"Arrangement":{}})"));
         }},
    };

    for (const auto& c : cases)
    {
        c.change();
        EXPECT_EQ (*text.of (engine), engine.serializeSequencerState()) << c.what;
    }
}

TEST (SequencerStateText, AStateRestoredWholesaleNeedsInvalidating)
{
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    SequencerStateText text;
    // A copy of the string, to restore from after the engine has moved on.
    const auto empty = *text.of (engine);
    // Compares pointers, not contents.
    EXPECT_EQ (text.of (engine), text.of (engine)) << "an unchanged state gives the same text object";

    engine.getPatternEngine().createPattern (0, "BEAT");
    const auto withPattern = *text.of (engine);
    ASSERT_NE (withPattern, empty);

    ASSERT_TRUE (engine.restoreSequencerState (empty));
    // Follows the restore and precedes the next request, so the text is written from the restored
    // state.
    text.invalidate();
    EXPECT_EQ (*text.of (engine), engine.serializeSequencerState());
}

TEST (SequencerStateText, AStateRestoredWholesaleIsNeverTakenForTheOneBefore)
{
    // Two states whose stores, read afresh, count the same revisions: only the stores'
    // identities tell them apart.
    const auto stateWithPattern = [] (const char* name)
    {
        // A separate engine for each name, so both states are built by the same steps and differ
        // in the pattern's name.
        qo::audio::PadAuditionEngine source{qo::audio::PadAuditionEngineOptions{0, 0}};
        source.getPatternEngine().createPattern (0, name);
        return source.serializeSequencerState();
    };

    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    SequencerStateText text;

    ASSERT_TRUE (engine.restoreSequencerState (stateWithPattern ("FIRST")));
    // Holding the shared pointer keeps the first text alive for the last comparison, even once the
    // cache has moved on.
    const auto first = text.of (engine);
    const auto revisions = std::make_tuple (engine.getPatternEngine().revision(), engine.getSequenceEngine().revision(),
                                            engine.getArrangement().revision());

    ASSERT_TRUE (engine.restoreSequencerState (stateWithPattern ("SECOND")));
    // Guards the premise: with differing revisions, a cache that looks at revisions alone would
    // pass as well.
    ASSERT_EQ (std::make_tuple (engine.getPatternEngine().revision(), engine.getSequenceEngine().revision(),
                                engine.getArrangement().revision()),
               revisions);

    EXPECT_EQ (*text.of (engine), engine.serializeSequencerState());
    // Such a cache would still hand out the text naming FIRST.
    EXPECT_NE (text.of (engine)->find ("SECOND"), std::string::npos);
    EXPECT_NE (*text.of (engine), *first);
}

TEST (SequencerStateText, ARestoredTextIsKeptOnlyWhenTheEngineWritesItsStateAsThoseBytes)
{
    qo::audio::PadAuditionEngine writer{qo::audio::PadAuditionEngineOptions{0, 0}};
    // Past the pieces the text is compared in.
    for (int p = 0; p < 64; ++p)
    {
        // The 64 patterns get 16 events each, 1024 in all, which makes the text long. The first
        // argument cycles through 0 to 7.
        const auto pattern = writer.getPatternEngine().createPattern (p % 8, "BEAT " + std::to_string (p));

        for (int step = 0; step < 16; ++step)
            writer.getPatternEngine().addEvent (pattern, (p % 8) * 16 + step % 4, step * 24, {});
    }

    writer.setTempoBpm (97.5);
    const auto written = std::make_shared<const std::string> (writer.serializeSequencerState());
    // Fails if the state ever serializes too short to span several compared pieces.
    ASSERT_GT (written->size(), 50000u);

    struct Case
    {
        const char* what;
        std::string text;
        bool keptAsItIs;
    };

    // The same state in another layout, and the text with a byte more or less after its end.
    const auto compact =
        juce::JSON::toString (juce::JSON::parse (juce::String::fromUTF8 (written->data(), (int)written->size())), true)
            .toStdString();
    const Case cases[] = {
        {"the engine's own text", *written, true},
        {"one line", compact, false},
        {"a line end after it", *written + "\n", false},
        {"another tempo",
         [&]
         {
             // If 97.5 were not found, the text would stay the engine's own, be kept, and fail the
             // expected false.
             auto text = *written;
             if (const auto at = text.find ("97.5"); at != std::string::npos)
                 text.replace (at, 4, "97.6");

             return text;
         }(),
         false},
    };

    for (const auto& c : cases)
    {
        // A new engine and cache for each case, so no text from an earlier case can be reused.
        qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
        SequencerStateText text;
        const auto given = std::make_shared<const std::string> (c.text);
        // The engine has to hold the state before the text is offered, since the text is judged by
        // what the engine writes.
        ASSERT_TRUE (engine.restoreSequencerState (*given)) << c.what;
        const auto restored = text.restored (given, engine);

        // Pointer equality: a kept text is the same object that was passed in, not an equal copy.
        EXPECT_EQ (restored == given, c.keptAsItIs) << c.what;
        // Kept or rewritten, the result must match the engine.
        EXPECT_EQ (*restored, engine.serializeSequencerState()) << c.what;
        EXPECT_EQ (text.of (engine), restored) << c.what << ": the state unchanged gives the same text";

        // An adopted text must not hide later changes: moving the tempo to 120 has to produce a
        // new one.
        engine.setTempoBpm (120.0);
        EXPECT_EQ (*text.of (engine), engine.serializeSequencerState()) << c.what << ": a change writes anew";
    }
}
