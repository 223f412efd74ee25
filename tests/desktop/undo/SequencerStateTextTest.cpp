/*
 * Checks a cached text of the sequencer state against a fresh serialization by the engine. One
 * test changes the engine step by step and reads the cache after each change, so a change the
 * cache did not notice would show up as the previous text. The other replaces the whole state and
 * invalidates the cache before reading it again.
 */
#include "desktop/undo/SequencerStateText.h"

#include "audio/engine/PadAuditionEngine.h"

#include <gtest/gtest.h>

#include <functional>

using qo::desktop::SequencerStateText;

TEST (SequencerStateText, EveryChangeOfWhatTheTextHoldsGivesTheEnginesNewText)
{
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    SequencerStateText text;
    std::uint64_t pattern = 0;

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };

    // The cases share one engine and run in order: the first sets the pattern id that the event
    // and playback cases use.
    const Case cases[] = {
        {"a pattern", [&] { pattern = engine.getPatternEngine().createPattern (0, "BEAT"); }},
        {"an event", [&] { engine.getPatternEngine().addEvent (pattern, 0, 96, {}); }},
        {"a sequence", [&] { engine.getSequenceEngine().renameSequence (1, "VERSE"); }},
        {"the tempo", [&] { engine.setTempoBpm (97.0); }},
        {"the signature", [&] { engine.setTimeSignature (3, 4); }},
        {"the loop", [&] { engine.setSongLoopEnabled (! engine.isSongLoopEnabled()); }},
        {"the loop range", [&] { engine.setSongLoopRange (384, 768); }},
        {"the playback pattern", [&] { engine.setActivePlaybackPatternId (pattern); }},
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
    // The text is copied, so it still describes the empty state after the engine has moved on.
    const auto empty = *text.of (engine);
    EXPECT_EQ (text.of (engine), text.of (engine)) << "an unchanged state gives the same text object";

    engine.getPatternEngine().createPattern (0, "BEAT");
    const auto withPattern = *text.of (engine);
    ASSERT_NE (withPattern, empty);

    ASSERT_TRUE (engine.restoreSequencerState (empty));
    text.invalidate();
    EXPECT_EQ (*text.of (engine), engine.serializeSequencerState());
}
