/*
 * Tests the words around a separation target: its label, the id the service uses for it, and the
 * names and messages built from them. Returned tracks are first told apart as the requested stem
 * or the remainder, by type and then by label. That answer puts the stem ahead of the rest for
 * import and decides whether a result is named with the plain label or with NO before it. The
 * functions keep no state, so the cases are tables of input and expected result.
 */
#include "desktop/stems/StemTargets.h"
#include "desktop/timeline/trackmenus/TimelineClipMenuItems.h"

#include <gtest/gtest.h>

using namespace qo::desktop;
using qo::ui::StemSeparationTarget;
using Track = qo::runtime::LalalAiStemSeparationService::Track;
using Result = qo::runtime::LalalAiStemSeparationService::Result;

namespace stem_targets_test
{
// Sets the two fields the sorting and naming look at; the rest of the Track keeps its defaults.
Track track (const char* type, const char* label)
{
    Track t;
    t.type = type;
    t.label = label;
    return t;
}
} // namespace stem_targets_test

TEST (StemTargets, EachTargetHasItsLabelAndServiceIdAndTheIdsLeadBack)
{
    // Both tables are in the order of the enum's values, since the loop turns the index into the
    // target. Label and id differ for some: index 1 is "DRUMS" on screen but "drum" at the
    // service.
    const char* const labels[] = {"VOCAL",           "DRUMS", "BASS",    "PIANO", "ELECTRIC GUITAR",
                                  "ACOUSTIC GUITAR", "SYNTH", "STRINGS", "WIND"};
    const char* const ids[] = {"vocals",          "drum",        "bass",    "piano", "electric_guitar",
                               "acoustic_guitar", "synthesizer", "strings", "wind"};
    const auto menu = timelineStemMenuItems();
    // An ASSERT because the loop indexes the menu up to 8, and a shorter one would be read past
    // its end.
    ASSERT_EQ (menu.size(), 9u);

    for (int index = 0; index < 9; ++index)
    {
        const auto target = static_cast<StemSeparationTarget> (index);
        EXPECT_EQ (stemSeparationTargetLabel (target), labels[index]);
        EXPECT_EQ (lalalStemIdForTarget (target), ids[index]);
        EXPECT_EQ (stemSeparationTargetFromLalalStemId (ids[index]), target);
        // The SONG clip menu offers the same targets at ids 500 + target.
        EXPECT_EQ (menu[static_cast<size_t> (index)].id, 500 + index);
        EXPECT_EQ (menu[static_cast<size_t> (index)].text, labels[index]);
    }

    // One below the first value and one past the last. The lookups must check the range instead of
    // indexing a table with the cast value.
    for (const auto outside : {-1, 9})
    {
        EXPECT_EQ (stemSeparationTargetLabel (static_cast<StemSeparationTarget> (outside)), "");
        EXPECT_EQ (lalalStemIdForTarget (static_cast<StemSeparationTarget> (outside)), "");
    }
}

TEST (StemTargets, AServiceIdIsFoundOnlyWhenItIsOneOfTheNineOnceTrimmedAndLowerCased)
{
    struct Case
    {
        const char* id;
        std::optional<StemSeparationTarget> target;
    };

    // Trimming and lower-casing turn " Electric_Guitar " into "electric_guitar", but nothing else
    // is bent: a blank does not stand for the underscore. The near misses "vocal", "drums" and
    // "synth" are the labels' words, not the service's ids.
    for (const auto& c :
         {Case{" Electric_Guitar ", StemSeparationTarget::electricGuitar}, Case{"Vocals ", StemSeparationTarget::vocal},
          Case{"SYNTHESIZER", StemSeparationTarget::synth}, Case{"electric guitar", std::nullopt},
          Case{"vocal", std::nullopt}, Case{"drums", std::nullopt}, Case{"synth", std::nullopt},
          Case{"", std::nullopt}})
        EXPECT_EQ (stemSeparationTargetFromLalalStemId (c.id), c.target) << "\"" << c.id << "\"";
}

TEST (StemTargets, BackTrackNamesAreTheRemaindersWordsAndNothingElse)
{
    // Case, outer blanks and the choice of underscore, hyphen or blank do not matter. "no" counts
    // at the start or as a word further on, as in "lead_no_vocals" and "mix-no-drum", and the
    // words "without" and "minus" count too.
    for (const auto* back : {"back", " BACK ", "instrumental", "no_stem", "no_vocals", "No-Drums", "no bass",
                             "lead_no_vocals", "mix-no-drum", "song without vocals", "Minus One"})
        EXPECT_TRUE (isBackTrackName (back)) << back;

    // "back" must be the whole name, so "backing vocals" is not a remainder. "nope" and "notes"
    // only begin with the letters of "no", and "no" alone names nothing that was left out.
    for (const auto* notBack : {"", "   ", "stem", "vocals", "backing vocals", "nope", "no", "piano", "notes"})
        EXPECT_FALSE (isBackTrackName (notBack)) << notBack;
}

