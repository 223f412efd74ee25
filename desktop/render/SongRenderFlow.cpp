/*
 * Carries one render request from plan to result across two threads. The message thread claims the
 * shared in-progress flag, builds the plan and starts the render thread, which works on its own
 * copies and posts progress and the result back. The final step on the message thread joins the
 * thread, lowers the flag and restores the controls. Posted calls reach the flow through a weak
 * pointer, so those arriving after its destruction do nothing.
 */
#include "desktop/render/SongRenderFlow.h"

#include "desktop/render/RenderProgressOverlay.h"
#include "desktop/render/StemRenderPlanning.h"
#include "runtime/ProjectSession.h"

#include "audio/engine/PadAuditionEngine.h"

#include <juce_events/juce_events.h>

namespace qo::desktop
{

namespace
{
    /** Runs `call` on the message thread while the flow lives. */
    void postWhileAlive (const std::weak_ptr<SongRenderFlow*>& flow, std::function<void (SongRenderFlow&)> call)
    {
        juce::MessageManager::callAsync (
            [flow, call = std::move (call)]
            {
                // The lock keeps only the shared pointer cell alive, not the flow. That is enough
                // because the flow is used and destroyed on the message thread, where this runs.
                if (const auto alive = flow.lock())
                    call (**alive);
            });
    }
} // namespace

SongRenderFlow::SongRenderFlow (Context contextToUse)
    : context (std::move (contextToUse))
    , self (std::make_shared<SongRenderFlow*> (this))
{
    // The capture refers to the session itself, not to the context, so the copy handed to the
    // render thread does not depend on this object's members.
    if (context.renderExport == nullptr)
        context.renderExport = [&session = context.session] (const runtime::TimelineExportRenderRequest& request)
        { return session.renderTimelineExportToTemporaryFile (request); };
}

SongRenderFlow::~SongRenderFlow()
{
    // Expiring the weak pointers first turns calls still queued into no-ops. The join must come
    // before the members go, since the thread reads `stopping` through a raw pointer.
    self.reset();
    stopping.store (true);

    if (renderThread.joinable())
        renderThread.join();

    context.renderInProgress.store (false);
}

void SongRenderFlow::render (SettingsRenderRequest request)
{
    // The old value tells whether a render already runs. From here on, each way out has to lower
    // the flag again, or later requests would be dropped.
    if (context.renderInProgress.exchange (true))
        return;

    // Assigning to a std::thread that is still joinable would terminate the program.
    if (renderThread.joinable())
        renderThread.join();

    const auto library = context.libraryFolder != nullptr ? context.libraryFolder() : juce::File();
    auto plan = makeSongRenderPlan (
        request, makeTimelineExportRequest (context.session, context.engine, request.range, request.sampleRateIndex),
        context.engine.getArrangement(), library);

    if (! plan.ok)
    {
        // Lowered before the diagnostics are published, since they read it. No menu, control or
        // card has been touched yet.
        context.renderInProgress.store (false);
        enableProjectControls();

        if (context.publishDiagnostics != nullptr)
            context.publishDiagnostics();

        showFailure (plan.error);
        return;
    }

    if (context.dismissMenu != nullptr)
        context.dismissMenu();

    if (context.setProjectControlsEnabled != nullptr)
        context.setProjectControlsEnabled (false);

    if (progressOverlay != nullptr)
        progressOverlay->start (static_cast<int> (plan.exports.size()));

    if (context.publishDiagnostics != nullptr)
        context.publishDiagnostics();

    stopping.store (false);
    renderThread = std::thread (
        [flow = std::weak_ptr<SongRenderFlow*> (self), request = std::move (request), plan = std::move (plan),
         renderExport = context.renderExport, stop = &stopping]
        {
            // Capturing `flow` by reference is fine here because runSongRender returns before the
            // closure ends; the posted call outlives that, so it copies its values.
            const auto progress = [&flow] (int done, int total, const juce::String& text) {
                postWhileAlive (flow, [done, total, text] (SongRenderFlow& owner)
                                { owner.showProgress (done, total, text); });
            };

            const auto result = runSongRender (request, plan, renderExport, progress, stop);
            postWhileAlive (flow, [result] (SongRenderFlow& owner) { owner.finish (result); });
        });
}

void SongRenderFlow::showProgress (int done, int total, const juce::String& text)
{
    if (progressOverlay != nullptr)
        progressOverlay->setProgress (done, total, text);
}

void SongRenderFlow::finish (const SongRenderResult& result)
{
    // The result is posted as the thread's last act, so this wait is short.
    if (renderThread.joinable())
        renderThread.join();

    context.renderInProgress.store (false);

    if (progressOverlay != nullptr)
        progressOverlay->closePanel();

    enableProjectControls();

    if (context.publishDiagnostics != nullptr)
        context.publishDiagnostics();

    // On failure the settings modal stays open, so the request can be changed and sent again.
    if (! result.success)
    {
        showFailure (result.message);
        return;
    }

    if (context.closeSettingsModal != nullptr)
        context.closeSettingsModal();

    if (result.directory.isDirectory() && context.reveal != nullptr)
        context.reveal (result.directory);
}

void SongRenderFlow::enableProjectControls()
{
    // The end of a render does not free the controls while a project operation of the session is
    // still running.
    if (context.setProjectControlsEnabled != nullptr)
        context.setProjectControlsEnabled (! context.session.isProjectOperationInProgress());
}

void SongRenderFlow::showFailure (const juce::String& message)
{
    if (context.showFailure != nullptr)
        context.showFailure (message.isNotEmpty() ? message : juce::String ("Render failed."));
}

} // namespace qo::desktop
