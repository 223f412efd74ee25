/*
 * Runs the browser page's tag operations and checks each result both in the page's own state and
 * in the text stored on disk. The fixture opens a folder with two wav files, so entry 0 is the
 * parent row, 1 is a.wav and 2 is b.wav. Adding or removing a tag is recorded as an undo step,
 * while a per-file toggle is saved at once without one. Some tests load a second page from the
 * same settings to see what the stored text alone brings back.
 */
#include "tests/desktop/browser/BrowserPageFixture.h"

#include "desktop/browser/BrowserTagChip.h"

// The BROWSER page's audio tags with a settings file and an undo history of the test's own:
// adding and removing tags, per-file toggles, what the three keys hold, and undo.

namespace qo::test::browser
{
struct BrowserTags : BrowserPageWithSettings
{
    BrowserTags()
    {
        build();
        folder = makeFolder ("Tagged");
        a = writeWav (folder.getChildFile ("a.wav"));
        b = writeWav (folder.getChildFile ("b.wav"));
        // Opened last, so that both files are already there when the folder is listed.
        page->openFolder (folder);
    }

    // Reads the chips' button texts rather than the page's tag list, so a check on it covers what
    // is displayed and in which order.
    juce::StringArray chipTags() const
    {
        juce::StringArray tags;

        for (const auto& chip : page->getTagChips())
            tags.add (chip->getButtonText());

        return tags;
    }

    /** A fresh page reading the same settings, as after a restart. */
    std::unique_ptr<Page> restarted()
    {
        auto next = std::make_unique<Page> (theme, session);
        next->setSettings (&properties);
        // The order of the loads matters. A stored custom tag is skipped while a default of the
        // same name is still available, so a KICK found in both lists would be lost if custom tags
        // were read first.
        next->loadRemovedDefaultTags();
        next->loadCustomTags();
        next->loadAudioTagAssignments();
        return next;
    }

    juce::File folder, a, b;
};
} // namespace qo::test::browser

using qo::test::browser::BrowserTags;

TEST_F (BrowserTags, RemovingADefaultTagTakesItOffEveryFileAndOneUndoBringsEverythingBack)
{
    // Tags are matched and stored in upper case. b.wav gets HIHAT before KICK, and that order is
    // the one stored.
    page->toggleFileTag (a.getFullPathName(), "hihat");
    page->toggleFileTag (b.getFullPathName(), "HIHAT");
    page->toggleFileTag (b.getFullPathName(), "kick");
    page->toggleTagFilter ("HIHAT");
    ASSERT_TRUE (qo::test::drainPostedMessages());
    ASSERT_EQ (labels(), juce::StringArray ({"..", "a.wav", "b.wav"}));
    EXPECT_TRUE (steps.isEmpty()) << "per-file toggles are no steps";

    page->removeBrowserTag ("hihat");
    EXPECT_EQ (storedOnDisk ("desktopBrowser.removedDefaultTags"), "HIHAT");
    // The store has one line per file: path, tab, then the tags joined by commas. a.wav held HIHAT
    // alone, so its whole line goes, while b.wav keeps KICK.
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), b.getFullPathName() + "\tKICK");
    EXPECT_TRUE (page->getActiveTagFilters().isEmpty());
    EXPECT_EQ (chipTags(), juce::StringArray ({"KICK", "SNARE", "BASS", "PIANO"}));
    EXPECT_EQ (steps, juce::StringArray ("Remove browser tag HIHAT"));
    EXPECT_EQ (page->getEntryTags (2), juce::StringArray ("KICK"));

    // A single undo restores all four things the removal touched: the chip in its old place
    // between SNARE and BASS, the filter, the assignments and the stored list of removed defaults.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (chipTags(), juce::StringArray ({"KICK", "SNARE", "HIHAT", "BASS", "PIANO"}));
    EXPECT_EQ (page->getActiveTagFilters(), juce::StringArray ("HIHAT"));
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"),
               a.getFullPathName() + "\tHIHAT\n" + b.getFullPathName() + "\tHIHAT,KICK");
    EXPECT_EQ (storedOnDisk ("desktopBrowser.removedDefaultTags"), "");
    EXPECT_EQ (labels(), juce::StringArray ({"..", "a.wav", "b.wav"})) << "the filter is on again";

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (chipTags(), juce::StringArray ({"KICK", "SNARE", "BASS", "PIANO"}));
}

