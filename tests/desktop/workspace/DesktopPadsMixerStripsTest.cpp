/*
 * Drives the mixer strips of a workspace host against a real project session, then checks what
 * they left in the session and what they told the host. A strip call that changes the project
 * opens a named edit, changes the session and closes the edit with a commit, or with a cancel when
 * the change is refused. The fixture turns those callbacks into text lines, so a test can check
 * wording, order and the absence of an edit in one string comparison. Automation calls add a focus
 * line after the commit. Displayed values reach the strips through refresh(), so tests call it
 * before reading them.
 */
#include "desktop/workspace/DesktopPadsMixerStrips.h"

#include "audio/engine/PadAuditionEngine.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/workspace/InsertDisplayNames.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopPadsMixerStrips;
using qo::domain::InsertEffectType;
using qo::domain::PadTrackId;
using qo::runtime::MixerInsertTarget;
using EditKind = qo::desktop::ChannelStripEditKind;

namespace desktop_pads_mixer_strips_test
{
/** A host over an eight-group project whose edit and focus callbacks write down what they get. */
struct PadsStripsFixture : ::testing::Test
{
    // The body runs after the members below are built, so the callbacks can capture this and write
    // to log from the first call on.
    PadsStripsFixture()
    {
        host.setBounds (0, 0, 1280, 305);
        qo::desktop::DesktopWorkspaceHostCallbacks callbacks;
        callbacks.beginProjectEdit = [this] (juce::String name) { log.add ("begin " + name); };
        callbacks.commitProjectEdit = [this] { log.add ("commit"); };
        callbacks.cancelProjectEdit = [this] { log.add ("cancel"); };
        // The request's kind is logged as a number: a group's lane gives "focus 1 ..." and a pad's
        // lane "focus 2 ...".
        callbacks.focusAutomation = [this] (qo::desktop::DesktopAutomationFocusRequest request)
        { log.add ("focus " + juce::String (request.kind) + " " + juce::String (request.parameterId)); };
        host.setHostCallbacks (callbacks);
    }

    DesktopPadsMixerStrips& strips() { return host.getPadsMixerStrips(); }
    // Dereferences the lookup without a check, so the target must exist in the project. The result
    // refers to the session's own chain: copy an insert's id out of it before an edit moves or
    // removes that insert.
    const qo::domain::InsertChain& chain (const MixerInsertTarget& target) { return *session.findInsertChain (target); }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    // Built from theme and session, so it has to stay declared after them: members are initialised
    // in declaration order and destroyed in reverse.
    qo::desktop::DesktopLowerWorkspaceHost host{theme, session};
    juce::StringArray log;
    const MixerInsertTarget groupA = MixerInsertTarget::forGroup (1);
    // Track ids count groups and pads from 1: 2-3 is the third pad of the second group, shown as
    // GROUP B PAD 03.
    const MixerInsertTarget padB3 = MixerInsertTarget::forPad (PadTrackId ("pad-track-2-3"));
};
} // namespace desktop_pads_mixer_strips_test

using namespace desktop_pads_mixer_strips_test;

TEST_F (PadsStripsFixture, TargetAndInsertNames)
{
    ASSERT_TRUE (session.addInsertEffect (groupA, InsertEffectType::reverb));
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Comp";
    plugin.formatName = "VST3";
    plugin.identifier = "comp-id";
    ASSERT_TRUE (session.addExternalPluginInsert (groupA, plugin));
    MixerInsertTarget master;
    MixerInsertTarget other;
    // A kind that matches no known target, to reach the last fallback name. The untouched master
    // above shows that a default target is the master.
    other.kind = 9;

    struct Case
    {
        MixerInsertTarget target;
        const char* name;
    };

    // Pad 9-1 and group 12 are not in an eight-group project, so their names fall back to the bare
    // "PAD" and "GROUP" without a letter or number.
    for (const auto& c :
         {Case{padB3, "GROUP B PAD 03"}, Case{MixerInsertTarget::forPad (PadTrackId ("pad-track-9-1")), "PAD"},
          Case{groupA, "GROUP A"}, Case{MixerInsertTarget::forGroup (12), "GROUP"}, Case{master, "MASTER"},
          Case{other, "INSERT TARGET"}})
        EXPECT_EQ (qo::desktop::getInsertTargetDisplayName (session, c.target), c.name);

    EXPECT_EQ (qo::desktop::getInsertDisplayName (session, groupA, 0), "REVERB");
    // A plug-in without a descriptive name is named by its plug-in name.
    EXPECT_EQ (qo::desktop::getInsertDisplayName (session, groupA, 1), "COMP");
    // Group A holds two inserts, at 0 and 1. Index 2 is past the end and gets the generic name.
    EXPECT_EQ (qo::desktop::getInsertDisplayName (session, groupA, 2), "INSERT");
}

