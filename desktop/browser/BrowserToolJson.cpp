/*
 * Builds the JSON answers that describe the browser. The state function reads the page through its
 * getters and passes plain values to the smaller builders, each of which makes a new object and
 * hands it over as a var. Rows are described from what the listing already holds, whereas folder
 * slots and the selected audio ask the disk each time, so a state answer costs some file access
 * however few rows it has.
 */
#include "desktop/browser/BrowserToolJson.h"

#include "desktop/browser/BrowserPluginDescription.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "project/AudioAssetImport.h"

namespace qo::desktop
{

namespace
{
    // An empty list still becomes an array, so a reader finds [] and not null.
    juce::var textArray (const juce::StringArray& texts)
    {
        juce::Array<juce::var> array;

        for (const auto& text : texts)
            array.add (text);

        return array;
    }

    const juce::String& rowType (const BrowserEntry& row)
    {
        // Made once and returned by reference, so a row costs no new text. The order of the tests
        // below matters: a row flagged as both parent and folder is reported as "parent".
        static const juce::String instrument ("instrument"), parent ("parent"), folder ("folder"), audio ("audio");

        if (row.isInstrument)
            return instrument;

        if (row.isParent)
            return parent;

        return row.isFolder ? folder : audio;
    }

    /** A row's keys, made once: a folder of thousands of files answers thousands of rows, and
        each name made from its text is a look-up in JUCE's shared, locked pool of names. */
    struct RowKeys
    {
        const juce::Identifier index{"index"}, type{"type"}, name{"name"}, path{"path"}, selected{"selected"},
            tags{"tags"}, plugin{"plugin"};
    };

    const RowKeys& rowKeys()
    {
        // Created when the first row is described and shared by all later ones.
        static const RowKeys keys;
        return keys;
    }
} // namespace

juce::var browserRowToJson (const BrowserEntry& row, int index, bool selected, const juce::StringArray& tags)
{
    const auto& keys = rowKeys();
    // Reference counted: the var made on return takes hold of the object and the last var to let
    // go deletes it, so no delete belongs here. The other builders rely on the same rule.
    auto* object = new juce::DynamicObject();
    object->setProperty (keys.index, index);
    object->setProperty (keys.type, rowType (row));
    object->setProperty (keys.name, browserEntryDisplayName (row));
    // An instrument row is described by its plugin's identifier, as its file is not what names it.
    object->setProperty (keys.path,
                         row.isInstrument ? juce::String (row.plugin.fileOrIdentifier) : row.file.getFullPathName());
    object->setProperty (keys.selected, selected);
    // Tags passed in for any other kind of row are ignored, but the key is still written as an
    // empty array, so each row has the same shape.
    object->setProperty (keys.tags,
                         ! row.isInstrument && ! row.isParent && ! row.isFolder ? textArray (tags) : textArray ({}));
    object->setProperty (keys.plugin, row.isInstrument ? browserPluginDescriptionToJson (row.plugin) : juce::var());
    return object;
}

juce::var browserAudioMetadataToJson (const juce::File& file)
{
    const auto info = project::readAudioFileInfo (file);

    // Returns a void var, which JUCE writes as null, so a file that cannot be read is told apart
    // from one with zero length.
    if (! info.valid)
        return {};

    auto* object = new juce::DynamicObject();
    object->setProperty ("sampleRate", info.sampleRate);
    object->setProperty ("channels", static_cast<int> (info.numChannels));
    // Kept in 64 bits: an int ends at 2,147,483,647 samples, about 12.4 hours at 48 kHz.
    object->setProperty ("lengthSamples", static_cast<juce::int64> (info.lengthInSamples));
    object->setProperty ("durationSeconds", info.durationSeconds);
    object->setProperty ("detectedExtension", info.formatExtension);
    return object;
}

juce::var browserSelectedAudioToJson (const juce::File& file, const juce::StringArray& tags)
{
    // An empty File fails this test as well, so having no preview also answers null, and the
    // header is read only for a file that exists.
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
        // The comparison with an empty File comes first, so an unassigned slot never asks the
        // disk.
        const auto assigned = folder != juce::File() && folder.isDirectory();
        auto* object = new juce::DynamicObject();
        // The number comes from the position alone: the first folder is slot 3 and the eighth is
        // slot 10. The list must therefore hold an empty File for an unassigned slot, or the later
        // ones would move down.
        object->setProperty ("slotIndex", static_cast<int> (slot) + 3);
        // A folder that has gone from the disk looks just like a slot never filled: the label is
        // EMPTY and the path is blank.
        object->setProperty ("buttonLabel", assigned ? folder.getFileName() : juce::String ("EMPTY"));
        object->setProperty ("path", assigned ? folder.getFullPathName() : juce::String());
        object->setProperty ("assigned", assigned);
        slots.add (object);
    }

    return slots;
}

juce::var browserTagStateToJson (const juce::StringArray& availableTags, const juce::StringArray& activeFilters)
{
    // Leaves out "ok" because the state answer nests this object under "tagState"; a command
    // returning it by itself has to add the flag.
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
    // Filled in rising slot order and without gaps, since browserFolderSlotsToJson numbers the
    // folders by position.
    std::vector<juce::File> slots;

    for (int slot = DesktopBrowserWorkspace::firstFolderSlot; slot <= DesktopBrowserWorkspace::lastFolderSlot; ++slot)
        slots.push_back (page.getFolderSlot (slot));

    juce::Array<juce::var> items;
    const auto& rows = page.entries();

    // The position becomes the row's "index", the kind of number resolveBrowserFileArgument looks
    // up in its rows. It names the same row only while the list stays unchanged.
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        const auto path = row.isInstrument ? juce::String (row.plugin.fileOrIdentifier) : row.file.getFullPathName();
        // Several rows can be selected at once: the one at the page's selected index and each
        // highlighted one. Instrument rows count by index alone.
        const auto selected = static_cast<int> (index) == page.getSelectedIndex() ||
                              (! row.isInstrument && page.isEntryHighlighted (path, row.isParent));
        items.add (
            browserRowToJson (row, static_cast<int> (index), selected, page.getEntryTags (static_cast<int> (index))));
    }

    const auto& preview = page.getPreviewFile();
    auto* object = new juce::DynamicObject();
    object->setProperty ("ok", true);
    // Any mode other than the instruments one is reported as "files".
    object->setProperty ("category",
                         page.getBrowserMode() == DesktopBrowserWorkspace::instrumentsMode ? "instruments" : "files");
    object->setProperty ("currentFolder", page.getCurrentFolder().getFullPathName());
    object->setProperty ("search", page.getSearchText());
    object->setProperty ("tagState", browserTagStateToJson (page.getAvailableAudioTags(), page.getActiveTagFilters()));
    object->setProperty ("folderSlots", browserFolderSlotsToJson (slots));
    // Reads the previewed file's header again for each state answer; the result is null while no
    // such file exists.
    object->setProperty ("selectedAudio",
                         browserSelectedAudioToJson (preview, page.getTagsForFile (preview.getFullPathName())));
    object->setProperty ("analyzeTagsInProgress", page.isTagAnalysisRunning());
    object->setProperty ("items", items);
    return object;
}

} // namespace qo::desktop
