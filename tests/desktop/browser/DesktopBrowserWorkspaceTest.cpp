/*
 * Creates small folders on disk, drives the browser page through searches, clicks, keys and mode
 * changes, and reads back the row labels, the selection and the previewed file. openFolder() and
 * rebuildEntries() list at once, whereas a toggled tag filter lists only when posted messages run,
 * so those tests drain the queue before they look. The entries describe the whole list, but row
 * components exist only near the visible part, so row() can return null for a valid index. Mode 0
 * lists files and mode 1 lists instruments.
 */
#include "tests/desktop/browser/BrowserPageFixture.h"

#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"

// The BROWSER page's listing, search, tag filter, selection, keys and preview hand-over, on
// folders of a private home.

using qo::test::browser::BrowserPageFixture;

namespace qo::test::browser
{
/** "Samples": b.wav, A.WAV, c.flac, x.m4a, notes.txt, .hidden.wav, folders Zeta and alpha, and
    a link "link" to a folder. */
inline juce::File makeMixedFolder()
{
    const auto folder = makeFolder ("Samples");

    // The content is not audio. That is enough here, because files are listed without being opened
    // by a reader.
    for (const auto* name : {"b.wav", "A.WAV", "c.flac", "x.m4a", "notes.txt", ".hidden.wav"})
        folder.getChildFile (name).replaceWithText ("x");

    folder.getChildFile ("Zeta").createDirectory();
    folder.getChildFile ("alpha").createDirectory();
    // The target lies outside "Samples", so the link can be listed as a folder only by following
    // it.
    makeFolder ("Elsewhere").createSymbolicLink (folder.getChildFile ("link"), true);
    return folder;
}

/** What the component's own paint draws, its children left out. */
inline juce::Image paintedAlone (juce::Component& component)
{
    // The last argument clears the image to transparent, which lets drawnPixels() take any alpha
    // above zero as something drawn.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

/** Pixels of the image that are not fully transparent, inside and outside an area. */
inline std::pair<int, int> drawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int inside = 0;
    int outside = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++(area.contains (x, y) ? inside : outside);

    return {inside, outside};
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own in gtest.
struct BrowserListing : BrowserPageFixture
{
};
} // namespace qo::test::browser

using qo::test::browser::BrowserListing;

TEST_F (BrowserListing, TheParentRowThenFoldersThenAudioFilesEachSortedInRowsOf42Pixels)
{
    build();
    EXPECT_EQ (page->getCurrentFolder(), qo::test::browser::homeFolder()) << "it starts at home";

    page->openFolder (qo::test::browser::makeMixedFolder());
    // Sorting ignores case: "link" comes before "Zeta" and "A.WAV" before "b.wav". notes.txt and
    // the hidden wav file are left out.
    EXPECT_EQ (labels(), juce::StringArray ({"..", "alpha", "link", "Zeta", "A.WAV", "b.wav", "c.flac", "x.m4a"}));

    for (int i = 0; i < 8; ++i)
    {
        auto* shown = row (i);
        ASSERT_NE (shown, nullptr) << i;
        EXPECT_EQ (shown->getName(), labels()[i]);
        // Rows are 34 pixels high with a gap of 8, which makes the step of 42. Row 3, for example,
        // starts at 8 + 126 = 134.
        EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (4, 8 + 42 * i, page->getListContent().getWidth() - 8, 34))
            << i;
    }

    EXPECT_TRUE (row (2)->isFolderRow()) << "a link to a folder is a folder";
    EXPECT_TRUE (row (0)->isParentRow());

    // An empty subfolder: only the parent row, and no empty-list text.
    page->openFolder (qo::test::browser::makeFolder ("Samples/alpha"));
    EXPECT_EQ (labels(), juce::StringArray ({".."}));
    auto& content = page->getListContent();
    // With an empty area every drawn pixel counts as outside, so two zeros mean that nothing at
    // all was painted.
    EXPECT_EQ (qo::test::browser::drawnPixels (qo::test::browser::paintedAlone (content), {}), std::make_pair (0, 0));

    // The root has no parent row.
    page->openFolder (juce::File ("/"));
    EXPECT_NE (labels()[0], "..");
}

