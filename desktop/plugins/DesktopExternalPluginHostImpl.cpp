/*
 * Manages the plug-in host's fixed slot tables: finds slots by effect id, publishes their
 * instances to the rendering threads, withdraws and destroys them, and gathers plug-in state,
 * timings and load status. A slot counts as free while its effect id is empty. Publishing stores
 * the instance pointer last; releasing withdraws the slot, waits until no rendering call is in
 * flight, then destroys the instance and resets the slot. Code that releases or pauses a slot
 * takes the table lock and then that slot's lock, while statuses have a lock of their own.
 * Destruction first shuts out whatever could still call in, then frees the slots.
 */
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginRuntimeLog.h"

#include "audio/effects/EngineInsertChainState.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "project/Utf8Text.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <thread>

namespace qo::desktop
{

using project::toJuceString;

namespace
{
    /** In the settings folder; without user settings, in the product folder. */
    juce::File pluginScanLogFileFor (const PluginScanSettings& settings)
    {
        const auto folder = settings.getSettingsFolder();
        return (folder != juce::File() ? folder : DesktopDiagnosticsService::defaultProductFolder())
            .getChildFile (pluginScanLogFileName);
    }
    // Counted in sleeps of at least 1 ms, so the log line comes after no less than about 0.2 s of
    // waiting.
    constexpr int waitPollsBeforeLogging = 200;

