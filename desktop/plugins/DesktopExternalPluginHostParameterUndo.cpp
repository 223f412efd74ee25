/*
 * Carries a value changed in a plug-in's editor into the undo history and back. Each timer tick
 * polls the slots' monitors into pendingParameterChanges; once enough quiet ticks pass, the batch
 * is split by effect id and handed to recordParameterUndo as one action per plug-in. Undo and redo
 * go through applyParameterValue, which finds the slot and parameter afresh and raises
 * applyingParameter while it sets the value. Where both locks are needed, the table lock is taken
 * before the slot lock.
 */
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginRuntimeLog.h"
#include "project/Utf8Text.h"

#include <algorithm>

// Undo of what plug-ins' own editors change: the monitors' settled changes, collected on the
// host's ticks and recorded per plug-in once six ticks in a row brought none, and the undo
// action that sets the values back. Message thread only.
namespace qo::desktop
{
using project::toJuceString;

/** One plug-in's parameter changes as one step; the plug-in already holds the new values. */
class DesktopExternalPluginHost::Impl::ParameterUndoAction final : public juce::UndoableAction
{
public:
    // Holds ids and an index rather than pointers, so an entry stays usable when the plug-in
    // instance has been replaced since the change.
    struct Entry
    {
        std::string effectId;
        juce::String parameterId;
        int parameterIndex = -1;
        float oldValue = 0.0f;
        float newValue = 0.0f;
    };

    ParameterUndoAction (Impl& hostToUse, std::vector<Entry> entriesToUse)
        : host (&hostToUse)
        , alive (hostToUse.alive)
        , entries (std::move (entriesToUse))
    {
    }

    bool perform() override
    {
        // JUCE's undo manager calls perform once when it takes an action in, and the plug-in
        // already has the new values by then. Only later calls, which are redos, write them.
        if (skipFirstPerform)
        {
            skipFirstPerform = false;
            return true;
        }

        return applyAll (true);
    }

    bool undo() override { return applyAll (false); }
    // The undo manager limits its history by these units, so a preset change touching 100
    // parameters weighs 200 while a single knob weighs 2.
    int getSizeInUnits() override { return 2 * static_cast<int> (entries.size()); }
    // Null tells JUCE not to merge this action with a neighbour; the grouping was already done by
    // the quiet ticks.
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    bool applyAll (bool forward)
    {
        // The undo history may keep this action longer than the host exists, so the raw host
        // pointer is used only after the shared flag is found and still true.
        const auto hostAlive = alive.lock();

        if (hostAlive == nullptr || ! hostAlive->load())
            return false;

        auto applied = false;

        // The call stands before the "or" so that an earlier success cannot short-circuit it and
        // leave later entries unapplied.
        for (const auto& entry : entries)
            applied = host->applyParameterValue (entry.effectId, entry.parameterId, entry.parameterIndex,
                                                 forward ? entry.newValue : entry.oldValue) ||
                      applied;

        // One entry that reached its parameter counts as success, so a vanished parameter does not
        // fail the whole step.
        return applied;
    }

