/*
 * Drives a mixer channel strip with synthetic mouse events and drag-and-drop calls, and checks
 * what it reports through its callbacks. The fixture's callbacks append lines to one log, so a
 * test can compare order as well as content: an edit is a begin line, its values and one end line.
 * Press positions come from the strip's own layout, with a few compact row and fader measures
 * repeated by hand. Menus open in an overlay that shares the strip's parent, and the tests choose
 * items by clicking there. Meter refreshes bypass the log and are checked through recorded
 * repaints and a snapshot.
 */
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "tests/support/ColourMatch.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

using qo::desktop::DesktopChannelStripComponent;
using EditKind = DesktopChannelStripComponent::EditKind;

namespace desktop_channel_strip_component_test
{
/** A pad strip 88 x 277 (compact) in a window-sized parent with the menu layer, writing down
    every callback in order. */
struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        parent.setBounds (0, 0, 400, 400);
        parent.addAndMakeVisible (strip);
        // Added after the strip, so it lies above it, and left hidden until a menu opens. It takes
        // the parent's bounds, which therefore have to be set first.
        parent.addChildComponent (overlay);
        overlay.setBounds (parent.getLocalBounds());
        strip.setBounds (10, 10, 88, 277);
        strip.setDropdownMenuOverlay (&overlay);
        strip.setStripName ("01");

        // Kinds are logged as their enum numbers. The tests below rely on 0 for pan, 1 for volume,
        // 2 for send A and 4 for mute, so reordering the enum changes the expected lines.
        strip.onEditGestureStarted = [this] (EditKind kind)
        { log.add ("begin " + juce::String (static_cast<int> (kind))); };
        strip.onEditGestureEnded = [this] { log.add ("end"); };
        strip.onPanChanged = [this] (float v) { log.add ("pan " + juce::String (v, 2)); };
        strip.onLevelChanged = [this] (float v) { log.add ("level " + juce::String (v, 2)); };
        strip.onSendAChanged = [this] (float v) { log.add ("sendA " + juce::String (v, 2)); };
        strip.onMuteChanged = [this] (bool v) { log.add ("mute " + juce::String (static_cast<int> (v))); };
        strip.onEditAutomation = [this] (EditKind kind)
        { log.add ("edit automation " + juce::String (static_cast<int> (kind))); };
        // Only volume counts as automated, so the menu's second item is enabled for the fader and
        // disabled for pan.
        strip.isParameterAutomated = [] (EditKind kind) { return kind == EditKind::volume; };
        strip.onOpenInsert = [this] (int slot) { log.add ("open " + juce::String (slot)); };
        strip.onRemoveInsert = [this] (int slot) { log.add ("remove " + juce::String (slot)); };
        strip.onToggleInsertBypass = [this] (int slot) { log.add ("bypass " + juce::String (slot)); };
        // Both indices go into the log as given; the second is a gap between slots, not a slot, so
        // three slots allow 0 to 3.
        strip.onMoveInsert = [this] (int from, int to)
        { log.add ("move " + juce::String (from) + " " + juce::String (to)); };
        strip.onInsertDropped = [this] (qo::desktop::InsertDragPayload p, int at)
        { log.add ("copy " + juce::String (p.effectId) + " " + juce::String (at)); };
    }

    const qo::ui::DropdownMenuItem& item (int index) { return overlay.getMainList().getItemButton (index)->getItem(); }
    // Needs an open menu, as item() does, since both look the button up in the overlay's current
    // list.
    void choose (int index) { qo::test::click (*overlay.getMainList().getItemButton (index)); }
    int itemCount() { return overlay.getMainList().getNumItems(); }

    juce::Point<float> centreOf (juce::Rectangle<int> area) const { return area.getCentre().toFloat(); }
    // Matches the start of a line, so "pan " with its space counts value lines whatever number
    // follows.
    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& line : log)
            n += line.startsWith (prefix) ? 1 : 0;
        return n;
    }

    // Declared first because the overlay and the strip are both built with it; members die in
    // reverse order, so it also outlives them.
    qo::ui::ThemeSettings theme;
    juce::Component parent;
    qo::ui::DropdownMenuOverlay overlay{theme};
    DesktopChannelStripComponent strip{theme};
    juce::StringArray log;
};
} // namespace desktop_channel_strip_component_test

using namespace desktop_channel_strip_component_test;

