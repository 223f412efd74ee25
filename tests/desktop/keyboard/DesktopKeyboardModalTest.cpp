#include "desktop/keyboard/DesktopKeyboardModal.h"

#include "tests/audio/support/PrivateJackServer.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

// The computer keyboard window under Xvfb: mouse presses are hand-made events, the keys are what
// the key-state seam says is down at each poll (the test drives the poll).

using namespace qo::desktop;

namespace desktop_keyboard_modal_test
{
struct Note
{
    int note;
    size_t key;
    bool down;

    bool operator== (const Note&) const = default;
};

std::ostream& operator<< (std::ostream& out, const Note& n)
{
    return out << (n.down ? "on " : "off ") << n.note << " key " << n.key;
}

struct KeyboardModal : ::testing::Test
{
    KeyboardModal()
    {
        modal.onNote = [this] (int note, size_t key, bool isDown, std::optional<double> played)
        {
            notes.push_back ({note, key, isDown});
            times.push_back (played);
        };
        modal.isKeyDown = [this] (int code) { return down.contains (code); };
        modal.physicalKeyState = [this] (int code) -> std::optional<PhysicalKeyWatcher::KeyState>
        {
            if (const auto found = physical.find (code); found != physical.end())
                return found->second;

            return std::nullopt;
        };
        modal.isNotesMode = [this] { return notesMode; };
        owner.setBounds (0, 0, 1000, 700);
        owner.addChildComponent (modal);
        owner.addToDesktop (0);
        owner.setVisible (true);
        modal.setArea (owner.getLocalBounds());
        modal.show();
    }

    ~KeyboardModal() override
    {
        modal.hide();
        modal.onNote = nullptr;
        owner.removeFromDesktop();
    }

    /** Holds or lets go of a key for the next poll. */
    void hold (int code) { down.insert (code); }
    void letGo (int code) { down.erase (code); }
    void poll() { modal.pollKeys(); }

    juce::Point<float> centreOfKey (int index)
    {
        return computeKeyboardModalLayout (modal.getWidth(), modal.getHeight())
            .keys[static_cast<size_t> (index)]
            .getCentre()
            .toFloat();
    }

    std::vector<Note> take() { return std::exchange (notes, {}); }
    std::vector<std::optional<double>> takeTimes() { return std::exchange (times, {}); }
    static double secondsNow() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
    /** A moment on the engine's clock after everything before the call (the last poll). */
    static double momentAfterNow()
    {
        const auto now = secondsNow();
        auto later = now;

        while (later <= now)
            later = secondsNow();

        return later;
    }

    qo::ui::ThemeSettings theme;
    juce::Component owner;
    DesktopKeyboardModal modal{theme};
    std::set<int> down;
    /** What the X server says of a key; a key it does not list cannot be read there. */
    std::map<int, PhysicalKeyWatcher::KeyState> physical;
    std::vector<Note> notes;
    std::vector<std::optional<double>> times;
    bool notesMode = false;
};
} // namespace desktop_keyboard_modal_test

using namespace desktop_keyboard_modal_test;

TEST (KeyboardModalLayout, APlainWindowPlacesItsKeysAndButtons)
{
    const auto layout = computeKeyboardModalLayout (620, 218);
    EXPECT_EQ (layout.closeButton, juce::Rectangle<int> (10, 6, 28, 32));
    EXPECT_EQ (layout.title, juce::Rectangle<int> (54, 0, 512, 44));
    EXPECT_EQ (layout.sustainButton, juce::Rectangle<int> (14, 58, 104, 20));
    EXPECT_EQ (layout.leftButton, juce::Rectangle<int> (502, 58, 48, 20));
    EXPECT_EQ (layout.rightButton, juce::Rectangle<int> (558, 58, 48, 20));
    EXPECT_EQ (layout.centreLabel, juce::Rectangle<int> (244, 53, 132, 30));
    EXPECT_EQ (layout.keysPanel, juce::Rectangle<int> (20, 97, 580, 108));
    EXPECT_EQ (layout.keys[0], juce::Rectangle<int> (22, 131, 54, 74)) << "Q";
    EXPECT_EQ (layout.keys[16], juce::Rectangle<int> (544, 131, 54, 74)) << "P";
    EXPECT_EQ (layout.keys[1], juce::Rectangle<int> (61, 101, 34, 58)) << "2, after the first white key";

    // A width whose keys do not divide evenly gives the first ones a pixel more.
    const auto uneven = computeKeyboardModalLayout (623, 218);
    EXPECT_EQ (uneven.keys[0].getWidth(), 55);
    EXPECT_EQ (uneven.keys[2].getX(), 22 + 58 + 1);
    EXPECT_EQ (uneven.keys[16].getWidth(), 54);

    const auto none = computeKeyboardModalLayout (-5, -5);
    EXPECT_GE (none.keysPanel.getWidth(), 0);
    EXPECT_GE (none.keys[0].getHeight(), 0);
}

