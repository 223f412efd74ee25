/*
 * Works out what a drag carries and which pad it is over, shows that pad, and on a drop passes the
 * content on. Nothing is remembered between enter, move and drop: dropTargetAt() finds the target
 * afresh each time. Operating system files, browser samples and rendered timeline material all end
 * in loadFileIntoPad(), while plug-ins go to setPadInstrumentPlugin. Failures reach the host
 * through reportImportFailure(), and each way out of a drop clears the highlight.
 */
#include "audio/files/AudioFileHeaderProbe.h"
#include "ui/pads/BrowserAudioFileDrag.h"
#include "ui/pads/PadsWorkspaceComponent.h"

// The pads page as a drop target: audio files from the operating system or the sample browser,
// instrument plug-ins from the sample browser and the song page's timeline clips and ranges, onto
// a pad cell or the details' waveform (the selected pad). Drops are taken in PADS and NOTES only.
namespace qo::ui
{
namespace
{
    // A missing property and one that is not text both read as empty; a number is not turned into
    // text.
    juce::String textProperty (const juce::var& object, const char* key)
    {
        const auto value = object.getProperty (key, {});
        return value.isString() ? value.toString() : juce::String();
    }

    // Missing, text and boolean values read as 0, so callers cannot tell them from a stored 0. A
    // double loses its fraction: 12.7 gives 12.
    int numberProperty (const juce::var& object, const char* key)
    {
        const auto value = object.getProperty (key, {});
        return value.isInt() || value.isInt64() || value.isDouble() ? static_cast<int> (value) : 0;
    }
} // namespace

std::optional<domain::ExternalPluginInsertState>
PadsWorkspaceComponent::pluginFromDragDescription (const juce::var& description)
{
    // The type tag tells an instrument drag from the others, which get an empty result and can be
    // tried as something else.
    if (! description.isObject() ||
        description.getProperty ("type", {}).toString() != "qostudio.browserInstrumentPlugin")
        return std::nullopt;

    const auto plugin = description.getProperty ("plugin", {});

    if (! plugin.isObject())
        return std::nullopt;

    domain::ExternalPluginInsertState state;
    state.name = textProperty (plugin, "name").toStdString();
    state.descriptiveName = textProperty (plugin, "descriptiveName").toStdString();
    state.formatName = textProperty (plugin, "formatName").toStdString();
    state.identifier = textProperty (plugin, "identifier").toStdString();
    state.fileOrIdentifier = textProperty (plugin, "fileOrIdentifier").toStdString();
    state.manufacturerName = textProperty (plugin, "manufacturerName").toStdString();
    state.category = textProperty (plugin, "category").toStdString();
    state.version = textProperty (plugin, "version").toStdString();
    state.stateBase64 = textProperty (plugin, "stateBase64").toStdString();
    state.sharedInstanceId = textProperty (plugin, "sharedInstanceId").toStdString();

    // 0 stands for no note given and becomes 60. Other values are limited to 36 to 96: 20 becomes
    // 36 and 100 becomes 96.
    const auto note = numberProperty (plugin, "padNoteMidi");
    state.padNoteMidi = note != 0 ? std::clamp (note, 36, 96) : 60;
    state.uniqueId = numberProperty (plugin, "uniqueId");
    state.deprecatedUid = numberProperty (plugin, "deprecatedUid");

    // The hover test and the drop both use this function, so a state that is not valid is turned
    // down in both.
    if (! state.isValid())
        return std::nullopt;

    return state;
}

// The first match in list order wins and the rest are ignored: of three files with only the last
// two readable, the second is used. Relative paths are skipped before a juce::File is made from
// them, as that class expects absolute ones.
std::optional<juce::File> PadsWorkspaceComponent::firstReadableAudioFile (const juce::StringArray& paths)
{
    // Asked for every drag entry and move: headers only. The import decodes the dropped file
    // and reports one that only looked like audio.
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path) && audio::probeAudioFileHeader (juce::File (path)).readable)
            return juce::File (path);

    return std::nullopt;
}

PadsWorkspaceComponent::DropTarget PadsWorkspaceComponent::dropTargetAt (juce::Point<int> pagePoint) const
{
    // The default result has kind 0, which callers treat as no target.
    if (! isShowing() || padMode == 2 || padMode == 3 || padMode == 4)
        return {};

    // The waveform is asked before the grid and counts only while the selected pad exists in the
    // project. Each child gets the point in its own coordinates.
    if (padDetails != nullptr && padDetails->isPointInWaveform (padDetails->getLocalPoint (this, pagePoint)) &&
        session.findPadTrack (session.getSelectedPadTrackId()) != nullptr)
        return {2, session.getSelectedPadTrackId()};

    if (const auto pad = padGrid.padTrackIdAt (padGrid.getLocalPoint (this, pagePoint)))
        return {1, *pad};

    return {};
}

