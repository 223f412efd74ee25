/*
 * Runs the pad tools against a pad that holds a sample and compares their refusals, their steps
 * and the state left in the session. The first test feeds a table of bad arguments through one
 * check, the second chains edits that build on each other and compares their steps as a single
 * list at the end, and the third follows what the chop tool does to a list of cues before storing
 * it.
 */
#include "tests/desktop/mcp/tools/pads/PadToolTestHost.h"

#include <gtest/gtest.h>

// The pad parameter tools (reader, pitch, trigger, ADSR, region, chop, clear, copy, rename):
// their refusals change nothing, each edit is one step named as the PADS page names it, and the
// answers read the pad back.

namespace qo::test::padtools
{

using Calls = std::vector<std::string>;

class PadParameterTools : public PadToolTestHost
{
protected:
    // Each test starts with a sample of 48000 samples on group 1, pad 1. Pad 2 stays empty, which
    // the refusal for a pad without a sample needs.
    PadParameterTools() { givePadASample (1, 1, "kick.wav", 48000); }
};

} // namespace qo::test::padtools

using qo::test::padtools::Calls;
using qo::test::padtools::PadParameterTools;

TEST_F (PadParameterTools, RefusalsChangeNothing)
{
    juce::String cues;

    // Builds 65 cues, 0, 0.01 and so on up to 0.64. All are distinct and within range, so only
    // their number can be the reason for the refusal.
    for (int i = 0; i < 65; ++i)
        cues << (i == 0 ? "" : ", ") << juce::String (i / 100.0);

    const auto tooMany = R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": [)" + cues + "]}";

    // The arguments are an owned string because one case is put together at run time, and the row
    // has to keep its text until the loop reads it.
    struct Case
    {
        const char* tool;
        std::string arguments;
        std::string refusal;
    };

    // Several rows sit right at a limit. The ADSR fractions add up to 0.5 + 0.3 + 0.3 = 1.1, just
    // above 1; a region from 0.4 to 0.4 is empty, so equal ends are refused; a cue at 1.0 is out
    // because the range excludes its end. A name of blanks counts as empty, and "GATE" fails since
    // modes are matched with their case. The stale refusal is worded with the generation at the
    // time the table is built, so the rows before it must not move the generation.
    const Case cases[] = {
        {"qo_get_pad", R"({"groupIndex": 9, "padIndex": 17})", "padIndex must be between 1 and 16"},
        {"qo_set_pad_pitch", R"({"groupIndex": 1, "padIndex": 2, "semitones": 3})",
         "Pad has no sample; assign one first"},
        {"qo_set_pad_pitch", R"({"groupIndex": 1, "padIndex": 1, "semitones": 25})",
         "semitones must be between -24 and 24"},
        {"qo_set_pad_trigger_mode", R"({"groupIndex": 1, "padIndex": 1, "triggerMode": "GATE"})",
         "triggerMode must be one_shot or gate"},
        {"qo_set_pad_adsr",
         R"({"groupIndex": 1, "padIndex": 1, "attackFraction": 0.5, "attackLevel": 1, "decayFraction": 0.3, "sustainLevel": 1, "releaseFraction": 0.3})",
         "ADSR is invalid; attackFraction + decayFraction + releaseFraction must be <= 1"},
        {"qo_set_pad_region", R"({"groupIndex": 1, "padIndex": 1, "startNormalized": 0.4, "endNormalized": 0.4})",
         "Region is invalid; startNormalized must be lower than endNormalized"},
        {"qo_set_pad_chop", tooMany.toStdString(), "Too many chop cue positions"},
        {"qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": ["0.5"]})",
         "Every chop cue position must be numeric"},
        {"qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": [1.0]})",
         "Every chop cue position must be >= 0 and < 1"},
        {"qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": 0.5})",
         "cuePositionsNormalized must be an array"},
        {"qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": [], "creationMode": "auto"})",
         "creationMode must be manual, split, or detect"},
        {"qo_rename_pad", R"({"groupIndex": 1, "padIndex": 1, "name": "   "})", "name cannot be empty"},
        {"qo_rename_pad", R"({"groupIndex": 1, "padIndex": 1, "name": 5})", "name must be a string"},
        {"qo_set_pad_pitch", R"({"groupIndex": 1, "padIndex": 1, "semitones": 3, "expectedGeneration": 99})",
         qo::test::staleGenerationRefusal (session.getModelGeneration())},
    };

    for (const auto& c : cases)
        expectRefusedWithoutChange (c.tool, c.arguments.c_str(), c.refusal);

    // Refused by the session inside the step: the step is reverted.
    expectRefusedWithoutChange (
        "qo_copy_pad_source",
        R"({"sourceGroupIndex": 1, "sourcePadIndex": 1, "targetGroupIndex": 1, "targetPadIndex": 1})",
        "Failed to copy pad source", {"begin Copy pad from GROUP A PAD 1 to GROUP A PAD 1", "revert"});
}