    juce::String logNameOf (const domain::ExternalPluginInsertState& plugin)
    {
        return toJuceString (plugin.displayName());
    }

} // namespace

// Clearing the effect id is what makes the slot free for findFreeSlot, and the default thread id
// in owner marks it as not private. The instance and the monitor are left alone here, so
// destroySlotInstance drops both before it calls this.
void ExternalPluginSlot::resetToFree()
{
    description = {};
    effectId.clear();
    engineTag = 0;
    sampleRate = 0.0;
    blockSize = inputs = outputs = 0;
    instrument = false;
    descriptionValid = false;
    latency.store (0);
    prepared.store (false);
    editorPaused.store (false);
    skipLogged.store (false);
    processLogBudget.store (0);
    keyHash.store (0);
    activeInstance.store (nullptr);
    owner.store (std::thread::id());
    calls.store (0);
    totalMicroseconds.store (0);
    maximumMicroseconds.store (0);
    maximumBlock.store (0);
    midiQueue.clear();
    midiQueueEvents = 0;
    insertMidi.clear();
    workBuffer.setSize (0, 0);
    instrumentBuffer.setSize (0, 0);
}

//==============================================================================
DesktopExternalPluginHost::Impl::Impl (juce::ApplicationProperties& propertiesToUse, ui::ThemeSettings& themeToUse,
                                       DesktopExternalPluginHostOptions optionsToUse)
    : properties (propertiesToUse)
    , theme (themeToUse)
    , options (std::move (optionsToUse))
    , scanSettings (propertiesToUse)
    , scanLog (pluginScanLogFileFor (scanSettings))
{
    formatManager.addDefaultFormats();

    // With no stored list the known list simply stays empty until something fills it.
    if (auto xml = scanSettings.readKnownList())
    {
        const juce::ScopedLock known (knownListLock);
        knownList.recreateFromXml (*xml);
    }

    // The run and the timer start last, once the formats, the known list and the log are in place;
    // from then on ticks come about every 33 ms.
    scanRun = makeScanRun();
    startTimerHz (timerHz);
}

DesktopExternalPluginHost::Impl::~Impl()
{
    // A running scan's child is killed now, not waited for.
    scanRun.reset();
    stopTimer();
    // Problem notices already queued on the message thread look at this flag before they touch the
    // host, so from here on they do nothing.
    alive->store (false);

    // Other threads waiting for the message thread (this one) give up; the destruction waits
    // until the last has left the host.
    closing.store (true);

    while (otherThreadCallers.load() > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Takes the table lock itself and covers the shared slots; the private ones follow below under
    // a lock of their own scope.
    releaseAll();

    const juce::ScopedLock table (tableLock);

    for (auto& slot : privateSlots)
    {
        const juce::ScopedLock slotLock (slot.lock);
        releaseSlot (slot);
    }
}

void DesktopExternalPluginHost::Impl::timerCallback()
{
    runTimerTick();
}

//==============================================================================
bool DesktopExternalPluginHost::Impl::isMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager there is no message thread to differ from, so the caller counts as
    // being on it.
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

juce::String DesktopExternalPluginHost::Impl::threadWord()
{
    if (isMessageThread())
        return "message";

    if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->getThreadName().isNotEmpty())
        return thread->getThreadName();

    // Reached by threads that have no named juce::Thread object, such as a plain std::thread; the
    // system may still know a name for them. A return of 0 means success, and an empty name falls
    // through to "unknown".
    char name[32] = {};

    if (::pthread_getname_np (::pthread_self(), name, sizeof (name)) == 0 && name[0] != '\0')
        return juce::String::fromUTF8 (name);

    return "unknown";
}

void DesktopExternalPluginHost::Impl::writeRuntimeLog (const juce::String& line)
{
    writePluginRuntimeLog (line);
}

void DesktopExternalPluginHost::Impl::recordStatus (const std::string& effectId, const ExternalPluginLoadResult& result)
{
    if (effectId.empty())
        return;

    const juce::ScopedLock lock (statusLock);
    // The newest result replaces the earlier one for the same id, so a later success also clears
    // an old failure.
    statuses[effectId] = result;
}

std::optional<ExternalPluginLoadResult> DesktopExternalPluginHost::Impl::getStatus (const std::string& effectId) const
{
    // The result is returned as a copy, so the caller can use it after the lock is gone.
    const juce::ScopedLock lock (statusLock);

    if (const auto found = statuses.find (effectId); found != statuses.end())
        return found->second;

    return std::nullopt;
}

void DesktopExternalPluginHost::Impl::notifyPluginProblemAsync (const std::string& effectId,
                                                                const ExternalPluginLoadResult& result)
{
    // Successful loads are no problem to report, and without an id the receiver could not tell
    // which insert is meant.
    if (effectId.empty() || result.loaded || onPluginProblem == nullptr)
        return;

    // The id and the result are captured by value because the call runs after this method has
    // returned. The handler is tested again at that time, since it may have been cleared in
    // between.
    juce::MessageManager::callAsync (
        [weakAlive = std::weak_ptr<std::atomic<bool>> (alive), this, effectId, result]
        {
            if (const auto stillAlive = weakAlive.lock();
                stillAlive != nullptr && stillAlive->load() && onPluginProblem != nullptr)
                onPluginProblem (effectId, result);
        });
}

//==============================================================================
ExternalPluginSlot* DesktopExternalPluginHost::Impl::findSlotByEffectId (const std::string& effectId)
{
    // Free slots carry an empty id, so searching for one would return a free slot as if it were a
    // match.
    if (effectId.empty())
        return nullptr;

    for (auto& slot : slots)
        if (slot.effectId == effectId)
            return &slot;

    return nullptr;
}

// Returns null when all 32 shared slots are taken; private slots are not considered.
ExternalPluginSlot* DesktopExternalPluginHost::Impl::findFreeSlot()
{
    for (auto& slot : slots)
        if (slot.effectId.empty())
            return &slot;

    return nullptr;
}

// Gives both tables one numbering: shared slots are 0 to 31, private ones 32 to 39. For example,
// privateSlots[3] becomes 32 + 3 = 35, and slotAtIndex (35) leads back to it. A slot from neither
// table gives -1, which slotAtIndex turns into null.
int DesktopExternalPluginHost::Impl::slotIndexOf (const ExternalPluginSlot& slot) const noexcept
{
    if (&slot >= slots.data() && &slot < slots.data() + slotCount)
        return static_cast<int> (&slot - slots.data());

    if (&slot >= privateSlots.data() && &slot < privateSlots.data() + privateSlotCount)
        return slotCount + static_cast<int> (&slot - privateSlots.data());

    return -1;
}

ExternalPluginSlot* DesktopExternalPluginHost::Impl::slotAtIndex (int index) noexcept
{
    if (index >= 0 && index < slotCount)
        return &slots[static_cast<std::size_t> (index)];

    if (index >= slotCount && index < slotCount + privateSlotCount)
        return &privateSlots[static_cast<std::size_t> (index - slotCount)];

    return nullptr;
}

void DesktopExternalPluginHost::Impl::publishSlot (ExternalPluginSlot& slot) noexcept
{
    // A slot cannot stay marked as prepared without an instance behind it.
    slot.prepared.store (slot.prepared.load() && slot.instance != nullptr);
    // Lets the rendering side search by number instead of comparing the id string.
    slot.keyHash.store (audio::internalInsertIdentityKey (slot.effectId));
    // Last: a rendering thread that sees the instance sees everything written before.
    slot.activeInstance.store (slot.instance.get());
}

void DesktopExternalPluginHost::Impl::unpublishSlot (ExternalPluginSlot& slot) noexcept
{
    for (auto& row : routing)
    {
        for (auto& cell : row)
        {
            // Set anew for each cell, because a failed exchange overwrites it with the cell's
            // content. The exchange clears a cell only if it still points at this slot, so routes
            // to other slots survive.
            auto* expected = &slot;
            cell.compare_exchange_strong (expected, nullptr);
        }
    }

    slot.prepared.store (false);
    slot.activeInstance.store (nullptr);
    slot.keyHash.store (0);
}

void DesktopExternalPluginHost::Impl::waitForAudioThread()
{
    // Every rendering call counts itself in before it looks for a slot, and the slot was
    // withdrawn before this wait (both sequentially consistent): once the count is zero, no
    // call can still reach it. An instance must never change under a running call, so the wait
    // does not give up; a call that takes long is logged once.
    for (int polls = 0; inFlight.load() > 0; ++polls)
    {
        if (polls == waitPollsBeforeLogging)
            writeRuntimeLog ("wait for rendering threads still waiting in-flight=" + juce::String (inFlight.load()));

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void DesktopExternalPluginHost::Impl::releaseSlot (ExternalPluginSlot& slot)
{
    // Read before anything is torn down: resetToFree clears the owner, and the count below would
    // then miss a private slot.
    const auto wasPrivate = slot.owner.load() != std::thread::id();

    // The editor of an instance goes before the instance.
    if (! wasPrivate)
        closeEditorsForEffect (slot.effectId);

    // This order must hold. Waiting before the withdrawal would let a new call find the slot after
    // the count had reached zero, and destroying before the wait could pull the instance from
    // under a running call.
    unpublishSlot (slot);
    waitForAudioThread();
    destroySlotInstance (slot);

    if (wasPrivate)
        privateSlotsInUse.fetch_sub (1);
}

void DesktopExternalPluginHost::Impl::destroySlotInstance (ExternalPluginSlot& slot)
{
    const auto label = " effect=" + toJuceString (slot.effectId) + " plugin=" + logNameOf (slot.description);

    // The monitor goes while the instance it was attached to still exists.
    slot.monitor.reset();

    if (slot.instance != nullptr)
    {
        // Releasing and destroying have separate try blocks, so a plug-in that throws from
        // releaseResources is still destroyed afterwards.
        try
        {
            slot.instance->releaseResources();
        }
        catch (const std::exception& exception)
        {
            writeRuntimeLog ("releaseResources exception" + label + exceptionMessagePart (&exception));
        }
        catch (...)
        {
            writeRuntimeLog ("releaseResources exception" + label);
        }

        try
        {
            slot.instance.reset();
        }
        catch (const std::exception& exception)
        {
            slot.instance.release();
            writeRuntimeLog ("instance destroy exception" + label + exceptionMessagePart (&exception));
        }
        catch (...)
        {
            slot.instance.release();
            writeRuntimeLog ("instance destroy exception" + label);
        }
    }

    // Reached after a caught exception too, so a misbehaving plug-in does not keep its slot
    // occupied.
    slot.resetToFree();
}

//==============================================================================
void DesktopExternalPluginHost::Impl::releaseUnusedInserts (const std::vector<std::string>& liveEffectIds)
{
    const juce::ScopedLock table (tableLock);

    // Goes through the shared table only; private slots are freed by their own paths, whatever the
    // list says. An empty list releases every occupied shared slot.
    for (auto& slot : slots)
    {
        if (slot.effectId.empty() ||
            std::find (liveEffectIds.begin(), liveEffectIds.end(), slot.effectId) != liveEffectIds.end())
            continue;

        const juce::ScopedLock slotLock (slot.lock);
        releaseSlot (slot);
    }
}

void DesktopExternalPluginHost::Impl::releaseAll()
{
    // Done before the table lock is taken, and before any instance goes, since an editor must not
    // outlive its plug-in.
    destroyAllEditorWindows();
    const juce::ScopedLock table (tableLock);

    for (auto& slot : slots)
    {
        const juce::ScopedLock slotLock (slot.lock);
        releaseSlot (slot);
    }
}

//==============================================================================
domain::ExternalPluginInsertState DesktopExternalPluginHost::Impl::captureInsertState (const std::string& effectId)
{
    // An unknown id, a slot without an instance and a throwing plug-in all give a
    // default-constructed state, so callers must not take that for a captured one. Only the
    // throwing plug-in also leaves a log line, a status and a problem notice.
    const juce::ScopedLock table (tableLock);
    auto* slot = findSlotByEffectId (effectId);

    if (slot == nullptr)
        return {};

    const juce::ScopedLock slotLock (slot->lock);

    if (slot->instance == nullptr)
        return {};

    const auto fail = [&] (const std::exception* exception)
    {
        writeRuntimeLog ("getStateInformation exception effect=" + toJuceString (effectId) +
                         " plugin=" + logNameOf (slot->description) + exceptionMessagePart (exception));
        const ExternalPluginLoadResult result{
            false, exception != nullptr ? "PLUGIN STATE CAPTURE FAILED: " + std::string (exception->what())
                                        : std::string ("PLUGIN STATE CAPTURE FAILED")};
        recordStatus (effectId, result);
        notifyPluginProblemAsync (effectId, result);
    };

    try
    {
        juce::MemoryBlock state;
        slot->instance->getStateInformation (state);
        // Starts from the slot's description so that the plug-in's identity is kept, and replaces
        // just the state text in the copy.
        auto captured = slot->description;
        captured.stateBase64 = state.toBase64Encoding().toStdString();
        return captured;
    }
    catch (const std::exception& exception)
    {
        fail (&exception);
    }
    catch (...)
    {
        fail (nullptr);
    }

    return {};
}

audio::ExternalPluginProcessStats DesktopExternalPluginHost::Impl::getProcessStats()
{
    // Keeps ids and descriptions stable while they are copied. The counters are separate atomics
    // that are read one by one.
    const juce::ScopedLock table (tableLock);
    audio::ExternalPluginProcessStats stats;
    std::uint64_t totalMicroseconds = 0;
    std::uint64_t largest = 0;

    for (auto& slot : slots)
    {
        const auto calls = slot.calls.load();

        // Slots without calls get no entry, which also keeps the division below from dividing by
        // zero.
        if (calls == 0)
            continue;

        const auto total = slot.totalMicroseconds.load();
        const auto maximum = slot.maximumMicroseconds.load();

        audio::ExternalPluginSlotProcessStats entry;
        entry.processCalls = calls;
        // Microseconds to milliseconds: 4 calls totalling 6000 give 6000 / 4 / 1000 = 1.5 ms.
        entry.averageProcessMs = (double)total / (double)calls / 1000.0;
        entry.maximumProcessMs = (double)maximum / 1000.0;
        entry.maximumProcessBlockSize = slot.maximumBlock.load();
        entry.effectId = slot.effectId;
        entry.pluginName = slot.description.displayName();

        stats.processCalls += calls;
        totalMicroseconds += total;

        // The first slot wins a tie.
        if (maximum > largest)
        {
            largest = maximum;
            stats.maximumProcessMs = entry.maximumProcessMs;
            stats.maximumProcessBlockSize = entry.maximumProcessBlockSize;
            stats.maximumEffectId = entry.effectId;
            stats.maximumPluginName = entry.pluginName;
        }

        // Moved last, because the totals above still copy the id and the name from the entry.
        stats.slots.push_back (std::move (entry));
    }

    // Weighted by calls rather than averaged over slots: one call of 1000 µs in one slot and three
    // totalling 9000 µs in another give 10000 / 4 / 1000 = 2.5 ms, not the 2.0 ms between their
    // averages.
    if (stats.processCalls > 0)
        stats.averageProcessMs = (double)totalMicroseconds / (double)stats.processCalls / 1000.0;

    return stats;
}

// Works without locks, as it writes nothing but atomics. It also clears the private slots, which
// getProcessStats does not list.
void DesktopExternalPluginHost::Impl::resetProcessStats() noexcept
{
    const auto reset = [] (ExternalPluginSlot& slot) noexcept
    {
        slot.calls.store (0);
        slot.totalMicroseconds.store (0);
        slot.maximumMicroseconds.store (0);
        slot.maximumBlock.store (0);
    };

    for (auto& slot : slots)
        reset (slot);

    for (auto& slot : privateSlots)
        reset (slot);
}

//==============================================================================
bool DesktopExternalPluginHost::Impl::setEditorLifecyclePause (const std::string& effectId, bool paused,
                                                               const juce::String& reason, bool onlyIfValid)
{
    const juce::ScopedLock table (tableLock);
    auto* slot = findSlotByEffectId (effectId);

    if (slot == nullptr)
        return false;

    const juce::ScopedLock slotLock (slot->lock);

    if (onlyIfValid && ! slot->descriptionValid)
        return false;

    // Repeating the current state changes and logs nothing, yet the method still returns true: the
    // result tells that the slot was found, not that it switched.
    if (slot->editorPaused.load() != paused)
    {
        slot->editorPaused.store (paused);
        slot->skipLogged.store (false);
        writeRuntimeLog ("process editor-lifecycle pause effect=" + toJuceString (effectId) + " paused=" +
                         (paused ? "1" : "0") + " reason=" + reason + " plugin=" + logNameOf (slot->description));
    }

    return true;
}

void DesktopExternalPluginHost::Impl::scheduleProcessLogging (const std::string& effectId)
{
    const juce::ScopedLock table (tableLock);

    if (auto* slot = findSlotByEffectId (effectId))
    {
        const juce::ScopedLock slotLock (slot->lock);
        // Sets the budget rather than adding to it, so two requests in a row still leave 6. An id
        // without a slot is ignored.
        slot->processLogBudget.store (6);
        writeRuntimeLog ("process logging scheduled effect=" + toJuceString (effectId));
    }
}

} // namespace qo::desktop
