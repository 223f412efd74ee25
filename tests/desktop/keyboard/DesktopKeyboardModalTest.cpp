#include "desktop/keyboard/DesktopKeyboardModal.h"

#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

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
        modal.onNote = [this] (int note, size_t key, bool isDown) { notes.push_back ({note, key, isDown}); };
        modal.isKeyDown = [this] (int code) { return down.contains (code); };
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

    qo::ui::ThemeSettings theme;
    juce::Component owner;
    DesktopKeyboardModal modal{theme};
    std::set<int> down;
    std::vector<Note> notes;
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