TEST_F (PadsStripsFixture, ReorderIsOneNamedEditAndTheNoOpIndexesOpenNone)
{
    // Gives indexes 0 to 3, with the single delay at 1 so that it can be told from the reverbs
    // after the move.
    for (auto type :
         {InsertEffectType::reverb, InsertEffectType::delay, InsertEffectType::reverb, InsertEffectType::reverb})
        ASSERT_TRUE (session.addInsertEffect (groupA, type));

    // The second index is a gap in the chain as it stands before the move, not a final position.
    // Moving 2 to gap 2 or 3, or 3 to gap 4, puts the insert back where it was, and gap 5 is past
    // the end of four inserts. The strips must find this out before they open an edit, or the log
    // would show a begin.
    strips().reorderInsert (groupA, 2, 2);
    strips().reorderInsert (groupA, 2, 3);
    strips().reorderInsert (groupA, 3, 4);
    strips().reorderInsert (groupA, 0, 5);
    EXPECT_TRUE (log.isEmpty());

    // Copied before the move, because afterwards index 1 holds a different insert.
    const auto delayId = chain (groupA)[1].id;
    // Gap 4 is the end of the chain: reverb, delay, reverb, reverb becomes reverb, reverb, reverb,
    // delay.
    strips().reorderInsert (groupA, 1, 4);
    EXPECT_EQ (log.joinIntoString (","), "begin Reorder DELAY insert on GROUP A,commit");
    EXPECT_EQ (chain (groupA).back().id, delayId);
}

TEST_F (PadsStripsFixture, DuplicateNamesSourceDestinationAndPositionAndARefusalCancels)
{
    ASSERT_TRUE (session.addInsertEffect (groupA, InsertEffectType::reverb));
    ASSERT_TRUE (session.addInsertEffect (groupA, InsertEffectType::delay));
    const qo::desktop::InsertDragPayload payload{groupA, chain (groupA)[1].id, "Delay", 1};

    strips().duplicateInsert (payload, padB3, 1);
    EXPECT_TRUE (log.isEmpty()); // the pad's chain is empty: position 1 is past its end

    // Positions are zero-based in the call and one-based in the edit's name, so 0 reads "position
    // 1". An empty chain accepts only this one.
    strips().duplicateInsert (payload, padB3, 0);
    EXPECT_EQ (log.joinIntoString (","),
               "begin Duplicate DELAY insert from GROUP A to GROUP B PAD 03 at position 1,commit");
    EXPECT_EQ (chain (padB3).size(), 1u);

    log.clear();
    // Position 2 is the end of group A's two inserts, so it passes the range check and the edit
    // begins. The copy into its own chain is then refused, which is why the log ends with cancel
    // and not with nothing, as for the position past the end. The empty label is replaced by
    // "INSERT".
    strips().duplicateInsert ({groupA, chain (groupA)[1].id, {}, 1}, groupA, 2);
    EXPECT_EQ (log.joinIntoString (","), "begin Duplicate INSERT insert from GROUP A to GROUP A at position 3,cancel");
}

TEST_F (PadsStripsFixture, BypassAndRemoveAreNamedByTheInsert)
{
    ASSERT_TRUE (session.addInsertEffect (padB3, InsertEffectType::delay));
    // The edit is named by what the toggle will do: the first call bypasses the delay, the second
    // enables it again.
    strips().toggleInsertBypass (padB3, 0);
    strips().toggleInsertBypass (padB3, 0);
    strips().removeInsert (padB3, 0);
    // The chain is empty by now, so this call adds nothing to the log. The removal before it still
    // names the delay, so the name has to be read before the insert is gone.
    strips().removeInsert (padB3, 0);
    EXPECT_EQ (log.joinIntoString (","), "begin Bypass DELAY insert on GROUP B PAD 03,commit,"
                                         "begin Enable DELAY insert on GROUP B PAD 03,commit,"
                                         "begin Remove DELAY insert from GROUP B PAD 03,commit");
}

