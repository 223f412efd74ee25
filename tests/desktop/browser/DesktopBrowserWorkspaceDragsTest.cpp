/*
 * Pen events are made by hand and given straight to the page's rows, and the tests check what each
 * gesture leaves behind: a selection, an opened folder, a filled slot or a recorded drag. The
 * fixture puts the page in a window that is also a drag container, and swaps the page's drag
 * starter for one that stores its arguments, so no real drag session begins. Dragged audio files
 * and instruments arrive in that record. A dragged folder is followed by the page itself, with a
 * preview card and a lit tab, and takes effect on release.
 */
#include "tests/desktop/browser/BrowserPageFixture.h"

#include "tests/support/FocusedTestWindow.h"
#include "ui/pads/BrowserAudioFileDrag.h"

// Drags out of the BROWSER page's list: the press-and-move gesture of a row (a pen, so that
// the button follows the event's own position), folders onto the slot tabs, and what audio
// file and instrument drags carry through the window's drag container.

namespace qo::test::browser
{
// As the page's parent this is the container a row's drag goes through. Once the page is taken out
// of it, the same gesture starts nothing.
class DragWindow final : public FocusedTestWindow, public juce::DragAndDropContainer
{
};

// What one call of the drag starter was given, kept so that a test can look at it after the
// gesture. The source is a plain pointer, good for as long as the row exists.
struct StartedDrag
{
    juce::var description;
    juce::Component* source = nullptr;
    juce::Image image;
    juce::Point<int> offset;
    bool toOtherWindows = false;
};

struct BrowserDrags : BrowserPageWithSettings
{
    BrowserDrags()
    {
        // This creates the page, so it has to come before the lines that use it.
        build();
        window.setBounds (0, 0, 1240, 500);
        window.addAndMakeVisible (*page);
        window.addToDesktop (0);
        window.setVisible (true);
        page->dragStarter = [this] (juce::DragAndDropContainer&, const juce::var& description, juce::Component* source,
                                    const juce::Image& image, juce::Point<int> offset, bool toOtherWindows,
                                    const juce::MouseEvent&) {
            // The values fill StartedDrag in the order its members are declared, so a member moved
            // there has to move here too.
            started.push_back ({description, source, image, offset, toOtherWindows});
        };
    }

    ~BrowserDrags() override
    {
        // The page belongs to the base, which is destroyed after this struct's window and records.
        // Letting it go here takes it out of the window while both still exist, and ends the drag
        // starter that captured `this`.
        page.reset();
        window.removeFromDesktop();
    }

    /** A pen press on the row's middle, moves `distance` px right, then `then` px down, release. */
    void dragRow (juce::Component& target, int distance, int then = 0)
    {
        const auto source = otherPointerSource();
        const juce::Point<float> start (60.0f, 17.0f);
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto time = juce::Time::getCurrentTime();
        // Handling the drag may delete the row, so the release below is sent only if the row is
        // still there.
        const juce::Component::SafePointer<juce::Component> safe (&target);

        // The press has no earlier down position. The later events pass `start` as theirs, so the
        // distance counts from there: with `distance` 5 the move ends at (65, 17).
        target.mouseDown (makeSourceMouseEvent (source, target, start, mods, std::nullopt, time, time));
        const auto moved = start + juce::Point<float> (static_cast<float> (distance), 0.0f);
        target.mouseDrag (makeSourceMouseEvent (source, target, moved, mods, start, time, time));
        // With `distance` 10 and `then` 40 the pointer goes from (60, 17) to (70, 17) and on to
        // (70, 57).
        const auto end = moved + juce::Point<float> (0.0f, static_cast<float> (then));

        if (then != 0)
            target.mouseDrag (makeSourceMouseEvent (source, target, end, mods, start, time, time));

        if (safe != nullptr)
            target.mouseUp (makeSourceMouseEvent (source, target, end, mods, start, time, time));
    }

    /** A pen drag of the row from its middle to a point of the page, released there. */
    void dragRowTo (juce::Component& target, juce::Point<int> onPage, bool release = true)
    {
        const auto source = otherPointerSource();
        const juce::Point<float> start (60.0f, 17.0f);
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto time = juce::Time::getCurrentTime();
        // Events carry positions in the row's own space, so the page point is converted. A tab
        // lies outside the row, and its point falls beyond the row's bounds.
        const auto end = target.getLocalPoint (page.get(), onPage).toFloat();

        target.mouseDown (makeSourceMouseEvent (source, target, start, mods, std::nullopt, time, time));
        // Eight pixels are past the five that turn a press into a drag, so this is a drag before
        // the pointer jumps to its end point.
        target.mouseDrag (
            makeSourceMouseEvent (source, target, start + juce::Point<float> (8.0f, 0.0f), mods, start, time, time));
        target.mouseDrag (makeSourceMouseEvent (source, target, end, mods, start, time, time));

        // Without the release the gesture stays open, and a test can look at the card and the lit
        // tab in mid-drag.
        if (release)
            releaseRowAt (target, onPage);
    }