TEST (StemTargets, TheRequestedStemIsToldFromTheRemainder)
{
    using stem_targets_test::track;

    struct Case
    {
        StemSeparationTarget target;
        Track track;
        bool stem;
    };

    for (const auto& c : {
             // The type is asked first: "stem" settles it, and a remainder type wins over a label
             // that matches the target. Where the type does not decide, the label must equal the
             // target's label or contain its service id. "synthesizer pad" contains "synthesizer"
             // and passes, while "synth pad" is neither equal to "synth" nor contains the id.
             Case{StemSeparationTarget::vocal, track ("stem", "Vocals"), true},
             Case{StemSeparationTarget::vocal, track ("back", "vocals"), false},
             Case{StemSeparationTarget::vocal, track ("no_vocals", "vocals"), false},
             Case{StemSeparationTarget::vocal, track ("", "Lead_Vocals"), true},
             Case{StemSeparationTarget::vocal, track ("", "VOCAL"), true},
             Case{StemSeparationTarget::bass, track ("", "Bass Guitar"), true},
             Case{StemSeparationTarget::synth, track ("", "Synth"), true},
             Case{StemSeparationTarget::synth, track ("", "synthesizer pad"), true},
             Case{StemSeparationTarget::synth, track ("", "synth pad"), false},
             Case{StemSeparationTarget::electricGuitar, track ("", " electric guitar "), true},
             Case{StemSeparationTarget::drums, track ("other", "piano"), false},
             Case{StemSeparationTarget::drums, track ("", ""), false},
         })
        EXPECT_EQ (isRequestedStemTrack (c.target, c.track), c.stem)
            << "target " << static_cast<int> (c.target) << ", type \"" << c.track.type << "\", label \""
            << c.track.label << "\"";
}

TEST (StemTargets, TheStemIsImportedFirstAndEachKindKeepsTheServicesOrder)
{
    using stem_targets_test::track;
    // The ordered result holds pointers, so the labels are copied out here while the caller's
    // vector is still alive.
    const auto order = [] (const std::vector<Track>& tracks)
    {
        juce::StringArray labels;

        for (const auto* t : orderStemResultTracks (StemSeparationTarget::vocal, tracks))
            labels.add (t->label);

        return labels.joinIntoString (",");
    };

    // For a vocal target just the second track is the stem. It moves to the front, and the other
    // two stay in the order they arrived.
    EXPECT_EQ (order ({track ("back", "back"), track ("stem", "stem"), track ("other", "other")}), "stem,back,other");
    // Two stems keep their order as well, A before B, so this is a stable split and not a sort by
    // label.
    EXPECT_EQ (order ({track ("stem", "A"), track ("back", "back"), track ("stem", "B")}), "A,B,back");
    EXPECT_EQ (order ({}), "");
}

TEST (StemTargets, ResultsAreNamedAfterTheBaseAndTheTarget)
{
    using stem_targets_test::track;
    const auto stem = track ("stem", "Vocals");
    const auto back = track ("back", "Instrumental");

    EXPECT_EQ (makeStemResultName ("Kick Loop", StemSeparationTarget::vocal, stem), "Kick Loop VOCAL");
    // The track only decides between the plain label and NO with the label; its own label
    // "Instrumental" does not appear in the name.
    EXPECT_EQ (makeStemResultName ("Kick Loop", StemSeparationTarget::vocal, back), "Kick Loop NO VOCAL");
    // A base of blanks counts as no name and is replaced by AUDIO, so a track name never starts
    // with a gap.
    EXPECT_EQ (makeStemResultName ("   ", StemSeparationTarget::vocal, stem), "AUDIO VOCAL");
    EXPECT_EQ (makeStemResultName ("", StemSeparationTarget::vocal, back), "AUDIO NO VOCAL");
    // The base is trimmed but keeps its upper and lower case.
    EXPECT_EQ (makeStemResultName (" mixed Case ", StemSeparationTarget::electricGuitar, track ("stem", "")),
               "mixed Case ELECTRIC GUITAR");
}

TEST (StemTargets, AFailureSaysTheFirstReasonThatApplies)
{
    // Starts from a default Result and lets the case set just the fields it is about.
    const auto result = [] (auto set)
    {
        Result r;
        set (r);
        return r;
    };

    struct Case
    {
        Result result;
        const char* message;
    };

    for (const auto& c :
         {
             // The first four rows also set a reason that ranks lower, which shows the order: a
             // cancel hides the error text, the rate limit hides missing minutes, those hide a
             // stem that was not detected, and that hides the error text. With nothing set, the
             // general failure message is used.
             Case{result (
                      [] (Result& r)
                      {
                          r.cancelled = true;
                          r.error = "LALAL.AI task timed out.";
                      }),
                  "LALAL.AI separation cancelled."},
             Case{result (
                      [] (Result& r)
                      {
                          r.rateLimited = true;
                          r.insufficientMinutes = true;
                      }),
                  "LALAL.AI rate limit reached. Try again in a moment."},
             Case{result (
                      [] (Result& r)
                      {
                          r.insufficientMinutes = true;
                          r.notDetected = true;
                      }),
                  "Not enough LALAL.AI minutes for this selection."},
             Case{result (
                      [] (Result& r)
                      {
                          r.notDetected = true;
                          r.error = "x";
                      }),
                  "LALAL.AI did not detect VOCAL in this audio."},
             Case{result ([] (Result& r) { r.error = "The file is broken."; }), "The file is broken."},
             Case{Result{}, "LALAL.AI stem separation failed."},
         })
        EXPECT_EQ (stemSeparationFailureMessage (c.result, "VOCAL"), c.message);
}
