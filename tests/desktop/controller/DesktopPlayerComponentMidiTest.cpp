/*
 * Checks where an incoming note or control ends up: in the footer monitor, with a waiting learn,
 * on an armed instrument track or on the pads, whose answer depends on the pad mode. The pads play
 * a MIDI output that writes down what it is sent, so a routing choice can be compared as a list of
 * notes going on and off. play pushes its messages from a thread, joins it and drains the message
 * queue, so everything has been delivered when it returns. take empties the list, so each check
 * sees just what was sent since the one before.
 */
#include "desktop/chrome/DesktopMidiFooterMonitor.h"
#include "desktop/chrome/DesktopMidiMonitorSwitch.h"
#include "desktop/chrome/DesktopWorkspaceModeBar.h"
#include "desktop/chrome/MidiMonitorText.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/controller/MidiControlMessage.h"
#include "desktop/keyboard/DesktopKeyboardModal.h"
#include "desktop/keyboard/DesktopKeyboardWindowFlow.h"
#include "desktop/midi/DesktopMidiInputRouting.h"
#include "desktop/pages/DesktopPadsPage.h"
#include "domain/MidiInstrumentSource.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/support/UiEvents.h"
#include "ui/pads/PadMode.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

// MIDI input through the real controller: messages pushed from a thread of the test reach the
// footer monitor, the control seam and the note router on the message thread, in that order; the
// router's choices are heard as the notes of external MIDI instrument pads (pad n of group 1
// plays root note 39 + n, so a note names the pad it came from).

using namespace qo::desktop;
using namespace qo::desktop::test;
using qo::domain::PadTrackId;

namespace desktop_player_component_midi_test
{
// Holds no channel and no velocity, so two notes compare equal whatever these were.
struct Note
{
    bool on = true;
    int number = 0;

    bool operator== (const Note&) const = default;
};

// gtest prints a value with this when a check fails. It has to be in the same namespace as Note to
// be found, or the message would show raw bytes.
std::ostream& operator<< (std::ostream& out, const Note& note)
{
    return out << (note.on ? "on " : "off ") << note.number;
}

Note on (int number)
{
    return {true, number};
}

Note off (int number)
{
    return {false, number};
}

/** What the synth output was sent; any thread. */
struct SentNotes
{
    std::vector<Note> take()
    {
        const std::scoped_lock lock (mutex);
        // Returns the notes and leaves an empty list in one go under the lock, so a note sent at
        // the same time lands in one list or the other and is not lost.
        return std::exchange (notes, {});
    }

    std::mutex mutex;
    std::vector<Note> notes;
};

// The controller owns the port through a unique_ptr, so the log is shared; the test can then read
// it without reaching the port.
struct SynthOutput final : MidiOutputPort
{
    explicit SynthOutput (std::shared_ptr<SentNotes> log)
        : sent (std::move (log))
    {
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        const std::scoped_lock lock (sent->mutex);
        // juce's isNoteOn is false for velocity 0, so such a message is logged as off. So is each
        // message of another kind, since there is no check that it is a note at all.
        sent->notes.push_back ({message.isNoteOn(), message.getNoteNumber()});
    }

    std::shared_ptr<SentNotes> sent;
};

struct ControllerMidi : ControllerFixture
{
    /** The controller with group 1's sixteen pads playing the synth, pad 1 selected. */
    void openWithSynth()
    {
        // Set before open, so it is in place while the controller comes up. The name asked for is
        // ignored: each port that gets opened writes to the same log.
        openMidiOutput = [this] (const juce::String&) -> std::unique_ptr<MidiOutputPort>
        { return std::make_unique<SynthOutput> (sent); };
        open();

        for (int pad = 1; pad <= 16; ++pad)
        {
            qo::domain::MidiInstrumentSource source;
            source.midiOutputIdentifier = "synth";
            // Gives each pad its own pitch, from 40 for pad 1 to 55 for pad 16, so the number in
            // the log tells which pad played.
            source.rootNoteMidi = 39 + pad;
            ASSERT_TRUE (session().setPadSource (PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (pad)),
                                                 qo::domain::PadTrackSource::fromMidiInstrument (source)));
        }