    // Ends a gesture that dragRowTo left open. The down position has to be the one used there, so
    // that press, moves and release read as one gesture.
    void releaseRowAt (juce::Component& target, juce::Point<int> onPage)
    {
        const auto time = juce::Time::getCurrentTime();
        target.mouseUp (makeSourceMouseEvent (otherPointerSource(), target,
                                              target.getLocalPoint (page.get(), onPage).toFloat(),
                                              juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                              juce::Point<float> (60.0f, 17.0f), time, time));
    }

    juce::Point<int> tabCentre (int index) { return page->getTab (index).getBounds().getCentre(); }

    DragWindow window;
    std::vector<StartedDrag> started;
};
} // namespace qo::test::browser

using qo::test::browser::BrowserDrags;

TEST_F (BrowserDrags, FourPixelsThenReleaseIsAClickFivePixelsADragWithoutTheClick)
{
    const auto folder = qo::test::browser::makeFolder ("Gesture");
    const auto kick = qo::test::browser::writeWav (folder.getChildFile ("kick.wav"));
    folder.getChildFile ("Sub").createDirectory();
    page->openFolder (folder);
    // The row numbers below rely on this order: 0 is the parent, 1 the folder, 2 the file.
    ASSERT_EQ (labels(), juce::StringArray ({"..", "Sub", "kick.wav"}));

    // The drag comes before the click, while nothing is selected. The other way round, the click
    // would already have set the selection and a drag that selects would go unnoticed.
    dragRow (*row (2), 5);
    EXPECT_EQ (page->getSelectedIndex(), -1) << "a drag never selects";
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (qo::ui::browserAudioFileFromDragDescription (started[0].description), kick);
    EXPECT_EQ (started[0].description["type"].toString(), "qostudio.browserAudioFile");
    EXPECT_TRUE (started[0].toOtherWindows) << "the detached workspace window takes it too";
    EXPECT_EQ (started[0].source, row (2));
    EXPECT_EQ (started[0].image.getBounds(), juce::Rectangle<int> (0, 0, 196, 42));

    dragRow (*row (2), 4);
    EXPECT_EQ (page->getSelectedIndex(), 2) << "4 px is a click";
    EXPECT_EQ (started.size(), 1u);

    dragRow (*row (1), 5);
    EXPECT_EQ (page->getCurrentFolder(), folder) << "a dragged folder does not open";
    EXPECT_FALSE (page->getFolderDragPreview().isVisible()) << "the card goes with the release";

    // Last, because opening the folder replaces the rows the gestures above were made on.
    dragRow (*row (1), 4);
    EXPECT_EQ (page->getCurrentFolder(), folder.getChildFile ("Sub"));
}

TEST_F (BrowserDrags, TheParentRowNeverDragsAndAFileGoneSinceTheListingCarriesNothing)
{
    const auto folder = qo::test::browser::makeFolder ("Gone");
    const auto kick = qo::test::browser::writeWav (folder.getChildFile ("kick.wav"));
    page->openFolder (folder);

    // Ten pixels would start a drag on an ordinary row, and forty more downwards put the release
    // outside this one.
    dragRow (*row (0), 10, 40);
    EXPECT_TRUE (started.empty());
    EXPECT_FALSE (page->getFolderDragPreview().isVisible());
    EXPECT_EQ (page->getCurrentFolder(), folder) << "released off the row: no click either";

    // The listing is not refreshed, so row 1 still shows the deleted file. The drag has to look at
    // the disk when it starts, and the gesture must not fall back to a click that selects.
    ASSERT_TRUE (kick.deleteFile());
    dragRow (*row (1), 10);
    EXPECT_TRUE (started.empty());
    EXPECT_EQ (page->getSelectedIndex(), -1);
}

TEST_F (BrowserDrags, AFolderLightsOnlyEmptySlotTabsAndDroppedOnOneFillsItAsOneStep)
{
    const auto samples = qo::test::browser::makeFolder ("Samples");
    const auto drums = qo::test::browser::makeFolder ("Samples/Drums");
    // Tabs 0 and 1 are FILES and INSTRUMENTS, so index 2 is the first slot. It is set without undo
    // to keep `steps` empty for the checks below.
    page->setFolderSlot (2, qo::test::browser::makeFolder ("Samples/Loops"));
    page->openFolder (samples);
    ASSERT_EQ (labels(), juce::StringArray ({"..", "Drums", "Loops"}));

    // Over the occupied first slot: never lit; dropped there: nothing.
    dragRowTo (*row (1), tabCentre (2), false);
    EXPECT_TRUE (page->getFolderDragPreview().isVisible());
    EXPECT_EQ (page->getFolderDragPreview().getLabel(), "Drums");
    // The card's corner sits 14 px right of the pointer and 12 px below it: with the pointer at
    // (300, 20) the card starts at (314, 32).
    EXPECT_EQ (page->getFolderDragPreview().getBounds(),
               juce::Rectangle<int> (188, 34).withPosition (tabCentre (2) + juce::Point<int> (14, 12)));
    EXPECT_EQ (page->getFolderDropHighlight(), -1);
    EXPECT_FALSE (page->getTab (2).isActive());
    releaseRowAt (*row (1), tabCentre (2));
    EXPECT_EQ (page->getTab (2).getButtonText(), "Loops");
    EXPECT_FALSE (page->getFolderDragPreview().isVisible());

    // On FILES: nothing.
    dragRowTo (*row (1), tabCentre (0));
    EXPECT_TRUE (steps.isEmpty());
    EXPECT_TRUE (page->getTab (0).isActive()) << "FILES keeps its own state";

    // Over the fourth tab (index 3), empty: it lights, and the release assigns it.
    dragRowTo (*row (1), tabCentre (3), false);
    EXPECT_EQ (page->getFolderDropHighlight(), 3);
    EXPECT_TRUE (page->getTab (3).isActive());
    // The gesture above was never released. This one starts over with its own press, and its
    // release makes the assignment.
    dragRowTo (*row (1), tabCentre (3));
    EXPECT_EQ (page->getTab (3).getButtonText(), "Drums");
    EXPECT_FALSE (page->getTab (3).isActive());
    EXPECT_EQ (page->getFolderDropHighlight(), -1);
    // The key counts tabs from zero and the step text from one, so tab 3 is stored under 3 and
    // named slot 4.
    EXPECT_EQ (stored ("desktopBrowser.folderSlot.3"), drums.getFullPathName());
    EXPECT_EQ (steps, juce::StringArray ("Assign browser folder slot 4"));
    EXPECT_EQ (page->getCurrentFolder(), samples);
}

