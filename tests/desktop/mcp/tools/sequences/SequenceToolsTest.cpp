/*
 * Drives the sequence tools through their JSON calls against a real session and checks three
 * things per edit: the answer, the recorded sequencer steps and, for refusals, that nothing
 * changed. Setup goes straight to the session or through the host's pattern helper, then the tool
 * under test is called by name and its slot list is flattened to one string for comparison.
 * Positions are in ticks, 384 to a bar here, so 0, 384, 768 and 1152 are bar starts and 100 is
 * not.
 */
#include "desktop/mcp/tools/sequences/SequenceTools.h"

#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"

#include <gtest/gtest.h>

// The sequence tools: a new sequence becomes the playback target, patterns are placed, moved
// and taken out by the values the project state lists, each edit one sequencer step.

namespace qo::desktop
{
namespace
{
    using Calls = std::vector<std::string>;

    class SequenceToolsTest : public qo::test::SequencerToolTestHost
    {
    protected:
        /** Creates sequences until the store holds 1..last (the fresh project may hold 1). */
        void fillSequencesUpTo (int last)
        {
            // The loop runs on the count rather than on returned numbers, so it works whether the
            // project starts with no sequence or with sequence 1.
            while (engine.getSequenceEngine().sequenceCount() < last)
            {
                int number = 0;
                // A failed ASSERT returns from this helper only: it ends a loop whose count would
                // no longer grow, but the calling test still carries on.
                ASSERT_TRUE (session.createSequence (engine, "", number, false));
            }
        }

        /** "group:pattern@start" of every slot of a sequence answer. */
        static juce::String slotsOf (const juce::var& answer)
        {
            // The answer must hold a patternSlots array, because getArray gives null for anything
            // else. Slots keep the order of the answer, so comparing the string checks their order
            // too.
            juce::StringArray slots;

            for (const auto& slot : *answer["patternSlots"].getArray())
                slots.add (slot["groupIndex"].toString() + ":" + slot["patternId"].toString() + "@" +
                           slot["startTick"].toString());

            return slots.joinIntoString (" ");
        }
    };

    TEST_F (SequenceToolsTest, CreateTakesTheLowestFreeNumberAndMakesItThePlaybackTarget)
    {
        fillSequencesUpTo (3);

        const auto answer = call ("qo_create_sequence", "{}");

        // The whole line is compared, key order included. The generation is read after the call,
        // so the answer must report the one that holds once the sequence exists.
        EXPECT_EQ (qo::test::oneLineJson (answer),
                   R"({"ok": true, "modelGeneration": )" + juce::String (session.getModelGeneration()) +
                       R"(, "sequenceNumber": 4, "name": "SEQUENCE 4", "bars": 2, "tempoBpm": 120.0, )"
                       R"("signatureNumerator": 4, "signatureDenominator": 4, "patternSlots": []})");
        EXPECT_EQ (session.getActivePlaybackTarget(), domain::PlaybackTarget::sequence (4));
        // Exactly one begin and one commit: the sequences made by the helper went to the session
        // directly and left no entry here.
        EXPECT_EQ (steps.calls, (Calls{"begin sequencer Create SEQUENCE", "commit sequencer"}));

        // The name is trimmed at both ends. This call also takes one more number, which the fill
        // below simply counts in.
        EXPECT_EQ (call ("qo_create_sequence", R"({"name": "  Chorus "})")["name"].toString(), "Chorus");
        expectRefusedWithoutChange ("qo_create_sequence", R"({"name": 5})", "name must be a string");

        fillSequencesUpTo (99);
        // With 1 to 99 taken there is no free number left. The refusal comes from inside the step,
        // so begin and commit are still recorded although the project stays as it was.
        expectRefusedWithoutChange ("qo_create_sequence", "{}", "Sequence creation was rejected",
                                    {"begin sequencer Create SEQUENCE", "commit sequencer"});
    }

