/*
 * Fills the list from the current folder or the instrument choices, filters it, and moves the
 * selection and the sample preview along with it. A rebuild remembers the selected row by path or
 * plug-in key, refills entryList and entryTags side by side, finds the row again and then lays out
 * and repaints. Indices are therefore good for one listing only. Filter changes ask for a rebuild
 * through a pending flag, while arrow keys go straight to selectEntry, which may pass a file on to
 * the preview.
 */
#include "desktop/browser/BrowserFileListContent.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include <unordered_map>

// The page's listing: what FILES and INSTRUMENTS list, the selection kept across listings, the
// arrow keys, the preview hand-over and the coalesced refresh. Message thread.
namespace qo::desktop
{

namespace
{
    struct StringHash
    {
        std::size_t operator() (const juce::String& text) const noexcept
        {
            return static_cast<std::size_t> (text.hashCode64());
        }
    };

    // Shared empty result, so that functions returning or binding a reference need no temporary.
    const juce::StringArray noTags;
} // namespace

const juce::StringArray& DesktopBrowserWorkspace::getEntryTags (int index) const
{
    // entryTags runs parallel to entryList; rows without tags, such as folders and instruments,
    // hold an empty array there.
    return index >= 0 && index < static_cast<int> (entryTags.size()) ? entryTags[static_cast<std::size_t> (index)]
                                                                     : noTags;
}

void DesktopBrowserWorkspace::rebuildEntries()
{
    juce::String rememberedPath;
    juce::String rememberedKey;
    auto rememberedParent = false;

    // Read before the clear below, while selectedIndex still refers to the old rows. An instrument
    // leaves the path empty, so a switch to files does not match it by path.
    if (selectedIndex >= 0 && selectedIndex < static_cast<int> (entryList.size()))
    {
        const auto& selected = entryList[static_cast<std::size_t> (selectedIndex)];
        rememberedPath = selected.isInstrument ? juce::String() : selected.file.getFullPathName();
        rememberedParent = selected.isParent;
        rememberedKey = makeBrowserInstrumentKey (selected.plugin);
    }

    // Both are emptied together, and each push to one below has its push to the other, or tags
    // would show on the wrong rows.
    entryList.clear();
    entryTags.clear();

    if (browserMode == instrumentsMode)
        rebuildInstrumentEntries (rememberedKey);
    else
        rebuildFileEntries (rememberedPath, rememberedParent);
}

void DesktopBrowserWorkspace::rebuildFileEntries (const juce::String& rememberedPath, bool rememberedParent)
{
    // Comes before the index below is built, since that stores positions in tagAssignments which a
    // later removal would shift.
    pruneTagAssignments();

    const auto parent = currentFolder.getParentDirectory();

    // JUCE gives a root folder itself as its parent, so the root gets no parent row.
    if (parent != currentFolder && parent.exists())
    {
        BrowserEntry entry;
        entry.file = parent;
        entry.isParent = true;
        entry.isFolder = true;
        entryList.push_back (std::move (entry));
        entryTags.emplace_back();
    }

    const auto listing = folderLister.list (currentFolder);

    for (const auto& folder : listing->folders)
    {
        BrowserEntry entry;
        entry.file = folder.file;
        entry.isFolder = true;
        entryList.push_back (std::move (entry));
        entryTags.emplace_back();
    }

    // One pass over the assignments, indexing only those inside this folder, so a listing costs
    // little however many files are tagged elsewhere.
    std::unordered_map<juce::String, std::size_t, StringHash> assignmentOfPath;
    // The closing slash keeps neighbours apart: "/Samples/Kick/" does not match
    // "/Samples/Kicks/a.wav". Trimming first means the root "/" becomes "/" again and not "//".
    const auto prefix = currentFolder.getFullPathName().trimCharactersAtEnd ("/") + "/";

    for (std::size_t i = 0; i < tagAssignments.size(); ++i)
        if (tagAssignments[i].path.startsWith (prefix))
            assignmentOfPath.emplace (tagAssignments[i].path, i);

    // Built once for the whole listing. Folder rows were added above without it, so a search hides
    // files but not folders.
    const BrowserSearch search (searchEditor.getText());

    for (const auto& file : listing->audioFiles)
    {
        // Both filters must pass; the search is the cheaper test.
        if (! search.matchesFileName (std::string_view (file.lowerCaseName)))
            continue;

        const auto found =
            assignmentOfPath.empty() ? assignmentOfPath.end() : assignmentOfPath.find (file.file.getFullPathName());
        // Refers to the assignment without copying; the copy is made when a passing row is pushed
        // to entryTags.
        const auto& tags = found != assignmentOfPath.end() ? tagAssignments[found->second].tags : noTags;

        if (! passesTagFilter (tags, activeTagFilters))
            continue;

        BrowserEntry entry;
        entry.file = file.file;
        entryList.push_back (std::move (entry));
        entryTags.push_back (tags);
    }

    restoreFileSelection (rememberedPath, rememberedParent);
    finishListing();
}

void DesktopBrowserWorkspace::rebuildInstrumentEntries (const juce::String& rememberedKey)
{
    const BrowserSearch search (searchEditor.getText());

    for (auto& choice : getInstrumentPluginChoices())
    {
        // Has to run before the move below, which empties the choice.
        if (! search.matchesInstrument (choice))
            continue;

        BrowserEntry entry;
        entry.plugin = std::move (choice);
        entry.isInstrument = true;
        entryList.push_back (std::move (entry));
        entryTags.emplace_back();
    }

    restoreInstrumentSelection (rememberedKey);
    finishListing();
}

// Looks for the remembered row first and falls back to the previewed file. The parent flag must
// match too: with the parent row "/A" selected inside "/A/B", a listing of "/" shows "/A" as a
// plain folder and does not select it.
void DesktopBrowserWorkspace::restoreFileSelection (const juce::String& path, bool isParent)
{
    selectedIndex = -1;

    if (path.isNotEmpty())
    {
        for (std::size_t i = 0; i < entryList.size(); ++i)
        {
            const auto& entry = entryList[i];

            if (entry.isParent == isParent && ! entry.isInstrument && entry.file.getFullPathName() == path)
            {
                selectedIndex = static_cast<int> (i);
                return;
            }
        }
    }

    // Reached when nothing was remembered or its row is gone. The disk is asked once here, not for
    // each row.
    if (! previewFile.existsAsFile())
        return;

    const auto previewPath = previewFile.getFullPathName();

    for (std::size_t i = 0; i < entryList.size(); ++i)
    {
        const auto& entry = entryList[i];

        if (! entry.isParent && ! entry.isInstrument && ! entry.isFolder && entry.file.getFullPathName() == previewPath)
        {
            selectedIndex = static_cast<int> (i);
            return;
        }
    }
}

void DesktopBrowserWorkspace::restoreInstrumentSelection (const juce::String& key)
{
    // Unlike files, instruments have no fallback: an empty or unknown key leaves nothing selected.
    selectedIndex = -1;

    if (key.isEmpty())
        return;

    for (std::size_t i = 0; i < entryList.size(); ++i)
    {
        if (makeBrowserInstrumentKey (entryList[i].plugin) == key)
        {
            selectedIndex = static_cast<int> (i);
            return;
        }
    }
}

void DesktopBrowserWorkspace::finishListing()
{
    // Called by hand, as JUCE calls it itself only when the size changes, and a new listing does
    // not change the page's size. The selection is already restored, so the rows are rebuilt
    // against the final index.
    resized();
    listContent->rebuildRows();
    listContent->repaint();
    repaint();
}

std::vector<domain::ExternalPluginInsertState> DesktopBrowserWorkspace::getInstrumentPluginChoices() const
{
    return instrumentPluginChoicesProvider != nullptr ? instrumentPluginChoicesProvider()
                                                      : std::vector<domain::ExternalPluginInsertState>{};
}

//==============================================================================
void DesktopBrowserWorkspace::selectEntry (int index, bool preview)
{
    // A bad index leaves the old selection standing.
    if (index < 0 || index >= static_cast<int> (entryList.size()))
        return;

    selectedIndex = index;

    // The viewport moves only when a new top is returned, and its horizontal position is kept.
    if (const auto view = listViewport.getViewArea();
        const auto top = browserScrollTopToShowRow (index, view.getY(), view.getHeight()))
        listViewport.setViewPosition (view.getX(), *top);

    const auto& entry = entryList[static_cast<std::size_t> (index)];

    // Folders and the parent row fail the file test, so they are selected without a preview.
    if (preview && ! entry.isInstrument && entry.file.existsAsFile())
    {
        // The rows repaint whether or not a reader opens the file, so the new selection shows.
        previewAudioFile (entry.file);
        repaintRows();
        return;
    }

    repaintRows();
}

void DesktopBrowserWorkspace::stopSamplePreview()
{
    samplePreview->stopPlayback();
}

project::AudioFileInfo DesktopBrowserWorkspace::previewAudioFile (const juce::File& file)
{
    auto info = project::readAudioFileInfo (file);

    // An unreadable file returns its invalid info to the caller and leaves the earlier preview and
    // previewFile as they were.
    if (! info.valid)
        return info;

    previewFile = file;
    samplePreview->showFile (file, info);
    repaintRows();
    return info;
}

void DesktopBrowserWorkspace::repaintRows()
{
    listContent->repaintRows();
}

bool DesktopBrowserWorkspace::isEntryHighlighted (const juce::String& path, bool isParent) const
{
    // A valid selection decides alone. The previewed file lights its row only when nothing is
    // selected, so the two never light different rows.
    if (selectedIndex >= 0 && selectedIndex < static_cast<int> (entryList.size()))
    {
        const auto& selected = entryList[static_cast<std::size_t> (selectedIndex)];

        if (selected.isInstrument || selected.isParent != isParent)
            return false;

        return selected.file.getFullPathName() == path;
    }

    // Texts first: only the row of the previewed file asks the disk.
    if (isParent || path.isEmpty() || path != previewFile.getFullPathName())
        return false;

    return previewFile.existsAsFile();
}

// Returns true when the key is used up. Up and down are taken even with an empty list, so they do
// not travel on to another handler.
bool DesktopBrowserWorkspace::handleBrowserKey (const juce::KeyPress& key)
{
    const auto down = key == juce::KeyPress::downKey;

    if (! down && key != juce::KeyPress::upKey)
        return false;

    const auto count = static_cast<int> (entryList.size());

    if (count == 0)
        return true;

    // With five rows and no selection, down goes to row 0 and up to row 4. From there the ends
    // hold without wrapping: down on row 4 stays on 4, and a file there is previewed again.
    const auto valid = selectedIndex >= 0 && selectedIndex < count;
    int next = 0;

    if (down)
        next = valid ? std::min (selectedIndex + 1, count - 1) : 0;
    else
        next = valid ? std::max (selectedIndex - 1, 0) : count - 1;

    selectEntry (next, true);
    return true;
}

//==============================================================================
void DesktopBrowserWorkspace::toggleTagFilter (juce::String tag)
{
    // Normalised first, so that the stored filters and the comparison use one form; a tag with
    // nothing left is ignored.
    tag = normaliseBrowserTag (tag);

    if (tag.isEmpty())
        return;

    if (containsTagIgnoringCase (activeTagFilters, tag))
        activeTagFilters.removeString (tag, true);
    else
        activeTagFilters.add (tag);

    // The chips show the change at once, while the rows wait for the queued rebuild.
    repaintTagChips();
    requestBrowserEntriesRefresh();
}

// Several requests before the message loop runs again cost one rebuild: three quick toggles set
// the flag once, and the callback reads the filters as they stand by then.
void DesktopBrowserWorkspace::requestBrowserEntriesRefresh()
{
    if (refreshPending)
        return;

    refreshPending = true;
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<DesktopBrowserWorkspace> (this)]
        {
            if (safe == nullptr)
                return;

            // Cleared before the rebuild, so a request made during it queues another pass and is
            // not lost.
            safe->refreshPending = false;
            safe->rebuildEntries();
            safe->repaintTagChips();
        });
}

} // namespace qo::desktop
