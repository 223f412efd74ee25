#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace qo::desktop
{

// The controller's side of the project flows: the overlays they ask with, the outcome
// handling's reach into the rest of the controller, and the problem overlay.

void DesktopPlayerComponent::Impl::createProjectFlows()
{
    DesktopProjectFlowHost host;
    host.quitApplication = [this]
    {
        if (services.quitApplication != nullptr)
            services.quitApplication();
        else
            juce::JUCEApplicationBase::quit();
    };
    host.showProblem = [this] (const juce::String& title, const juce::String& message)
    { showProblemOverlay (title, message); };
    host.rebuildAssetRoots = [this] { rebuildAudioAssetRoots(); };
    host.refreshViews = [this]
    {
        refreshWorkspaces();
        notifyCommandStateChanged();
    };

    auto choosers = services.makeProjectFileChoosers != nullptr ? services.makeProjectFileChoosers()
                                                                : makeNativeProjectFileChoosers();
    projectFlows =
        std::make_unique<DesktopProjectFlows> (session, engine, undoHistory, editTransactions, projectDecisionOverlay,
                                               projectNameOverlay, std::move (choosers), std::move (host));
}

void DesktopPlayerComponent::Impl::showProblemOverlay (const juce::String& title, const juce::String& message)
{
    problemOverlay.setBounds (getLocalBounds());
    problemOverlay.showProblem (title, message);
}

} // namespace qo::desktop
