/*
 * Checks how clicks and keys on the chips change the page's tag list, its active filters, the tags
 * of a file and the names of the undo steps. Events enter through a chip or a row, the page
 * changes its state, and the tests read it back from the page. Some effects arrive only once the
 * message loop runs, so the tests drain the posted messages between such an event and its check.
 * The page starts with the five tags KICK, SNARE, HIHAT, BASS and PIANO.
 */
#include "tests/desktop/browser/BrowserPageFixture.h"

#include "desktop/browser/BrowserAddTagChip.h"
#include "desktop/browser/BrowserAudioTagPanel.h"
#include "desktop/browser/BrowserTagChip.h"

// The tag bar's chips, the add chip and the per-file tag panel, driven with hand-made events
// on a page in a window of the test's own.

namespace qo::test::browser
{
struct BrowserTagChips : BrowserPageInWindow
{
    BrowserTagChips() { buildInWindow(); }

    // Looks the chip up by its text on each call. An unknown tag throws, which fails the test at
    // that point, as a reference cannot say "none".
    Page::TagChip& chip (const juce::String& tag)
    {
        for (const auto& each : page->getTagChips())
            if (each->getButtonText() == tag)
                return *each;

        throw std::runtime_error ("no chip");
    }

    // Sends a press and a release at the same point straight to the target, so a test can choose
    // the exact spot and button. The release carries the button too: in JUCE the modifiers of a
    // mouseUp still tell which button was let go.
    void release (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto source = otherPointerSource();
        const auto time = juce::Time::getCurrentTime();
        target.mouseDown (makeSourceMouseEvent (source, target, at, mods, std::nullopt, time, time));
        target.mouseUp (makeSourceMouseEvent (source, target, at, mods, at, time, time));
    }
};
} // namespace qo::test::browser

using qo::test::browser::BrowserTagChips;

TEST_F (BrowserTagChips, ChipsFlowInTheBarAndWithoutTagsOnlyTheAddChipShows)
{
    ASSERT_EQ (page->getTagChips().size(), 5u);
    EXPECT_EQ (chip ("KICK").getBounds(), juce::Rectangle<int> (0, 0, 68, 24));
    EXPECT_EQ (page->getAddTagChip().getWidth(), 34);

    // Once the last tag is gone the add chip moves to the start of the bar.
    for (const auto* tag : {"KICK", "SNARE", "HIHAT", "BASS", "PIANO"})
        page->removeBrowserTag (tag);

    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_TRUE (page->getTagChips().empty());
    EXPECT_EQ (page->getAddTagChip().getBounds(), juce::Rectangle<int> (0, 0, 34, 24));
}

TEST_F (BrowserTagChips, TheAddChipEditsInItsPlaceAndAddsOnReturnOrAClickElsewhereButNotOnEscape)
{
    auto& add = page->getAddTagChip();
    qo::test::click (add);
    ASSERT_TRUE (add.isEditing());
    EXPECT_EQ (add.getWidth(), 98);
    EXPECT_TRUE (add.getEditor().hasKeyboardFocus (false));

    // 33 characters go in, more than the editor keeps.
    add.getEditor().insertTextAtCaret ("a very long tag name that goes on");
    EXPECT_EQ (add.getEditor().getText().length(), 24) << "24 characters kept";
    // The editor tells its listeners of Return, Escape and the focus's loss on the message loop.
    add.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_FALSE (add.isEditing());
    EXPECT_EQ (add.getWidth(), 34);
    // Escape throws the text away: the tag count is unchanged.
    EXPECT_EQ (page->getAvailableAudioTags().size(), 5);

    qo::test::click (add);
    add.getEditor().insertTextAtCaret (" perc ");
    add.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qo::test::drainPostedMessages());
    // The text is trimmed and upper-cased before it joins the end of the list, and the undo step
    // is named after that stored form.
    EXPECT_EQ (page->getAvailableAudioTags().joinIntoString (","), "KICK,SNARE,HIHAT,BASS,PIANO,PERC");
    EXPECT_EQ (steps, juce::StringArray ("Add browser tag PERC"));

    // A click elsewhere takes the focus: that adds too.
    qo::test::click (add);
    add.getEditor().insertTextAtCaret ("fx");
    page->getListContent().grabKeyboardFocus();
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_FALSE (add.isEditing());
    // Index 6 is the seventh tag: the five from the start, then PERC, then FX.
    EXPECT_EQ (page->getAvailableAudioTags().getReference (6), "FX");
}

