#pragma once

#include "runtime/render/TimelineRenderRecords.h"
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "ui/pads/StemSeparationTarget.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;

/**
    What the pad and SONG stem separations are given by the controller: the project, its
    engine and edits, the shared service client (whose cancel flag the controller raises at
    shutdown), the key, the one busy flag every stem operation holds, the STEMS page's status
    line and key buttons, the stem worker and the source-deletion worker, and the post back to
    the message thread (dropped once the controller is gone).

    Message thread; the references outlive the flows.
*/
struct StemSeparationContext
{
    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    DesktopEditTransactions& edits;
    runtime::LalalAiStemSeparationService& service;
    juce::String apiBaseUrl;

    /** The stored key, normalised; empty when none. */
    std::function<juce::String()> loadKey;
    /** Claims the stem service in one step; false when a check or separation holds it. */
    std::function<bool()> holdService;
    std::function<void()> releaseService;
    std::function<void (const juce::String& text, bool isError)> showStatus;
    /** Enables or disables the STEMS page's key buttons. */
    std::function<void (bool enabled)> setControlsEnabled;
    /** Starts work on the stem worker; false when it cannot start (shutting down). */
    std::function<bool (std::function<void()> work)> startWorker;
    /** Starts work on the source-deletion worker; false when it cannot start. */
    std::function<bool (std::function<void()> work)> startDeletionWorker;
    /** Runs the call on the message thread while the controller lives. */
    std::function<void (std::function<void()> call)> postToMessageThread;
};

/** What every separation keeps from its start to its end: the source render, the folder its
    downloads go to, the request and the result. The worker writes them before it posts the
    completion; the message thread reads them from there on. */
struct StemSeparationWork
{
    juce::File sourceFile;
    juce::File downloadFolder;
    runtime::LalalAiStemSeparationService::Request request;
    runtime::LalalAiStemSeparationService::Result result;
};

/** The render of a separation's source, run on the stem worker; it may stop early, without a
    file, once `stopped` answers true (the service's cancel). */
using StemSourceRender = std::function<runtime::TimelineAudioClipRenderResult (const std::function<bool()>& stopped)>;

/** Runs the separation on the stem worker: first `renderSource` (its file becomes the work's
    source, with a download folder "<prefix>..." beside it), then the service's run for
    `target` with `key`. Each progress report goes to `onProgress` and the end to `onComplete`,
    both on the message thread; a render that failed (`renderFailure` when it does not say why)
    or was cancelled ends as a failed or cancelled result without a request. Empty when the
    worker started, else why not; the caller ends the work then. */
juce::String
startStemSeparation (const StemSeparationContext& context, const std::shared_ptr<StemSeparationWork>& work,
                     StemSourceRender renderSource, const juce::String& folderPrefix, const juce::String& renderFailure,
                     ui::StemSeparationTarget target, const juce::String& key,
                     std::function<void (const runtime::LalalAiStemSeparationService::Progress&)> onProgress,
                     std::function<void()> onComplete);

/** Every end of a separation: the source render and the downloads deleted, the service freed,
    the key buttons enabled again. */
void endStemSeparationWork (const StemSeparationContext& context, const StemSeparationWork& work);

/** Opens the import's own project edit; false when another edit is already open. */
bool beginStemImportEdit (DesktopEditTransactions& edits, const juce::String& undoName);

/** A fresh folder for a separation's downloads beside its source render, made private (0700)
    from the start: "<prefix><32 hex digits>". An invalid file when it cannot be made. */
juce::File makeStemDownloadFolder (const juce::File& sourceRender, const juce::String& prefix);

/** Every downloaded track file that exists, then the folder with all it holds (links inside it
    are removed, not followed). */
void deleteStemDownloads (const runtime::LalalAiStemSeparationService::Result& result, const juce::File& folder);

/** Deletes the uploaded source at the service on the deletion worker with a client of its own;
    a failure is only logged. Nothing for an empty id. */
void deleteUploadedStemSource (const StemSeparationContext& context, const juce::String& key,
                               const juce::String& sourceId);

} // namespace qo::desktop
