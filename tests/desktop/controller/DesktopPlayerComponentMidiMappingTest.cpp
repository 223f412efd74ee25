/*
 * Sends MIDI messages into an opened controller and checks what they change: the session's
 * mappings and parameter values, the undo step names, the footer monitor's text and the rows of
 * the settings modal. A message either completes a waiting learn or sets the parameter mapped to
 * its source. Values that arrive close together share one open edit, which becomes an undo step
 * once the test's clock has moved on 450 ms and the timer is ticked, so a test has to do both
 * before it looks for that step. Preset tests put file names into an object shared with the
 * replaced file choosers, then launch a chooser and look at the folder and the session.
 */
#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "desktop/controller/DesktopFileChoosers.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/midimapping/DesktopMidiMappedControl.h"
#include "desktop/midimapping/DesktopMidiMappingFlow.h"
#include "desktop/midimapping/MidiMappingPresetFiles.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "domain/MidiMapping.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"
#include "ui/sequencer/PianoRollComponent.h"

#include <gtest/gtest.h>

// MIDI learn, mapped control and mapping presets through the real controller: messages go
// through the MIDI hand-over as an input's would, the clock is the test's, the timer is ticked
// by hand, and the presets live in the private settings folder.

using namespace qo::desktop;
using namespace qo::desktop::test;
namespace domain = qo::domain;
using domain::MidiMappingTargetKind;
using domain::PadTrackId;

namespace desktop_player_component_midi_mapping_test
{
// Fills in just the id that the kind needs: group 1 for a group, pad 1 of group 1 for a pad. Other
// kinds, such as master and currentPad, keep the default ids, so their target is settled by the
// kind alone.
domain::MidiMappedParameter parameterOf (MidiMappingTargetKind kind, const std::string& id, const std::string& target,
                                         const std::string& label)
{
    domain::MidiMappedParameter parameter;
    parameter.targetKind = kind;
    parameter.parameterId = id;
    parameter.targetLabel = target;
    parameter.parameterLabel = label;

    if (kind == MidiMappingTargetKind::group)
        parameter.groupId = 1;

    if (kind == MidiMappingTargetKind::pad)
        parameter.padTrackId = PadTrackId::fromGroupAndPad (1, 1);

    return parameter;
}

// Both levels use the same parameter id, so the kind and the group id are what tells them apart.
// The tests below expect a range of -96 to 12 dB for them: value 0 gives -96 and value 127 gives
// 12.
const auto groupLevelTarget = parameterOf (MidiMappingTargetKind::group, "mix.levelDecibels", "Group 1", "Level");
const auto masterLevelTarget = parameterOf (MidiMappingTargetKind::master, "mix.levelDecibels", "Master", "Level");

// The channel counts from 1, as it does in juce::MidiMessage, so ccSource (7) is the source of a
// message sent by cc (7, value) with its default channel.
domain::MidiMappingSource ccSource (std::uint32_t number, std::int32_t channel = 1)
{
    return {domain::MidiMappingSourceKind::controller, channel, number};
}

/** The preset choosers answer what the test put in; the others are never used here. */
struct PresetChoosers final : DesktopFileChoosers
{
    // Held by both the fixture and the chooser through a shared_ptr, so a test can change the
    // answers after the controller has taken ownership of the chooser. The first two files go to
    // the controller; offeredSaveFile comes back from it and records the name it proposed.
    struct Answers
    {
        juce::File toLoad, saveTarget, offeredSaveFile;
    };

    explicit PresetChoosers (std::shared_ptr<Answers> a)
        : answers (std::move (a))
    {
    }

    void chooseProjectToLoad (std::function<void (juce::File)>) override {}
    void chooseExportDestination (const juce::File&, std::function<void (juce::File)>) override {}
    void chooseAudioFile (std::function<void (juce::File)>) override {}
    // Answers inside the call itself, so the whole load has run its course when the launch returns
    // and a test can check the result on the next line.
    void chooseMidiMappingPresetToLoad (std::function<void (juce::File)> onChosen) override
    {
        onChosen (answers->toLoad);
    }
    void chooseMidiMappingPresetSaveTarget (const juce::File& initial,
                                            std::function<void (juce::File)> onChosen) override
    {
        answers->offeredSaveFile = initial;
        onChosen (answers->saveTarget);
    }
    void chooseFolder (const juce::String&, const juce::File&, std::function<void (juce::File)> onChosen) override
    {
        onChosen ({});
    }