TEST_F (BrowserListing, AnEmptyListSaysSoInItsPlaceAndInstrumentsAreListedFromTheProvider)
{
    build();
    // No instrument provider is set yet, which is what makes this list empty.
    page->setBrowserMode (1);
    page->rebuildEntries();
    ASSERT_TRUE (page->entries().empty());

    auto& content = page->getListContent();
    EXPECT_EQ (content.emptyTextArea(), juce::Rectangle<int> (8, 8, content.getWidth() - 16, 30));
    const auto [inside, outside] =
        qo::test::browser::drawnPixels (qo::test::browser::paintedAlone (content), content.emptyTextArea());
    EXPECT_GT (inside, 0) << "NO VST INSTRUMENTS";
    EXPECT_EQ (outside, 0);

    // The text area keeps 8 pixels free above and below: at a height of 20 it shrinks from 30 to
    // 20 - 16 = 4.
    content.setSize (content.getWidth(), 20);
    EXPECT_EQ (content.emptyTextArea(), juce::Rectangle<int> (8, 8, content.getWidth() - 16, 4));

    page->instrumentPluginChoicesProvider = []
    {
        return std::vector{qo::test::browser::instrument ("Bass Station", "Novation", "bass"),
                           qo::test::browser::instrument ("Synth", "Acme", "synth"),
                           qo::test::browser::instrument ("Pad", "", "pad")};
    };
    page->rebuildEntries();
    // Instruments keep the provider's order, so "Pad" stays behind "Synth". An empty vendor is
    // left out together with its separator.
    EXPECT_EQ (labels(), juce::StringArray ({"Bass Station  Novation  VST3", "Synth  Acme  VST3", "Pad  VST3"}));
    EXPECT_TRUE (row (0)->isInstrumentRow());

    search ("acme");
    EXPECT_EQ (labels(), juce::StringArray ({"Synth  Acme  VST3"})) << "the vendor alone matches";
    // The query is matched as one piece, while the label has two spaces and the words could only
    // match separately.
    search ("synth acme");
    EXPECT_TRUE (labels().isEmpty()) << "no word splitting for instruments";
}

TEST_F (BrowserListing, SearchWordsNarrowFilesButNeverFolders)
{
    build();
    const auto drums = qo::test::browser::makeFolder ("Drums");

    for (const auto* name : {"808 Kick Hard.wav", "Kick Soft.wav", "clap.wav"})
        drums.getChildFile (name).replaceWithText ("x");

    drums.getChildFile ("Kits").createDirectory();
    page->openFolder (drums);

    // Each word must occur, in any order: "Kick Soft.wav" lacks 808 and drops out. "Kits" contains
    // neither word and still stays.
    search ("kick 808");
    EXPECT_EQ (labels(), juce::StringArray ({"..", "Kits", "808 Kick Hard.wav"}));

    search ("   ");
    // A blank search filters nothing, leaving the parent row, "Kits" and the three files.
    EXPECT_EQ (labels().size(), 5);

    // Escape empties the search.
    search ("clap");
    EXPECT_EQ (labels().size(), 3);
    // The handler is called directly, without a key event. The queue is drained before the text
    // and the rows are checked.
    page->getSearchEditor().onEscapeKey();
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (page->getSearchEditor().getText(), "");
    EXPECT_EQ (labels().size(), 5);
}

TEST_F (BrowserListing, TagFiltersShowFilesHoldingOneOfThemAndTogglesInOneTurnListOnce)
{
    build();
    const auto drums = qo::test::browser::makeFolder ("Drums");

    for (const auto* name : {"kick.wav", "snare.wav", "plain.wav", "fx.wav"})
        drums.getChildFile (name).replaceWithText ("x");

    drums.getChildFile ("Kits").createDirectory();
    page->openFolder (drums);
    const auto path = [&drums] (const char* name) { return drums.getChildFile (name).getFullPathName(); };

    // The third part holds the active filters and the fourth the assignments. kick.wav is hidden
    // in spite of its name, because only assigned tags count.
    page->applyTagState ({{}, {}, {"KICK", "SNARE"}, {{path ("snare.wav"), {"SNARE"}}, {path ("fx.wav"), {"FX"}}}});
    EXPECT_EQ (labels(), juce::StringArray ({"..", "Kits", "snare.wav"})) << "untagged files hide, folders stay";
    EXPECT_EQ (page->getEntryTags (2), juce::StringArray ("SNARE"));
    EXPECT_EQ (page->findTagAssignment (path ("fx.wav")), nullptr) << "a tag no longer available is pruned";

    qo::test::browser::readAtEveryListing (drums);
    // Opening the folder has already caused reads, so the checks below compare with this number
    // instead of an absolute count.
    const auto reads = page->getFolderReads();
    // The tag is trimmed and put in upper case, so this switches SNARE off. The next line switches
    // BASS on, which leaves KICK and BASS. snare.wav has neither and disappears.
    page->toggleTagFilter (" snare ");
    page->toggleTagFilter ("bass");
    EXPECT_EQ (page->getFolderReads(), reads) << "nothing listed yet";
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (page->getFolderReads(), reads + 1) << "one listing for the turn";
    EXPECT_EQ (page->getActiveTagFilters(), juce::StringArray ({"KICK", "BASS"}));
    EXPECT_EQ (labels(), juce::StringArray ({"..", "Kits"}));

    page->toggleTagFilter ("   ");
    EXPECT_EQ (page->getActiveTagFilters(), juce::StringArray ({"KICK", "BASS"})) << "an empty tag does nothing";
}

