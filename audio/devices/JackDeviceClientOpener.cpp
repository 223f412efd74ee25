#include "audio/devices/JackDeviceClientOpener.h"

#include <juce_events/juce_events.h>

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace qo::audio
{

/** What the worker and the owner share: the worker may outlive the owner while libjack keeps
    it waiting. */
struct JackDeviceClientOpener::Shared
{
    const char* name = nullptr;
    /** Who the client is, for the log. */
    const char* whose = "the device's client";
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<JackClients::Entry> ready;
    bool wanted = false;
    bool opening = false;
    bool lent = false;
    /** The lent client is on its way back from a release. */
    bool returning = false;
    bool everLent = false;
    /** `drop` was the last word: the server went. A client given back then may be dead without
        having been told (its device went before libjack's loss reached it). */
    bool serverGone = false;
    /** Message thread only (set and cleared there, called from its messages). */
    std::function<void()> onChanged;
};

JackDeviceClientOpener::JackDeviceClientOpener (const char* clientName, std::function<void()> onChanged)
    : shared (std::make_shared<Shared>())
{
    shared->name = clientName;
    shared->onChanged = std::move (onChanged);
}

JackDeviceClientOpener::JackDeviceClientOpener (const char* clientName, std::function<void()> onChanged,
                                                const char* whose)
    : JackDeviceClientOpener (clientName, std::move (onChanged))
{
    shared->whose = whose;
}

JackDeviceClientOpener::~JackDeviceClientOpener()
{
    shared->onChanged = nullptr;
    std::shared_ptr<JackClients::Entry> left;
    {
        std::unique_lock lock (shared->mutex);
        shared->wanted = false;
        shared->changed.notify_all();
        left = std::move (shared->ready);
        // libjack's globals go with the process: an open still running then would crash the exit.
        shared->changed.wait_for (lock, bound, [this] { return ! shared->opening; });
    }

    JackClients::close (left);
}

void JackDeviceClientOpener::stop()
{
    shared->onChanged = nullptr;
    const std::scoped_lock lock (shared->mutex);
    shared->wanted = false;
    shared->changed.notify_all();
}

void JackDeviceClientOpener::request()
{
    {
        const std::scoped_lock lock (shared->mutex);
        shared->wanted = true;
        shared->serverGone = false;
    }

    startIfWanted (shared);
}

void JackDeviceClientOpener::startIfWanted (const std::shared_ptr<Shared>& shared)
{
    {
        const std::scoped_lock lock (shared->mutex);

        if (! shared->wanted || shared->opening || shared->ready != nullptr || shared->lent)
            return;

        shared->opening = true;
    }

    try
    {
        std::thread (openOnWorker, shared).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: no client now; the next request tries again.
        const std::scoped_lock lock (shared->mutex);
        shared->opening = false;
    }
}

std::shared_ptr<JackClients::Entry> JackDeviceClientOpener::stopWanting()
{
    const std::scoped_lock lock (shared->mutex);
    shared->wanted = false;
    shared->changed.notify_all();
    return std::move (shared->ready);
}

void JackDeviceClientOpener::drop()
{
    {
        const std::scoped_lock lock (shared->mutex);
        shared->serverGone = true;
    }

    // Its server is gone (or going): closed on a thread of its own, as a dead client is.
    if (auto left = stopWanting(); left != nullptr)
    {
        JackClients::handOver (*left);
        JackClients::close (left);
    }
}

void JackDeviceClientOpener::withdraw()
{
    JackClients::release (stopWanting(), {}, true, {});
}

void JackDeviceClientOpener::releaseAndGiveBack (std::shared_ptr<JackClients::Entry> entry,
                                                 std::function<void (jack_client_t*)> afterDeactivate, bool reusable)
{
    // Only a client that may serve again is worth waiting for: one closed there is not.
    {
        const std::scoped_lock lock (shared->mutex);
        shared->returning = reusable;
    }

    // The worker (or the bound) gives it back; the opener lives as long as the release.
    JackClients::release (entry, std::move (afterDeactivate), ! reusable,
                          [self = shared, entry] (bool stillOpen) { giveBackTo (self, entry, stillOpen); });
}

std::shared_ptr<JackClients::Entry> JackDeviceClientOpener::take()
{
    std::shared_ptr<JackClients::Entry> taken;
    {
        std::unique_lock lock (shared->mutex);

        if (shared->returning)
        {
            const auto started = std::chrono::steady_clock::now();
            shared->changed.wait_for (lock, JackClients::releaseBound + retryInterval,
                                      [this] { return ! shared->returning; });
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started);

            if (waited.count() >= 10)
                juce::Logger::writeToLog ("QO Studio JACK: waited " + juce::String (static_cast<int> (waited.count())) +
                                          " ms for " + juce::String (shared->whose) + " to come back from its close");
        }

        taken = std::move (shared->ready);

        if (taken != nullptr && JackClients::usable (*taken))
        {
            shared->lent = true;
            shared->everLent = true;
            JackClients::whenFreedUntold (*taken, {});
            return taken;
        }
    }

    // Freed or lost while it waited: closed unless libjack already did.
    JackClients::close (taken);
    return nullptr;
}