// Sets both highlights on each call, so moving from a cell to the waveform turns the cell off, and
// kind 0 turns off both.
void PadsWorkspaceComponent::showDropTarget (const DropTarget& target)
{
    padGrid.setHighlightedPad (target.kind == 1 ? std::optional<domain::PadTrackId> (target.pad) : std::nullopt);
    padDetails->setFileDropHighlight (target.kind == 2);
}

void PadsWorkspaceComponent::clearDropTarget()
{
    padGrid.setHighlightedPad (std::nullopt);
    padDetails->setFileDropHighlight (false);
}

runtime::PadSampleReplacementResult PadsWorkspaceComponent::loadFileIntoPad (const domain::PadTrackId& pad,
                                                                             const juce::File& file,
                                                                             const juce::String& displayName)
{
    // A host callback replaces the session's own loading entirely; the session is used only when
    // none is set.
    if (replacePadSample)
        return replacePadSample (pad, file, displayName);

    return session.loadAudioFileIntoPad (pad, file, auditionEngine, displayName, false);
}

void PadsWorkspaceComponent::reportImportFailure (const juce::String& message)
{
    if (onAudioImportFailed)
        onAudioImportFailed (message);
}

//==============================================================================
bool PadsWorkspaceComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Judges the files alone. Mode and position are left to dropTargetAt(), so an accepted drag
    // can still end without a target.
    return firstReadableAudioFile (files).has_value();
}

void PadsWorkspaceComponent::fileDragEnter (const juce::StringArray&, int x, int y)
{
    showDropTarget (dropTargetAt ({x, y}));
}

void PadsWorkspaceComponent::fileDragMove (const juce::StringArray& files, int x, int y)
{
    // A move is handled like an entry, because the point may have crossed onto another pad.
    fileDragEnter (files, x, y);
}

void PadsWorkspaceComponent::fileDragExit (const juce::StringArray&)
{
    clearDropTarget();
}

void PadsWorkspaceComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The file is looked up again, since the hover test kept only a yes or no.
    const auto file = firstReadableAudioFile (files);

    if (! file.has_value())
    {
        clearDropTarget();
        return;
    }

    const auto target = dropTargetAt ({x, y});
    clearDropTarget();

    if (target.kind == 0)
        return;

    if (const auto result = loadFileIntoPad (target.pad, *file, {}); ! result.ok)
        reportImportFailure (result.message);
}

//==============================================================================
bool PadsWorkspaceComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // The browser's audio file is taken as the same file dropped from the file manager.
    if (const auto file = browserAudioFileFromDragDescription (details.description))
        return isInterestedInFileDrag (juce::StringArray (file->getFullPathName()));

    // Plug-ins are of interest only if the host can assign them.
    if (setPadInstrumentPlugin && pluginFromDragDescription (details.description).has_value())
        return true;

    // The engine is required because the drop passes it to the renderer.
    return auditionEngine != nullptr && timelineRenderer.isTimelineDrag &&
           timelineRenderer.isTimelineDrag (details.description);
}

void PadsWorkspaceComponent::itemDragEnter (const SourceDetails& details)
{
    showDropTarget (dropTargetAt (details.localPosition));
}

void PadsWorkspaceComponent::itemDragMove (const SourceDetails& details)
{
    itemDragEnter (details);
}

void PadsWorkspaceComponent::itemDragExit (const SourceDetails&)
{
    clearDropTarget();
}

void PadsWorkspaceComponent::itemDropped (const SourceDetails& details)
{
    if (const auto file = browserAudioFileFromDragDescription (details.description))
    {
        // filesDropped() finds the target and clears the highlight itself, so nothing else is left
        // to do for a browser file.
        filesDropped (juce::StringArray (file->getFullPathName()), details.localPosition.x, details.localPosition.y);
        return;
    }

    const auto target = dropTargetAt (details.localPosition);

    if (const auto plugin = pluginFromDragDescription (details.description))
    {
        clearDropTarget();

        // Over a pad, a missing callback and a refused assignment are reported alike. A drop
        // beside the pads ends silently.
        if (target.kind != 0 && ! (setPadInstrumentPlugin && setPadInstrumentPlugin (target.pad, *plugin)))
            reportImportFailure ("INSTRUMENT ASSIGN FAILED");

        return;
    }

    // Stricter than the hover test: render must be set too, because calling an empty std::function
    // throws.
    const auto isTimeline = auditionEngine != nullptr && timelineRenderer.isTimelineDrag && timelineRenderer.render &&
                            timelineRenderer.isTimelineDrag (details.description);

    if (! isTimeline || target.kind == 0)
    {
        clearDropTarget();
        return;
    }

    const auto rendered = timelineRenderer.render (details.description, *auditionEngine);

    if (! rendered.ok)
    {
        clearDropTarget();
        reportImportFailure (rendered.error);
        return;
    }

    const auto result = loadFileIntoPad (target.pad, rendered.file, rendered.displayName);
    clearDropTarget();
    // The rendered file is only a carrier for the import. It is deleted after the load has
    // returned, whether that worked or not; the result already holds the message needed below.
    rendered.file.deleteFile();

    if (! result.ok)
        reportImportFailure (result.message);
}

} // namespace qo::ui