        ASSERT_TRUE (session().selectGroup (1));
        ASSERT_TRUE (session().selectPadTrack (PadTrackId::fromGroupAndPad (1, 1)));
        qo::test::drainPostedMessages();
        // Throws away anything the setup may have sent, so the first take of a test holds only its
        // own notes.
        sent->take();
    }

    qo::ui::PadsWorkspaceComponent& pads()
    {
        // The cast to a reference throws if the page is of another type, so a mix-up ends the test
        // there and then.
        return dynamic_cast<DesktopPadsPage&> (*controller().getLowerWorkspaceHost().getPage (Page::pads)).getPads();
    }

    /** Hands the messages over from a thread of the test, as an input's driver does, then lets
        the message thread deliver them. */
    void play (const std::vector<juce::MidiMessage>& messages, const juce::String& source = "jack:keys:out")
    {
        std::thread input (
            [&]
            {
                for (const auto& message : messages)
                    controller().handleMidiInput (source, message);
            });
        // The join comes before the drain: all the messages have then been handed over, in order,
        // and none can arrive after the queue was emptied.
        input.join();
        qo::test::drainPostedMessages();
    }

    juce::String monitorText() { return controller().getMidiMonitor().findMidiFooterMonitor()->getMessageText(); }

    std::shared_ptr<SentNotes> sent = std::make_shared<SentNotes>();
};

juce::MidiMessage noteOn (int note, int velocity = 100)
{
    // The cast picks juce's overload for velocities from 0 to 127. There is also one for a float
    // from 0 to 1, and a plain int would be ambiguous between them.
    return juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity));
}

juce::MidiMessage noteOff (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}
} // namespace desktop_player_component_midi_test

using namespace desktop_player_component_midi_test;

TEST_F (ControllerMidi, EveryMessageShowsInTheMonitorBeforeItDrivesControlsOrPads)
{
    openWithSynth();
    std::vector<std::pair<juce::String, juce::String>> controls;
    // Keeps the monitor's text as it is at the moment of the call. Reading it after play would
    // show the last message and prove nothing about the order.
    controller().getMidiInputRouting().onMidiControlMessage = [&] (const MidiControlMessage& control) {
        controls.push_back ({describeMidiMappingSource (control.source), monitorText()});
    };

    // In PADS mode note 48 is pad 1, so note 60 is pad 13, which plays 39 + 13 = 52.
    play ({noteOn (60)});
    EXPECT_EQ (monitorText(), "NOTE ON CH 1 C3 VEL 100 | 90 3C 64");
    play ({noteOn (60, 0)});
    EXPECT_EQ (monitorText(), "NOTE OFF CH 1 C3 | 90 3C 00");
    EXPECT_EQ (sent->take(), (std::vector<Note>{on (52), off (52)})) << "velocity 0 is a note-off";

    play ({juce::MidiMessage::controllerEvent (1, 7, 100), juce::MidiMessage::pitchWheel (2, 8192)});
    // E1 is the pitch wheel on channel 2. The value 8192 is sent in two parts of seven bits, the
    // low one first: 8192 = 64 * 128, hence 00 and then 40 in hex.
    EXPECT_EQ (monitorText(), "PITCH CH 2 8192 | E1 00 40");
    // Four messages were played in this test but only two are controls; the two notes must not
    // show up here.
    ASSERT_EQ (controls.size(), 2u);
    EXPECT_EQ (controls[0], (std::pair<juce::String, juce::String> ("CC CH 1 #7", "CC CH 1 #7 VAL 100 | B0 07 64")))
        << "the monitor shows a message before its control acts";
    EXPECT_EQ (controls[1].first, "PITCH CH 2");
}

