/*
 * Drives a channel strip with simulated mouse and key events and checks what it shows and which
 * callbacks it fires. EditorFixture turns the callbacks into short texts in one log, so a test
 * compares their values and their order at once, and its enter() plays a whole round of double
 * click, typing and closing key. The scroll and meter tests work on geometry and painted pixels
 * instead. The last test lets a callback delete the strip that fired it, once for every listed
 * action, and leaves it to the sanitizer to notice a later access.
 */
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "tests/support/ColourMatch.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

#include <memory>

// Typed level entry, renaming, the group's disclosure, named slots, the insert list's scroll
// thumb, the meter's colours, and strips a host deletes inside their callbacks.

using qo::desktop::DesktopChannelStripComponent;
using EditKind = DesktopChannelStripComponent::EditKind;

namespace desktop_channel_strip_editors_test
{
/** A compact pad strip (88 x 277) writing down the callbacks it fires. */
struct EditorFixture : ::testing::Test
{
    EditorFixture()
    {
        strip.setBounds (0, 0, 88, 277);
        strip.setStripName ("Kick");
        // The kind is logged as its enum number, so "begin 1" in the tests stands for the EditKind
        // whose value is 1. Reordering the enum would change the expected texts.
        strip.onEditGestureStarted = [this] (EditKind kind)
        { log.add ("begin " + juce::String (static_cast<int> (kind))); };
        strip.onEditGestureEnded = [this] { log.add ("end"); };
        strip.onLevelChanged = [this] (float v) { log.add ("level " + juce::String (v, 2)); };
        strip.onNameCommitted = [this] (juce::String name) { log.add ("name " + name); };
    }

    /** Opens an editor by a double click, types and ends with the key (Return or Escape). */
    void enter (juce::Rectangle<int> area, juce::TextEditor& editor, const juce::String& text, int key)
    {
        // A failed assertion in this helper returns from the helper only; the calling test goes on
        // with its own checks.
        qo::test::doubleClickAt (strip, area.getCentre().toFloat());
        ASSERT_TRUE (editor.isVisible());
        // The editor opens with the current value in it. Selecting everything makes the typed text
        // replace that value instead of being added to it.
        editor.selectAll();
        qo::test::typeText (editor, text);
        editor.keyPressed (juce::KeyPress (key));
        // juce::TextEditor reports Return and Escape through a posted message, so the entry is
        // committed or dropped only when the queue has been drained.
        qo::test::drainPostedMessages();
    }

    // Declared before the strip, which is constructed from it, so it also outlives the strip.
    qo::ui::ThemeSettings theme;
    DesktopChannelStripComponent strip{theme};
    juce::StringArray log;
};
} // namespace desktop_channel_strip_editors_test

using namespace desktop_channel_strip_editors_test;