TEST_F (BrowserTagChips, AClickTogglesTheFilterAndEveryChipRepaintsWithIt)
{
    const auto active = Page::TagChip::chipColour (theme, true, false, false);
    const auto inactive = Page::TagChip::chipColour (theme, false, false, false);
    // A colour stores its alpha in 8 bits, so 0.82 comes back as 209 / 255; the tolerance is one
    // such step.
    EXPECT_NEAR (active.getFloatAlpha(), 0.82f, 1.0f / 255.0f);
    EXPECT_NEAR (inactive.getFloatAlpha(), 0.34f, 1.0f / 255.0f);

    auto& kick = chip ("KICK");
    qo::test::click (kick);
    EXPECT_TRUE (kick.isFilterActive());
    EXPECT_FALSE (chip ("SNARE").isFilterActive());
    EXPECT_EQ (page->getActiveTagFilters(), juce::StringArray ("KICK"));

    // Filled inside when its filter is on.
    const auto inside = [] (juce::Component& c)
    { return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (4, 12); };
    EXPECT_NE (inside (kick), inside (chip ("SNARE")));

    qo::test::click (kick);
    EXPECT_FALSE (kick.isFilterActive());
}

TEST_F (BrowserTagChips, AReleaseInTheRemoveZoneRemovesTheTagOnTheNextTurnAndTogglesNothing)
{
    auto& kick = chip ("KICK");
    // A fixed width makes the zone predictable: it covers x from 41 up to 59, so a release at 50
    // falls inside and one at 40 just misses it.
    kick.setSize (60, 24);
    EXPECT_EQ (Page::TagChip::removeZone (kick.getLocalBounds()), juce::Rectangle<int> (41, 2, 18, 20));

    // A right button's release there is an ordinary release.
    release (kick, {50.0f, 12.0f}, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (page->getAvailableAudioTags().size(), 5);

    // The removal waits for the message loop, so the chip is not taken away while its own mouseUp
    // is still running. After the drain `kick` must not be used any more, because its tag has left
    // the bar.
    release (chip ("KICK"), {50.0f, 12.0f}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (page->getAvailableAudioTags().size(), 5) << "not yet";
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (page->getAvailableAudioTags(), juce::StringArray ({"SNARE", "HIHAT", "BASS", "PIANO"}));
    EXPECT_TRUE (page->getActiveTagFilters().isEmpty()) << "the filter was not toggled";
    EXPECT_EQ (steps, juce::StringArray ("Remove browser tag KICK"));

    // Left of the zone: an ordinary click.
    auto& snare = chip ("SNARE");
    snare.setSize (60, 24);
    release (snare, {40.0f, 12.0f}, juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (page->getActiveTagFilters(), juce::StringArray ("SNARE"));
}

TEST_F (BrowserTagChips, TheFilePanelShowsTheFilesTagsAndOffersNoThirdOne)
{
    const auto folder = qo::test::browser::makeFolder ("Panel");
    const auto file = qo::test::browser::writeWav (folder.getChildFile ("kick.wav"));
    page->openFolder (folder);
    // Two tags fill both places a file has, which is what blocks the remaining chips in the panel.
    page->toggleFileTag (file.getFullPathName(), "KICK");
    page->toggleFileTag (file.getFullPathName(), "SNARE");

    // The file is listed at row 1, not at row 0.
    auto* row = page->getListContent().findRow (1);
    ASSERT_NE (row, nullptr);
    release (*row, {20.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
    auto& panel = page->getAudioTagPanel();
    ASSERT_TRUE (panel.isShowing()) << "the right click opened the panel in the menu layer";
    EXPECT_EQ (panel.getWidth(), 230);
    EXPECT_EQ (panel.getHeight(), 104);
    ASSERT_EQ (panel.getChips().size(), 5u);

    const auto& chips = panel.getChips();
    EXPECT_TRUE (chips[0]->isAssigned());
    EXPECT_TRUE (chips[1]->isAssigned());

    // The chips follow the tag list, so 2 to 4 are HIHAT, BASS and PIANO, none of which the file
    // carries.
    for (std::size_t i = 2; i < 5; ++i)
    {
        EXPECT_TRUE (chips[i]->isBlocked()) << i;
        EXPECT_NEAR (chips[i]->chipColour (false, false).getFloatAlpha(), 0.26f, 1.0f / 255.0f) << i;
    }

    qo::test::click (*chips[2]);
    EXPECT_EQ (page->getTagsForFile (file.getFullPathName()), juce::StringArray ({"KICK", "SNARE"})) << "inert";

    // Taking SNARE off frees a place, and the HIHAT chip is unblocked at once, without a turn of
    // the message loop.
    qo::test::click (*chips[1]);
    EXPECT_EQ (page->getTagsForFile (file.getFullPathName()), juce::StringArray ("KICK"));
    EXPECT_FALSE (chips[2]->isBlocked());
    // Tagging a file records no undo step, unlike adding or removing a tag in the bar.
    EXPECT_TRUE (steps.isEmpty());
}