TEST_F (ControllerMidi, WhileALearnWaitsOnlyUnmappableMessagesShowAsUnsupported)
{
    openWithSynth();
    // Makes the router believe that a learn is waiting all the time, without starting one.
    controller().getMidiInputRouting().isMidiLearnPending = [] { return true; };
    int controls = 0;
    controller().getMidiInputRouting().onMidiControlMessage = [&] (const MidiControlMessage&) { ++controls; };

    play ({noteOn (48, 64)});
    EXPECT_EQ (monitorText(), "MAP MIDI: UNSUPPORTED NOTE ON CH 1 C2 VEL 64 | 90 30 40");

    // A controller can be mapped, so it goes on to the callback and the monitor keeps the text of
    // the note before it.
    play ({juce::MidiMessage::controllerEvent (1, 1, 5)});
    EXPECT_EQ (monitorText(), "MAP MIDI: UNSUPPORTED NOTE ON CH 1 C2 VEL 64 | 90 30 40")
        << "the learn reports a mappable message itself";
    EXPECT_EQ (controls, 1);
}

TEST_F (ControllerMidi, InPadsModeNotes48To63PressTheSelectedGroupsPads)
{
    openWithSynth();

    // 48 is pad 1 and plays 40, 63 is pad 16 and plays 55. 47 and 64 lie just outside on either
    // side.
    play ({noteOn (48), noteOff (48), noteOn (63), noteOff (63), noteOn (47), noteOn (64)});
    EXPECT_EQ (sent->take(), (std::vector<Note>{on (40), off (40), on (55), off (55)}))
        << "pads 1 and 16; notes 47 and 64 play nothing";

    // Note 50 is pad 3, which plays 42. The release between the two presses keeps the output
    // balanced: without it the first note would have no note-off of its own.
    play ({noteOn (50), noteOn (50), noteOff (50)});
    EXPECT_EQ (sent->take(), (std::vector<Note>{on (42), off (42), on (42), off (42)}))
        << "a second press of a held note releases the first";
}

TEST_F (ControllerMidi, InNotesModeTheSelectedPadPlaysChromaticallyUpToNote87)
{
    openWithSynth();
    pads().setPadMode (1);

    // The selected pad 1 has root 40 and note 48 plays it unchanged, so a note n gives 40 + n -
    // 48: 36 gives 28 and 87 gives 79. 88 is the first one past the upper limit.
    play ({noteOn (48), noteOff (48), noteOn (36), noteOff (36), noteOn (87), noteOff (87), noteOn (88), noteOff (88)});
    EXPECT_EQ (sent->take(), (std::vector<Note>{on (40), off (40), on (28), off (28), on (79), off (79)}))
        << "48 at the pad's pitch, 36 twelve below, 87 thirty-nine above, 88 nothing";
}

TEST_F (ControllerMidi, LevelAndChordPadsReleaseByTheirNoteAndLeaveTheHeldPadsAlone)
{
    openWithSynth();

    // A pad of PADS mode held while the mode changes.
    play ({noteOn (50)});
    EXPECT_EQ (sent->take(), (std::vector<Note>{on (42)}));

    pads().setPadMode (3);
    play ({noteOn (48), noteOff (48)});
    const auto levels = sent->take();
    ASSERT_EQ (levels.size(), 2u);
    EXPECT_EQ (levels[0], on (40)) << "level pad 1 plays the selected pad";
    EXPECT_EQ (levels[1], off (40));

    // Note 50 was pressed as pad 3 in PADS mode, but in the present mode it is level pad 3. The
    // release follows the present mode, so it ends note 40 of the selected pad and leaves 42
    // sounding.
    play ({noteOff (50)});
    EXPECT_EQ (sent->take(), (std::vector<Note>{off (40)})) << "level pad 3's release, not the held pad's";

    pads().setPadMode (0);
    // Back in PADS mode the same note-off finds the press from the start of the test, and 42 ends
    // at last.
    play ({noteOff (50)});
    EXPECT_EQ (sent->take(), (std::vector<Note>{off (42)})) << "the held pad is still held";
}