// Each case starts from -3.0, types a text and ends with Return. "-6,5" shows that a comma counts
// as the decimal point, and 200 and -100 end at the limits 12 and -96. Only a level that really
// changes is wrapped in begin and end.
TEST_F (EditorFixture, TypedLevelsAreReadCheckedAndClamped)
{
    // The level is what the strip holds after Return. The callbacks are the log entries joined by
    // commas, in firing order, and an empty text means that nothing fired.
    struct Case
    {
        const char* typed;
        float level;
        const char* callbacks;
    };

    // A refused text puts the level back and fires nothing; an unchanged value only reports it.
    const Case cases[] = {
        {"-6,5", -6.5f, "begin 1,level -6.50,end"},
        {"-", -3.0f, ""},
        {"1.2.3", -3.0f, ""},
        {"5-", -3.0f, ""},
        {"-.", -3.0f, ""},
        {"200", 12.0f, "begin 1,level 12.00,end"},
        {"-100", -96.0f, "begin 1,level -96.00,end"},
        {"-3", -3.0f, "level -3.00"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Set anew for every case because the one before may have moved the level. The log is
        // cleared after this call, so it holds only what the typing causes.
        strip.setLevel (-3.0f);
        log.clear();
        enter (strip.getLayout().valueBox, strip.getLevelEditor(), c.typed, juce::KeyPress::returnKey);
        EXPECT_FLOAT_EQ (strip.getLevel(), c.level);
        EXPECT_EQ (log.joinIntoString (","), c.callbacks);
        // A refused text closes the entry just as an accepted one does; the user is not held in
        // the editor.
        EXPECT_FALSE (strip.isLevelEntryOpen());
        EXPECT_FALSE (strip.getLevelEditor().isVisible());
    }

    // The filter keeps letters out; Escape ends the entry without a callback.
    strip.setLevel (-3.0f);
    log.clear();
    enter (strip.getLayout().valueBox, strip.getLevelEditor(), "-1x2", juce::KeyPress::escapeKey);
    EXPECT_FLOAT_EQ (strip.getLevel(), -3.0f);
    EXPECT_TRUE (log.isEmpty());
    // Without the letter the typed text would read "-12", so finding "-3.0" shows that Escape
    // wrote the strip's own level back into the editor.
    EXPECT_EQ (strip.getLevelEditor().getText(), "-3.0");
}

TEST_F (EditorFixture, RenamingPassesANewTrimmedNameOnly)
{
    const auto name = strip.getLayout().name;
    enter (name, strip.getNameEditor(), " Snare ", juce::KeyPress::returnKey);
    // The spaces around " Snare " are gone before the callback sees the name, so the host receives
    // it trimmed.
    EXPECT_EQ (log.joinIntoString (","), "name Snare");
    // The host answers with the name; until then the strip shows its own.
    EXPECT_EQ (strip.getStripName(), "Kick");

    log.clear();
    // "Kick" counts as unchanged because nobody answered the first rename with setStripName. The
    // blank text is empty after trimming, and Escape drops "Other", so none of the three entries
    // may reach the log.
    enter (name, strip.getNameEditor(), "Kick", juce::KeyPress::returnKey);
    enter (name, strip.getNameEditor(), "   ", juce::KeyPress::returnKey);
    enter (name, strip.getNameEditor(), "Other", juce::KeyPress::escapeKey);
    EXPECT_TRUE (log.isEmpty());
    EXPECT_FALSE (strip.isRenaming());

    // Without a rename callback a double click on the name opens nothing.
    strip.onNameCommitted = nullptr;
    qo::test::doubleClickAt (strip, name.getCentre().toFloat());
    EXPECT_FALSE (strip.getNameEditor().isVisible());
}

TEST_F (EditorFixture, NamedSlotsShowButNeverDrag)
{
    // With a target set, the void drag description below cannot be put down to a strip that
    // belongs to no channel.
    strip.setInsertTarget (qo::runtime::MixerInsertTarget());
    // "none" and the empty name make no slot. Of the four names two remain, which moves "EQ" from
    // index 3 to index 1.
    strip.setInsertSlotNames ({"Delay", "none", "", "EQ"});
    ASSERT_EQ (strip.getInsertSlots().size(), 2u);
    EXPECT_EQ (strip.getInsertSlots()[1].displayName, "EQ");
    EXPECT_TRUE (strip.makeInsertDragDescription (0).isVoid());

    strip.setStripKind (DesktopChannelStripComponent::StripKind::group);
    strip.setGroupExpanded (true);
    EXPECT_TRUE (strip.isGroupExpanded());
    strip.setMergedMeter (true);
    EXPECT_TRUE (strip.getMeter().isMerged());
}

// The expected offsets are computed from the list's geometry: a 2 px margin above and below, and
// rows repeating every 17 px. Offset 0 puts the thumb at the top of its track, the maximum at the
// bottom.
TEST_F (EditorFixture, TheScrollThumbJumpsToAPressAndFollowsADrag)
{
    std::vector<qo::desktop::InsertSlotView> slots;

    for (int i = 0; i < 10; ++i)
        slots.push_back ({"Insert " + juce::String (i), false, "id-" + std::to_string (i)});

    strip.setInsertSlots (slots);
    const auto list = strip.getLayout().insertList;
    const auto thumb = strip.insertScrollThumb();
    ASSERT_FALSE (thumb.isEmpty());
    const auto visible = list.getHeight() - 4;
    // Ten rows of 17 px less the 2 px gap after the last one make 168 px of content. The list can
    // scroll by whatever part of that does not fit the visible height.
    const auto content = 10 * 17 - 2;
    const auto maximum = content - visible;
    EXPECT_EQ (thumb.getY(), list.getY() + 2);

    // A press low in the column puts the thumb's middle there.
    const auto column = thumb.getCentreX();
    // Half a thumb above the track's end is the lowest place its middle can take, so a press there
    // has to give exactly the maximum offset.
    const auto y = list.getY() + 2 + visible - thumb.getHeight() / 2;
    qo::test::pressAt (strip, juce::Point<int> (column, y).toFloat());
    EXPECT_EQ (strip.getInsertScrollOffset(), maximum);
    qo::test::releaseAt (strip, juce::Point<int> (column, y).toFloat());

    // A drag of the thumb moves the offset in proportion, within 0..maximum.
    const auto from = strip.insertScrollThumb().getCentre().toFloat();
    qo::test::pressAt (strip, from);
    // 1000 px is far more than the strip's height of 277, so the offset reaches 0 only if the drag
    // is clamped.
    qo::test::dragAt (strip, from, from - juce::Point<float> (0.0f, 1000.0f));
    EXPECT_EQ (strip.getInsertScrollOffset(), 0);
    qo::test::releaseAt (strip, from);
    // Scrolling is no edit: it opens no gesture and reports no value.
    EXPECT_TRUE (log.isEmpty());

    // Rows that fit show no thumb.
    strip.setInsertSlots ({slots[0]});
    EXPECT_TRUE (strip.insertScrollThumb().isEmpty());
}

TEST (MixerMeterPaint, TheMeterTurnsOrangeAboveTheWarningLevelAndMergesToTheLouderSide)
{
    qo::ui::ThemeSettings theme;
    qo::desktop::DesktopMixerMeterStrip meter{theme};
    meter.setBounds (0, 0, 21, 100);
    // The two levels lie on either side of the limit: 0.7801 is just above it, while 0.78 itself
    // must still count as normal.
    meter.setLevels (0.7801f, 0.78f);
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    const auto background = theme.getColour (qo::ui::ThemeColourRole::timelineBackground);
    // The expected colours are blended over the background at the bar's 0.9 opacity, since the
    // snapshot holds the blended pixels. The tolerance of 4 leaves room for rounding.
    const auto orange = background.overlaidWith (juce::Colour (255, 184, 86).withAlpha (0.9f));
    const auto active =
        background.overlaidWith (theme.getColour (qo::ui::ThemeColourRole::meterActive).withAlpha (0.9f));
    // Both bars are lit at their bottom; only the left one is above 0.78.
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (5, 90), orange, 4));
    EXPECT_TRUE (qo::test::nearColour (image.getPixelAt (15, 90), active, 4));

    meter.setMerged (true);
    // The louder side, 0.6, lights roughly the lowest 60 of the 100 px, so y 55 is lit and y 30 is
    // not. The mean of 0.4 would leave y 55 dark.
    meter.setLevels (0.2f, 0.6f);
    const auto merged = meter.createComponentSnapshot (meter.getLocalBounds());
    // One bar in the middle showing 0.6: lit at mid height, unlit above.
    EXPECT_TRUE (qo::test::nearColour (merged.getPixelAt (10, 55), active, 4));
    EXPECT_TRUE (qo::test::nearColour (merged.getPixelAt (10, 90), active, 4));
    EXPECT_FALSE (qo::test::nearColour (merged.getPixelAt (10, 30), active, 4));
}

