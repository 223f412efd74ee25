#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "project/Utf8Text.h"

#include <chrono>

// Private instances: a preparation asked for from a thread other than the message thread (the
// pad render of RESAMPLE on the session's job thread, any offline render), or from the message
// thread while it renders offline (a bounce, marked by `audio::ScopedPrivatePluginInstances`),
// gets that thread an instance of its own. The live slot of the same id keeps running on the device thread at its
// own rate and with its own state; the private instance is never routed, found only by the
// thread that owns it, and freed two seconds after its last use. Instances are made and freed
// on the message thread, which JUCE's VST3 hosting needs; the caller waits while its instance
// is made.
namespace qo::desktop
{

using project::toJuceString;

namespace
{
    constexpr int waitSliceMilliseconds = 50;
} // namespace

struct DesktopExternalPluginHost::Impl::PrivateRequest
{
    Preparation preparation;
    std::thread::id thread;
    ExternalPluginLoadResult result{false, "PLUGIN INSTANCE COULD NOT BE CREATED"};
    juce::WaitableEvent done;
    std::atomic<bool> abandoned{false};
};

double DesktopExternalPluginHost::Impl::nowMilliseconds() const
{
    if (options.nowMilliseconds != nullptr)
        return options.nowMilliseconds();

    return juce::Time::getMillisecondCounterHiRes();
}

std::optional<ExternalPluginLoadResult>
DesktopExternalPluginHost::Impl::refusePrivatePreparation (const Preparation& preparation)
{
    const auto& id = preparation.effectId;
    const auto& plugin = preparation.plugin;

    if (id.empty() || ! plugin.isValid())
    {
        writeRuntimeLog ("prepare skipped invalid effect=" + toJuceString (id) +
                         " plugin=" + toJuceString (plugin.displayName()));
        return ExternalPluginLoadResult{false, "INVALID PLUGIN INSERT"};
    }

    // The probe runs on the caller's thread: off the message thread it stays free meanwhile.
    const auto settings = clampSettings (preparation);
    const auto verdict = probeBeforeLoad (
        plugin, {settings.sampleRate, settings.blockSize, settings.inputs, settings.outputs, preparation.instrument});

    if (! verdict.loaded)
    {
        writeRuntimeLog ("prepare skipped probe-failed effect=" + toJuceString (id) + " plugin=" +
                         toJuceString (plugin.displayName()) + " message=" + toJuceString (verdict.message));
        return verdict;
    }

    return std::nullopt;
}

ExternalPluginLoadResult DesktopExternalPluginHost::Impl::prepareForMessageThreadRender (const Preparation& preparation)
{
    if (closing.load())
        return {false, "PLUGIN INSTANCE COULD NOT BE CREATED"};

    if (auto refusal = refusePrivatePreparation (preparation))
        return *refusal;

    return preparePrivateSlot (preparation, std::this_thread::get_id());
}

void DesktopExternalPluginHost::Impl::releasePrivateSlotsOfThisThread()
{
    const auto thread = std::this_thread::get_id();

    if (isMessageThread())
    {
        releasePrivateSlotsOf (thread);
        return;
    }

    // Instances are freed on the message thread; the render that owned them no longer calls them.
    juce::MessageManager::callAsync (
        [this, thread, weakAlive = std::weak_ptr<std::atomic<bool>> (alive)]
        {
            if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && stillAlive->load())
                releasePrivateSlotsOf (thread);
        });
}

void DesktopExternalPluginHost::Impl::releasePrivateSlotsOf (std::thread::id thread)
{
    const juce::ScopedLock table (tableLock);

    for (auto& slot : privateSlots)
    {
        if (slot.owner.load() != thread)
            continue;

        const juce::ScopedLock slotLock (slot.lock);
        releaseSlot (slot);
    }
}

