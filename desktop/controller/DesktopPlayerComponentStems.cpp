/*
 * Fills a context of references, values and callbacks from the key flow's context and this
 * controller, builds the separations object from it, and adds its overlay as a child. Separation
 * work later comes back through these callbacks, which hold and release the key flow's service,
 * start worker threads and report pad progress.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/pages/DesktopPadsPage.h"
#include "desktop/stems/StemSeparations.h"

namespace qo::desktop
{

// The stem separations: built once the STEMS page's key flow exists (the flows share its busy
// flag), their card a child over the whole player. Message thread.
void DesktopPlayerComponent::Impl::installStemSeparations()
{
    // Dereferenced without a check, so the key flow must already exist here; the lambdas below
    // test it again on each call.
    const auto& keyContext = stemServiceKeyFlow->getContext();
    StemSeparationContext context{session,
                                  engine,
                                  editTransactions,
                                  stemService,
                                  keyContext.apiBaseUrl,
                                  keyContext.loadKey,
                                  {},
                                  {},
                                  keyContext.showStatus,
                                  keyContext.setControlsEnabled,
                                  {},
                                  {},
                                  keyContext.postToMessageThread};
    context.holdService = [this] { return stemServiceKeyFlow != nullptr && stemServiceKeyFlow->tryHoldService(); };
    context.releaseService = [this]
    {
        if (stemServiceKeyFlow != nullptr)
            stemServiceKeyFlow->releaseService();
    };
    // Separation and source deletion use different worker slots. The flag that startWorkerThread
    // passes in is not forwarded, so the work cannot see it.
    context.startWorker = [this] (std::function<void()> work)
    { return startWorkerThread (WorkerSlot::stemSeparation, [work] (const std::atomic<bool>&) { work(); }); };
    context.startDeletionWorker = [this] (std::function<void()> work)
    { return startWorkerThread (WorkerSlot::stemSourceDeletion, [work] (const std::atomic<bool>&) { work(); }); };

    PadStemSeparationFlow::PadStatus padStatus;
    // Looks the page up on every call instead of keeping a pointer, and yields null if the pads
    // slot holds another type.
    const auto padsPage = [this] { return dynamic_cast<DesktopPadsPage*> (lowerWorkspaceHost.getPage (Page::pads)); };
    padStatus.begin = [padsPage] (const domain::PadTrackId& pad) -> std::optional<std::uint64_t>
    {
        auto* page = padsPage();
        return page != nullptr ? page->getPads().beginStemSeparationOverlay (pad) : std::nullopt;
    };
    padStatus.finish = [this, padsPage] (const domain::PadTrackId& pad, std::optional<std::uint64_t> token, int state,
                                         const juce::String& text)
    {
        // Without a token, as when begin found no pads page, the status goes through the
        // controller. With a token it goes to the page's overlay, or nowhere if the page has gone.
        if (! token.has_value())
            updatePadStemSeparationStatus (pad, state, text);
        else if (auto* page = padsPage())
            page->getPads().finishStemSeparationOverlay (pad, *token, state, text);
    };
    padStatus.refreshPlaybackSource = [this] (const domain::PadTrackId& pad)
    { engineSync.refreshPadPlaybackSource (pad.toGlobalPadIndex(), pad); };

    stemSeparations = std::make_unique<StemSeparations> (context, theme, std::move (padStatus));
    // addChildComponent leaves the overlay's visibility as it is, so adding it does not show it.
    addChildComponent (stemSeparations->getOverlay());
    stemSeparations->getOverlay().setBounds (getLocalBounds());
}

} // namespace qo::desktop