TEST_F (BrowserListing, ArrowKeysWalkRowsFoldersIncludedAndPreviewOnlyAudioFiles)
{
    build();
    const auto folder = qo::test::browser::makeFolder ("Walk");
    folder.getChildFile ("Sub").createDirectory();
    const auto first = qo::test::browser::writeWav (folder.getChildFile ("a.wav"));
    const auto second = qo::test::browser::writeWav (folder.getChildFile ("b.wav"));
    // The cast to a reference throws if the panel has another type, so a wrong panel fails the
    // test here instead of giving a null pointer later.
    auto& preview = dynamic_cast<qo::desktop::DesktopBrowserSamplePreviewPanel&> (page->getSamplePreview());

    page->openFolder (folder.getChildFile ("Sub").getChildFile ("Missing"));
    EXPECT_EQ (labels(), juce::StringArray ({".."})) << "a folder that is not there lists its parent row";

    page->setBrowserMode (1);
    page->rebuildEntries();
    ASSERT_TRUE (page->entries().empty());
    // Up and Down count as handled even when there is no row to go to, and the selection stays at
    // -1. Left is not handled.
    EXPECT_TRUE (press (juce::KeyPress::downKey)) << "consumed on an empty list";
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (page->getSelectedIndex(), -1);
    EXPECT_FALSE (press (juce::KeyPress::leftKey));

    page->setBrowserMode (0);
    page->openFolder (folder);
    ASSERT_EQ (labels(), juce::StringArray ({"..", "Sub", "a.wav", "b.wav"}));
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (page->getSelectedIndex(), 3) << "Up with nothing selected takes the last row";
    EXPECT_EQ (preview.getSampleFile(), second);

    // Listing the same folder again finds b.wav, the previewed file, and selects its row 3 once
    // more.
    page->openFolder (folder);
    page->selectEntry (-1, false);
    EXPECT_EQ (page->getSelectedIndex(), 3) << "the previewed file stays selected; an index out of range is ignored";

    press (juce::KeyPress::downKey);
    EXPECT_EQ (page->getSelectedIndex(), 3) << "Down on the last row stays";
    // From row 3, the first Up selects a.wav in row 2 and previews it. The second reaches "Sub" in
    // row 1 and leaves that preview alone, which is why a.wav is expected below.
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::upKey);
    EXPECT_EQ (page->getSelectedIndex(), 1);
    EXPECT_EQ (page->getCurrentFolder(), folder) << "arrowing onto a folder does not open it";
    EXPECT_EQ (preview.getSampleFile(), first) << "nor preview anything";
    EXPECT_TRUE (page->isEntryHighlighted (folder.getChildFile ("Sub").getFullPathName(), false));
    // a.wav is still the previewed file, but its row is not highlighted as long as another row is
    // selected.
    EXPECT_FALSE (page->isEntryHighlighted (first.getFullPathName(), false));
}

TEST_F (BrowserListing, TheSelectedFileStaysSelectedAcrossListingsAndModes)
{
    build();
    const auto folder = qo::test::browser::makeFolder ("Keep");
    const auto kick = qo::test::browser::writeWav (folder.getChildFile ("kick.wav"));
    qo::test::browser::writeWav (folder.getChildFile ("snare.wav"));
    page->instrumentPluginChoicesProvider = []
    { return std::vector{qo::test::browser::instrument ("Synth", "Acme", "synth")}; };
    page->openFolder (folder);

    page->selectEntry (indexOf ("kick.wav"), true);
    EXPECT_EQ (page->getPreviewFile(), kick);
    // "clap.wav" sorts before "kick.wav" and pushes it from row 1 to row 2. A selection kept as a
    // bare index would now point at the wrong file.
    qo::test::browser::writeWav (folder.getChildFile ("clap.wav"));
    page->rebuildEntries();
    EXPECT_EQ (page->getSelectedIndex(), indexOf ("kick.wav")) << "followed to its new row";

    // INSTRUMENTS remembers the instrument, FILES finds the previewed file again.
    page->getTab (1).onClick();
    // No instrument has been selected so far, and the file selection must not carry over as a row
    // number.
    EXPECT_EQ (page->getSelectedIndex(), -1);
    page->selectEntry (0, true);
    EXPECT_EQ (page->getPreviewFile(), kick) << "an instrument is not previewed";
    page->rebuildEntries();
    EXPECT_EQ (page->getSelectedIndex(), 0) << "found again by its key";
    // The preview still holds kick.wav, and that file, not the instrument's row 0, decides which
    // row is selected in the file list.
    page->getTab (0).onClick();
    EXPECT_EQ (page->getSelectedIndex(), indexOf ("kick.wav"));

    // Filtered out and back in: selected again when nothing else is.
    search ("snare");
    EXPECT_EQ (page->getSelectedIndex(), -1);
    search ({});
    EXPECT_EQ (page->getSelectedIndex(), indexOf ("kick.wav"));

    // Without a selection the previewed file's row shows as selected, while the file exists.
    search ("nothing");
    page->getTab (1).onClick();
    EXPECT_EQ (page->getSelectedIndex(), -1);
    EXPECT_TRUE (page->isEntryHighlighted (kick.getFullPathName(), false));
    // The second argument asks about an instrument row. The path of a file never matches there,
    // even while that file is previewed.
    EXPECT_FALSE (page->isEntryHighlighted (kick.getFullPathName(), true));
    ASSERT_TRUE (kick.deleteFile());
    // Nothing is listed between the deletion and this call, so the file's existence is checked
    // each time the question is asked.
    EXPECT_FALSE (page->isEntryHighlighted (kick.getFullPathName(), false));
}