TEST_F (KeyboardModal, AKeyHeldAndClickedSoundsOnceUntilBothLetGo)
{
    EXPECT_EQ (modal.getBounds(), owner.getLocalBounds().withSizeKeepingCentre (620, 218));

    hold ('Q');
    poll();
    qo::test::pressAt (modal, centreOfKey (0));
    EXPECT_EQ (take(), (std::vector<Note>{{48, 0, true}}));

    letGo ('Q');
    poll();
    EXPECT_TRUE (take().empty()) << "the mouse still holds it";
    qo::test::releaseAt (modal, centreOfKey (0));
    EXPECT_EQ (take(), (std::vector<Note>{{48, 0, false}}));

    // P is key 16 in every mode.
    hold ('P');
    poll();
    letGo ('P');
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{64, 16, true}, {64, 16, false}}));

    // A press in the header drags the window and plays nothing.
    qo::test::pressAt (modal, {300.0f, 20.0f});
    qo::test::releaseAt (modal, {300.0f, 20.0f});
    EXPECT_TRUE (take().empty());
}

TEST_F (KeyboardModal, AKeyHeldOnTheServerIsNotStruckAgainByItsRepeatAndEndsWhenItWentUp)
{
    poll();
    const auto wentDown = momentAfterNow();
    physical['Q'] = {true, wentDown, wentDown - 1.0};
    hold ('Q');
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{48, 0, true}}));
    EXPECT_EQ (takeTimes(), (std::vector<std::optional<double>>{wentDown})) << "played when the key went down";

    // The key repeat's release and press, as JUCE passes them on: the key itself stays down.
    for (const auto juceSeesItDown : {false, true, false, true})
    {
        if (juceSeesItDown)
            hold ('Q');
        else
            letGo ('Q');

        poll();
    }

    EXPECT_TRUE (take().empty()) << "one strike, however the repeat flickers";

    // Let go 500 ms later; a busy message thread still has the key down in JUCE's eyes.
    physical['Q'] = {false, wentDown, wentDown + 0.5};
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{48, 0, false}}));
    EXPECT_EQ (takeTimes(), (std::vector<std::optional<double>>{wentDown + 0.5})) << "ended when it went up";

    // A tap over before the poll saw it: struck and ended at its own moments, never backwards.
    letGo ('Q');
    poll();
    const auto tapped = momentAfterNow();
    physical['W'] = {false, tapped, tapped + 0.05};
    hold ('W');
    poll();
    letGo ('W');
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{50, 2, true}, {50, 2, false}}));
    EXPECT_EQ (takeTimes(), (std::vector<std::optional<double>>{tapped, tapped + 0.05}));

    // Held since before the previous poll: it plays from that poll; a key the server cannot
    // read plays by JUCE's state alone, at the moment the poll sees it.
    physical['E'] = {true, 0.0, -1.0};
    const auto before = secondsNow();
    poll();
    const auto after = secondsNow();
    hold ('E');
    hold ('R');
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{52, 4, true}, {53, 5, true}}));
    const auto played = takeTimes();
    ASSERT_EQ (played.size(), 2u);
    ASSERT_TRUE (played[0].has_value());
    EXPECT_GE (*played[0], before);
    EXPECT_LE (*played[0], after);
    EXPECT_FALSE (played[1].has_value());
    letGo ('E');
    letGo ('R');
    physical['E'] = {false, 0.0, momentAfterNow()};
    poll();
    take();
    takeTimes();

    // A tap JUCE never showed the poll (its press and release were served together, late):
    // played while this application is the active one, else another's window had the key.
    for (const auto active : {false, true})
    {
        modal.isActiveApplication = [active] { return active; };
        const auto missed = momentAfterNow();
        physical['T'] = {false, missed, missed + 0.04};
        poll();

        if (active)
        {
            EXPECT_EQ (take(), (std::vector<Note>{{55, 7, true}, {55, 7, false}}));
            EXPECT_EQ (takeTimes(), (std::vector<std::optional<double>>{missed, missed + 0.04}));
        }
        else
        {
            EXPECT_TRUE (take().empty()) << "a key typed into another application";
        }
    }
}

