#pragma once

#include "desktop/render/SongRenderPlan.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

class RenderProgressOverlay;

/**
    The song render the RENDER dialog asks for: planned on the message thread
    from the live engine and a copy of the project, rendered and written on a
    render thread of its own while the progress card counts the files, and
    ended on the message thread: the settings modal closed and the folder
    revealed, or "Render failed" with the reason.

    One render at a time: a request while one runs is dropped without a word
    (the flag is taken by exchange, so two quick clicks start one). Progress
    and the result come back through the message loop and are dropped once
    the flow is gone. Destroying the flow stops a running render at its next
    block, without a partial file, and joins its thread.

    Message thread, except the render itself.
*/
class SongRenderFlow
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        /** The controller's "a render runs" flag, which the diagnostics and the project
            commands read. */
        std::atomic<bool>& renderInProgress;
        std::function<juce::File()> libraryFolder;
        /** "Render failed" with the reason, over the window. */
        std::function<void (const juce::String& message)> showFailure;
        std::function<void (const juce::File& folder)> reveal;
        std::function<void (bool enabled)> setProjectControlsEnabled;
        /** Closes the dropdown menu the settings modal shows, if any. */
        std::function<void()> dismissMenu;
        /** Closes the settings modal with the render dialog and the card. */
        std::function<void()> closeSettingsModal;
        std::function<void()> publishDiagnostics;
        /** What renders one file; the session's export when not given (tests pass their own). */
        SongRenderExport renderExport;
    };

    explicit SongRenderFlow (Context context);
    ~SongRenderFlow();

    /** The card that shows the progress; may be null (nothing shown). */
    void setProgressOverlay (RenderProgressOverlay* overlay) noexcept { progressOverlay = overlay; }

    /** Starts the render of the request, or shows why it cannot run. */
    void render (SettingsRenderRequest request);
    bool isRendering() const noexcept { return context.renderInProgress.load(); }

private:
    void showProgress (int done, int total, const juce::String& text);
    void finish (const SongRenderResult& result);
    void enableProjectControls();
    void showFailure (const juce::String& message);

    Context context;
    RenderProgressOverlay* progressOverlay = nullptr;
    std::thread renderThread;
    std::atomic<bool> stopping{false};
    /** What posted calls hold weakly: gone with the flow. */
    std::shared_ptr<SongRenderFlow*> self;

    JUCE_DECLARE_NON_COPYABLE (SongRenderFlow)
};

} // namespace qo::desktop