TEST_F (ControllerMidi, TheComputerKeyboardPlaysThePageOnScreenAndKey16PlaysNoPerformancePad)
{
    openWithSynth();
    auto& c = controller();

    // The arguments are the note, the key's cell and whether the key is down. Note 49 is pad 2,
    // hence 41.
    c.getMidiInputRouting().handleComputerKeyboardNote (49, 1, true);
    c.getMidiInputRouting().handleComputerKeyboardNote (49, 1, false);
    EXPECT_EQ (sent->take(), (std::vector<Note>{on (41), off (41)})) << "PADS: the key's note";

    for (const auto mode : {2, 3, 4})
    {
        pads().setPadMode (mode);
        // Cells count from 0, so 16 is one past the sixteenth pad. In these modes it must be
        // ignored and not wrap round or read past the end.
        c.getMidiInputRouting().handleComputerKeyboardNote (64, 16, true);
        c.getMidiInputRouting().handleComputerKeyboardNote (64, 16, false);
        EXPECT_TRUE (sent->take().empty()) << "mode " << mode;
    }

    pads().setPadMode (3);
    // Note 0 belongs to no pad, so the two messages, on and off, can only come from cell 2, the
    // third level pad.
    c.getMidiInputRouting().handleComputerKeyboardNote (0, 2, true);
    c.getMidiInputRouting().handleComputerKeyboardNote (0, 2, false);
    EXPECT_EQ (sent->take().size(), 2u) << "LEVELS: level pad 3 by the key's cell";
}

TEST_F (ControllerMidi, AnArmedInstrumentTrackTakesEveryNoteWhateverItsSource)
{
    openWithSynth();
    std::uint64_t track = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), track));

    std::vector<juce::String> routed;
    auto link = controller().getSettingChanges().getTimelineSettingsStandIn().makeLink();
    link.midiArmedTrack = [track] { return std::optional<std::uint64_t> (track); };
    link.routeMidiNoteToRecordingTrack =
        [&] (int note, int velocity, bool isNoteOn, const juce::String& source, std::optional<double>)
    {
        routed.push_back (juce::String (note) + "/" + juce::String (velocity) + "/" + (isNoteOn ? "on" : "off") + "/" +
                          source);
        // Tells the router that the track has taken the note, which is what keeps it from the
        // pads.
        return true;
    };
    controller().getSettingChanges().setTimelineSettingsLink (link);

    play ({noteOn (48), noteOff (48)}, "jack:keys:out");
    play ({noteOn (60, 90)}, {});
    controller().getMidiInputRouting().handleComputerKeyboardNote (61, 4, true);

    EXPECT_TRUE (sent->take().empty()) << "no pad sounds";
    // The note-off and the computer key arrive with 127, since the key's call carries no velocity;
    // the MIDI note-ons keep their own 100 and 90. An empty source name is passed on as it is.
    EXPECT_EQ (routed, (std::vector<juce::String>{"48/100/on/jack:keys:out", "48/127/off/jack:keys:out", "60/90/on/",
                                                  "61/127/on/__internal_keyboard"}));
}

TEST_F (ControllerMidi, TheKeyboardPlaysNotesForAnArmedInstrumentListeningToItOrToEveryInput)
{
    openWithSynth();
    std::uint64_t track = 0;
    ASSERT_TRUE (session().addInstrumentTrack (engine(), track));
    std::optional<std::uint64_t> armed;
    auto link = controller().getSettingChanges().getTimelineSettingsStandIn().makeLink();
    // Captures the variable by reference, so the test can arm the track later without setting the
    // link again.
    link.midiArmedTrack = [&armed] { return armed; };
    controller().getSettingChanges().setTimelineSettingsLink (link);

    EXPECT_FALSE (controller().getMidiInputRouting().armedTrackUsesInternalKeyboard()) << "nothing armed";
    armed = track;
    EXPECT_FALSE (controller().getMidiInputRouting().armedTrackUsesInternalKeyboard()) << "no instrument plug-in";

    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "synth-id";
    // The last condition still open is the input. A track on which none has been set listens to
    // all of them, so the keyboard counts at once.
    ASSERT_TRUE (session().setAudioTrackInstrumentPlugin (track, plugin));
    EXPECT_TRUE (controller().getMidiInputRouting().armedTrackUsesInternalKeyboard()) << "all inputs";

    ASSERT_TRUE (session().setInstrumentTrackMidiInputSource (track, "__internal_keyboard"));
    EXPECT_TRUE (controller().getMidiInputRouting().armedTrackUsesInternalKeyboard());
    ASSERT_TRUE (session().setInstrumentTrackMidiInputSource (track, "jack:keys:out"));
    EXPECT_FALSE (controller().getMidiInputRouting().armedTrackUsesInternalKeyboard()) << "another input";
}