TEST_F (BrowserListing, APageShownAgainListsWhatCameWhileItWasHidden)
{
    build();
    // JUCE treats a component as showing only if it is visible all the way up to a window on the
    // desktop, so the page needs a real parent window here. The window does not own the page.
    juce::Component window;
    window.setBounds (0, 0, 1240, 500);
    window.addAndMakeVisible (*page);
    window.setVisible (true);
    window.addToDesktop (0);
    const auto folder = qo::test::browser::makeFolder ("Shown");
    page->openFolder (folder);
    page->setPageActive (true);
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (labels(), juce::StringArray ({".."}));

    // Hidden, a file arrives; shown again, one listing shows it.
    page->setPageActive (false);
    qo::test::browser::writeWav (folder.getChildFile ("new.wav"));
    EXPECT_EQ (labels(), juce::StringArray ({".."})) << "nothing listed while hidden";
    // Becoming active again is enough to bring in the new file; the test calls neither
    // openFolder() nor rebuildEntries().
    page->setPageActive (true);
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (labels(), juce::StringArray ({"..", "new.wav"}));
    window.removeFromDesktop();
}

TEST_F (BrowserListing, AClickOpensAFolderFromTheTopAndSelectsAFileThatNoReaderOpensWithoutPreviewingIt)
{
    build();
    const auto folder = qo::test::browser::makeFolder ("Long");
    folder.getChildFile ("Deeper").createDirectory();

    // Padding to two digits makes the sorted order follow the numbers. Entry 0 is the parent row,
    // 1 is "Deeper", 2 to 41 are the takes and 42 is "zz good.wav".
    for (int i = 0; i < 40; ++i)
        folder.getChildFile ("take " + juce::String (i).paddedLeft ('0', 2) + ".wav").replaceWithText ("not audio");

    const auto good = qo::test::browser::writeWav (folder.getChildFile ("zz good.wav"));
    page->openFolder (folder);
    auto& preview = dynamic_cast<qo::desktop::DesktopBrowserSamplePreviewPanel&> (page->getSamplePreview());

    qo::test::click (*row (2));
    // The row is selected even though the file cannot be previewed: selection does not depend on
    // the reader.
    EXPECT_EQ (page->getSelectedIndex(), 2);
    EXPECT_EQ (page->getPreviewFile(), juce::File()) << "no reader opens it: nothing previewed";

    page->selectEntry (indexOf ("zz good.wav"), true);
    EXPECT_EQ (preview.getSampleFile(), good);
    EXPECT_GT (page->getListViewport().getViewPositionY(), 0) << "scrolled to the last row";

    // Only the rows in view, and a margin, exist.
    const auto& rows = page->getListContent().getRows();
    // There are 43 entries, so this bound fails if a component is made for each of them. The last
    // component must belong to entry 42, while entry 0, far above the view, has none.
    EXPECT_LT (rows.size(), 25u);
    EXPECT_EQ (rows.back()->getIndex(), static_cast<int> (page->entries().size()) - 1);
    EXPECT_EQ (row (0), nullptr);

    // Moving the view creates the rows at the top at once, so row 1 can be clicked without
    // draining messages.
    page->getListViewport().setViewPosition (0, 0);
    ASSERT_NE (row (1), nullptr) << "rows are made as they come into view";
    // One click opens a folder, unlike the arrow keys, which only select it.
    qo::test::click (*row (1));
    EXPECT_EQ (page->getCurrentFolder(), folder.getChildFile ("Deeper"));
    EXPECT_EQ (page->getListViewport().getViewPositionY(), 0);

    // The parent row goes up.
    qo::test::click (*row (0));
    EXPECT_EQ (page->getCurrentFolder(), folder);
}
