/*
 * Runs the insert and instrument flows against a controller whose plug-in host makes in-process
 * test plug-ins, so that loading, failing and closing can be observed without real ones. A flow
 * edits the session's chain or track, records an undo step, writes log lines and then opens an
 * editor, a chooser or the problem overlay; the tests read each of these back. Chains are often
 * prepared through the session directly, which records no step, so that the history holds just
 * what the flow under test did. Group 1 appears as GROUP:1 in the log and as GROUP A in step
 * names.
 */
#include "desktop/controller/DesktopPadAudition.h"
#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/InsertLoadNames.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/mixer/DesktopInsertFlows.h"
#include "desktop/mixer/InsertEffectNames.h"
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/DesktopInstrumentFlows.h"
#include "desktop/plugins/PluginEditorWindow.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "domain/InsertEffectCatalogue.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/plugins/TestPluginInstance.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

// The controller's insert and instrument flows: what each edits, its undo step, its log lines,
// and the editor or problem it shows.

using namespace qo::desktop;
using namespace qo::desktop::test;
using qo::domain::InsertEffectType;
using qo::domain::PadTrackId;
using qo::runtime::MixerInsertTarget;

namespace desktop_player_component_insert_flows_test
{
// Builds a plug-in description from its display name. The name keeps its spaces, since the fake
// probe compares it whole, while the identifier and path drop them: "Test Gain" gives
// "VST3-TestGain" and "/test/TestGain.vst3". The shared instance id and the pad note are left at
// their defaults, so a test that depends on them sets them itself.
qo::domain::ExternalPluginInsertState plugin (const juce::String& kind)
{
    qo::domain::ExternalPluginInsertState state;
    state.name = kind.toStdString();
    state.formatName = "VST3";
    state.manufacturerName = "QO Tests";
    state.identifier = ("VST3-" + kind.removeCharacters (" ")).toStdString();
    state.fileOrIdentifier = ("/test/" + kind.removeCharacters (" ") + ".vst3").toStdString();
    return state;
}

// Generated ids are 32 lower-case hex digits. The length is tested as well because containsOnly()
// alone would accept shorter text, such as "ab12".
bool isInsertId (const juce::String& text)
{
    return text.length() == 32 && text.containsOnly ("0123456789abcdef");
}

/** The controller over in-process test plug-ins; "Test Broken" fails its probe, "Test Mute Failure"
    fails it without a message. */
struct InsertFlows : ControllerFixture
{
    InsertFlows()
    {
        // The probe decides by name alone, before any instance is made. Both failing names return
        // false and differ only in the message, which separates a failure shown in the host's
        // words from one that needs the flow's own fallback text.
        pluginHostOptions.probe = [] (const qo::domain::ExternalPluginInsertState& state, const PluginProbeSettings&)
        {
            if (state.name == "Test Broken")
                return ExternalPluginLoadResult{false, "PLUGIN PROBE FAILED"};

            return state.name == "Test Mute Failure" ? ExternalPluginLoadResult{false, ""}
                                                     : ExternalPluginLoadResult{true, "PLUGIN PROBE OK"};
        };
        // Every instance is given the fixture's ledger, through which a test can later find the
        // live plug-in by name or see that it is gone.
        pluginHostOptions.createInstance = [this] (const juce::PluginDescription& description, double, int,
                                                   juce::String&) -> std::unique_ptr<juce::AudioPluginInstance>
        { return std::make_unique<TestPluginInstance> (description, ledger); };
        // Opened last, so that the probe and the factory are in place before the controller
        // starts.
        open();
    }

    // The ledger and the log belong to this struct and are destroyed before the base class's
    // members. Resetting the player here ends the controller and its plug-in instances while the
    // ledger they were given still exists.
    ~InsertFlows() override { player.reset(); }

    // Returns a reference into the session, so it shows later edits; a test that needs the old
    // values copies the insert or the chain first. The lookup is dereferenced unchecked, so the
    // target must exist.
    const qo::domain::InsertChain& chain (const MixerInsertTarget& target = MixerInsertTarget::forGroup (1))
    {
        return *session().findInsertChain (target);
    }

    std::vector<juce::String> steps() { return controller().getUndoHistory().getUndoStepNames(); }

    // Cuts the common prefix from each captured line, leaving the event text that the tests
    // compare. A line without the prefix would come out empty rather than vanish, so it would
    // still change the count.
    juce::StringArray events()
    {
        juce::StringArray out;

        for (const auto& line : log.lines())
            out.add (line.fromFirstOccurrenceOf ("QO Studio insert load: ", false, false));

        return out;
    }

    TestPluginLedger ledger;
    qo::test::LogCapture log{"QO Studio insert load: "};
};
} // namespace desktop_player_component_insert_flows_test

using namespace desktop_player_component_insert_flows_test;