TEST_F (ControllerMidi, ThePadsMidiOutputChoicesAreThePlatformsOutputsAskedAfresh)
{
    openWithSynth();
    const auto choices = controller().midiOutputChoicesProvider();
    EXPECT_TRUE (choices().empty()) << "no outputs installed";

    // The same provider is asked before and after this change, so a list that it had kept from the
    // first call would be found out.
    midiPorts->outputs = {{"out-b", "Synth B"}, {"out-a", "Synth A"}};
    const auto listed = choices();
    ASSERT_EQ (listed.size(), 2u);
    // The outputs stay in the order the platform gives them: out-b comes first and is not sorted
    // behind out-a.
    EXPECT_EQ (listed[0].identifier, "out-b");
    EXPECT_EQ (listed[0].name, "Synth B");
    EXPECT_EQ (listed[1].identifier, "out-a");
}

TEST_F (ControllerMidi, TheKeyboardWindowShowsFromTheViewMenuAndTheModeBarAndPlaysThePadsPage)
{
    std::set<int> keysDown;
    // Takes the place of the real keyboard: a key counts as down while its code is in the set. The
    // set is captured by reference, so the test can change it between two polls.
    keyboardKeyState = [&keysDown] (int code) { return keysDown.contains (code); };
    openWithSynth();
    player->setBounds (0, 0, 1280, 800);
    auto& c = controller();
    auto* keyboard = c.getKeyboardWindow().getKeyboardModal();
    ASSERT_NE (keyboard, nullptr);
    EXPECT_FALSE (keyboard->isVisible());
    auto& bar = c.getModeBar();
    EXPECT_TRUE (bar.getUtilityButton (0).isVisible()) << "the mode bar's KEYBOARD shows";

    ASSERT_NE (player->getMenuCommands().toggleKeyboardWindow, nullptr) << "View > Keyboard";
    player->getMenuCommands().toggleKeyboardWindow();
    EXPECT_TRUE (keyboard->isVisible());
    EXPECT_TRUE (bar.isToggleOn (0));
    EXPECT_EQ (keyboard->getBounds(), c.getLocalBounds().withSizeKeepingCentre (620, 218));

    // Q, polled as held and then let go, presses and releases pad A1 in PADS mode.
    keysDown.insert ('Q');
    // A poll acts on what has changed since the one before: Q is new in the set and is pressed
    // here, and the poll after the set is cleared releases it.
    keyboard->pollKeys();
    keysDown.clear();
    keyboard->pollKeys();
    EXPECT_EQ (sent->take(), (std::vector<Note>{on (40), off (40)}));

    // In NOTES mode the arrows move the window's own octave.
    pads().setPadMode (static_cast<int> (qo::ui::PadMode::notes));
    // The mode was changed on the page and not in this window, so the window is brought up to date
    // before its label and arrows are read.
    keyboard->refreshModeState();
    EXPECT_TRUE (keyboard->canShift (1));
    EXPECT_EQ (keyboard->getCentreLabel(), "OCTAVE C3");

    // The window stays inside the player when it shrinks.
    player->setBounds (0, 0, 700, 400);
    // Centred in a width of 1280, a window 620 wide reaches to x = 950, beyond the new width of
    // 700, so it has to move.
    EXPECT_TRUE (c.getLocalBounds().contains (keyboard->getBounds()));

    // Its close button hides it and the mode bar's toggle follows; the toggle shows it again.
    qo::test::click (keyboard->getCloseButton());
    EXPECT_FALSE (keyboard->isVisible());
    EXPECT_FALSE (bar.isToggleOn (0));
    // The same button both shows and hides the window, so the second click below must undo this
    // one.
    qo::test::click (bar.getUtilityButton (0));
    EXPECT_TRUE (keyboard->isVisible());
    qo::test::click (bar.getUtilityButton (0));
    EXPECT_FALSE (keyboard->isVisible());
}