TEST_F (KeyboardModal, TheNoteOffCarriesTheNoteOfItsNoteOn)
{
    notesMode = true;
    modal.refreshModeState();
    hold ('E');
    poll();
    hold (juce::KeyPress::rightKey);
    poll();
    EXPECT_EQ (modal.getOctaveOffset(), 1);
    letGo ('E');
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{52, 4, true}, {52, 4, false}}));

    hold ('E');
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{64, 4, true}})) << "the next strike is an octave up";
    letGo ('E');
    letGo (juce::KeyPress::rightKey);
    poll();
    take();

    // The octave runs -4..3: the label from C-1 to C6, the arrow at an end disabled.
    for (int i = 0; i < 5; ++i)
    {
        hold (juce::KeyPress::rightKey);
        poll();
        letGo (juce::KeyPress::rightKey);
        poll();
    }

    EXPECT_EQ (modal.getOctaveOffset(), 3);
    EXPECT_EQ (modal.getCentreLabel(), "OCTAVE C6");
    EXPECT_FALSE (modal.canShift (1));
    EXPECT_TRUE (modal.canShift (-1));

    for (int i = 0; i < 9; ++i)
        modal.shift (-1);

    EXPECT_EQ (modal.getCentreLabel(), "OCTAVE C-1");
    EXPECT_FALSE (modal.canShift (-1));

    // Leaving NOTES mode puts the octave back.
    notesMode = false;
    poll();
    EXPECT_EQ (modal.getCentreLabel(), "OCTAVE C3");
    EXPECT_FALSE (modal.canShift (1));
}

TEST_F (KeyboardModal, TabIsAMomentarySustainAndHidingEndsEveryNote)
{
    hold (juce::KeyPress::tabKey);
    poll();
    EXPECT_TRUE (modal.isSustainOn());
    hold ('E');
    poll();
    letGo ('E');
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{52, 4, true}})) << "sustained";
    letGo (juce::KeyPress::tabKey);
    poll();
    EXPECT_EQ (take(), (std::vector<Note>{{52, 4, false}}));

    // Latched with the button, then Tab pressed and let go: the sustain ends too.
    const auto sustainButton = computeKeyboardModalLayout (modal.getWidth(), modal.getHeight()).sustainButton;
    qo::test::clickAt (modal, sustainButton.getCentre().toFloat());
    EXPECT_TRUE (modal.isSustainOn());
    hold ('W');
    poll();
    letGo ('W');
    poll();
    hold (juce::KeyPress::tabKey);
    poll();
    letGo (juce::KeyPress::tabKey);
    poll();
    EXPECT_FALSE (modal.isSustainOn());
    EXPECT_EQ (take(), (std::vector<Note>{{50, 2, true}, {50, 2, false}}));

    // Held, sustained and mouse-held notes all end when the window hides.
    qo::test::clickAt (modal, sustainButton.getCentre().toFloat());
    hold ('R');
    poll();
    letGo ('R');
    poll();
    hold ('T');
    poll();
    qo::test::pressAt (modal, centreOfKey (9));
    take();
    modal.hide();
    auto ended = take();
    std::sort (ended.begin(), ended.end(), [] (const Note& a, const Note& b) { return a.key < b.key; });
    EXPECT_EQ (ended, (std::vector<Note>{{53, 5, false}, {55, 7, false}, {57, 9, false}}));
    EXPECT_FALSE (modal.isVisible());
    EXPECT_FALSE (modal.isSustainOn());
}