TEST_F (StripFixture, APanDragIsOneGestureWithManyValues)
{
    const auto layout = strip.getLayout();
    const auto from = centreOf (layout.pan);
    // Twenty steps over 20 px move the pointer 1 px at a time, and each step reports a value. The
    // press alone reports none, or the count would be 21.
    qo::test::dragFromTo (strip, from, from + juce::Point<float> (20.0f, 0.0f), 20);

    EXPECT_EQ (count ("begin 0"), 1);
    EXPECT_EQ (count ("pan "), 20);
    EXPECT_EQ (log[log.size() - 1], "end");
    // dx 20 over half the 80 px control is 0.5.
    EXPECT_NEAR (strip.getPan(), 0.5f, 1.0e-4f);
}

TEST_F (StripFixture, FaderClicksFollowTheLawAndAShiftDragMovesATenthPerPixel)
{
    const auto layout = strip.getLayout();
    const auto section = layout.faderSection;
    // The travel runs from 6 px below the 14 px value box to 6 px above the section's bottom.
    const auto top = static_cast<float> (section.getY() + 14 + 6);
    const auto travel = static_cast<float> (section.getHeight() - 14 - 12);
    const auto x = static_cast<float> (layout.fader.getCentreX());

    // The law maps the top of the travel to +12 dB and the bottom to -96 dB but is not a straight
    // line: 80 % of the way down a straight line would give 12 - 0.8 * 108 = -74.4, the law gives
    // -50.
    qo::test::clickAt (strip, {x, top + 0.8f * travel});
    EXPECT_NEAR (strip.getLevel(), -50.0f, 0.01f);
    qo::test::clickAt (strip, {x, top});
    EXPECT_NEAR (strip.getLevel(), 12.0f, 0.01f);
    qo::test::clickAt (strip, {x, top + travel});
    EXPECT_NEAR (strip.getLevel(), -96.0f, 0.01f);

    strip.setLevel (0.0f);
    // Drops the three clicks' lines, so the gesture counts below belong to the drag alone.
    log.clear();
    const auto from = juce::Point<float> (x, top + 10.0f);
    // With shift held the press does not jump to the pointer: the drag starts from the 0 dB set
    // above, and 10 px down at 0.1 dB each gives -1.
    qo::test::dragFromTo (strip, from, from + juce::Point<float> (0.0f, 10.0f), 2,
                          juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (strip.getLevel(), -1.0f, 1.0e-4f);
    EXPECT_EQ (count ("begin 1"), 1);
    EXPECT_EQ (count ("end"), 1);
}

TEST_F (StripFixture, SendPressSetsAtOnceAndMuteIsItsOwnGesture)
{
    const auto layout = strip.getLayout();
    // The bar starts 10 px inside the send's area, so a quarter of the value lies at a quarter of
    // the bar, not of the whole area.
    const auto barLeft = static_cast<float> (layout.sendA.getX() + 10);
    const auto barWidth = static_cast<float> (layout.sendA.getRight()) - barLeft;
    qo::test::clickAt (strip, {barLeft + 0.25f * barWidth, static_cast<float> (layout.sendA.getCentreY())});
    EXPECT_NEAR (strip.getSendA(), 0.25f, 0.01f);

    qo::test::clickAt (strip, centreOf (layout.mute));
    EXPECT_TRUE (strip.isMuted());
    // The log is compared whole: the send's end comes before the mute's begin, so the two edits
    // never nest, and a plain click still has its begin and end.
    EXPECT_EQ (log.joinIntoString (","), "begin 2,sendA 0.25,end,begin 4,mute 1,end");
}

TEST_F (StripFixture, TheParameterMenuOffersTheAutomationActionsAndResetIsOneGesture)
{
    // Setting a value from code fires no callback, as the first log check below shows: it holds
    // only the menu's line.
    strip.setPan (0.4f);
    const auto layout = strip.getLayout();
    // The press alone opens the menu; no release is needed.
    qo::test::pressAt (strip, centreOf (layout.faderSection), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (overlay.isShowingMenu());
    ASSERT_EQ (itemCount(), 4);
    EXPECT_EQ (item (0).text, "EDIT AUTOMATION");
    EXPECT_TRUE (item (1).enabled); // VOLUME is automated
    EXPECT_EQ (item (2).text, "MAP MIDI");
    EXPECT_EQ (item (3).text, "RESET");
    choose (0);
    EXPECT_EQ (log.joinIntoString (","), "edit automation 1");

    log.clear();
    qo::test::pressAt (strip, centreOf (layout.pan), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (overlay.isShowingMenu());
    EXPECT_FALSE (item (1).enabled);
    // Reset is an edit like a drag, with its own begin and end around the value 0.00, so it can be
    // taken as one step.
    choose (3);
    EXPECT_EQ (log.joinIntoString (","), "begin 0,pan 0.00,end");

    // Without MIDI learn the menu leaves MAP MIDI out rather than offering a dead item.
    strip.setMidiMappingAvailable (false);
    qo::test::pressAt (strip, centreOf (layout.pan), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (itemCount(), 3);
}

TEST_F (StripFixture, WithoutANameOrOverlayARightPressDragsInstead)
{
    // The overlay is still attached, so the empty name alone keeps the menu shut.
    strip.setStripName ({});
    const auto from = centreOf (strip.getLayout().pan);
    qo::test::pressAt (strip, from, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (overlay.isShowingMenu());
    // Continues the press above without a new one, so a single begin covers both calls.
    qo::test::dragAt (strip, from, from + juce::Point<float> (10.0f, 0.0f), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (count ("begin 0"), 1);
}

TEST_F (StripFixture, SlotsOpenRemoveAndOfferTheirMenu)
{
    // The target tells which channel the slots belong to; drags and drops are judged by it.
    strip.setInsertTarget (qo::runtime::MixerInsertTarget::forGroup (1));
    strip.setInsertSlots ({{"Delay", false, "insert-1"}, {"Pitch", true, "insert-2"}, {"Filter", false, "insert-3"}});
    strip.repaint();
    const auto list = strip.getLayout().insertList;
    // Rows start 2 px inside the list, 15 px high every 17 px (compact).
    const juce::Point<float> second (static_cast<float> (list.getX() + 10),
                                     static_cast<float> (list.getY() + 2 + 17 + 7));
    // 2 + 17 + 7 = 26 px into the list falls inside the second row, which covers 19 to 34, and
    // slots count from 0.
    EXPECT_EQ (strip.slotAt (second.toInt()), 1);

    qo::test::clickAt (strip, second);
    EXPECT_EQ (log.joinIntoString (","), "open 1");

    qo::test::pressAt (strip, second, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (overlay.isShowingMenu());
    ASSERT_EQ (itemCount(), 3);
    EXPECT_EQ (item (0).text, "BYPASS");
    // The tick shows the slot's state: "Pitch" was set up as bypassed.
    EXPECT_TRUE (item (0).selected);
    choose (0);
    EXPECT_EQ (log[log.size() - 1], "bypass 1");

    // Takes one of the three entries away; opening and the rest of the menu do not depend on it.
    strip.setInsertsReplaceable (false);
    qo::test::pressAt (strip, second, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (itemCount(), 2);
}

TEST_F (StripFixture, DropsMoveWithinTheChannelAndCopyFromAnother)
{
    const auto group = qo::runtime::MixerInsertTarget::forGroup (1);
    strip.setInsertTarget (group);
    strip.setInsertSlots ({{"Delay", false, "insert-1"}, {"Pitch", false, "insert-2"}, {"Filter", false, "insert-3"}});
    const auto list = strip.getLayout().insertList;
    const auto x = list.getX() + 10;
    // Close to the list's bottom, so it means the gap after the last of the three slots, number 3.
    const auto endPoint = juce::Point<int> (x, list.getBottom() - 2);
    // 10 px into the 15 px first row is past its middle, so it means the gap after that slot,
    // number 1.
    const auto afterFirst = juce::Point<int> (x, list.getY() + 2 + 10);

    const auto drop = [this] (const juce::var& description, juce::Point<int> at)
    {
        juce::DragAndDropTarget::SourceDetails details (description, nullptr, at);
        // A fatal assertion leaves only this lambda, not the test, and requires that it returns
        // void.
        ASSERT_TRUE (strip.isInterestedInDragSource (details));
        strip.itemDropped (details);
    };

    // Slot 0 dropped into gap 1 would stay where it is, so no move is reported.
    drop (qo::desktop::makeInsertDragDescription (group, {"Delay", false, "insert-1"}, 0), afterFirst);
    EXPECT_TRUE (log.isEmpty());
    drop (qo::desktop::makeInsertDragDescription (group, {"Delay", false, "insert-1"}, 0), endPoint);
    // The destination counts gaps with the dragged slot still in place: 3 is the end of three
    // slots, although the moved insert ends up at index 2.
    EXPECT_EQ (log.joinIntoString (","), "move 0 3");

    log.clear();
    const auto pad = qo::runtime::MixerInsertTarget::forPad (qo::domain::PadTrackId ("pad-track-1-1"));
    // The same drop point, but the drag comes from a pad and the strip is a group: the insert's id
    // is handed over for a copy instead of a move.
    drop (qo::desktop::makeInsertDragDescription (pad, {"Gate", false, "insert-9"}, 0), endPoint);
    EXPECT_EQ (log.joinIntoString (","), "copy insert-9 3");

    // Without a target the strip takes no part.
    strip.clearInsertTarget();
    juce::DragAndDropTarget::SourceDetails details (
        qo::desktop::makeInsertDragDescription (pad, {"Gate", false, "insert-9"}, 0), nullptr, endPoint);
    EXPECT_FALSE (strip.isInterestedInDragSource (details));
}

TEST_F (StripFixture, AStripFourPixelsWideIgnoresEveryPress)
{
    // Too narrow for any control, so neither a drag nor a click may find one to edit.
    strip.setSize (4, 277);
    qo::test::dragFromTo (strip, {2.0f, 100.0f}, {3.0f, 200.0f});
    qo::test::clickAt (strip, {2.0f, 260.0f});
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (StripFixture, MeterRefreshesShowTheLastLevelThatMovedAndRepaintOnlyTheMeter)
{
    auto& repaints = qo::test::RepaintRecorder::installOn (strip);
    const auto meterArea = strip.getMeter().getBounds();
    // An empty meter area would let the repaint checks below pass or fail for the wrong reason.
    ASSERT_FALSE (meterArea.isEmpty());

    struct Refresh
    {
        // The rows run in order on one strip, so each starts from what the rows before it left on
        // the meter.
        float left, right;
        // From a shown 0.5, 0.50006 is only 0.00006 away and is held back; 0.50012 is 0.00012 away
        // and is shown. Values are clamped to 0..1 before the comparison, so -0.2 and 3.0 after
        // -0.5 and 1.5 change nothing.
        float shownLeft, shownRight;
        bool repaints;
    };

    // Compared with what the meter shows, not with the last value pushed: creeping steps each
    // within 0.0001 still arrive once they add up.
    const Refresh refreshes[] = {
        {0.5f, 0.25f, 0.5f, 0.25f, true},
        {0.5f, 0.25f, 0.5f, 0.25f, false},
        {0.50006f, 0.25f, 0.5f, 0.25f, false},
        {0.50012f, 0.25f, 0.50012f, 0.25f, true},
        {0.50018f, 0.25f, 0.50012f, 0.25f, false},
        {-0.5f, 1.5f, 0.0f, 1.0f, true},
        {-0.2f, 3.0f, 0.0f, 1.0f, false},
        {0.00005f, 0.99995f, 0.0f, 1.0f, false},
        {0.9f, 0.1f, 0.9f, 0.1f, true},
    };

    for (const auto& r : refreshes)
    {
        SCOPED_TRACE (juce::String (r.left, 5) + " " + juce::String (r.right, 5));
        // Cleared before each refresh, so the list holds the areas of this row alone.
        repaints.areas.clear();
        strip.setMeterLevels (r.left, r.right);

        EXPECT_FLOAT_EQ (strip.getMeter().getLeft(), r.shownLeft);
        EXPECT_FLOAT_EQ (strip.getMeter().getRight(), r.shownRight);
        // A change has to repaint the meter's rectangle exactly once; a wider or second area would
        // redraw the strip at every refresh.
        EXPECT_EQ (repaints.areas,
                   r.repaints ? std::vector<juce::Rectangle<int>>{meterArea} : std::vector<juce::Rectangle<int>>{});
    }

    // What the last refresh drew: the left bar lit in the warning orange halfway up, the right not.
    const auto image = strip.createComponentSnapshot (meterArea);
    const auto background = theme.getColour (qo::ui::ThemeColourRole::timelineBackground);
    const auto orange = background.overlaidWith (juce::Colour (255, 184, 86).withAlpha (0.9f));
    // 9/16 down from the top is 7/16 up from the bottom: well below the left bar's 0.9 and well
    // above the right bar's 0.1.
    const auto row = meterArea.getHeight() * 9 / 16;
    // The snapshot covers only the meter, so its x starts at 0: a quarter of the width lies in the
    // left bar, three quarters in the right.
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (meterArea.getWidth() / 4, row), orange));
    EXPECT_FALSE (qo::test::nearColour (image.getPixelAt (meterArea.getWidth() * 3 / 4, row), orange));
}
