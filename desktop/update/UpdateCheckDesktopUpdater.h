// The application's updater: the interface the application and its menu
// use, and the Linux implementation that checks the signed appcast feed
// itself and hands each result to the shell, which shows it in its overlay.
// It never downloads a release or runs anything.
//
// The application creates one at start-up (after the settings store, before
// the main window) and destroys it first at shutdown. Message thread only;
// the network work runs on one worker thread of the updater's own.
#pragma once

#include "desktop/update/UpdateCheck.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace qo::desktop
{

class DesktopUpdater
{
public:
    virtual ~DesktopUpdater() = default;

    /** Starts a check the user asked for; its outcome is shown to the user. */
    virtual void checkForUpdatesWithUi() = 0;

    /** Whether "Check for Updates..." can be offered. */
    virtual bool canCheckForUpdates() const = 0;
};

/** Receives each finished check on the message thread. */
using UpdateCheckResultHandler = std::function<void (const UpdateCheckResult&)>;

class LinuxDesktopUpdater final : public DesktopUpdater
{
public:
    LinuxDesktopUpdater (UpdateCheckSettings settings, UpdateCheckResultHandler onResult,
                         UpdateCheckDownloader::Options downloadOptions = {});

    /** Breaks off a check in progress and waits for its worker; its result is
        never delivered. */
    ~LinuxDesktopUpdater() override;

    /** Starts a check on the worker thread; the handler gets its result on
        the message thread. Does nothing while a check is running (its one
        result answers both requests) or when `canCheckForUpdates` is false. */
    void checkForUpdatesWithUi() override;

    /** True when the settings hold an https feed address and a valid key. */
    bool canCheckForUpdates() const override;

    /** True from the start of a check until its result has been handed over. */
    bool isChecking() const noexcept { return checking; }

private:
    void finishWorker();

    const UpdateCheckSettings settings;
    const UpdateCheckResultHandler onResult;
    const UpdateCheckDownloader::Options downloadOptions;

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::unique_ptr<UpdateCheck> check;
    std::thread worker;
    bool checking = false;
};

/** The updater of this platform, configured from the settings file. */
std::unique_ptr<DesktopUpdater> createDesktopUpdater (const juce::PropertySet& properties,
                                                      UpdateCheckResultHandler onResult);

} // namespace qo::desktop