    Impl* host;
    std::weak_ptr<std::atomic<bool>> alive;
    std::vector<Entry> entries;
    bool skipFirstPerform = true;
};

void DesktopExternalPluginHost::Impl::attachParameterMonitor (ExternalPluginSlot& slot, const std::string& effectId)
{
    if (slot.instance == nullptr)
        return;

    try
    {
        // The old monitor is kept until the new one is built, then freed. If building throws, both
        // are gone and slot.monitor stays null: polling skips the slot, and prepareFoundSlot tries
        // again at the next prepare.
        auto previous = std::move (slot.monitor);
        slot.monitor =
            std::make_unique<ExternalPluginParameterUndoMonitor> (effectId, *slot.instance, &applyingParameter);
        previous.reset();
    }
    catch (const std::exception& exception)
    {
        slot.monitor.reset();
        writeRuntimeLog ("parameter monitor create exception effect=" + toJuceString (effectId) + " plugin=" +
                         toJuceString (slot.description.displayName()) + exceptionMessagePart (&exception));
    }
    catch (...)
    {
        slot.monitor.reset();
        writeRuntimeLog ("parameter monitor create exception effect=" + toJuceString (effectId) +
                         " plugin=" + toJuceString (slot.description.displayName()));
    }
}

void DesktopExternalPluginHost::Impl::flushParameterUndo()
{
    if (recordParameterUndo == nullptr)
        return;

    // Changes are gathered in a local list so that both locks are released before anything is
    // recorded.
    std::vector<ParameterChange> changes;

    {
        const juce::ScopedLock table (tableLock);

        for (auto& slot : slots)
        {
            const juce::ScopedLock slotLock (slot.lock);

            if (slot.instance != nullptr && slot.monitor != nullptr)
                slot.monitor->pollParameterChanges (changes);
        }
    }

    if (! changes.empty())
    {
        pendingParameterChanges.insert (pendingParameterChanges.end(), changes.begin(), changes.end());
        // Any new change restarts the wait, so a long drag or a preset arriving over several ticks
        // ends up in one batch.
        idleParameterTicks = 0;
        return;
    }

    if (pendingParameterChanges.empty() || ++idleParameterTicks < quietFlushTicksBeforeRecording)
        return;

    auto taken = std::move (pendingParameterChanges);
    // A moved-from vector has no promised content; clearing makes it certainly empty for the next
    // batch.
    pendingParameterChanges.clear();
    idleParameterTicks = 0;

    // Per plug-in, in the order of each one's first change.
    std::vector<std::string> order;

    for (const auto& change : taken)
        if (std::find (order.begin(), order.end(), change.effectId) == order.end())
            order.push_back (change.effectId);

    for (const auto& effectId : order)
    {
        std::vector<ParameterUndoAction::Entry> entries;
        const ParameterChange* first = nullptr;

        for (const auto& change : taken)
        {
            if (change.effectId != effectId)
                continue;

            // Never null after this loop, because each id in the order list was taken from one of
            // these changes.
            if (first == nullptr)
                first = &change;

            entries.push_back ({change.effectId, change.parameterId, change.parameterIndex,
                                std::clamp (change.oldValue, 0.0f, 1.0f), std::clamp (change.newValue, 0.0f, 1.0f)});
        }

        const auto plugin = first->pluginName.toUpperCase();
        // A lone change of "Cutoff" in "Synth" reads "Change Cutoff for SYNTH insert"; two or more
        // entries read "Change preset for SYNTH insert". The size is read here, before the entries
        // are moved into the action.
        const auto name = entries.size() == 1 ? "Change " + first->parameterName + " for " + plugin + " insert"
                                              : "Change preset for " + plugin + " insert";
        recordParameterUndo (std::make_unique<ParameterUndoAction> (*this, std::move (entries)), name);
    }
}

// Sets one normalised value in the plug-in now holding the effect id. Returns false when the slot,
// instance or parameter is missing or the plug-in throws.
bool DesktopExternalPluginHost::Impl::applyParameterValue (const std::string& effectId, const juce::String& parameterId,
                                                           int parameterIndex, float value)
{
    const juce::ScopedLock table (tableLock);
    auto* slot = findSlotByEffectId (effectId);

    if (slot == nullptr)
        return false;

    const juce::ScopedLock slotLock (slot->lock);

    if (slot->instance == nullptr)
        return false;

    auto& processor = *slot->instance;
    juce::AudioProcessorParameter* parameter = nullptr;

    try
    {
        const auto& list = processor.getParameters();

        if (parameterId.isNotEmpty())
            for (auto* candidate : list)
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (candidate);
                    hosted != nullptr && hosted->getParameterID() == parameterId)
                {
                    parameter = candidate;
                    break;
                }

        // The index is only a fallback for a missing or unmatched id, since positions can shift
        // between plug-in versions. An index of -1 or past the end finds nothing.
        if (parameter == nullptr && parameterIndex >= 0 && parameterIndex < list.size())
            parameter = list[parameterIndex];
    }
    catch (const std::exception& exception)
    {
        writeRuntimeLog ("find parameter exception effect=" + toJuceString (effectId) +
                         exceptionMessagePart (&exception));
        parameter = nullptr;
    }
    catch (...)
    {
        writeRuntimeLog ("find parameter exception effect=" + toJuceString (effectId));
        parameter = nullptr;
    }

    if (parameter == nullptr)
        return false;

    value = std::clamp (value, 0.0f, 1.0f);

    // Lowers the flag that the throw left raised and withdraws the slot from use. With prepared
    // false, isPreparedWith no longer matches, so the next prepare configures the plug-in again.
    const auto fail = [&] (const std::exception* exception)
    {
        applyingParameter.store (false);
        slot->prepared.store (false);
        slot->activeInstance.store (nullptr);
        const ExternalPluginLoadResult result{
            false, exception != nullptr ? std::string ("PLUGIN PARAMETER APPLY FAILED: ") + exception->what()
                                        : std::string ("PLUGIN PARAMETER APPLY FAILED")};
        recordStatus (effectId, result);
        notifyPluginProblemAsync (effectId, result);
        writeRuntimeLog ("parameter apply exception effect=" + toJuceString (effectId) + " plugin=" +
                         toJuceString (slot->description.displayName()) + exceptionMessagePart (exception));
        return false;
    };

    int index = -1;

    try
    {
        applyingParameter.store (true);
        parameter->setValue (value);
        index = parameter->getParameterIndex();
        applyingParameter.store (false);
    }
    catch (const std::exception& exception)
    {
        return fail (&exception);
    }
    catch (...)
    {
        return fail (nullptr);
    }

    // Uses the index the parameter itself reports, because one found by id may sit elsewhere than
    // the caller's index says.
    if (slot->monitor != nullptr)
        slot->monitor->resetParameter (index, value);

    return true;
}

void DesktopExternalPluginHost::Impl::runTimerTick()
{
    finishPendingEditorCloses();
    endEditorHoldWhenDue();
    flushParameterUndo();
    drainRenderingReports();
    freeIdlePrivateSlots();
}

} // namespace qo::desktop