TEST_F (PadsStripsFixture, EditAutomationMakesTheLaneOnceAndFocusesItEveryTime)
{
    // The level is set first so that the new lane's points can be traced to the group's current
    // mix value.
    auto mix = session.findGroup (1)->mix();
    mix.levelDecibels = -6.0;
    ASSERT_TRUE (session.setGroupMix (1, mix));

    strips().editGroupAutomation (1, EditKind::volume);
    EXPECT_EQ (log.joinIntoString (","), "begin Edit automation VOLUME for GROUP A,commit,focus 1 mix.levelDecibels");
    const auto* lanes = session.findGroupAutomation (1);
    ASSERT_NE (lanes, nullptr);
    ASSERT_EQ (lanes->size(), 1u);
    EXPECT_EQ (lanes->front().parameterId, "mix.levelDecibels");
    // A new lane is flat, with the current -6.0 at both 0.0 and 384.0, so making it does not
    // change the level that plays.
    EXPECT_EQ (lanes->front().points, (std::vector<qo::domain::AutomationPoint>{{0.0, -6.0}, {384.0, -6.0}}));
    EXPECT_TRUE (strips().isGroupParameterAutomated (1, EditKind::volume));

    log.clear();
    // The lane exists now, so no edit is opened and only the focus request is sent.
    strips().editGroupAutomation (1, EditKind::volume);
    EXPECT_EQ (log.joinIntoString (","), "focus 1 mix.levelDecibels");

    log.clear();
    // Three calls with nothing to act on: a kind outside the enumeration, a group the project does
    // not have, and a pan lane that was not made. None may open an edit or move the focus.
    strips().editGroupAutomation (1, static_cast<EditKind> (9));
    strips().editGroupAutomation (42, EditKind::pan);
    strips().removeGroupAutomation (1, EditKind::pan);
    EXPECT_TRUE (log.isEmpty());
    strips().removeGroupAutomation (1, EditKind::volume);
    EXPECT_EQ (log.joinIntoString (","), "begin Remove automation VOLUME for GROUP A,commit");
}

TEST_F (PadsStripsFixture, PadControlsMakeTheirLanesForTheSelectedPad)
{
    // The pad control calls take no pad, they act on the selected one, so the selection has to
    // come first.
    ASSERT_TRUE (session.selectPadTrack (PadTrackId ("pad-track-1-1")));
    strips().editPadParameterAutomation (" adsr ");
    // Chop cues end at 64. Label 65 maps to no parameter and leaves no trace in the log, while "
    // adsr " is trimmed and upper-cased before it is used.
    strips().editPadParameterAutomation ("CHOP CUE 65");
    EXPECT_EQ (log.joinIntoString (","), "begin Edit automation ADSR for GROUP A PAD 01,commit,focus 2 pad.adsr");
    EXPECT_TRUE (strips().isPadControlAutomated ("ADSR"));
    EXPECT_FALSE (strips().isPadControlAutomated ("PITCH"));
}

TEST_F (PadsStripsFixture, TheSwitchesLanesAreStepCurvesTheValuesLanesLinear)
{
    const PadTrackId pad ("pad-track-1-1");
    ASSERT_TRUE (session.selectPadTrack (pad));

    struct Case
    {
        const char* label;
        const char* id;
        qo::domain::AutomationCurve curve;
    };

    using Curve = qo::domain::AutomationCurve;

    for (const auto& c : {Case{"TYPE", "pad.type", Curve::step}, Case{"POLY", "pad.poly", Curve::step},
                          Case{"REVERSE", "pad.reverse", Curve::step}, Case{"PITCH", "pad.pitch", Curve::linear},
                          Case{"LOOP START", "pad.loopStart", Curve::linear}})
    {
        strips().editPadParameterAutomation (c.label);
        // Looked up again after each edit, because the edit adds a lane to this pad. Lanes from
        // earlier rows stay, so the row's own lane is found by its id and not by position.
        const auto* lanes = session.findPadTrackAutomation (pad);
        ASSERT_NE (lanes, nullptr);
        const auto* lane = qo::domain::findAutomationLane (*lanes, c.id);
        ASSERT_NE (lane, nullptr) << c.label;
        EXPECT_EQ (lane->curve, c.curve) << c.label;
    }
}

