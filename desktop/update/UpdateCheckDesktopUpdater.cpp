/*
 * Runs update checks on a worker thread and brings their results back to the message thread.
 * checkForUpdatesWithUi starts an UpdateCheck, and the worker posts its result with callAsync;
 * checking stays true until that callback runs, so one check is in flight at a time. The shared
 * alive flag lets a posted callback outlive the updater.
 */
#include "desktop/update/UpdateCheckDesktopUpdater.h"

#include <juce_events/juce_events.h>

namespace qo::desktop
{

LinuxDesktopUpdater::LinuxDesktopUpdater (UpdateCheckSettings settingsToUse, UpdateCheckResultHandler handler,
                                          UpdateCheckDownloader::Options options)
    : settings (std::move (settingsToUse))
    , onResult (std::move (handler))
    , downloadOptions (std::move (options))
{
}

LinuxDesktopUpdater::~LinuxDesktopUpdater()
{
    alive->store (false);
    finishWorker();
}

// The order matters: cancelling first keeps join from waiting out the network timeouts, and check
// goes last because the worker uses it through a raw pointer.
void LinuxDesktopUpdater::finishWorker()
{
    if (check != nullptr)
        check->cancel();
    if (worker.joinable())
        worker.join();
    check.reset();
}

bool LinuxDesktopUpdater::canCheckForUpdates() const
{
    return settings.isUsable (downloadOptions.allowLoopbackHttp);
}

void LinuxDesktopUpdater::checkForUpdatesWithUi()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (checking || ! canCheckForUpdates())
        return;

    // The previous worker has posted its result and is ending or ended.
    if (worker.joinable())
        worker.join();

    checking = true;
    // Replacing check destroys the previous one, which its worker must no longer be using; hence
    // the join above.
    check = std::make_unique<UpdateCheck> (settings, downloadOptions);
    worker = std::thread (
        [this, flag = alive, runner = check.get()]
        {
            auto result = runner->run();
            // The updater may be gone by the time the message thread gets here;
            // the flag, not `this`, says whether anyone is still listening.
            juce::MessageManager::callAsync (
                [this, flag, result = std::move (result)]
                {
                    if (! flag->load())
                        return;
                    // Cleared before the handler runs, so the handler itself may start another
                    // check.
                    checking = false;
                    if (onResult)
                        onResult (result);
                });
        });
}

std::unique_ptr<DesktopUpdater> createDesktopUpdater (const juce::PropertySet& properties,
                                                      UpdateCheckResultHandler onResult)
{
    return std::make_unique<LinuxDesktopUpdater> (UpdateCheckSettings::fromProperties (properties),
                                                  std::move (onResult));
}

} // namespace qo::desktop
