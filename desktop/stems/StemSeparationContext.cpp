#include "desktop/stems/StemSeparationContext.h"

#include <sys/stat.h>

namespace qo::desktop
{

juce::File makeStemDownloadFolder (const juce::File& sourceRender, const juce::String& prefix)
{
    const auto folder = sourceRender.getParentDirectory().getChildFile (prefix + juce::Uuid().toString());

    // Made private at once: the downloads are the user's audio and the render folder may be shared.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};

    return folder;
}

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