TEST_F (InsertFlows, ACompAddedToGroupOneIsOneStepLoggedAndOpensItsEditorLabelledGroup)
{
    const auto group = MixerInsertTarget::forGroup (1);
    controller().getInsertFlows().addInternalInsertEffect (group, InsertEffectType::comp);

    ASSERT_EQ (chain().size(), 1u);
    // The id is copied, since it must outlive the undo that removes the insert and is compared
    // again after the redo.
    const auto id = chain().back().id;
    const auto lines = events();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "internal choose target=GROUP:1 type=Comp");
    EXPECT_EQ (lines[1], "internal add done target=GROUP:1 effect=" + juce::String (id));
    EXPECT_TRUE (isInsertId (id));
    EXPECT_EQ (steps(), std::vector<juce::String>{"Add COMP insert to GROUP A"});

    auto* window = controller().getInsertEffectEditorModal().findWindow (id);
    ASSERT_NE (window, nullptr);
    // The window carries the general label GROUP, without the letter that the undo step's name
    // has.
    EXPECT_EQ (window->getName(), "GROUP");

    // The mended fault: an older snapshot step undone keeps the insert its own step added.
    controller().getEditTransactions().beginProjectEdit ("Change VOLUME for GROUP A");
    ASSERT_TRUE (setGroupLevel (-12.0));
    controller().getEditTransactions().commitProjectEdit();
    ASSERT_TRUE (controller().getUndoSteps().undo());
    ASSERT_EQ (chain().size(), 1u);
    EXPECT_EQ (chain().back().id, id);
    // The second undo reaches the step that added the insert, and only then does the chain become
    // empty. The redo must give the same id back, not a newly generated one, or whatever refers to
    // the insert by id would lose it.
    ASSERT_TRUE (controller().getUndoSteps().undo());
    EXPECT_TRUE (chain().empty());
    ASSERT_TRUE (controller().getUndoSteps().redo());
    ASSERT_EQ (chain().size(), 1u);
    EXPECT_EQ (chain().back().id, id);
}

// Replacement makes a new insert at the old index instead of changing the type in place. The old
// insert gets a non-default parameter and an automation lane first, so that undo has something to
// restore beyond its type.
TEST_F (InsertFlows, ReplacingTheSecondInsertKeepsItsPlaceAndUndoBringsBackItsIdParametersAndLane)
{
    const auto group = MixerInsertTarget::forGroup (1);
    ASSERT_TRUE (session().addInsertEffect (group, InsertEffectType::eqLow));
    ASSERT_TRUE (session().addInsertEffect (group, InsertEffectType::comp));
    const auto compId = chain()[1].id;
    // 0.9 is set so that the later checks can tell the restored insert, which must have it, from a
    // newly made one, which must have the defaults.
    ASSERT_TRUE (session().setInsertParameter (group, compId, 0, 0.9f));
    ASSERT_TRUE (setTargetAutomationLane (session(), group, makeInsertParameterAutomationLane (chain()[1], 0)));
    const auto laneId = insertParameterAutomationId (chain()[1], 0);
    // Forgets what was logged during the preparation, so that events() holds the replacement's two
    // lines and nothing else.
    log.clear();

    controller().getInsertFlows().replaceInsertWithInternalEffect (group, compId, InsertEffectType::delay);

    ASSERT_EQ (chain().size(), 2u);
    const auto delay = chain()[1];
    EXPECT_EQ (delay.type, InsertEffectType::delay);
    EXPECT_NE (delay.id, compId);
    // Parameters do not carry over from the comp: the delay starts with the values a newly made
    // delay has.
    EXPECT_EQ (delay.params, qo::domain::makeInternalInsertEffect (InsertEffectType::delay).params);
    EXPECT_EQ (steps().back(), "Change COMP insert to DELAY on GROUP A");
    EXPECT_EQ (events(),
               juce::StringArray ("internal replace target=GROUP:1 effect=" + juce::String (compId) + " type=Delay",
                                  "internal replace done target=GROUP:1 effect=" + juce::String (delay.id)));
    EXPECT_NE (controller().getInsertEffectEditorModal().findWindow (delay.id), nullptr);

    ASSERT_TRUE (controller().getUndoSteps().undo());
    ASSERT_EQ (chain().size(), 2u);
    EXPECT_EQ (chain()[1].id, compId);
    EXPECT_FLOAT_EQ (chain()[1].params[0], 0.9f);
    const auto* lanes = findTargetAutomationLanes (session(), group);
    ASSERT_NE (lanes, nullptr);
    EXPECT_TRUE (
        std::any_of (lanes->begin(), lanes->end(), [&] (const auto& lane) { return lane.parameterId == laneId; }));

    // The same type still makes a new insert; an id not in the chain does nothing at all.
    controller().getInsertFlows().replaceInsertWithInternalEffect (group, compId, InsertEffectType::comp);
    // After the undo compId is in the chain again, so this replacement is accepted. Comp for comp
    // still gives a new id and default parameters, and the 0.9 is gone.
    EXPECT_NE (chain()[1].id, compId);
    EXPECT_EQ (chain()[1].params, qo::domain::makeInternalInsertEffect (InsertEffectType::comp).params);
    // Step count, log and window count are taken after the last accepted replacement, so any
    // difference below can only come from the unknown id.
    const auto stepCount = steps().size();
    log.clear();
    const auto windows = controller().getInsertEffectEditorModal().getWindowCount();
    controller().getInsertFlows().replaceInsertWithInternalEffect (group, "not-an-insert", InsertEffectType::delay);
    EXPECT_EQ (steps().size(), stepCount);
    EXPECT_TRUE (events().isEmpty());
    EXPECT_EQ (controller().getInsertEffectEditorModal().getWindowCount(), windows);
}