    TEST_F (SequenceToolsTest, AssignLooksUpTheSequenceBeforeThePatternAndPlacesOnBarLines)
    {
        fillSequencesUpTo (1);
        ASSERT_TRUE (session.selectGroup (2));
        // Made with group 2 selected, which is the group the expected slots below start with.
        const auto patternId = addPattern ({{16, 0}});
        const auto id = juce::String (patternId);

        // The first row has both numbers unknown and must name the sequence, which proves the
        // lookup order. The second keeps a known sequence so that the pattern is what fails.
        const std::pair<std::string, std::string> cases[] = {
            {R"({"sequenceNumber": 42, "patternId": 999999})", "Unknown sequenceNumber"},
            {R"({"sequenceNumber": 1, "patternId": 999999})", "Unknown patternId"},
            {R"({"sequenceNumber": 100, "patternId": 1})", "sequenceNumber must be between 1 and 99"},
            {R"({"sequenceNumber": 1, "patternId": 1, "startTick": -1})", "startTick must be between 0 and 2147483647"},
        };

        for (const auto& [arguments, text] : cases)
            expectRefusedWithoutChange ("qo_sequence_assign_pattern", arguments.c_str(), text);

        // Both numbers are valid here, so only the position can fail: tick 100 lies inside the
        // first bar. Unlike the rows above, this refusal happens after the step was opened.
        expectRefusedWithoutChange (
            "qo_sequence_assign_pattern",
            ("{\"sequenceNumber\": 1, \"patternId\": " + id + ", \"startTick\": 100}").toRawUTF8(),
            "Pattern assignment to sequence was rejected",
            {"begin sequencer Assign PATTERN to SEQUENCE", "commit sequencer"});

        const auto filled =
            call ("qo_sequence_assign_pattern", ("{\"sequenceNumber\": 1, \"patternId\": " + id + "}").toRawUTF8());
        EXPECT_EQ (slotsOf (filled), "2:" + id + "@0 2:" + id + "@384") << "a one-bar pattern fills the two bars";

        // Tick 768 is where a third bar would begin, past the two the sequence has. The one-bar
        // pattern ends at 768 + 384 = 1152, so the sequence grows to 1152 / 384 = 3 bars.
        const auto added =
            call ("qo_sequence_assign_pattern",
                  ("{\"sequenceNumber\": 1, \"patternId\": " + id + ", \"startTick\": 768}").toRawUTF8());
        EXPECT_EQ (slotsOf (added), "2:" + id + "@0 2:" + id + "@384 2:" + id + "@768");
        EXPECT_EQ (static_cast<int> (added["bars"]), 3);
    }

    TEST_F (SequenceToolsTest, ClipsAreMovedAndRemovedByTheirSlotValues)
    {
        fillSequencesUpTo (1);
        const auto patternId = addPattern ({{0, 0}});
        const auto id = juce::String (patternId);
        call ("qo_sequence_assign_pattern",
              ("{\"sequenceNumber\": 1, \"patternId\": " + id + ", \"startTick\": 768}").toRawUTF8());
        // Builds the arguments that name one clip, with the tick fields added by the caller. The
        // returned string is a temporary that lives to the end of the full call expression, so
        // taking c_str() from it inside the call is fine.
        const auto slot = [&id] (const char* more) {
            return ("{\"sequenceNumber\": 1, \"groupIndex\": 1, \"patternId\": " + id + ", " + more + "}")
                .toStdString();
        };

        const auto moved =
            call ("qo_sequence_move_pattern_clip", slot (R"("oldStartTick": 768, "newStartTick": 1152)").c_str());
        // Made while the sequence was the playback target, the pattern also fills its lane's two bars.
        const auto lane = "1:" + id + "@0 1:" + id + "@384";
        EXPECT_EQ (slotsOf (moved), lane + " 1:" + id + "@1152");
        EXPECT_EQ (steps.calls.back(), "commit sequencer");

        // One above the largest 32-bit signed value: it has to be refused as out of range, not
        // wrapped into some other id.
        expectRefusedWithoutChange (
            "qo_sequence_move_pattern_clip",
            R"({"sequenceNumber": 1, "groupIndex": 1, "patternId": 2147483648, "oldStartTick": 0, "newStartTick": 0})",
            "patternId must be between 1 and 2147483647");
        // The clip does stand at 1152 after the move, so the refusal is down to the target tick
        // 100, which is no bar start.
        expectRefusedWithoutChange ("qo_sequence_move_pattern_clip",
                                    slot (R"("oldStartTick": 1152, "newStartTick": 100)").c_str(),
                                    "Pattern clip move in sequence was rejected",
                                    {"begin sequencer Move PATTERN in SEQUENCE", "commit sequencer"});
        // The move left 768 empty, so no clip matches these values any more.
        expectRefusedWithoutChange ("qo_sequence_remove_pattern_clip", slot (R"("startTick": 768)").c_str(),
                                    "Pattern clip removal from sequence was rejected",
                                    {"begin sequencer Remove PATTERN from SEQUENCE", "commit sequencer"});
        expectRefusedWithoutChange ("qo_sequence_remove_pattern_clip",
                                    R"({"sequenceNumber": 1, "groupIndex": 1, "patternId": 1})",
                                    "Missing required argument: startTick");

        const auto removed = call ("qo_sequence_remove_pattern_clip", slot (R"("startTick": 1152)").c_str());
        // Only the clip at 1152 goes; the two others of the same group and pattern stay, since the
        // start tick is part of what names a clip.
        EXPECT_EQ (slotsOf (removed), lane);
    }

} // namespace
} // namespace qo::desktop