TEST_F (KeyboardModal, ConsumesItsKeysAndLeavesTheFocusToAFieldTakingText)
{
    EXPECT_TRUE (qo::test::pressKey (modal, juce::KeyPress ('q')));
    EXPECT_TRUE (qo::test::pressKey (modal, juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (qo::test::pressKey (modal, juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (qo::test::pressKey (modal, juce::KeyPress ('a')));
    EXPECT_TRUE (take().empty()) << "keys play only through the poll";

    // A plain component taking the focus loses it back to the window.
    juce::Component plain;
    plain.setWantsKeyboardFocus (true);
    plain.setBounds (0, 0, 50, 50);
    owner.addAndMakeVisible (plain);
    modal.grabKeyboardFocus();
    plain.grabKeyboardFocus();
    qo::test::drainPostedMessages();
    EXPECT_TRUE (modal.hasKeyboardFocus (true));

    // A text field keeps it: typing a name plays no notes.
    juce::TextEditor field;
    field.setBounds (0, 60, 100, 24);
    owner.addAndMakeVisible (field);
    field.grabKeyboardFocus();
    qo::test::drainPostedMessages();
    EXPECT_TRUE (field.hasKeyboardFocus (false));
}

TEST_F (KeyboardModal, StaysInsideItsAreaAndItsCloseButtonTellsTheOwner)
{
    modal.setTopLeftPosition (900, 650);
    modal.setArea ({0, 0, 800, 500});
    modal.keepWithinArea();
    EXPECT_EQ (modal.getBounds(), juce::Rectangle<int> (180, 282, 620, 218));

    int closes = 0;
    modal.onClose = [&] { ++closes; };
    hold ('Q');
    poll();
    take();
    qo::test::click (modal.getCloseButton());
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (modal.isVisible());
    EXPECT_EQ (take(), (std::vector<Note>{{48, 0, false}}));
}

TEST (PhysicalKeyWatcher, ReadsTheServersKeysymOfEachKeyTheWindowPlays)
{
    struct Case
    {
        int keyCode;
        unsigned long keysym;
    };

    const Case cases[] = {{'Q', 'q'},
                          {'q', 'q'},
                          {'2', '2'},
                          {'P', 'p'},
                          {juce::KeyPress::tabKey, 0xff09},
                          {juce::KeyPress::leftKey, 0xff51},
                          {juce::KeyPress::rightKey, 0xff53},
                          {0, 0}};

    for (const auto& c : cases)
        EXPECT_EQ (PhysicalKeyWatcher::keysymFor (c.keyCode), c.keysym) << c.keyCode;
}

TEST (PhysicalKeyWatcher, SeesAKeyGoDownAndUpOnTheServerWithTheirMoments)
{
    const qo::test::ScopedTestDisplay display;

    if (display.display.name.isEmpty() || ! qo::test::isProgramInstalled ("xdotool"))
        GTEST_SKIP() << "a private X server and xdotool press the key";

    PhysicalKeyWatcher watcher ({'Q', 'W'});
    ASSERT_TRUE (watcher.start (display.display.name));
    ASSERT_TRUE (watcher.state ('Q').has_value());
    EXPECT_FALSE (watcher.state ('Q')->down);
    EXPECT_FALSE (watcher.state ('E').has_value()) << "not watched";

    const auto before = juce::Time::getMillisecondCounterHiRes() * 0.001;
    ASSERT_TRUE (qo::test::xdotool ({"keydown", "q"}));
    ASSERT_TRUE (qo::test::waitFor ([&] { return watcher.state ('Q')->down; }));
    ASSERT_TRUE (qo::test::xdotool ({"keyup", "q"}));
    ASSERT_TRUE (qo::test::waitFor ([&] { return ! watcher.state ('Q')->down; }));
    const auto after = juce::Time::getMillisecondCounterHiRes() * 0.001;

    const auto q = *watcher.state ('Q');
    EXPECT_GE (q.downAtSeconds, before);
    EXPECT_GE (q.upAtSeconds, q.downAtSeconds);
    EXPECT_LE (q.upAtSeconds, after);
    EXPECT_FALSE (watcher.state ('W')->down) << "only the key pressed";

    watcher.stop();
    EXPECT_FALSE (watcher.state ('Q').has_value()) << "nothing is read once stopped";
}