// Adding comes first and loading second: the insert and its undo step exist before the plug-in is
// primed. A load failure therefore reports a problem but does not take the insert back.
TEST_F (InsertFlows, APluginAddedIsPrimedAndOpenedAndAFailedPrimeKeepsTheInsertAndItsStep)
{
    const auto group = MixerInsertTarget::forGroup (1);
    const auto gain = plugin ("Test Editor 240x200");
    controller().getInsertFlows().addExternalPluginInsert (group, gain);

    ASSERT_EQ (chain().size(), 1u);
    const juce::String id (chain().back().id);
    const auto description = describePluginForLog (gain);
    // The order of the five lines is the order of the flow: choice, edit, prime begun, prime
    // finished, editor opened. The insert's id is known from the second line on and ties the rest
    // together.
    EXPECT_EQ (events(),
               juce::StringArray ("external choose target=GROUP:1 plugin=" + description,
                                  "external add done target=GROUP:1 effect=" + id + " plugin=" + description,
                                  "external prime begin effect=" + id,
                                  "external prime done effect=" + id + " loaded=1 message=PLUGIN READY",
                                  "external editor result effect=" + id + " loaded=1 message=PLUGIN WINDOW READY"));
    EXPECT_TRUE (description.startsWith ("Test Editor 240x200 format=VST3 manufacturer=QO Tests file=/test/"));
    EXPECT_EQ (steps().back(), "Add TEST EDITOR 240X200 insert to GROUP A");
    // The host files editor windows for inserts under the insert's id.
    EXPECT_NE (controller().getPluginHost().getImpl().findEditorWindow (id.toStdString()), nullptr);

    log.clear();
    controller().getInsertFlows().addExternalPluginInsert (group, plugin ("Test Broken"));
    ASSERT_EQ (chain().size(), 2u);
    EXPECT_EQ (steps().back(), "Add TEST BROKEN insert to GROUP A");
    const auto lines = events();
    // Four lines instead of five: the flow stops after the failed prime, so no editor result
    // follows. Index 3 is the "prime done" line, with loaded=0 and the probe's message, and the
    // overlay shows that same message.
    ASSERT_EQ (lines.size(), 4);
    EXPECT_TRUE (lines[3].endsWith (" loaded=0 message=PLUGIN PROBE FAILED")) << lines[3];
    auto& problem = controller().getProblemOverlay();
    EXPECT_TRUE (problem.isVisible());
    EXPECT_EQ (problem.getTitle(), "EXTERNAL PLUGIN");
    EXPECT_EQ (problem.getHeading(), "Test Broken");
    EXPECT_EQ (problem.getMessage(), "PLUGIN PROBE FAILED");
}

TEST_F (InsertFlows, APluginReplacementIsNamedAfterBothAndOpensTheNewPlugin)
{
    const auto group = MixerInsertTarget::forGroup (1);
    ASSERT_TRUE (session().addInsertEffect (group, InsertEffectType::comp));
    const auto compId = chain()[0].id;
    auto editor = plugin ("Test Editor 240x200");
    // When a descriptive name is set, the step uses it rather than the plain name, hence GAIN
    // EDITOR and not TEST EDITOR 240X200.
    editor.descriptiveName = "Gain Editor";

    controller().getInsertFlows().replaceInsertWithExternalPlugin (group, compId, editor);

    ASSERT_EQ (chain().size(), 1u);
    EXPECT_TRUE (chain()[0].isExternalPlugin());
    // The description came without a shared instance id, so a filled one shows that the flow
    // supplied it.
    EXPECT_FALSE (chain()[0].plugin.sharedInstanceId.empty());
    EXPECT_EQ (steps().back(), "Change COMP insert to GAIN EDITOR on GROUP A");
    EXPECT_NE (controller().getPluginHost().getImpl().findEditorWindow (chain()[0].id), nullptr);

    const auto stepCount = steps().size();
    // A default-made plug-in state describes no plug-in. The replacement is refused and must not
    // leave an empty step behind.
    controller().getInsertFlows().replaceInsertWithExternalPlugin (group, chain()[0].id,
                                                                   qo::domain::ExternalPluginInsertState{});
    EXPECT_EQ (steps().size(), stepCount);
}

