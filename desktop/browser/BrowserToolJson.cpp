#include "desktop/browser/BrowserToolJson.h"

#include "desktop/browser/BrowserPluginDescription.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "project/AudioAssetImport.h"

namespace qo::desktop
{

namespace
{
    juce::var textArray (const juce::StringArray& texts)
    {
        juce::Array<juce::var> array;

        for (const auto& text : texts)
            array.add (text);

        return array;
    }

    juce::String rowType (const BrowserEntry& row)
    {
        if (row.isInstrument)
            return "instrument";

        if (row.isParent)
            return "parent";

        return row.isFolder ? "folder" : "audio";
    }
} // namespace

juce::var browserRowToJson (const BrowserEntry& row, int index, bool selected, const juce::StringArray& tags)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("index", index);
    object->setProperty ("type", rowType (row));
    object->setProperty ("name", browserEntryDisplayName (row));
    object->setProperty ("path",
                         row.isInstrument ? juce::String (row.plugin.fileOrIdentifier) : row.file.getFullPathName());
    object->setProperty ("selected", selected);
    object->setProperty ("tags",
                         ! row.isInstrument && ! row.isParent && ! row.isFolder ? textArray (tags) : textArray ({}));
    object->setProperty ("plugin", row.isInstrument ? browserPluginDescriptionToJson (row.plugin) : juce::var());
    return object;
}

juce::var browserAudioMetadataToJson (const juce::File& file)
{
    const auto info = project::readAudioFileInfo (file);

    if (! info.valid)
        return {};

    auto* object = new juce::DynamicObject();
    object->setProperty ("sampleRate", info.sampleRate);
    object->setProperty ("channels", static_cast<int> (info.numChannels));
    object->setProperty ("lengthSamples", static_cast<juce::int64> (info.lengthInSamples));
    object->setProperty ("durationSeconds", info.durationSeconds);
    object->setProperty ("detectedExtension", info.formatExtension);
    return object;
}

juce::var browserSelectedAudioToJson (const juce::File& file, const juce::StringArray& tags)
{
    if (! file.existsAsFile())
        return {};

    auto* object = new juce::DynamicObject();
    object->setProperty ("name", file.getFileName());
    object->setProperty ("path", file.getFullPathName());
    object->setProperty ("tags", textArray (tags));
    object->setProperty ("metadata", browserAudioMetadataToJson (file));
    return object;
}

juce::var browserFolderSlotsToJson (const std::vector<juce::File>& slotFolders)
{
    juce::Array<juce::var> slots;

    for (std::size_t slot = 0; slot < slotFolders.size(); ++slot)
    {
        const auto& folder = slotFolders[slot];
        const auto assigned = folder != juce::File() && folder.isDirectory();
        auto* object = new juce::DynamicObject();
        object->setProperty ("slotIndex", static_cast<int> (slot) + 3);
        object->setProperty ("buttonLabel", assigned ? folder.getFileName() : juce::String ("EMPTY"));
        object->setProperty ("path", assigned ? folder.getFullPathName() : juce::String());
        object->setProperty ("assigned", assigned);
        slots.add (object);
    }

    return slots;
}

juce::var browserTagStateToJson (const juce::StringArray& availableTags, const juce::StringArray& activeFilters)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("tags", textArray (availableTags));
    object->setProperty ("activeTagFilters", textArray (activeFilters));
    return object;
}

juce::var browserAnalyzeStatusResult (bool inProgress)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", true);
    object->setProperty ("analyzeTagsInProgress", inProgress);
    return object;
}

juce::var browserErrorResult (const juce::String& error)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", false);
    object->setProperty ("error", error);
    return object;
}

juce::var browserStateToJson (const DesktopBrowserWorkspace& page)
{
    std::vector<juce::File> slots;

    for (int slot = DesktopBrowserWorkspace::firstFolderSlot; slot <= DesktopBrowserWorkspace::lastFolderSlot; ++slot)
        slots.push_back (page.getFolderSlot (slot));

    juce::Array<juce::var> items;
    const auto& rows = page.entries();

    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        const auto path = row.isInstrument ? juce::String (row.plugin.fileOrIdentifier) : row.file.getFullPathName();
        const auto selected = static_cast<int> (index) == page.getSelectedIndex() ||
                              (! row.isInstrument && page.isEntryHighlighted (path, row.isParent));
        items.add (
            browserRowToJson (row, static_cast<int> (index), selected, page.getEntryTags (static_cast<int> (index))));
    }

    const auto& preview = page.getPreviewFile();
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", true);
    object->setProperty ("category",
                         page.getBrowserMode() == DesktopBrowserWorkspace::instrumentsMode ? "instruments" : "files");
    object->setProperty ("currentFolder", page.getCurrentFolder().getFullPathName());
    object->setProperty ("search", page.getSearchText());
    object->setProperty ("tagState", browserTagStateToJson (page.getAvailableAudioTags(), page.getActiveTagFilters()));
    object->setProperty ("folderSlots", browserFolderSlotsToJson (slots));
    object->setProperty ("selectedAudio",
                         browserSelectedAudioToJson (preview, page.getTagsForFile (preview.getFullPathName())));
    object->setProperty ("analyzeTagsInProgress", page.isTagAnalysisRunning());
    object->setProperty ("items", items);
    return object;
}

} // namespace qo::desktop