// A host may rebuild its strips, and so delete the strip, inside any callback: nothing may touch
// the strip afterwards (AddressSanitizer reports it when something does).
TEST (ChannelStripDeletion, AStripDeletedInsideEachCallbackIsNotTouchedAgain)
{
    qo::ui::ThemeSettings theme;
    juce::Component parent;
    qo::ui::DropdownMenuOverlay overlay{theme};
    parent.setBounds (0, 0, 400, 400);
    // addChildComponent leaves the overlay hidden; it shows up when the automation action opens
    // its menu.
    parent.addChildComponent (overlay);
    overlay.setBounds (parent.getLocalBounds());

    // One way to lose the strip: arm puts the deleting function into the callback under test, and
    // act plays the input that should lead to it. The callbacks keep their own copy of the
    // function because arm's parameter ends with the call.
    struct Action
    {
        const char* name;
        std::function<void (DesktopChannelStripComponent&, std::function<void()>)> arm;
        std::function<void (DesktopChannelStripComponent&)> act;
    };

    const auto centre = [] (juce::Rectangle<int> area) { return area.getCentre().toFloat(); };
    const auto row = [] (DesktopChannelStripComponent& s)
    { return juce::Point<float> (s.getLayout().insertList.getX() + 10.0f, s.getLayout().insertList.getY() + 9.0f); };

    const Action actions[] = {
        {"name click", [] (auto& s, auto die) { s.onNameClicked = die; },
         [&] (auto& s) { qo::test::clickAt (s, centre (s.getLayout().name)); }},
        {"open insert", [] (auto& s, auto die) { s.onOpenInsert = [die] (int) { die(); }; },
         [&] (auto& s) { qo::test::clickAt (s, row (s)); }},
        {"remove insert", [] (auto& s, auto die) { s.onRemoveInsert = [die] (int) { die(); }; },
         [&] (auto& s)
         {
             // The X of the first row: 11 px wide, ending 3 px inside the row's right end.
             const auto list = s.getLayout().insertList;
             // 9.5 px down is the middle of the first row: the 2 px margin plus half of its 15 px.
             qo::test::clickAt (s, {list.getRight() - 16.5f, list.getY() + 9.5f});
         }},
        {"move insert", [] (auto& s, auto die) { s.onMoveInsert = [die] (int, int) { die(); }; },
         [&] (auto& s)
         {
             // The strip has two inserts, so dropping the first one at the foot of the list is a
             // real move. A drop at its own place would not have to call back.
             const auto list = s.getLayout().insertList;
             juce::DragAndDropTarget::SourceDetails details (s.makeInsertDragDescription (0), nullptr,
                                                             {list.getX() + 10, list.getBottom() - 2});
             s.itemDropped (details);
         }},
        {"rename", [] (auto& s, auto die) { s.onNameCommitted = [die] (juce::String) { die(); }; },
         [&] (auto& s)
         {
             qo::test::doubleClickAt (s, centre (s.getLayout().name));
             s.getNameEditor().setText ("Other", false);
             s.getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
             // The posted Return is delivered here, so the strip is deleted in the middle of this
             // call and must not be used after it.
             qo::test::drainPostedMessages();
         }},
        {"typed level", [] (auto& s, auto die) { s.onLevelChanged = [die] (float) { die(); }; },
         [&] (auto& s)
         {
             qo::test::doubleClickAt (s, centre (s.getLayout().valueBox));
             s.getLevelEditor().setText ("-4", false);
             s.getLevelEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
             qo::test::drainPostedMessages();
         }},
        {"fader click", [] (auto& s, auto die) { s.onLevelChanged = [die] (float) { die(); }; },
         [&] (auto& s) { qo::test::clickAt (s, centre (s.getLayout().fader)); }},
        {"mute", [] (auto& s, auto die) { s.onMuteChanged = [die] (bool) { die(); }; },
         [&] (auto& s) { qo::test::clickAt (s, centre (s.getLayout().mute)); }},
        {"reset", [] (auto& s, auto die) { s.onPanChanged = [die] (float) { die(); }; },
         [&] (auto& s)
         {
             // Moves the pan off its centre so that the double click has something to reset.
             s.setPan (0.5f);
             s.mouseDoubleClick (qo::test::makeMouseEvent (s, centre (s.getLayout().pan),
                                                           juce::ModifierKeys::leftButtonModifier, {}, 2));
         }},
        {"automation", [] (auto& s, auto die) { s.onEditAutomation = [die] (EditKind) { die(); }; },
         [&] (auto& s)
         {
             qo::test::pressAt (s, centre (s.getLayout().pan), juce::ModifierKeys::rightButtonModifier);
             qo::test::click (*overlay.getMainList().getItemButton (0));
         }},
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.name);
        auto strip = std::make_unique<DesktopChannelStripComponent> (theme);
        parent.addAndMakeVisible (*strip);
        strip->setBounds (0, 0, 88, 277);
        strip->setStripKind (DesktopChannelStripComponent::StripKind::group);
        strip->setStripName ("GROUP A");
        strip->setDropdownMenuOverlay (&overlay);
        strip->setInsertTarget (qo::runtime::MixerInsertTarget::forGroup (1));
        strip->setInsertSlots ({{"Delay", false, "a"}, {"Comp", false, "b"}});
        // onLevelChanged fires between the begin and the end of a gesture. With this callback set,
        // a strip that carried on after its deletion would have an end to report.
        strip->onEditGestureEnded = [] {};
        strip->onNameCommitted = [] (juce::String) {};
        auto* raw = strip.get();
        // The unique_ptr is captured by reference, so calling the function destroys the strip
        // while its callback is still running, and leaves the pointer null.
        action.arm (*raw, [&strip] { strip.reset(); });
        action.act (*raw);
        // An input that missed its control would leave the strip alive and prove nothing. The null
        // pointer shows that the callback really ran.
        EXPECT_TRUE (strip == nullptr) << "the action reached its callback";
        overlay.dismiss();
    }
}
