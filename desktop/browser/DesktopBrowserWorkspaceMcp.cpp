#include "desktop/browser/BrowserPluginDescription.h"
#include "desktop/browser/BrowserToolArguments.h"
#include "desktop/browser/BrowserToolJson.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include <algorithm>

// The AI browser commands: each reads or moves the page as a user would (open a folder, type a
// search, audition a file) and answers with what the page then shows. Message thread.
namespace qo::desktop
{

namespace
{
    juce::var okObject (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("ok", true);

        for (const auto& [name, value] : properties)
            object->setProperty (name, value);

        return object;
    }
} // namespace

juce::var DesktopBrowserWorkspace::handleMcpTool (const juce::String& command, const juce::var& arguments)
{
    if (command == "get_state" || command == "list_current_folder")
        return browserStateToJson (*this);

    if (command == "list_instruments")
    {
        const auto instruments = getInstrumentPluginChoices();
        juce::Array<juce::var> list;

        for (std::size_t index = 0; index < instruments.size(); ++index)
        {
            auto* object = new juce::DynamicObject();
            object->setProperty ("index", static_cast<int> (index));
            object->setProperty ("name", browserInstrumentDisplayName (instruments[index]));
            object->setProperty ("plugin", browserPluginDescriptionToJson (instruments[index]));
            list.add (object);
        }

        return okObject ({{"count", static_cast<int> (instruments.size())}, {"instruments", list}});
    }

    if (command == "open_folder")
    {
        const auto folder = resolveBrowserFileArgument (arguments, entryList);

        if (! folder.has_value() || ! folder->isDirectory())
            return browserErrorResult ("Folder is not available");

        // The category stays: in INSTRUMENTS the rows remain the instruments.
        openFolder (*folder);
        return browserStateToJson (*this);
    }

    if (command == "search")
    {
        // Quietly, as typed text would list again once more otherwise.
        searchEditor.setText (browserStringArgument (arguments, "query"), false);
        scrollListToTop();
        rebuildEntries();
        return browserStateToJson (*this);
    }

    if (command == "preview_audio")
    {
        const auto file = resolveBrowserFileArgument (arguments, entryList);

        if (! file.has_value() || ! file->existsAsFile() || ! isBrowserAudioFile (*file))
            return browserErrorResult ("Audio file is not available");

        previewAudioFile (*file);
        return okObject ({{"selectedAudio",
                           browserSelectedAudioToJson (previewFile, getTagsForFile (previewFile.getFullPathName()))}});
    }

    if (command == "stop_preview")
    {
        samplePreview->stopPlayback();
        return okObject ({});
    }

    if (command == "list_folder_slots")
        return okObject ({{"folderSlots", browserStateToJson (*this)["folderSlots"]}});

    if (command == "find_samples")
        return findSamples (arguments);

    if (command == "get_analyze_status")
        return browserAnalyzeStatusResult (isTagAnalysisRunning());

    if (auto changed = handleMcpChange (command, arguments))
        return *changed;

    return browserErrorResult ("Unknown browser MCP tool: " + command);
}

juce::var DesktopBrowserWorkspace::findSamples (const juce::var& arguments, int maxEntries) const
{
    const auto folderPath = browserStringArgument (arguments, "folderPath").trim();
    const auto folder = folderPath.isEmpty()
                            ? currentFolder
                            : (folderPath.startsWithChar ('/') ? juce::File (folderPath) : juce::File());

    if (folder == juce::File() || ! folder.isDirectory())
        return browserErrorResult ("Folder is not available");

    const auto query = browserStringArgument (arguments, "query").trim().toLowerCase();
    const auto recursive = browserArgument (arguments, "recursive").isBool() &&
                           static_cast<bool> (browserArgument (arguments, "recursive"));
    const auto limit =
        static_cast<int> (std::clamp<juce::int64> (browserIntArgument (arguments, "limit", 100), 1, 500));
    const auto tags = readAvailableBrowserTags (arguments, getAvailableAudioTags());

    juce::Array<juce::var> results;
    auto truncated = false;
    int walked = 0;

    // Files in listing order, hidden (dot) names skipped and links followed without cycles; the
    // walk ends at the limit (the same answer as a whole listing filtered) or at the entry bound.
    // Folders count towards the bound too: a tree of empty folders is a long walk as well.
    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, recursive, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
             juce::File::FollowSymlinks::noCycles))
    {
        if (results.size() >= limit)
            break;

        if (++walked > maxEntries)
        {
            truncated = true;
            break;
        }

        if (entry.isDirectory())
            continue;

        const auto& file = entry.getFile();

        if (! isBrowserAudioFileName (file.getFileName()))
            continue;

        if (query.isNotEmpty() && ! file.getFileName().toLowerCase().contains (query))
            continue;

        const auto fileTags = getTagsForFile (file.getFullPathName());

        if (! tags.isEmpty() && std::none_of (tags.begin(), tags.end(),
                                              [&] (const juce::String& tag) { return fileTags.contains (tag, true); }))
            continue;

        auto* result = new juce::DynamicObject();
        result->setProperty ("name", file.getFileName());
        result->setProperty ("path", file.getFullPathName());
        juce::Array<juce::var> tagList;

        for (const auto& tag : fileTags)
            tagList.add (tag);

        result->setProperty ("tags", tagList);
        results.add (result);
    }

    auto answer = okObject ({{"folderPath", folder.getFullPathName()}, {"recursive", recursive}, {"results", results}});

    if (truncated)
        answer.getDynamicObject()->setProperty ("truncated", true);

    return answer;
}

} // namespace qo::desktop