    std::shared_ptr<Answers> answers;
};

struct MidiMapping : ControllerFixture
{
    void openWithPresets()
    {
        // The factory is set before open, so it is already in place while the controller comes up.
        // The drain afterwards delivers whatever opening posted, so that it can't mix with the
        // first message of the test.
        makeFileChoosers = [this] { return std::make_unique<PresetChoosers> (answers); };
        open();
        qo::test::drainPostedMessages();
    }

    void send (const juce::MidiMessage& message)
    {
        // The message is handed over and not handled on the spot; the drain delivers it, so the
        // checks after send see its effect.
        controller().handleMidiInput ("jack:controller", message);
        qo::test::drainPostedMessages();
    }

    void cc (int number, int value, int channel = 1)
    {
        // The order of the arguments changes here: cc takes the controller number first, juce
        // takes the channel first. All three are ints, so the compiler would not notice a swap.
        send (juce::MidiMessage::controllerEvent (channel, number, value));
    }

    /** One tick of the controller's 30 Hz timer at the test's clock. */
    void tick() { controller().timerCallback(); }

    // The oldest step comes first, so back() is the newest one.
    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }
    juce::String monitorText() { return controller().getMidiMonitor().findMidiFooterMonitor()->getMessageText(); }
    SettingsModal& modal() { return *controller().getSettingsModal(); }
    DesktopMidiMappedControl& control() { return controller().getMidiMapping().getMidiMappedControl(); }

    /** Maps directly, as a loaded project would hold it; the history starts afresh. */
    void map (domain::MidiMappingSource source, const domain::MidiMappedParameter& parameter)
    {
        // A failed ASSERT in a helper ends the helper, not the test that called it. The test runs
        // on with the failure recorded, and its later checks may then fail as a result.
        ASSERT_TRUE (session().setMidiMapping ({source, parameter}));
        // Clearing also drops the steps a test made earlier, so a test that maps halfway through
        // can only compare the steps that come after its last map.
        controller().getUndoHistory().clearHistory();
    }

    /** Pad A1 with a sample, so its playback settings can be set. */
    void loadPadA1()
    {
        const auto sample = qo::test::writeSineBurstWav ("midi-map-a1.wav", 4800, 48000.0);
        ASSERT_TRUE (
            session().loadAudioFileIntoPad (PadTrackId::fromGroupAndPad (1, 1), sample, nullptr, "A1", false).ok);
        controller().getUndoHistory().clearHistory();
    }

    // Needs loadPadA1 first, because the pad's sample source is dereferenced directly. It returns
    // a copy, so a test has to call it again after each message to see the new settings.
    domain::SamplePlaybackSettings padA1Playback()
    {
        return session().findPadTrack (PadTrackId::fromGroupAndPad (1, 1))->audioSampleSource()->playback;
    }

    std::shared_ptr<PresetChoosers::Answers> answers = std::make_shared<PresetChoosers::Answers>();
};
} // namespace desktop_player_component_midi_mapping_test

using namespace desktop_player_component_midi_mapping_test;