// The bypass switch in a plug-in's window changes the session and records the step itself. The
// step follows the session's answer, so a refused change leaves both the switch and the history as
// they were.
TEST_F (InsertFlows, EachAcceptedBypassInThePluginWindowIsOneStepAndARefusedOneNone)
{
    const auto group = MixerInsertTarget::forGroup (1);
    ASSERT_TRUE (session().addExternalPluginInsert (group, plugin ("Test Editor 240x200")));
    ASSERT_TRUE (session().addExternalPluginInsert (group, plugin ("Test Editor 0x0")));
    ASSERT_TRUE (controller().getInsertFlows().openExternalPluginWindow (group, chain()[0]).loaded);
    auto& bypass =
        controller().getPluginHost().getImpl().findEditorWindow (chain()[0].id)->getContent()->getBypassToggle();

    qo::test::click (bypass);
    EXPECT_TRUE (chain()[0].bypassed);
    EXPECT_EQ (steps().back(), "Bypass TEST EDITOR 240X200 insert");
    qo::test::click (bypass);
    EXPECT_FALSE (chain()[0].bypassed);
    EXPECT_EQ (steps().back(), "Enable TEST EDITOR 240X200 insert");
    // Exactly two steps, one for each click; the plug-ins added through the session above left
    // none.
    EXPECT_EQ (steps().size(), 2u);

    ASSERT_TRUE (controller().getInsertFlows().openExternalPluginWindow (group, chain()[1]).loaded);
    qo::test::click (
        controller().getPluginHost().getImpl().findEditorWindow (chain()[1].id)->getContent()->getBypassToggle());
    EXPECT_EQ (steps().back(), "Bypass TEST EDITOR 0X0 insert");

    // With the project's limit of active inserts reached, enabling is refused: no step, the
    // switch stays on.
    for (int i = 0; i < qo::domain::maxActiveInsertEffects + 8; ++i)
        session().addInsertEffect (MixerInsertTarget::forGroup (2), InsertEffectType::eqLow);
    // Counted after the loop, so that the comparison covers the refused click alone.
    const auto stepCount = steps().size();
    auto& second =
        controller().getPluginHost().getImpl().findEditorWindow (chain()[1].id)->getContent()->getBypassToggle();
    qo::test::click (second);
    EXPECT_TRUE (chain()[1].bypassed);
    EXPECT_TRUE (second.isOn());
    EXPECT_EQ (steps().size(), stepCount);
}

// Covers both places an instrument can live, a pad and an instrument track. Loading keeps the pad
// note within 36 to 96 and fills in a shared instance id only where none is given; that id is what
// lets another slot use the same instance later.
TEST_F (InsertFlows, InstrumentsLoadAsStepsWithFreshSharedIdsAndClampedNotes)
{
    std::uint64_t trackId = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), trackId));
    ASSERT_TRUE (session().renameAudioTrack (trackId, "Keys"));
    const auto pad = PadTrackId::fromGroupAndPad (1, 3);

    auto low = plugin ("Test Synth");
    // 20 lies below the range and is stored as 36; the 120 given to the track further down lies
    // above it and is stored as 96.
    low.padNoteMidi = 20;
    ASSERT_TRUE (controller().getInstrumentFlows().loadInstrumentToPad (pad, low));
    const auto stored = *session().findPadTrack (pad)->instrumentPlugin();
    EXPECT_EQ (stored.padNoteMidi, 36);
    EXPECT_TRUE (isInsertId (stored.sharedInstanceId));
    EXPECT_EQ (steps().back(), "Load instrument TEST SYNTH to GROUP A PAD 03");

    auto high = plugin ("Test Synth");
    high.padNoteMidi = 120;
    // An id already present is kept, so that slots meant to share an instance go on sharing it.
    high.sharedInstanceId = "kept-instance";
    ASSERT_TRUE (controller().getInstrumentFlows().loadInstrumentToTrack (trackId, high));
    auto onTrack = *session().findAudioTrack (trackId)->instrumentPlugin();
    EXPECT_EQ (onTrack.padNoteMidi, 96);
    EXPECT_EQ (onTrack.sharedInstanceId, "kept-instance");
    EXPECT_EQ (steps().back(), "Load instrument TEST SYNTH to MIDI TRACK KEYS");

    // A slot the project no longer names is released by the track flow.
    ASSERT_TRUE (controller().getPluginHost().primeInsert ("pad-instrument:gone", plugin ("Test Gain")).loaded);
    ASSERT_TRUE (controller().getInstrumentFlows().loadInstrumentToTrack (trackId, plugin ("Test Synth")));
    EXPECT_FALSE (controller().getPluginHost().captureInsertState ("pad-instrument:gone").isValid());

    // Two refusals: a track id that does not exist, and a plug-in state that names no plug-in.
    EXPECT_FALSE (controller().getInstrumentFlows().loadInstrumentToTrack (trackId + 100, plugin ("Test Synth")));
    EXPECT_FALSE (controller().getInstrumentFlows().loadInstrumentToPad (pad, qo::domain::ExternalPluginInsertState{}));

    // An id no instance has is still the session's to refuse; the step would say INSTRUMENT.
    const auto stepCount = steps().size();
    EXPECT_FALSE (controller().getInstrumentFlows().changeInputInstrument (trackId, "no-such-instance"));
    EXPECT_EQ (steps().size(), stepCount);
    // The id is that of the instance loaded to the pad, so the track ends up sharing the pad's
    // instrument. The step takes the instrument's name from that instance.
    ASSERT_TRUE (controller().getInstrumentFlows().changeInputInstrument (trackId, stored.sharedInstanceId));
    // The track took its plug-in's name when the plug-in was loaded.
    EXPECT_EQ (steps().back(), "Change INPUT INSTRUMENT to TEST SYNTH for MIDI TRACK TEST SYNTH");
    EXPECT_EQ (session().findAudioTrack (trackId)->instrumentPlugin()->sharedInstanceId, stored.sharedInstanceId);
}