TEST_F (BrowserDrags, AnInstrumentDragCarriesItsDescriptionAndCardInThisWindowOnly)
{
    auto synth = qo::test::browser::instrument ("Synth", "Acme", "synth");
    auto broken = qo::test::browser::instrument ("Broken", "Acme", "");
    // Set before the tab is clicked, so that the click has these choices to list.
    page->instrumentPluginChoicesProvider = [synth, broken] { return std::vector{broken, synth}; };
    page->getTab (1).onClick();
    ASSERT_EQ (labels(), juce::StringArray ({"Broken  Acme  VST3", "Synth  Acme  VST3"}));

    dragRow (*row (0), 6);
    EXPECT_TRUE (started.empty()) << "an incomplete description starts no drag";

    dragRow (*row (1), 6);
    ASSERT_EQ (started.size(), 1u);
    // A reference into the vector, good until another drag is recorded.
    const auto& drag = started[0];
    EXPECT_FALSE (drag.toOtherWindows);
    EXPECT_EQ (drag.offset, juce::Point<int> (-12, -12));
    EXPECT_EQ (drag.image.getBounds(), juce::Rectangle<int> (0, 0, 196, 42));
    EXPECT_EQ (drag.image.getPixelAt (0, 0).getAlpha(), 0) << "cleared to transparent outside the card";
    EXPECT_EQ (drag.description["type"].toString(), "qostudio.browserInstrumentPlugin");
    EXPECT_EQ (static_cast<int> (drag.description["plugin"]["padNoteMidi"]), 60);

    // The browser's own pads column takes it; a pad the host refuses says so.
    juce::StringArray failures;
    page->onAudioImportFailed = [&failures] (juce::String message) { failures.add (message); };
    std::vector<qo::domain::PadTrackId> assigned;
    // Returning false is how the host refuses the pad, and this refusal is what brings the failure
    // message.
    page->setPadInstrumentPlugin = [&assigned] (qo::domain::PadTrackId pad, qo::domain::ExternalPluginInsertState)
    {
        assigned.push_back (pad);
        return false;
    };
    auto& pads = page->getPads();
    auto& cell = pads.getPadGrid().getCell (0);
    // The drop is put together by hand from the recorded drag. JUCE gives a target positions in
    // its own space, so the cell's centre is converted to the pads column, which finds the pad
    // from it.
    const juce::DragAndDropTarget::SourceDetails details (
        drag.description, drag.source, pads.getLocalPoint (&cell, cell.getLocalBounds().getCentre()));
    ASSERT_TRUE (pads.isInterestedInDragSource (details));
    pads.itemDropped (details);
    EXPECT_EQ (assigned.size(), 1u);
    EXPECT_EQ (failures, juce::StringArray ("INSTRUMENT ASSIGN FAILED"));

    // Outside any drag container nothing starts.
    window.removeChildComponent (page.get());
    // The same six pixels recorded a drag above, so the unchanged count is due to the missing
    // container.
    dragRow (*row (1), 6);
    EXPECT_EQ (started.size(), 1u);
}

// The drag is left open on a lit tab with its card showing when the page is destroyed. The window
// must then have no child left, neither the page nor anything the drag put there.
TEST_F (BrowserDrags, ThePageGoingMidDragLeavesNothingBehind)
{
    const auto samples = qo::test::browser::makeFolder ("Samples");
    qo::test::browser::makeFolder ("Samples/Drums");
    page->openFolder (samples);
    dragRowTo (*row (1), tabCentre (3), false);
    ASSERT_EQ (page->getFolderDropHighlight(), 3);

    page.reset();
    EXPECT_EQ (window.getNumChildComponents(), 0);
}
