/*
 * Puts audio into pads, brings back samples kept for undo, and deletes asset files that are no
 * longer needed. Loading and undo both swap the pad's source first and ask about the replaced file
 * afterwards, because that test looks at what the live project and the undo entries refer to at
 * that moment. Files made by jobs that were not applied have a separate path, which works with the
 * directories captured for the job.
 */
#include "runtime/ProjectSession.h"

#include "project/ProjectAssetRoots.h"
#include "runtime/PadAssetUsage.h"

#include <juce_events/juce_events.h>

#include <string>

namespace qo::runtime
{

PadSampleReplacementResult ProjectSession::loadAudioFileIntoPad (const domain::PadTrackId& padTrackId,
                                                                 const juce::File& file,
                                                                 audio::PadAuditionEngine* engine,
                                                                 const juce::String& displayName,
                                                                 bool keepReplacedAssetFile)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    PadSampleReplacementResult result;

    if (findPadTrack (padTrackId) == nullptr)
    {
        result.message = "Selected pad is not available.";
        return result;
    }

    if (! file.existsAsFile())
    {
        result.message = "Dropped file is not available.";
        return result;
    }

    const project::ProjectAssetRoots roots (sessionDirectory, projectLocation);
    // The import comes before any change, so a file that cannot be decoded leaves the pad, its
    // undo entry and its playback as they were.
    auto imported = project::importAudioFileAsAsset (file, roots, audioImportOptions);

    if (! imported.succeeded)
    {
        result.message = imported.message.isNotEmpty() ? imported.message
                                                       : juce::String ("Selected file could not be decoded as audio.");
        return result;
    }

    if (engine != nullptr)
        engine->stopPad (padTrackId);

    auto* pad = findPadTrack (padTrackId);
    std::optional<domain::AudioAssetReference> replacedAsset;

    // Copied out now, because setting the new source overwrites the reference, and the file test
    // at the end still needs it.
    if (pad->source().audioSample.has_value())
        replacedAsset = pad->source().audioSample->asset;

    auto newSource = std::move (imported.source);

    // A name of nothing but spaces trims to empty and leaves the imported name in place.
    if (const auto trimmedName = displayName.trim(); trimmedName.isNotEmpty())
        newSource.asset.displayName = trimmedName.toStdString();

    // The undo entry goes while the old sample is still in the pad, so a file shared by both is
    // kept at this point. The mix and the insert chain then return to their defaults, so the new
    // sample does not inherit the old one's settings.
    discardPadSampleUndo (padTrackId);
    pad->setMix (domain::PadTrackMixState{});
    pad->setInsertChain ({});
    // Copied before the next line moves the source away; the comparison below needs it.
    const auto newAsset = newSource.asset;
    pad->setAudioSampleSource (std::move (newSource));
    ++sampleGeneration;
    notePadSampleEdited();
    markPadTrackChanged (padTrackId);
    selectPadTrack (padTrackId);

    // Loading the same asset again must not remove the file the pad now plays, and a caller that
    // still wants the old file can keep it through the flag.
    if (! keepReplacedAssetFile && replacedAsset.has_value() && ! isSameAsset (*replacedAsset, newAsset))
        deleteAssetFileIfUnneeded (*replacedAsset);

    result.ok = true;
    return result;
}

bool ProjectSession::isPadSampleJobRunning (const domain::PadTrackId& padTrackId) const
{
    return busyPadTracks.count (padTrackId) > 0;
}

bool ProjectSession::hasPadSampleUndo (const domain::PadTrackId& padTrackId) const
{
    return padSampleUndo.count (padTrackId) > 0;
}

void ProjectSession::discardPadSampleUndo (const domain::PadTrackId& padTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto entry = padSampleUndo.find (padTrackId);

    if (entry == padSampleUndo.end())
        return;

    // Erased first, so the file rule does not count the entry being dropped as a user.
    const auto keptAsset = entry->second.asset;
    // The reference was copied out beforehand because the erase destroys the entry it belongs to.
    padSampleUndo.erase (entry);
    deleteAssetFileIfUnneeded (keptAsset);
}

bool ProjectSession::restorePadSampleUndo (const domain::PadTrackId& padTrackId, audio::PadAuditionEngine* engine)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto entry = padSampleUndo.find (padTrackId);

    if (entry == padSampleUndo.end())
        return false;

    auto* pad = findPadTrack (padTrackId);

    if (pad == nullptr)
    {
        padSampleUndo.erase (entry);
        return false;
    }

    if (engine != nullptr)
        engine->stopPad (padTrackId);

    std::optional<domain::AudioAssetReference> replacedAsset;

    if (pad->source().audioSample.has_value())
        replacedAsset = pad->source().audioSample->asset;

    // The entry is used up: the sample being replaced is not kept in turn, so there is no redo
    // from here, and its file may be deleted below. The pad's mix and insert chain stay as they
    // are, unlike in a load.
    auto kept = std::move (entry->second);
    padSampleUndo.erase (entry);
    const auto restoredAsset = kept.asset;
    pad->setAudioSampleSource (std::move (kept));
    ++sampleGeneration;
    notePadSampleEdited();
    markPadTrackChanged (padTrackId);

    if (replacedAsset.has_value() && ! isSameAsset (*replacedAsset, restoredAsset))
        deleteAssetFileIfUnneeded (*replacedAsset);

    return true;
}

//==============================================================================
void ProjectSession::deleteAssetFileIfUnneeded (const domain::AudioAssetReference& reference)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // A reference without an id or a path cannot be matched against its users. From here on, a
    // single remaining user is enough to keep the file: a pad, an undo entry, the sequencer text
    // or the hook.
    if (reference.assetId.empty() || reference.packageRelativeAssetPath.empty())
        return;

    if (isAssetReferencedByPads (project, reference))
        return;

    for (const auto& [pad, kept] : padSampleUndo)
        if (isSameAsset (kept.asset, reference))
            return;

    // Looks in the text stored in the project, since the sequencer can use a file that no pad
    // plays.
    if (isAssetPathNamedBySequencerState (project.sequencerStateJson(), reference.packageRelativeAssetPath))
        return;

    // The hook is optional; when it is unset, the decision rests on the other tests.
    if (assetStillNeeded && assetStillNeeded (reference))
        return;

    const project::ProjectAssetRoots roots (sessionDirectory, projectLocation);
    const auto file = roots.resolveAssetFile (reference);

    if (file == juce::File() || ! file.existsAsFile())
        return;

    // The saved project document may name any file of the package, and so may an undo step
    // taken before the save: such a file outlives the session's interest in it.
    if (projectLocation != juce::File() && file.isAChildOf (projectLocation))
        return;

    file.deleteFile();
}

void ProjectSession::deleteUnappliedJobFile (const domain::AudioAssetReference& reference,
                                             const juce::File& capturedSessionDirectory,
                                             const juce::File& capturedPackageLocation)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (reference.assetId.empty() || reference.packageRelativeAssetPath.empty())
        return;

    if (isAssetReferencedByPads (project, reference))
        return;

    for (const auto& [pad, kept] : padSampleUndo)
        if (isSameAsset (kept.asset, reference))
            return;

    // The captured directories are used because another project may have been adopted while the
    // job ran; the session's current ones would then lead to the wrong place.
    const project::ProjectAssetRoots roots (capturedSessionDirectory, capturedPackageLocation);

    if (const auto file = roots.resolveAssetFile (reference); file != juce::File() && file.existsAsFile())
        file.deleteFile();
}

} // namespace qo::runtime