TEST_F (PadParameterTools, EditsAreOneStepEachAndAnswerThePad)
{
    // The call order in this test is fixed by the list of steps compared further down, which is
    // not cleared in between.
    const auto pitch = call ("qo_set_pad_pitch", R"({"groupIndex": 1, "padIndex": 1, "semitones": 12})");
    EXPECT_EQ (qo::test::oneLineJson (pitch), R"({"ok": true, "modelGeneration": )" +
                                                  juce::String (session.getModelGeneration()) +
                                                  R"(, "groupIndex": 1, "padIndex": 1, "pitchSemitones": 12})");
    EXPECT_EQ (pad (1, 1).audioSampleSource()->playback.pitchSemitones, 12);

    // 0.5 + 0.3 + 0.2 comes to exactly 1, the largest sum that is allowed.
    const auto adsr = call (
        "qo_set_pad_adsr",
        R"({"groupIndex": 1, "padIndex": 1, "attackFraction": 0.5, "attackLevel": 0.9, "decayFraction": 0.3, "sustainLevel": 0.5, "releaseFraction": 0.2})");
    EXPECT_EQ (adsr.getProperty ("groupIndex", {}), juce::var (1));
    EXPECT_EQ (pad (1, 1).audioSampleSource()->playback.adsr.releaseFraction, 0.2);

    call ("qo_set_pad_trigger_mode", R"({"groupIndex": 1, "padIndex": 1, "triggerMode": "gate"})");
    call ("qo_set_pad_region", R"({"groupIndex": 1, "padIndex": 1, "startNormalized": 0.1, "endNormalized": 0.9})");
    // The blanks around the name are trimmed before it is stored. The step shows it in capitals as
    // KICK, but the pad keeps "kick".
    const auto renamed = call ("qo_rename_pad", R"({"groupIndex": 1, "padIndex": 1, "name": "  kick  "})");
    EXPECT_EQ (renamed.getProperty ("name", {}).toString(), "kick");
    // The copy goes to another pad, so the clear that follows empties the copy and leaves pad 1
    // intact for the reader at the end.
    call ("qo_copy_pad_source",
          R"({"sourceGroupIndex": 1, "sourcePadIndex": 1, "targetGroupIndex": 2, "targetPadIndex": 3})");
    EXPECT_TRUE (pad (2, 3).audioSampleSource().has_value());
    const auto cleared = call ("qo_clear_pad", R"({"groupIndex": 2, "padIndex": 3})");
    EXPECT_EQ (cleared.getProperty ("sourceKind", {}).toString(), "empty");

    // Seven edits give seven pairs of begin and commit. The pitch step is the one that does not
    // name its pad.
    EXPECT_EQ (
        steps.calls,
        (Calls{"begin Change PITCH", "commit", "begin Change ADSR for GROUP A PAD 1", "commit",
               "begin Change TYPE to GATE for GROUP A PAD 1", "commit", "begin Change REGION for GROUP A PAD 1",
               "commit", "begin Rename GROUP A PAD 1 to KICK", "commit",
               "begin Copy pad from GROUP A PAD 1 to GROUP B PAD 3", "commit", "begin Clear GROUP B PAD 3", "commit"}));

    // The reader reads what the edits left.
    const auto read = call ("qo_get_pad", R"({"groupIndex": 1, "padIndex": 1})");
    EXPECT_EQ (read.getProperty ("name", {}).toString(), "kick");
}

TEST_F (PadParameterTools, ChopCuesAreSanitisedAndAnUnchangedChopIsNoEdit)
{
    // The cues are given out of order and without a start. They are stored sorted with 0 put in
    // front, so [0.5, 0.25] becomes 0, 0.25, 0.5.
    call ("qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": [0.5, 0.25]})");
    const auto& chop = pad (1, 1).audioSampleSource()->chop;
    // An ASSERT, so that the reads by index below do not run when the count is wrong.
    ASSERT_EQ (chop.cueCount, 3);
    EXPECT_EQ (chop.cuePositionsNormalized[0], 0.0);
    EXPECT_EQ (chop.cuePositionsNormalized[1], 0.25);
    EXPECT_EQ (chop.cuePositionsNormalized[2], 0.5);
    // The slice count in the name is taken after the clean-up: two cues were sent, but the added 0
    // makes three slices.
    EXPECT_EQ (steps.calls, (Calls{"begin Set CHOP to 3 slices for GROUP A PAD 1", "commit"}));

    // The same cues again: the pad as it is, the generation unchanged.
    const auto generation = session.getModelGeneration();
    // Sends the cues in their stored form. The leading 0 is already there and no second one is
    // added, so the result equals the present chop.
    const auto again =
        call ("qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": [0, 0.25, 0.5]})");
    EXPECT_EQ (again.getProperty ("modelGeneration", {}), juce::var (generation));
    EXPECT_EQ (session.getModelGeneration(), generation);

    // Drops the entries of the earlier calls, so the comparison below covers the emptying call
    // alone.
    steps.calls.clear();
    // An empty list removes the chop altogether: no 0 is put in front here, and the count becomes
    // 0 rather than 1.
    call ("qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 1, "cuePositionsNormalized": []})");
    EXPECT_EQ (pad (1, 1).audioSampleSource()->chop.cueCount, 0);
    EXPECT_EQ (steps.calls, (Calls{"begin Set CHOP to 0 slices for GROUP A PAD 1", "commit"}));

    // Closer than one sample of a 1000-sample file: dropped.
    givePadASample (1, 4, "short.wav", 1000);
    // The two cues lie 0.00001 x 1000 = 0.01 samples apart, so one of them goes. With the 0 put in
    // front, two remain.
    call ("qo_set_pad_chop", R"({"groupIndex": 1, "padIndex": 4, "cuePositionsNormalized": [0.5, 0.50001]})");
    EXPECT_EQ (pad (1, 4).audioSampleSource()->chop.cueCount, 2);
}
