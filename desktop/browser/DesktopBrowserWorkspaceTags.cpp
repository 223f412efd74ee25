/*
 * Holds the custom tags, removed default tags, active filters and per-file assignments as four
 * members that edits change in place. The first, second and fourth are written to the user
 * settings; the filters are not. The set of available tags is worked out from the custom and
 * removed lists, so after either changes the chips have to be rebuilt. An edit that can be undone
 * takes getTagState before and after itself, and applyTagState puts such a snapshot back. Loading
 * has an order: the removed defaults must be read before the custom tags.
 */
#include "desktop/browser/BrowserAddTagChip.h"
#include "desktop/browser/BrowserAudioTagPanel.h"
#include "desktop/browser/BrowserTagChip.h"
#include "desktop/browser/BrowserTagStorage.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "desktop/settings/DesktopSettingsStore.h"

// The page's tag state: the tags available, their three stored keys, adding and removing tags
// (one undo step each), each file's tags, pruning at every listing, the tag bar's chips and the
// state an undo step puts back. Message thread.
namespace qo::desktop
{

// Worked out anew at each call and not cached, so code that has just changed either list sees the
// result at once. removeBrowserTag relies on this when it prunes.
juce::StringArray DesktopBrowserWorkspace::getAvailableAudioTags() const
{
    return availableAudioTags (removedDefaultTags, customTags);
}

// The path must match exactly, case included. The pointer leads into tagAssignments, so it must
// not be kept across a change to that list; null means the file has no entry.
const DesktopBrowserWorkspace::TagAssignment*
DesktopBrowserWorkspace::findTagAssignment (const juce::String& path) const
{
    for (const auto& assignment : tagAssignments)
        if (assignment.path == path)
            return &assignment;

    return nullptr;
}

juce::StringArray DesktopBrowserWorkspace::getTagsForFile (const juce::String& path) const
{
    const auto* assignment = findTagAssignment (path);
    return assignment != nullptr ? assignment->tags : juce::StringArray();
}

// Writes the settings only when an assignment was really changed, and returns whether that
// happened. It neither rebuilds the listing nor records undo; that is left to the caller.
bool DesktopBrowserWorkspace::pruneTagAssignments()
{
    if (! pruneTagAssignmentsTo (tagAssignments, getAvailableAudioTags()))
        return false;

    storeAudioTagAssignments();
    return true;
}

DesktopBrowserWorkspace::BrowserTagState DesktopBrowserWorkspace::getTagState() const
{
    return {customTags, removedDefaultTags, activeTagFilters, tagAssignments};
}

// Replaces the whole state, then stores it, so the settings match the members before chips and
// rows are rebuilt from them. It records no undo step itself: callers that want one do so
// afterwards, and putting back a snapshot adds no new step. The result is always true.
bool DesktopBrowserWorkspace::applyTagState (BrowserTagState state)
{
    customTags = std::move (state.customTags);
    removedDefaultTags = std::move (state.removedDefaultTags);
    activeTagFilters = std::move (state.activeTagFilters);
    tagAssignments = std::move (state.tagAssignments);
    storeTagState();
    rebuildTagChips();
    rebuildEntries();
    resized();
    repaint();
    return true;
}

//==============================================================================
// Settings

void DesktopBrowserWorkspace::loadRemovedDefaultTags()
{
    // Cleared first, so without settings the list ends up empty and does not keep old values.
    removedDefaultTags.clear();

    if (auto* file = settings != nullptr ? settings->getUserSettings() : nullptr)
        removedDefaultTags = readRemovedDefaultTags (file->getValue (removedDefaultTagsKey));
}

// Needs loadRemovedDefaultTags to have run, as the removed defaults take part in reading the
// custom tags.
void DesktopBrowserWorkspace::loadCustomTags()
{
    customTags.clear();

    if (auto* file = settings != nullptr ? settings->getUserSettings() : nullptr)
        customTags = readCustomTags (file->getValue (customTagsKey), removedDefaultTags);

    rebuildTagChips();
    resized();
    repaint();
}

void DesktopBrowserWorkspace::loadAudioTagAssignments()
{
    tagAssignments.clear();

    if (auto* file = settings != nullptr ? settings->getUserSettings() : nullptr)
        tagAssignments = readAudioTagAssignments (file->getValue (audioTagsKey));

    // Runs even when there are no settings, so rows do not go on showing tags that were just
    // cleared.
    rebuildEntries();
}

// Writes the custom tags alone, which is enough for addBrowserTag, as that edit leaves the other
// two keys unchanged.
void DesktopBrowserWorkspace::storeCustomTags()
{
    auto* file = settings != nullptr ? settings->getUserSettings() : nullptr;

    if (file == nullptr)
        return;

    file->setValue (customTagsKey, customTagLines (customTags));
    DesktopSettingsStore::saveIfNeeded (*settings);
}

void DesktopBrowserWorkspace::storeAudioTagAssignments()
{
    auto* file = settings != nullptr ? settings->getUserSettings() : nullptr;

    if (file == nullptr)
        return;

    file->setValue (audioTagsKey, writeAudioTagAssignments (tagAssignments));
    DesktopSettingsStore::saveIfNeeded (*settings);
}

void DesktopBrowserWorkspace::storeTagState()
{
    auto* file = settings != nullptr ? settings->getUserSettings() : nullptr;

    if (file == nullptr)
        return;

    // The three keys, then one write of the file (it holds every tagged file's line).
    file->setValue (customTagsKey, customTagLines (customTags));
    file->setValue (removedDefaultTagsKey, removedDefaultTags.joinIntoString ("\n"));
    file->setValue (audioTagsKey, writeAudioTagAssignments (tagAssignments));
    DesktopSettingsStore::saveIfNeeded (*settings);
}

//==============================================================================
// Edits

void DesktopBrowserWorkspace::addBrowserTag (juce::String tag)
{
    // Normalised before the checks, so the form that is tested for duplicates is also the form
    // that is stored.
    tag = normaliseBrowserTag (tag);

    // A comma, tab or line break would come back from the settings as other tags or lines.
    if (! isStorableTag (tag) || containsTagIgnoringCase (getAvailableAudioTags(), tag))
        return;

    const auto before = getTagState();
    // A default tag that was removed and is added again comes back as a custom tag; its entry in
    // removedDefaultTags stays.
    customTags.push_back (tag);
    rebuildTagChips();
    storeCustomTags();
    const auto after = getTagState();
    resized();
    repaint();
    recordBrowserTagUndo (before, after, "Add browser tag " + tag);
}

void DesktopBrowserWorkspace::removeBrowserTag (juce::String tag)
{
    tag = normaliseBrowserTag (tag);

    if (! containsTagIgnoringCase (getAvailableAudioTags(), tag))
        return;

    // Taken before the first edit, because removing a tag can also change the filters and the
    // assignments, and undo has to bring those back too.
    const auto before = getTagState();
    activeTagFilters.removeString (tag, true);
    customTags.erase (std::remove_if (customTags.begin(), customTags.end(),
                                      [&tag] (const juce::String& custom) { return custom == tag; }),
                      customTags.end());

    // Default tags are built in and cannot be erased from a list, so their removal is noted
    // instead. A purely custom tag matches none of them and needs no note.
    for (const auto& known : defaultAudioTags())
        if (tag == known && ! containsTagIgnoringCase (removedDefaultTags, tag))
            removedDefaultTags.add (tag);

    // Stored below with the other keys.
    pruneTagAssignmentsTo (tagAssignments, getAvailableAudioTags());
    // Must follow the pruning; otherwise redo would bring back assignments of the removed tag.
    const auto after = getTagState();
    storeTagState();
    rebuildTagChips();
    rebuildEntries();
    resized();
    repaint();
    recordBrowserTagUndo (before, after, "Remove browser tag " + tag);
}

// Adds the tag if the file lacks it and takes it off if the file has it, ignoring case. Each
// change is stored and listed at once, and no undo step is recorded here.
void DesktopBrowserWorkspace::toggleFileTag (const juce::String& path, juce::String tag)
{
    // A path holding a tab or line break could not be stored as one line: it is never tagged.
    if (! isStorableTagPath (path) || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    tag = normaliseBrowserTag (tag);

    if (! isStorableTag (tag))
        return;

    auto found = std::find_if (tagAssignments.begin(), tagAssignments.end(),
                               [&path] (const TagAssignment& assignment) { return assignment.path == path; });

    if (found != tagAssignments.end() && containsTagIgnoringCase (found->tags, tag))
    {
        found->tags.removeString (tag, true);
        // Taking off the last tag removes the whole entry. That can leave the iterator invalid, so
        // this branch returns without using it again.
        removeEmptyTagAssignments (tagAssignments);
        storeAudioTagAssignments();
        rebuildEntries();
        return;
    }

    if (found == tagAssignments.end())
    {
        tagAssignments.push_back ({path, {}});
        // Adding an entry may move the list in memory, so the iterator is taken afresh. The new
        // entry holds no tags and so passes the limit test below.
        found = std::prev (tagAssignments.end());
    }

    // A third tag changes nothing.
    if (found->tags.size() < maximumTagsPerFile)
    {
        found->tags.add (tag);
        storeAudioTagAssignments();
        rebuildEntries();
    }
}

//==============================================================================
// Chips

void DesktopBrowserWorkspace::rebuildTagChips()
{
    // The chips are owned by this list; tagContent only shows them. Destroying a chip also takes
    // it out of its parent, so no old chip stays on the bar.
    tagChips.clear();

    for (const auto& tag : getAvailableAudioTags())
    {
        tagChips.push_back (std::make_unique<TagChip> (*this, theme, tag));
        tagContent.addAndMakeVisible (*tagChips.back());
    }

    layoutTagBar();
}

void DesktopBrowserWorkspace::repaintTagChips()
{
    for (auto& chip : tagChips)
        chip->repaint();
}

} // namespace qo::desktop