// The transpose is the stored pad note's distance from 60 plus the played offset, and the velocity
// is scaled to a fraction of 127.
TEST_F (InsertFlows, APadTriggerRequestPlaysThePadNoteAtTheVelocity)
{
    const auto pad = PadTrackId::fromGroupAndPad (1, 3);
    auto synth = plugin ("Test Synth");
    synth.padNoteMidi = 72;
    ASSERT_TRUE (controller().getInstrumentFlows().loadInstrumentToPad (pad, synth));

    const auto stored = controller().getPadAudition().buildPadTriggerRequest (pad, 127, 0, 0);
    ASSERT_TRUE (stored.has_value());
    // 72 - 60 = 12, with no offset added. With the offset of -2 below it becomes 10.
    EXPECT_EQ (stored->transpose, 12);
    EXPECT_FLOAT_EQ (stored->velocity, 1.0f);
    // The request must carry the key the host files this pad's instrument under, or the note would
    // not reach the loaded instance.
    EXPECT_EQ (stored->instrumentKey, makePadInstrumentSlotKey (*stored->instrumentPlugin, pad));

    // 500 is above the MIDI range and counts as 127, giving 1.0. The last argument comes back as
    // the trigger key.
    const auto played = controller().getPadAudition().buildPadTriggerRequest (pad, 500, -2, 7);
    ASSERT_TRUE (played.has_value());
    EXPECT_EQ (played->transpose, 10);
    EXPECT_EQ (played->triggerKey, 7);
    EXPECT_FLOAT_EQ (played->velocity, 1.0f);
    // Velocity 0 is raised to 1, giving 1/127, so a triggered pad does not turn into a silent
    // note.
    EXPECT_FLOAT_EQ (controller().getPadAudition().buildPadTriggerRequest (pad, 0, 0, 0)->velocity, 1.0f / 127.0f);
    // This pad id is not in the project, so there is no request at all rather than one without an
    // instrument.
    EXPECT_FALSE (
        controller().getPadAudition().buildPadTriggerRequest (PadTrackId ("pad-track-9-99"), 127, 0, 0).has_value());
}

