/*
 * Works through a chain of command names. A branch that takes a file, folder or slot checks it
 * before the page is touched, and the answer is JSON read back after the change. A name that
 * matches no branch gives an empty optional, which handleMcpTool turns into its unknown-tool
 * error. Tag assignment and pruning edit a copy of the tag state, apply it and record the before
 * and after states for undo; the tag list and the folder slots go through page methods instead.
 */
#include "desktop/browser/BrowserTagStorage.h"
#include "desktop/browser/BrowserToolArguments.h"
#include "desktop/browser/BrowserToolJson.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include <algorithm>

// The AI browser commands that change what the page keeps about samples: tag filters, tags, tag
// assignments, folder slots and the tag analysis. Each change goes through the page's own
// operations and is the browser undo step a user's change would be (none when nothing changed).
// Message thread.
namespace qo::desktop
{

namespace
{
    juce::var folderSlotsResult (const DesktopBrowserWorkspace& page)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("ok", true);
        object->setProperty ("folderSlots", browserStateToJson (page)["folderSlots"]);
        return object;
    }

    juce::var tagStateResult (const DesktopBrowserWorkspace& page)
    {
        return browserTagStateToJson (page.getAvailableAudioTags(), page.getActiveTagFilters());
    }

} // namespace

std::optional<juce::var> DesktopBrowserWorkspace::handleMcpChange (const juce::String& command,
                                                                   const juce::var& arguments)
{
    if (command == "set_tag_filters")
    {
        // applyTagState replaces all four parts of the state, so the filters are changed in a full
        // copy and the tags and assignments pass through as they were. The given filters replace
        // the active ones; they are not added to them.
        auto state = getTagState();
        state.activeTagFilters = readAvailableBrowserTags (arguments, getAvailableAudioTags());
        applyTagState (std::move (state));
        scrollListToTop();
        return browserStateToJson (*this);
    }

    if (command == "assign_tags_to_audio")
    {
        const auto file = resolveBrowserFileArgument (arguments, entryList);

        // Applies the same path rule as toggleFileTag, so both ways of tagging a file accept only
        // paths the settings can hold.
        if (! file.has_value() || ! file->existsAsFile() || ! isBrowserAudioFile (*file) ||
            ! isStorableTagPath (file->getFullPathName()))
            return browserErrorResult ("Audio file is not available");

        const auto tags = readBrowserTagList (arguments, getAvailableAudioTags());
        const auto* given = browserArgument (arguments, "tags").getArray();

        // A list that names tags but leaves none that exist is refused, so a misspelt tag does not
        // wipe the tags the file already has. An empty array passes this test and, with no tags
        // read from it, clears the file.
        if (given != nullptr && ! given->isEmpty() && tags.isEmpty())
            return browserErrorResult ("No valid existing tags were provided");

        const auto before = getTagState();
        auto after = before;
        const auto path = file->getFullPathName();
        auto found = std::find_if (after.tagAssignments.begin(), after.tagAssignments.end(),
                                   [&] (const TagAssignment& assignment) { return assignment.path == path; });

        // The new tags replace the file's old ones. With nothing stored and nothing given no entry
        // is made; an existing entry given no tags is left empty here and dropped just below.
        if (found != after.tagAssignments.end())
            found->tags = tags;
        else if (! tags.isEmpty())
            after.tagAssignments.push_back ({path, tags});

        // getTagsForFile answers the same for a missing entry as for an empty one, so empty
        // entries would only take up room in the settings.
        std::erase_if (after.tagAssignments,
                       [] (const TagAssignment& assignment) { return assignment.tags.isEmpty(); });

        // Assigning the tags a file already has ends here: no write of the settings, no new
        // listing and no undo step.
        if (! tagStatesEqual (before, after))
        {
            applyTagState (after);
            recordBrowserTagUndo (before, after, "Assign browser tags to " + file->getFileName());
        }

        return browserStateToJson (*this);
    }

    if (command == "analyze_tags")
    {
        const auto folder = resolveBrowserFileArgument (arguments, entryList);

        if (! folder.has_value() || ! folder->isDirectory())
            return browserErrorResult ("Folder is not available");

        if (isTagAnalysisRunning())
            return browserErrorResult ("Analyze tags is already in progress");

        startTagAnalysis (*folder);
        return browserAnalyzeStatusResult (isTagAnalysisRunning());
    }

    // Through the page's own tag edits, as the tag bar makes them.
    if (command == "add_tag")
    {
        // addBrowserTag returns silently for a tag it refuses, such as a duplicate. The answer is
        // then the unchanged tag list, not an error.
        addBrowserTag (browserStringArgument (arguments, "tag"));
        return tagStateResult (*this);
    }

    if (command == "remove_tag")
    {
        removeBrowserTag (browserStringArgument (arguments, "tag"));
        return tagStateResult (*this);
    }

    if (command == "prune_missing_tags")
    {
        const auto before = getTagState();
        auto after = before;

        // Pruning a copy keeps the live assignments untouched until applyTagState, so both states
        // are at hand for the undo step. The result tells whether anything was dropped; when
        // nothing was, the page stays as it is.
        if (pruneTagAssignmentsTo (after.tagAssignments, getAvailableAudioTags()))
        {
            applyTagState (after);
            recordBrowserTagUndo (before, after, "Prune missing browser tags");
        }

        return browserStateToJson (*this);
    }

    if (command == "assign_folder_slot" || command == "clear_folder_slot")
    {
        const auto slot = readBrowserSlotIndex (arguments);

        if (! slot.has_value())
            return browserErrorResult ("slotIndex must be 3-10");

        // Clearing comes before the folder is resolved because it needs no folder argument.
        if (command == "clear_folder_slot")
        {
            // The command counts slots from one and the page from zero: slot 3 is passed on as 2,
            // while the undo text keeps 3. The empty file stands for no folder.
            setFolderSlotWithUndo (*slot - 1, {}, "Clear browser folder slot " + juce::String (*slot));
            return folderSlotsResult (*this);
        }

        const auto folder = resolveBrowserFileArgument (arguments, entryList);

        if (! folder.has_value() || ! folder->isDirectory())
            return browserErrorResult ("Folder is not available");

        setFolderSlotWithUndo (*slot - 1, *folder, "Assign browser folder slot " + juce::String (*slot));
        return folderSlotsResult (*this);
    }

    return std::nullopt;
}

} // namespace qo::desktop
