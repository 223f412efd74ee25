/*
 * Holds the steps stem separations share: the render and service run on the worker, the opening of
 * the import edit, and the cleanup. The worker hands over its outcome only through the shared work
 * record and posts the completion as its last act, so the message thread can read the record
 * without a lock. The caller then ends the work, which also frees the service it claimed
 * beforehand.
 */
#include "desktop/stems/StemSeparationContext.h"

#include "desktop/stems/StemTargets.h"
#include "desktop/undo/DesktopEditTransactions.h"

#include <sys/stat.h>

namespace qo::desktop
{

juce::String
startStemSeparation (const StemSeparationContext& context, const std::shared_ptr<StemSeparationWork>& work,
                     StemSourceRender renderSource, const juce::String& folderPrefix, const juce::String& renderFailure,
                     ui::StemSeparationTarget target, const juce::String& key,
                     std::function<void (const runtime::LalalAiStemSeparationService::Progress&)> onProgress,
                     std::function<void()> onComplete)
{
    auto& service = context.service;
    // Copied out of the context because the worker's lambda runs after this function has returned.
    const auto post = context.postToMessageThread;
    // The source file and the download folder are not known yet; the worker fills them in after
    // the render.
    const runtime::LalalAiStemSeparationService::Request request{
        context.apiBaseUrl, key, {}, {}, lalalStemIdForTarget (target), stemSeparationTargetLabel (target)};
    const auto started = context.startWorker (
        [work, &service, post, request, renderSource = std::move (renderSource), folderPrefix, renderFailure,
         onProgress = std::move (onProgress), onComplete = std::move (onComplete)]
        {
            // The source renders here, off the message thread, from what the flow captured there.
            const auto rendered = renderSource ([&service] { return service.isCancelRequested(); });
            // Stored before the outcome is looked at, so that the cleanup finds the file even when
            // the run goes no further.
            work->sourceFile = rendered.file;
            work->request = request;

            // Tested before the render's success: a render stopped by the cancel has no file and
            // would otherwise be reported as an error.
            if (service.isCancelRequested())
                work->result.cancelled = true;
            else if (! rendered.success)
                work->result.error = rendered.error.isNotEmpty() ? rendered.error : renderFailure;
            else if (work->downloadFolder = makeStemDownloadFolder (rendered.file, folderPrefix);
                     work->downloadFolder == juce::File())
                work->result.error = "Could not make a folder for the LALAL.AI results.";
            else
            {
                work->request.sourceFile = rendered.file;
                work->request.downloadFolder = work->downloadFolder;
                // The report is captured by value, since the posted call runs after this callback
                // has returned.
                work->result = service.separate (work->request, [post, onProgress] (const auto& progress)
                                                 { post ([onProgress, progress] { onProgress (progress); }); });
            }

            // Reached from every branch, so a started worker always posts its completion; failures
            // travel in `work->result`.
            post (onComplete);
        });

    return started ? juce::String() : juce::String ("Could not start the LALAL.AI separation.");
}

// Also works for a run that never reached the worker: with no files in the record, only the last
// two steps have an effect.
void endStemSeparationWork (const StemSeparationContext& context, const StemSeparationWork& work)
{
    work.sourceFile.deleteFile();
    deleteStemDownloads (work.result, work.downloadFolder);
    context.releaseService();
    context.setControlsEnabled (true);
}

// Checked before, so the import never joins an edit it did not open and could later revert, and
// again after, in case the new edit did not open.
bool beginStemImportEdit (DesktopEditTransactions& edits, const juce::String& undoName)
{
    if (edits.isProjectEditOpen())
        return false;

    edits.beginProjectEdit (undoName);
    return edits.isProjectEditOpen();
}

juce::File makeStemDownloadFolder (const juce::File& sourceRender, const juce::String& prefix)
{
    // `mkdir` creates just this last level and fails if the name exists, so the render's own
    // folder has to be there already.
    const auto folder = sourceRender.getParentDirectory().getChildFile (prefix + juce::Uuid().toString());

    // Made private at once: the downloads are the user's audio and the render folder may be shared.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};

    return folder;
}

// Tracks are removed one by one first, which also covers a file outside the folder. An empty
// folder means the run ended before one was made.
void deleteStemDownloads (const runtime::LalalAiStemSeparationService::Result& result, const juce::File& folder)
{
    for (const auto& track : result.tracks)
        if (track.file.existsAsFile())
            track.file.deleteFile();

    // juce::File::deleteRecursively removes a link itself and does not descend into it.
    if (folder != juce::File() && folder.isDirectory())
        folder.deleteRecursively (false);
}

void deleteUploadedStemSource (const StemSeparationContext& context, const juce::String& key,
                               const juce::String& sourceId)
{
    const auto id = sourceId.trim();

    if (id.isEmpty() || context.startDeletionWorker == nullptr)
        return;

    const auto base = context.apiBaseUrl;
    const auto post = context.postToMessageThread;
    context.startDeletionWorker (
        [base, key, id, post]
        {
            // Local to this call, so the shared client is free for the next separation while the
            // deletion runs.
            runtime::LalalAiStemSeparationService service;
            const auto result = service.deleteSource (base, key, id);

            if (result.ok || post == nullptr)
                return;

            post (
                [error = result.error]
                {
                    juce::Logger::writeToLog ("QO Studio LALAL.AI: remote source delete failed" +
                                              (error.isNotEmpty() ? " - " + error : juce::String()));
                });
        });
}

} // namespace qo::desktop