TEST_F (BrowserTags, AnAvailableTagIsNotAddedAgainAndARemovedDefaultComesBackAsACustomTagAfterTheOthers)
{
    // Nothing here may become a step: " snare " trims to the available SNARE, the second is blank,
    // and comma and tab are the separators of the stored assignments, so a tag holding one could
    // not be read back.
    page->addBrowserTag (" snare ");
    page->addBrowserTag ("   ");
    page->addBrowserTag ("perc,loop");
    page->addBrowserTag ("perc\tloop");
    EXPECT_TRUE (steps.isEmpty());

    page->removeBrowserTag ("KICK");
    page->addBrowserTag ("kick");
    EXPECT_EQ (steps, juce::StringArray ({"Remove browser tag KICK", "Add browser tag KICK"}));
    // KICK was first as a default. Added again it goes last, behind PIANO.
    EXPECT_EQ (chipTags(), juce::StringArray ({"SNARE", "HIHAT", "BASS", "PIANO", "KICK"}));
    EXPECT_EQ (storedOnDisk ("desktopBrowser.customTags"), "KICK");

    // Removed defaults load before custom tags: KICK is custom again after a restart.
    const auto next = restarted();
    EXPECT_EQ (next->getAvailableAudioTags(), juce::StringArray ({"SNARE", "HIHAT", "BASS", "PIANO", "KICK"}));

    // Removing an unknown tag records no step, so the count stays at the two from above.
    page->removeBrowserTag ("nothing");
    EXPECT_EQ (steps.size(), 2);
}

TEST_F (BrowserTags, PerFileTogglesTakeTwoTagsAtMostOnExistingFilesOnly)
{
    const auto path = a.getFullPathName();
    page->toggleFileTag (path, "kick");
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), path + "\tKICK");
    EXPECT_EQ (page->getEntryTags (1), juce::StringArray ("KICK")) << "the row shows it at once";

    // Toggling the same tag again takes it off. With no tag left the file's entry is dropped
    // altogether, hence a null pointer and not an empty list.
    page->toggleFileTag (path, "KICK");
    EXPECT_EQ (page->findTagAssignment (path), nullptr);
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), "");

    page->toggleFileTag (path, "KICK");
    page->toggleFileTag (path, "SNARE");
    page->toggleFileTag (path, "BASS");
    EXPECT_EQ (page->getTagsForFile (path), juce::StringArray ({"KICK", "SNARE"})) << "a third tag changes nothing";

    // Four refusals in a row: a directory, a file that does not exist, a blank tag and a tag with
    // a comma. The stored text must still be the one line for a.wav.
    page->toggleFileTag (folder.getFullPathName(), "KICK");
    page->toggleFileTag (folder.getChildFile ("missing.wav").getFullPathName(), "KICK");
    page->toggleFileTag (b.getFullPathName(), " ");
    page->toggleFileTag (b.getFullPathName(), "A,B");
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), path + "\tKICK,SNARE");

    // A file whose path holds a tab could not be stored as one line: it is never tagged.
    const auto tabbed = qo::test::browser::writeWav (folder.getChildFile ("odd\tname.wav"));
    // This file does exist, so it is the tab in the path that causes the refusal and not the rule
    // about missing files.
    page->toggleFileTag (tabbed.getFullPathName(), "KICK");
    EXPECT_EQ (page->findTagAssignment (tabbed.getFullPathName()), nullptr);
    EXPECT_TRUE (steps.isEmpty());
}

TEST_F (BrowserTags, UndoingAnEarlierTagStepRestoresItsSnapshotTogglesMadeSinceIncluded)
{
    page->addBrowserTag ("fx");
    page->toggleFileTag (a.getFullPathName(), "FX");
    // Unrelated to FX, yet undone with it: the step restores the whole tag state from before FX
    // was added, when no file had a tag.
    page->toggleFileTag (b.getFullPathName(), "KICK");
    ASSERT_EQ (steps, juce::StringArray ("Add browser tag FX"));

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (page->getAvailableAudioTags(), juce::StringArray ({"KICK", "SNARE", "HIHAT", "BASS", "PIANO"}));
    EXPECT_EQ (page->findTagAssignment (a.getFullPathName()), nullptr);
    EXPECT_EQ (page->findTagAssignment (b.getFullPathName()), nullptr);
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), "");
}

TEST_F (BrowserTags, StoredTagsLoadInTheirOrderAndPruneAtTheNextListing)
{
    auto* file = properties.getUserSettings();
    file->setValue ("desktopBrowser.removedDefaultTags", "PIANO");
    // The second FX is a duplicate and KICK is still a default, so only one FX is added behind the
    // four remaining defaults.
    file->setValue ("desktopBrowser.customTags", "FX\nFX\nKICK");
    // Spaces and lower case are accepted. Of the three tags on a.wav only KICK survives: the limit
    // of two keeps KICK and PIANO, then PIANO is pruned as removed. SNARE does not move up into
    // the free place.
    file->setValue ("desktopBrowser.audioTags",
                    a.getFullPathName() + "\t kick , piano ,snare\n" + b.getFullPathName() + "\tpiano");
    const auto next = restarted();

    EXPECT_EQ (next->getAvailableAudioTags(), juce::StringArray ({"KICK", "SNARE", "HIHAT", "BASS", "FX"}));
    // Pruning happens with this listing and is written back, which the last check reads from disk.
    // b.wav had only PIANO and loses its entry.
    next->openFolder (folder);
    EXPECT_EQ (next->getTagsForFile (a.getFullPathName()), juce::StringArray ("KICK")) << "PIANO pruned";
    EXPECT_EQ (next->findTagAssignment (b.getFullPathName()), nullptr);
    EXPECT_EQ (storedOnDisk ("desktopBrowser.audioTags"), a.getFullPathName() + "\tKICK");
}