// Follows one mapping through its whole life: a learn that waits, the mapping it makes, undo and
// redo, a move to another target, then a new source and the removal through the modal's row.
TEST_F (MidiMapping, ALearnMapsTheNextControllerAndWaitsThroughNotes)
{
    openWithPresets();
    const auto learn = controller().makeWorkspaceHostCallbacks().beginMidiLearn;
    ASSERT_NE (learn, nullptr) << "the pages' MAP MIDI shows";
    learn (groupLevelTarget);
    EXPECT_EQ (monitorText(), "MAP MIDI: LEVEL for GROUP 1");

    // A note can't be mapped, so the learn reports it and goes on waiting. The end of the text
    // gives the raw bytes in hex: 90 is a note-on on channel 1, 3C is note 60 and 64 is velocity
    // 100.
    send (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    EXPECT_EQ (monitorText(), "MAP MIDI: UNSUPPORTED NOTE ON CH 1 C3 VEL 100 | 90 3C 64");
    EXPECT_TRUE (control().isLearnPending()) << "a learn waits for a mappable message, however long";
    // Starts the list of steps afresh, so that the single step expected below can only come from
    // the message that completes the learn.
    controller().getUndoHistory().clearHistory();

    // The message that completes the learn is also applied as a value: 127 is the top of the
    // range, so the group goes to 12 dB at once. Mapping and value share one step, which is why a
    // single undo takes both back.
    cc (7, 127);
    EXPECT_FALSE (control().isLearnPending());
    EXPECT_DOUBLE_EQ (groupLevel(), 12.0);
    EXPECT_EQ (monitorText(), "MAPPED CC CH 1 #7 TO LEVEL for GROUP 1");
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Map MIDI CC CH 1 #7 to LEVEL for GROUP 1"}));
    ASSERT_EQ (session().getMidiMappings().size(), 1u);
    EXPECT_EQ (session().getMidiMappings()[0].source, ccSource (7));
    ASSERT_EQ (modal().getMidiMappingRows().size(), 1u) << "the modal's rows follow";

    // The step takes the mapping and the value back, and the rows follow the undo.
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_TRUE (session().getMidiMappings().empty());
    EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
    EXPECT_TRUE (modal().getMidiMappingRows().empty());
    ASSERT_TRUE (controller().getUndoSteps().redo());
    EXPECT_EQ (modal().getMidiMappingRows().size(), 1u);

    // The same controller learned for another target moves there.
    learn (masterLevelTarget);
    // A source has one target at a time, so learning CC 7 for the master replaces the group's
    // mapping and the list still holds one entry. The value 0 takes effect as well and gives the
    // bottom of the range, -96 dB.
    cc (7, 0);
    ASSERT_EQ (session().getMidiMappings().size(), 1u);
    EXPECT_EQ (session().getMidiMappings()[0].parameter, masterLevelTarget);
    EXPECT_DOUBLE_EQ (session().getProject().masterMix().levelDecibels, -96.0);

    // A row's CHANGE learns anew under its own step name; REMOVE takes the mapping away.
    qo::test::click (modal().getMidiMappingRows()[0]->getChangeButton());
    EXPECT_TRUE (control().isLearnPending());
    // CHANGE keeps the row's target and replaces its source: the master level moves from CC 7 on
    // channel 1 to CC 9 on channel 2.
    cc (9, 127, 2);
    EXPECT_EQ (steps().back(), "Change MIDI map for LEVEL for MASTER");
    EXPECT_EQ (session().getMidiMappings()[0].source, ccSource (9, 2));

    qo::test::click (modal().getMidiMappingRows()[0]->getRemoveButton());
    EXPECT_TRUE (session().getMidiMappings().empty());
    EXPECT_EQ (steps().back(), "Remove MIDI map for LEVEL for MASTER");
    EXPECT_EQ (monitorText(), "REMOVED MIDI MAP FOR LEVEL for MASTER");
    EXPECT_TRUE (modal().getMidiMappingRows().empty());
}

TEST_F (MidiMapping, AFaderMovedForTwoSecondsIsOneStepCommitted450MillisecondsAfterItsLastValue)
{
    openWithPresets();
    map (ccSource (7), groupLevelTarget);

    // The clock moves 2000 / 59, about 33.9 ms, before each value, so the first and the last of
    // the sixty are two seconds apart. Each gap is far below 450 ms, so none of the ticks in the
    // loop may close the edit.
    for (int i = 0; i < 60; ++i)
    {
        now += 2000.0 / 59.0;
        cc (7, i * 2);
        tick();
    }

    // The last value is 59 * 2 = 118. That is 118 / 127 of the 108 dB between -96 and 12, which
    // gives about 4.35 dB.
    EXPECT_DOUBLE_EQ (groupLevel(), 118.0 / 127.0 * 108.0 - 96.0);
    EXPECT_TRUE (steps().empty());
    // The wait counts from the last value, not from the first, and its limit is inclusive: a tick
    // at 449 ms leaves the edit open and one at 450 ms commits it. Moving the clock alone does
    // nothing until tick runs.
    const auto last = now;
    now = last + 449.0;
    tick();
    EXPECT_TRUE (steps().empty()) << "not at 449 ms";
    now = last + 450.0;
    tick();
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change LEVEL for GROUP 1 from MIDI"}));
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_DOUBLE_EQ (groupLevel(), 0.0) << "the step spans the whole burst";
}

TEST_F (MidiMapping, TwoFadersMakeTwoStepsAndTheFirstIsRecordedWhenTheSecondMoves)
{
    openWithPresets();
    map (ccSource (7), groupLevelTarget);
    map (ccSource (8), masterLevelTarget);

    cc (7, 100);
    now += 10.0;
    cc (7, 110);
    EXPECT_TRUE (steps().empty());
    now += 10.0;
    // Only 10 ms have passed since the last value of CC 7, so it is the change of target that
    // commits the group's step here, not the wait. The master's edit then opens and needs its own
    // 450 ms and a tick.
    cc (8, 50);
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Change LEVEL for GROUP 1 from MIDI"}));
    now += 450.0;
    tick();
    EXPECT_EQ (steps(),
               (std::vector<juce::String>{"Change LEVEL for GROUP 1 from MIDI", "Change LEVEL for MASTER from MIDI"}));
}

TEST_F (MidiMapping, ARefusedValueOrAnEditAlreadyOpenMakesNoStepOfItsOwn)
{
    openWithPresets();
    // A pad without a sample has no pitch to set: refused.
    map (ccSource (5), parameterOf (MidiMappingTargetKind::pad, "pad.pitch", "Pad A1", "Pitch"));
    // The refused value must leave no edit behind, or the tick one second later would commit an
    // empty step.
    cc (5, 100);
    EXPECT_FALSE (control().isControlEditOpen());
    now += 1000.0;
    tick();
    EXPECT_TRUE (steps().empty());

    // Inside the user's own edit the value applies and joins that edit.
    map (ccSource (7), groupLevelTarget);
    // Opens an edit the way a drag on screen would. While it is open the mapped control opens none
    // of its own, so isControlEditOpen stays false and the single step carries the drag's name.
    controller().getEditTransactions().beginProjectEdit ("Drag LEVEL");
    cc (7, 127);
    EXPECT_DOUBLE_EQ (groupLevel(), 12.0);
    EXPECT_FALSE (control().isControlEditOpen());
    controller().getEditTransactions().commitProjectEdit ({});
    // Well past the 450 ms, so an edit that the control had opened after all would show up here as
    // a second step.
    now += 1000.0;
    tick();
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Drag LEVEL"}));
}

TEST_F (MidiMapping, PadValuesGoThroughThePadSetters)
{
    openWithPresets();
    loadPadA1();
    const auto pad = [] (const std::string& id, const std::string& label)
    { return parameterOf (MidiMappingTargetKind::pad, id, "Pad A1", label); };

    map (ccSource (1), pad ("pad.pitch", "Pitch"));
    // 64 is the usual centre value of a controller and has to give exactly 0 semitones, although
    // the true middle of 0 to 127 is 63.5. Otherwise a centred knob would leave the pad out of
    // tune.
    cc (1, 64);
    EXPECT_EQ (padA1Playback().pitchSemitones, 0);
    cc (1, 127);
    EXPECT_EQ (padA1Playback().pitchSemitones, 24);

    // The start stops 0.0005 before the end.
    ASSERT_TRUE (session().setPadRegion (PadTrackId::fromGroupAndPad (1, 1), {0.0, 0.5}));
    // The region set above ends at 0.5, so the highest value can't take the start to 1.0. It is
    // held at 0.5 - 0.0005 = 0.4995, which keeps the region from becoming empty.
    map (ccSource (2), pad ("pad.start", "Start"));
    cc (2, 127);
    EXPECT_DOUBLE_EQ (padA1Playback().region.startNormalized, 0.5 - 0.0005);

    // Looping a one-shot pad makes it a gate pad.
    ASSERT_EQ (padA1Playback().triggerMode, domain::SampleTriggerMode::oneShot);
    map (ccSource (3), pad ("pad.loopActive", "Loop"));
    // The trigger mode was checked to be oneShot just before, so the gate mode found afterwards
    // must come from this message.
    cc (3, 127);
    EXPECT_TRUE (padA1Playback().loop.loopActive);
    EXPECT_EQ (padA1Playback().triggerMode, domain::SampleTriggerMode::gate);

    // Cue 3 of a pad with two cues does nothing.
    domain::SampleChop chop;
    // Cue names count from 1 and the array from 0: cue 2 is index 1, set to 0.5 below, while cue 3
    // would be index 2 and lies beyond the count.
    chop.cueCount = 2;
    chop.cuePositionsNormalized[1] = 0.5;
    ASSERT_TRUE (session().setPadChop (PadTrackId::fromGroupAndPad (1, 1), chop));
    map (ccSource (4), pad ("pad.chopCue3", "Chop cue 3"));
    const auto before = session().findPadTrack (PadTrackId::fromGroupAndPad (1, 1))->audioSampleSource();
    cc (4, 127);
    EXPECT_EQ (session().findPadTrack (PadTrackId::fromGroupAndPad (1, 1))->audioSampleSource(), before);
    EXPECT_FALSE (control().isControlEditOpen()) << "the edit opened for it is dropped";
    map (ccSource (6), pad ("pad.chopCue2", "Chop cue 2"));
    // Cue 2 exists, so the same kind of mapping works here: the value 32 moves it from 0.5 to 32 /
    // 127, about 0.252 of the sample's length.
    cc (6, 32);
    EXPECT_NEAR (session()
                     .findPadTrack (PadTrackId::fromGroupAndPad (1, 1))
                     ->audioSampleSource()
                     ->chop.cuePositionsNormalized[1],
                 32.0 / 127.0, 1e-9);

    // The current pad follows the selection.
    ASSERT_TRUE (session().selectPadTrack (PadTrackId::fromGroupAndPad (1, 1)));
    // parameterOf gives a currentPad target no pad id, so the value can reach A1 only through the
    // selection made above. The value 100 turns the switch on.
    map (ccSource (10), parameterOf (MidiMappingTargetKind::currentPad, "pad.reverse", "Current pad", "Reverse"));
    cc (10, 100);
    EXPECT_TRUE (padA1Playback().reverse);
}

TEST_F (MidiMapping, InsertParametersAndBypassReachTheInsert)
{
    openWithPresets();
    const auto target = qo::runtime::MixerInsertTarget::forGroup (1);
    ASSERT_TRUE (session().addInsertEffect (target, domain::InsertEffectType::filterLowPass));
    // The parameter ids below contain the insert's own id, so it has to be read back from the
    // chain after the insert has been added.
    const auto insertId = session().findGroup (1)->insertChain().at (0).id;
    // Returns a copy and looks the group up at each call. A result kept in a variable therefore
    // stays as it was, while a new call shows the present state.
    const auto insert = [&] { return session().findGroup (1)->insertChain().at (0); };

    // The number after param is the index into params, counted from 0, and the full value 127
    // arrives there as 1.0.
    map (ccSource (1), parameterOf (MidiMappingTargetKind::group, "insert:" + insertId + ":param:2", "Group 1", "Q"));
    cc (1, 127);
    EXPECT_FLOAT_EQ (insert().params[2], 1.0f);

    const auto before = insert();
    map (ccSource (2), parameterOf (MidiMappingTargetKind::group, "insert:" + insertId + ":param:5", "Group 1", "X"));
    cc (2, 0);
    EXPECT_EQ (insert(), before) << "parameter 5 does not exist";

    // A bypass mapping switches the bypass like a mute (it would otherwise do nothing).
    map (ccSource (3),
         parameterOf (MidiMappingTargetKind::group, "insert:" + insertId + ":bypass", "Group 1", "Bypass"));
    // The switch point lies between these two neighbours: 64 turns the bypass on and 63 turns it
    // off again.
    cc (3, 64);
    EXPECT_TRUE (insert().bypassed);
    cc (3, 63);
    EXPECT_FALSE (insert().bypassed);
}

TEST_F (MidiMapping, PresetsAreSavedLoadedCopiedInAndRemoved)
{
    openWithPresets();
    const auto folder = controller().getMidiMapping().getMidiMappingPresetFolder();
    EXPECT_EQ (folder, productFolder.getChildFile ("MIDI Mapping Presets"));

    // Saving with no current preset offers the project's name on the desktop.
    map (ccSource (7), groupLevelTarget);
    // The name is given without an extension. Saving adds .qomidimap, writes the file at the
    // chosen place and puts one of the same name into the preset folder.
    answers->saveTarget = root.getChildFile ("Live Set");
    controller().getMidiMapping().launchMidiMappingPresetSaveChooser();
    EXPECT_EQ (answers->offeredSaveFile.getFileName(),
               juce::String (session().getProjectName()).trim() + " MIDI Mapping.qomidimap");
    EXPECT_TRUE (root.getChildFile ("Live Set.qomidimap").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Live Set.qomidimap").existsAsFile());
    EXPECT_EQ (monitorText(), "SAVED MIDI PRESET LIVE SET");
    EXPECT_EQ (modal().midiMappingPresetDropdown.getValueText(), "Live Set");
    EXPECT_TRUE (steps().empty()) << "saving touches only files";

    // A chosen layout.json is copied in as layout.qomidimap, applied as one step and selected.
    const auto chosen = root.getChildFile ("layout.json");
    // Neither entry equals the mapping of CC 7 that the project holds now, so the comparison after
    // the load shows that a preset replaces the whole list and does not add to it.
    domain::MidiMappingList layout{{ccSource (1), masterLevelTarget}, {ccSource (2), groupLevelTarget}};
    juce::String error;
    ASSERT_TRUE (writeMidiMappingPresetFile (chosen, layout, error));
    answers->toLoad = chosen;
    controller().getMidiMapping().launchMidiMappingPresetLoadChooser();
    EXPECT_TRUE (folder.getChildFile ("layout.qomidimap").existsAsFile());
    EXPECT_EQ (session().getMidiMappings(), layout);
    EXPECT_EQ (steps(), (std::vector<juce::String>{"Load MIDI mapping preset LAYOUT"}));
    EXPECT_EQ (monitorText(), "LOADED MIDI PRESET LAYOUT");
    // The names come without their extension. NO stands for no preset and sits at index 0, which
    // is the index checked after the selected preset has been removed.
    EXPECT_EQ (modal().getMidiMappingPresetNames(), juce::StringArray ({"NO", "layout", "Live Set"}));
    EXPECT_EQ (modal().midiMappingPresetDropdown.getValueText(), "layout");
    EXPECT_EQ (modal().getMidiMappingRows().size(), 2u);

    // Another file of the same name with other mappings never overwrites it.
    const auto other = root.getChildFile ("other").getChildFile ("layout.qomidimap");
    ASSERT_TRUE (writeMidiMappingPresetFile (other, {{ccSource (5), masterLevelTarget}}, error));
    answers->toLoad = other;
    // The file name is taken, so the copy gets a number and becomes layout 2, which is then the
    // current preset. The first copy must still read back with its own two mappings.
    controller().getMidiMapping().launchMidiMappingPresetLoadChooser();
    EXPECT_TRUE (folder.getChildFile ("layout 2.qomidimap").existsAsFile());
    EXPECT_EQ (*readMidiMappingPresetFile (folder.getChildFile ("layout.qomidimap"), error), layout);
    EXPECT_EQ (controller().getMidiMapping().getCurrentMidiMappingPresetName(), "layout 2");

    // Loading from the list by name; a file that is no preset changes nothing.
    modal().host.onLoadMidiMappingPreset ("Live Set");
    // The preset brings back the list as it was saved at the start of the test, with CC 7 as its
    // single entry.
    EXPECT_EQ (session().getMidiMappings(), (domain::MidiMappingList{{ccSource (7), groupLevelTarget}}));
    const auto bad = root.getChildFile ("bad.json");
    // This parses as JSON but is an array without any mapping, so the load has to fail on the
    // content and not on the syntax.
    bad.replaceWithText ("[1]");
    answers->toLoad = bad;
    // Taken just before the failing load, since the loads above have already made steps of their
    // own.
    const auto stepsBefore = steps();
    controller().getMidiMapping().launchMidiMappingPresetLoadChooser();
    EXPECT_EQ (monitorText(), "MIDI PRESET LOAD FAILED: Invalid QO Studio MIDI mapping preset JSON.");
    EXPECT_EQ (steps(), stepsBefore);
    EXPECT_EQ (controller().getMidiMapping().getCurrentMidiMappingPresetName(), "Live Set");

    // Removing the selected preset clears the selection; a missing one is reported.
    controller().getMidiMapping().removeMidiMappingPreset ("Live Set");
    EXPECT_FALSE (folder.getChildFile ("Live Set.qomidimap").exists());
    EXPECT_EQ (monitorText(), "REMOVED MIDI PRESET LIVE SET");
    EXPECT_EQ (modal().getSelectedMidiMappingPresetIndex(), 0);
    EXPECT_EQ (session().getMidiMappings().size(), 1u) << "the project keeps its mappings";
    // The file is gone by now, so the second removal of the same name has nothing to delete and
    // must say so.
    controller().getMidiMapping().removeMidiMappingPreset ("Live Set");
    EXPECT_EQ (monitorText(), "MIDI PRESET REMOVE FAILED");
}