// Opening an instrument editor has three outcomes: its window, the chooser when the slot is still
// empty, or a problem message. The result is true for the chooser too, since the request was
// answered.
TEST_F (InsertFlows, InstrumentEditorsOpenTheirWindowOrTheChooserAndReportFailures)
{
    std::uint64_t instrumentTrack = 0, audioTrack = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), instrumentTrack));
    ASSERT_TRUE (session().appendAudioTrack (engine(), audioTrack, qo::domain::AudioTrackChannelMode::stereo));
    auto& chooser = controller().getInstrumentPluginChooser();

    EXPECT_TRUE (controller().getInstrumentFlows().openInstrumentTrackEditor (instrumentTrack));
    EXPECT_TRUE (chooser.isVisible());
    EXPECT_EQ (chooser.getTitle(), "SELECT INSTRUMENT");
    // Kind 1 means that the choice goes to the track in targetTrackId; kind 0, further down, that
    // it goes to the pad in targetPad.
    EXPECT_EQ (chooser.targetKind, 1);
    EXPECT_EQ (chooser.targetTrackId, instrumentTrack);
    chooser.dismiss();
    // An audio track takes no instrument, so the call fails. The chooser was dismissed just
    // before, so that its staying hidden means something.
    EXPECT_FALSE (controller().getInstrumentFlows().openInstrumentTrackEditor (audioTrack));
    EXPECT_FALSE (chooser.isVisible());

    const auto pad = PadTrackId::fromGroupAndPad (2, 5);
    EXPECT_TRUE (controller().getInstrumentFlows().openPadInstrumentEditor (pad));
    EXPECT_EQ (chooser.targetKind, 0);
    EXPECT_EQ (chooser.targetPad, pad);
    chooser.dismiss();

    // A pad refused from the chooser shows why.
    chooser.onPadInstrumentChosen (PadTrackId ("pad-track-9-99"), plugin ("Test Synth"));
    EXPECT_EQ (controller().getProblemOverlay().getMessage(), "Instrument plugin could not be assigned.");

    // A plug-in that fails to load: the host's message, shown.
    ASSERT_TRUE (controller().getInstrumentFlows().loadInstrumentToPad (pad, plugin ("Test Broken")));
    EXPECT_FALSE (controller().getInstrumentFlows().openPadInstrumentEditor (pad));
    EXPECT_EQ (controller().getProblemOverlay().getHeading(), "Instrument plugin failed");
    EXPECT_EQ (controller().getProblemOverlay().getMessage(), "PLUGIN PROBE FAILED");

    // A failure the host gives no words for still tells the user what failed.
    ASSERT_TRUE (controller().getInstrumentFlows().loadInstrumentToPad (pad, plugin ("Test Mute Failure")));
    EXPECT_FALSE (controller().getInstrumentFlows().openPadInstrumentEditor (pad));
    EXPECT_EQ (controller().getProblemOverlay().getMessage(), "Instrument plugin could not be opened.");

    // The workspace record loads through the same flow.
    const auto callbacks = controller().makeWorkspaceHostCallbacks();
    // The callbacks are tested for being set before one is called, since calling an empty
    // std::function would throw.
    ASSERT_NE (callbacks.setPadInstrumentPlugin, nullptr);
    ASSERT_NE (callbacks.showInsertEffectChooser, nullptr);
    ASSERT_NE (callbacks.showReplaceInsertEffectChooser, nullptr);
    EXPECT_TRUE (callbacks.setPadInstrumentPlugin (PadTrackId::fromGroupAndPad (2, 6), plugin ("Test Synth")));
    EXPECT_EQ (steps().back(), "Load instrument TEST SYNTH to GROUP B PAD 06");
}

// Calls the song page's callbacks directly, as its menu would, to show that they are wired to the
// controller's flows and not straight to the session. The named undo steps are the evidence.
TEST_F (InsertFlows, TheSongPagesTrackInstrumentMenuRunsTheInstrumentFlows)
{
    std::uint64_t keys = 0, bass = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), keys));
    ASSERT_TRUE (session().addInstrumentTrack (engine(), bass));
    ASSERT_TRUE (session().renameAudioTrack (bass, "Bass"));
    auto* page = controller().findTimelineWorkspace();
    ASSERT_NE (page, nullptr);
    auto& area = page->getTrackArea();
    auto& chooser = controller().getInstrumentPluginChooser();

    // SELECT INSTRUMENT in a header's menu opens the chooser for that track.
    ASSERT_NE (area.onSelectTrackInstrument, nullptr);
    area.onSelectTrackInstrument (keys);
    EXPECT_TRUE (chooser.isVisible());
    EXPECT_EQ (chooser.getTitle(), "SELECT INSTRUMENT");
    EXPECT_EQ (chooser.targetKind, 1);
    EXPECT_EQ (chooser.targetTrackId, keys);
    chooser.dismiss();
    // Gives the first track an instrument, and with it the shared instance id that the second
    // track takes over below.
    ASSERT_TRUE (controller().getInstrumentFlows().loadInstrumentToTrack (keys, plugin ("Test Synth")));
    const auto shared = session().findAudioTrack (keys)->instrumentPlugin()->sharedInstanceId;

    // Another track given the shared instance from the menu: the controller's named step.
    ASSERT_NE (area.onSetTrackInstrument, nullptr);
    area.onSetTrackInstrument (bass, juce::String (shared));
    // BASS is the name the track had when the step was made.
    EXPECT_EQ (steps().back(), "Change INPUT INSTRUMENT to TEST SYNTH for MIDI TRACK BASS");
    EXPECT_EQ (session().findAudioTrack (bass)->instrumentPlugin()->sharedInstanceId, shared);

    // The instrument already on the track opens its window.
    ASSERT_NE (page->onOpenInstrumentTrackEditor, nullptr);
    page->onOpenInstrumentTrackEditor (bass);
    const auto onBass = *session().findAudioTrack (bass)->instrumentPlugin();
    // Instrument windows are filed under a key made from the track and its plug-in, not under an
    // insert id.
    EXPECT_NE (
        controller().getPluginHost().getImpl().findEditorWindow (makeInstrumentTrackPluginSlotKey (bass, onBass)),
        nullptr);
    EXPECT_FALSE (controller().getProblemOverlay().isVisible());
}