TEST_F (PadsStripsFixture, MidiLearnFollowsTheSelectionWithItsLabels)
{
    std::vector<qo::domain::MidiMappedParameter> learned;
    // Takes the fixture's callbacks and changes one, so the logging ones remain set when the whole
    // set is handed back.
    auto callbacks = host.getHostCallbacks();
    callbacks.beginMidiLearn = [&learned] (qo::domain::MidiMappedParameter p) { learned.push_back (p); };
    host.setHostCallbacks (callbacks);
    ASSERT_TRUE (session.selectPadTrack (PadTrackId ("pad-track-1-1")));

    // The calls name a certain pad and group, but what is learned is the current pad or current
    // group, so the mapping follows the selection. SENS is dropped without a callback, which
    // leaves three entries from four calls.
    strips().mapPadMixParameterToMidi (PadTrackId ("pad-track-1-1"), EditKind::sendA);
    strips().mapGroupMixParameterToMidi (1, EditKind::volume);
    strips().mapPadParameterToMidi ("SENS"); // not automatable
    strips().mapPadParameterToMidi ("pitch");

    ASSERT_EQ (learned.size(), 3u);
    EXPECT_EQ (learned[0].targetKind, qo::domain::MidiMappingTargetKind::currentPad);
    EXPECT_EQ (learned[0].targetLabel, "PADS CURRENT PAD");
    EXPECT_EQ (learned[0].parameterLabel, "SEND A");
    EXPECT_EQ (learned[1].targetKind, qo::domain::MidiMappingTargetKind::currentGroup);
    EXPECT_EQ (learned[1].targetLabel, "PADS CURRENT GROUP");
    EXPECT_EQ (learned[2].parameterId, "pad.pitch");
    EXPECT_EQ (learned[2].parameterLabel, "PITCH");
}

TEST_F (PadsStripsFixture, TheStripsShowTheSelectionAndHideWhatHasNoTarget)
{
    ASSERT_TRUE (session.selectGroup (3));
    ASSERT_TRUE (session.addInsertEffect (MixerInsertTarget::forGroup (3), InsertEffectType::delay));
    auto* group = strips().getGroupStrip();
    ASSERT_NE (group, nullptr);
    strips().refresh();

    EXPECT_EQ (group->automationMenuTarget(), "GROUP C");
    ASSERT_EQ (group->getInsertSlots().size(), 1u);
    // The mixer's slot names: the effect's label, drawn upper-cased by the strip.
    EXPECT_EQ (group->getInsertSlots()[0].displayName, "Delay");
    // A present insert target does not by itself show the add button, as the empty button bounds
    // below prove.
    EXPECT_TRUE (group->hasInsertTarget());
    // No insert chooser behind the add button: the button is hidden.
    EXPECT_TRUE (group->getLayout().addButton.isEmpty());
}

TEST_F (PadsStripsFixture, ThePadStripFollowsPanAutomationDuringACountIn)
{
    const auto pad = PadTrackId::fromGroupAndPad (1, 1);
    ASSERT_TRUE (session.selectPadTrack (pad));
    qo::domain::AutomationLane lane;
    lane.parameterId = "mix.pan";
    lane.enabled = true;
    // Both points hold 0.5, so the expected pan does not depend on the tick at which the lane is
    // read.
    lane.points = {{0.0, 0.5}, {384.0, 0.5}};
    ASSERT_TRUE (session.setPadTrackAutomationLane (pad, lane));
    qo::audio::PadAuditionEngine engine;
    host.setAuditionEngine (&engine);
    auto* strip = strips().getPadStrip();
    ASSERT_NE (strip, nullptr);

    // Stopped, with no preview: the stored pan.
    strips().refresh();
    EXPECT_FLOAT_EQ (strip->getPan(), 0.0f);

    // The count-in alone makes the strip follow the lane: selection, lane and stored pan are the
    // same as for the 0.0 above. The strip takes the new value at the next refresh().
    ASSERT_GT (engine.startCountInFromTick (0), 0);
    ASSERT_TRUE (engine.isCountInActive());
    strips().refresh();
    EXPECT_FLOAT_EQ (strip->getPan(), 0.5f);
    // The engine is a local and is destroyed before the fixture's host, so the host must let go of
    // its pointer here.
    host.setAuditionEngine (nullptr);
}