ExternalPluginLoadResult DesktopExternalPluginHost::Impl::prepareForOtherThread (const Preparation& preparation)
{
    // Counted for the destructor, which waits until every caller of another thread has left.
    otherThreadCallers.fetch_add (1);
    const auto leave = [this] (ExternalPluginLoadResult result)
    {
        otherThreadCallers.fetch_sub (1);
        return result;
    };

    const ExternalPluginLoadResult notMade{false, "PLUGIN INSTANCE COULD NOT BE CREATED"};

    if (closing.load())
        return leave (notMade);

    if (auto refusal = refusePrivatePreparation (preparation))
        return leave (*refusal);

    auto request = std::make_shared<PrivateRequest>();
    request->preparation = preparation;
    request->thread = std::this_thread::get_id();

    const auto posted = juce::MessageManager::callAsync (
        [this, request, weakAlive = std::weak_ptr<std::atomic<bool>> (alive)]
        {
            const auto stillAlive = weakAlive.lock();

            if (stillAlive != nullptr && stillAlive->load() && ! request->abandoned.load())
                request->result = preparePrivateSlot (request->preparation, request->thread);

            request->done.signal();
        });

    if (! posted)
        return leave (notMade);

    while (! request->done.wait (waitSliceMilliseconds))
    {
        if (closing.load())
        {
            request->abandoned.store (true);
            return leave (notMade);
        }
    }

    return leave (request->result);
}

ExternalPluginSlot* DesktopExternalPluginHost::Impl::findPrivateSlotOf (std::thread::id thread,
                                                                        const std::string& effectId)
{
    for (auto& slot : privateSlots)
        if (slot.owner.load() == thread && slot.effectId == effectId)
            return &slot;

    for (auto& slot : privateSlots)
    {
        if (slot.effectId.empty())
        {
            slot.owner.store (thread);
            privateSlotsInUse.fetch_add (1);
            return &slot;
        }
    }

    return nullptr;
}

ExternalPluginLoadResult DesktopExternalPluginHost::Impl::preparePrivateSlot (const Preparation& preparation,
                                                                              std::thread::id thread)
{
    const juce::ScopedLock table (tableLock);
    auto* slot = findPrivateSlotOf (thread, preparation.effectId);

    if (slot == nullptr)
    {
        writeRuntimeLog ("prepare skipped no-slot effect=" + toJuceString (preparation.effectId) +
                         " plugin=" + toJuceString (preparation.plugin.displayName()));
        return {false, "NO FREE EXTERNAL PLUGIN SLOT"};
    }

    const juce::ScopedLock slotLock (slot->lock);

    // The thread renders with exactly the state it asked for.
    if (slot->instance != nullptr && ! (slot->description.stateBase64 == preparation.plugin.stateBase64))
    {
        releaseSlot (*slot);
        slot->owner.store (thread);
        privateSlotsInUse.fetch_add (1);
    }

    auto result = prepareFoundSlot (*slot, preparation, clampSettings (preparation), false);

    // A slot that holds nothing goes back to the free ones.
    if (slot->instance == nullptr && slot->owner.load() != std::thread::id())
    {
        slot->resetToFree();
        privateSlotsInUse.fetch_sub (1);
    }

    slot->noteUse();
    slot->usesSeen = slot->uses.load();
    slot->usesSeenAtMs = nowMilliseconds();
    return result;
}

void DesktopExternalPluginHost::Impl::freeIdlePrivateSlots()
{
    if (privateSlotsInUse.load() <= 0)
        return;

    const auto now = nowMilliseconds();
    const juce::ScopedLock table (tableLock);

    // A render prepares all its plug-ins before it runs any, and one probe may take seconds: while
    // a thread prepares, no private instance is idle (its clock starts again afterwards).
    const auto preparing = otherThreadCallers.load() > 0;

    for (auto& slot : privateSlots)
    {
        if (slot.owner.load() == std::thread::id())
            continue;

        const auto uses = slot.uses.load();

        if (preparing || uses != slot.usesSeen)
        {
            slot.usesSeen = uses;
            slot.usesSeenAtMs = now;
            continue;
        }

        if (now - slot.usesSeenAtMs < privateSlotIdleMilliseconds)
            continue;

        const juce::ScopedLock slotLock (slot.lock);
        writeRuntimeLog ("private instance released effect=" + toJuceString (slot.effectId) +
                         " idle-ms=" + juce::String (juce::roundToInt (now - slot.usesSeenAtMs)));
        releaseSlot (slot);
    }
}

} // namespace qo::desktop