TEST_F (InsertFlows, RedoBringsBackEveryInternalInsertAsItsEditsLeftIt)
{
    // Per offered kind, on a group whose chain already holds a comp: the insert added second,
    // its first knob turned up in its window (one step per gesture, named after the knob), then
    // bypassed from the window. Every step undone empties the chain back to the comp; every
    // step redone gives the chain exactly as it was, parameters, bypass and position included.
    for (const auto type : qo::domain::availableInsertEffectTypes())
    {
        const auto group = MixerInsertTarget::forGroup (2);
        // Each kind starts from a chain with one comp and an empty history. Without this the
        // inserts and steps of the kind before would spoil the counts and the list of step names.
        ASSERT_TRUE (session().setInsertChain (group, {}));
        ASSERT_TRUE (session().addInsertEffect (group, InsertEffectType::comp));
        controller().getUndoHistory().clearHistory();
        const auto label = juce::String (std::string (qo::domain::insertEffectTypeLabel (type)));
        SCOPED_TRACE (label);

        controller().getInsertFlows().addInternalInsertEffect (group, type);
        ASSERT_EQ (chain (group).size(), 2u);
        const auto id = chain (group).back().id;
        auto* window = controller().getInsertEffectEditorModal().findWindow (id);
        ASSERT_NE (window, nullptr);
        auto* panel = window->getContent().getActivePanel();
        ASSERT_NE (panel, nullptr);

        const auto before = chain (group).back().params[0];
        auto& knob = panel->getKnob (0);
        const auto centre = qo::test::centreOf (knob);
        // Turns the knob towards its roomier half. Above 0.5 the offset is -90, and subtracting it
        // moves the mouse 90 px down; at 0.5 or below it moves 90 px up. A knob already near an
        // end would otherwise stop short of the 0.2 required next.
        qo::test::dragFromTo (knob, centre, centre - juce::Point<float> (0.0f, before > 0.5f ? -90.0f : 90.0f));
        // Lets posted messages run first, so that the parameter is read after the gesture has
        // taken full effect.
        qo::test::drainPostedMessages();
        ASSERT_GT (std::abs (chain (group).back().params[0] - before), 0.2f) << "the knob did not turn";
        qo::test::click (window->getContent().getBypassToggle());
        ASSERT_TRUE (chain (group).back().bypassed);

        const auto knobName = qo::desktop::insertParameterDisplayName (chain (group).back(), 0);
        // The label is upper case in the Add step but keeps its own case in the Change and Bypass
        // steps.
        EXPECT_EQ (steps(), (std::vector<juce::String>{"Add " + label.toUpperCase() + " insert to GROUP B",
                                                       "Change " + knobName + " for " + label + " insert",
                                                       "Bypass " + label + " insert"}));
        // A copy of the whole chain, which the undos below cannot alter; the redone chain is
        // compared with it in full.
        const auto edited = chain (group);

        for (int step = 0; step < 3; ++step)
            ASSERT_TRUE (controller().getUndoSteps().undo());

        ASSERT_EQ (chain (group).size(), 1u);
        // The comp in front was part of the chain throughout and must come through all three undos
        // unchanged.
        EXPECT_EQ (chain (group)[0], edited[0]);

        for (int step = 0; step < 3; ++step)
            ASSERT_TRUE (controller().getUndoSteps().redo());

        EXPECT_EQ (chain (group), edited);
        qo::test::drainPostedMessages();
    }
}