std::shared_ptr<JackClients::Entry> JackDeviceClientOpener::openFirst()
{
    request();
    {
        const std::scoped_lock lock (shared->mutex);

        if (shared->everLent)
            return nullptr;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto ready = waitForClient (bound);
    juce::Logger::writeToLog ("QO Studio JACK: waited " +
                              juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)) +
                              " ms for the device's first JACK client (at most " +
                              juce::String (static_cast<int> (bound.count())) +
                              " ms): " + (ready ? "opened" : "not yet"));
    return ready ? take() : nullptr;
}

void JackDeviceClientOpener::giveBack (std::shared_ptr<JackClients::Entry> entry, bool reusable)
{
    giveBackTo (shared, std::move (entry), reusable);
}

void JackDeviceClientOpener::giveBackTo (const std::shared_ptr<Shared>& shared,
                                         std::shared_ptr<JackClients::Entry> entry, bool reusable)
{
    auto serverGone = false;
    {
        const std::scoped_lock lock (shared->mutex);
        shared->lent = false;
        shared->returning = false;
        shared->changed.notify_all();

        // Kept only while a client is wanted: one given back after the server went (the device
        // goes on the list change the loss makes, which may come before libjack tells the client)
        // would otherwise wait here, never told, for a device of the next server.
        if (reusable && shared->wanted && entry != nullptr && JackClients::usable (*entry) && shared->ready == nullptr)
        {
            watchForFree (shared, *entry);
            shared->ready = std::move (entry);
            return;
        }

        serverGone = shared->serverGone;
    }

    // Its device no longer hears of the loss, so it is handed over here and closed off this
    // thread, as a dead client is.
    if (serverGone && entry != nullptr)
        JackClients::handOver (*entry);

    JackClients::close (entry);

    // The server still runs as far as the type knows: the next device needs a client.
    startIfWanted (shared);
}

bool JackDeviceClientOpener::hasClient() const
{
    const std::scoped_lock lock (shared->mutex);
    return shared->lent || (shared->ready != nullptr && JackClients::usable (*shared->ready));
}

bool JackDeviceClientOpener::waitForClient (std::chrono::milliseconds limit)
{
    std::unique_lock lock (shared->mutex);
    shared->changed.wait_for (lock, limit, [this] { return ! shared->opening; });
    return shared->lent || shared->ready != nullptr;
}

void JackDeviceClientOpener::tellChanged (const std::shared_ptr<Shared>& shared)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::MessageManager::callAsync (
        [shared]
        {
            if (shared->onChanged)
                shared->onChanged();
        });
}

void JackDeviceClientOpener::watchForFree (const std::shared_ptr<Shared>& shared, JackClients::Entry& entry)
{
    // libjack freed a ready client (an open elsewhere cleaned up after a dead server): it is
    // forgotten, and the type hears that it has none.
    JackClients::whenFreedUntold (entry,
                                  [weak = std::weak_ptr<Shared> (shared), freed = &entry]
                                  {
                                      const auto owner = weak.lock();

                                      if (owner == nullptr)
                                          return;

                                      {
                                          const std::scoped_lock lock (owner->mutex);

                                          if (owner->ready.get() != freed)
                                              return;

                                          owner->ready = nullptr;
                                      }

                                      tellChanged (owner);
                                  });
}

void JackDeviceClientOpener::openOnWorker (std::shared_ptr<Shared> shared)
{
    // libjack's threads take the name of the thread that opens them; ours tells them apart.
    ::pthread_setname_np (::pthread_self(), "QO JACK open");
    const auto started = std::chrono::steady_clock::now();
    auto overBoundLogged = false;

    for (;;)
    {
        {
            const std::scoped_lock lock (shared->mutex);

            if (! shared->wanted)
            {
                shared->opening = false;
                shared->changed.notify_all();
                return;
            }
        }

        auto entry = JackClients::open (shared->name);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started);

        if (entry != nullptr)
        {
            auto keep = false;
            {
                const std::scoped_lock lock (shared->mutex);
                shared->opening = false;
                keep = shared->wanted;

                if (keep)
                {
                    watchForFree (shared, *entry);
                    shared->ready = entry;
                }

                shared->changed.notify_all();
            }

            if (! keep)
            {
                JackClients::close (entry);
                return;
            }

            juce::Logger::writeToLog ("QO Studio JACK: " + juce::String (shared->whose) +
                                      " opened off the message thread in " +
                                      juce::String (static_cast<int> (elapsed.count())) + " ms");
            tellChanged (shared);
            return;
        }

        if (elapsed >= bound && ! overBoundLogged)
        {
            overBoundLogged = true;
            juce::Logger::writeToLog ("QO Studio JACK: " + juce::String (shared->whose) + " did not open within " +
                                      juce::String (static_cast<int> (bound.count())) +
                                      " ms; trying again while the server runs");
        }

        // Refused while a lost server's client is still being closed, or met a loaded server.
        std::unique_lock lock (shared->mutex);
        shared->changed.wait_for (lock, retryInterval, [&shared] { return ! shared->wanted; });
    }
}

} // namespace qo::audio
