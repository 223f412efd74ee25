#include "desktop/browser/BrowserFolderWalk.h"
#include "desktop/browser/BrowserPluginDescription.h"
#include "desktop/browser/BrowserSampleQuery.h"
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

    const BrowserSampleQuery query (browserStringArgument (arguments, "query").trim());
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
    // Folders count towards the bound too: a tree of empty folders is a long walk as well. The
    // walk reads only each folder's own entries, never a file's details: a name that is no
    // match costs no string and no lookup.
    walkBrowserFolder (folder, recursive,
                       [&] (const std::string& parentPath, const BrowserFolderEntry& entry)
                       {
                           if (results.size() >= limit)
                               return false;

                           if (++walked > maxEntries)
                           {
                               truncated = true;
                               return false;
                           }

                           if (entry.isFolder || ! query.matches (entry.name))
                               return true;

                           const auto name =
                               juce::String::fromUTF8 (entry.name.data(), static_cast<int> (entry.name.size()));
                           const auto path =
                               juce::String::fromUTF8 (parentPath.data(), static_cast<int> (parentPath.size())) + name;
                           const auto fileTags = getTagsForFile (path);

                           if (! tags.isEmpty() &&
                               std::none_of (tags.begin(), tags.end(),
                                             [&] (const juce::String& tag) { return fileTags.contains (tag, true); }))
                               return true;

                           juce::Array<juce::var> tagList;

                           for (const auto& tag : fileTags)
                               tagList.add (tag);

                           auto* result = new juce::DynamicObject();
                           result->setProperty ("name", name);
                           result->setProperty ("path", path);
                           result->setProperty ("tags", tagList);
                           results.add (result);
                           return true;
                       });

    auto answer = okObject ({{"folderPath", folder.getFullPathName()}, {"recursive", recursive}, {"results", results}});

    if (truncated)
        answer.getDynamicObject()->setProperty ("truncated", true);

    return answer;
}

} // namespace qo::desktop