TEST_F (InsertFlows, UndoAndRedoGiveBackAPluginInsertWithTheStateItsPluginHeld)
{
    // The plug-in's state is its gain, changed inside the plug-in (as its own editor would)
    // without a step of the program's. The insert is bypassed, moved and removed as steps; an
    // undo of the removal gives it back as the plug-in held it then, and a redo of its addition
    // gives back what the undo of the addition took away, bit for bit.
    const auto group = MixerInsertTarget::forGroup (1);
    ASSERT_TRUE (session().addInsertEffect (group, InsertEffectType::comp));
    const auto comp = chain()[0];
    controller().getUndoHistory().clearHistory();

    controller().getInsertFlows().addExternalPluginInsert (group, plugin ("Test Gain"));
    ASSERT_EQ (chain().size(), 2u);
    const auto id = chain()[1].id;
    // Reaches into the live plug-in through the ledger. ASSERT_NE leaves only this lambda, not the
    // test, so a missing instance is recorded as a failure and the test runs on.
    const auto setLiveGain = [this] (float gain)
    {
        auto* instance = dynamic_cast<TestPluginInstance*> (ledger.findLive ("Test Gain"));
        ASSERT_NE (instance, nullptr) << "the host holds no instance";
        instance->gain = gain;
    };
    // The expected state is the float's raw bytes in JUCE's own base64 form, so comparing the
    // strings compares the gain bit for bit.
    const auto stateOf = [] (float gain) { return juce::MemoryBlock (&gain, sizeof (gain)).toBase64Encoding(); };
    // The plug-in made again from the stored insert, as the engine does when it prepares the
    // chain (the fixture plays nothing), and what it holds then.
    const auto liveState = [this, &id, &group]
    {
        const auto* insert = findInsertEffect (session(), group, id);
        EXPECT_NE (insert, nullptr);

        if (insert == nullptr || ! controller().getPluginHost().primeInsert (id, insert->plugin).loaded)
            return juce::String ("(not made)");

        return juce::String (controller().getPluginHost().captureInsertState (id).stateBase64.str());
    };
    setLiveGain (0.25f);

    // Wraps a session change in a project edit to make it one named step. Beginning the edit also
    // brings the live plug-in's state into the project, which is how a gain set behind the
    // program's back gets into the history.
    const auto edit = [this] (const juce::String& name, const std::function<bool()>& change)
    {
        controller().getEditTransactions().beginProjectEdit (name);
        const auto changed = change();
        controller().getEditTransactions().commitProjectEdit();
        return changed;
    };
    ASSERT_TRUE (edit ("Bypass TEST GAIN insert", [&] { return session().setInsertBypassed (group, id, true); }));
    // Moves the plug-in from index 1 to 0. After the removal is undone it must therefore stand
    // before the comp and not at the end.
    ASSERT_TRUE (edit ("Reorder TEST GAIN insert", [&] { return session().reorderInsert (group, id, 0); }));
    ASSERT_TRUE (edit ("Remove TEST GAIN insert", [&] { return session().removeInsert (group, id); }));
    // The plug-in is let go through posted messages, so they have to run before the ledger is
    // asked whether it is gone.
    qo::test::drainPostedMessages();
    ASSERT_EQ (ledger.findLive ("Test Gain"), nullptr) << "the removed insert's plug-in is still held";

    ASSERT_TRUE (controller().getUndoSteps().undo());
    qo::test::drainPostedMessages();
    ASSERT_EQ (chain().size(), 2u);
    EXPECT_EQ (chain()[0].id, id);
    EXPECT_TRUE (chain()[0].bypassed);
    // 0.25 was set before the first of these edits and went into the project with them. The undone
    // removal must bring that value back, not the plug-in's initial one.
    EXPECT_EQ (juce::String (chain()[0].plugin.stateBase64.str()), stateOf (0.25f));
    EXPECT_EQ (chain()[1], comp);
    EXPECT_EQ (liveState(), stateOf (0.25f));

    // Needs a live instance, which liveState() has just made. The new gain exists only inside the
    // plug-in; the project still holds 0.25.
    setLiveGain (0.75f);
    // The chain expected after the redo: the present one with the state for 0.75 put in by hand,
    // because the project has not yet taken it from the plug-in.
    const auto edited = [&]
    {
        auto expected = chain();
        expected[0].plugin.stateBase64 = stateOf (0.75f).toStdString();
        return expected;
    }();

    // The undone removal is no longer listed, so three steps remain, and the loop below undoes
    // exactly these.
    ASSERT_EQ (steps(), (std::vector<juce::String>{"Add TEST GAIN insert to GROUP A", "Bypass TEST GAIN insert",
                                                   "Reorder TEST GAIN insert"}));

    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE (controller().getUndoSteps().undo());

    qo::test::drainPostedMessages();
    ASSERT_EQ (chain().size(), 1u);
    EXPECT_EQ (chain()[0], comp);
    EXPECT_EQ (ledger.findLive ("Test Gain"), nullptr);

    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE (controller().getUndoSteps().redo());

    qo::test::drainPostedMessages();
    // Undoing the addition destroyed the instance, so 0.75 can only have survived because the undo
    // took the state along for the redo.
    EXPECT_EQ (chain(), edited);
    EXPECT_EQ (liveState(), stateOf (0.75f));

    // Before a save the states are written too, as part of no step: the history stays.
    setLiveGain (0.5f);
    const auto history = steps();
    controller().getEditTransactions().writeLiveStateIntoProject();
    EXPECT_EQ (juce::String (chain()[0].plugin.stateBase64.str()), stateOf (0.5f));
    EXPECT_EQ (steps(), history);

    // A step begun with no plug-in changed writes no state: the project is as the step found it.
    const auto generation = session().getModelGeneration();
    controller().getEditTransactions().beginProjectEdit ("Nothing");
    controller().getEditTransactions().cancelProjectEdit();
    EXPECT_EQ (session().getModelGeneration(), generation);
}
