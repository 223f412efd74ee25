/*
 * Shows, raises and closes plug-in editor windows, kept in one list and found by effect id. A
 * request to show an editor reuses the open window or loads the plug-in, makes a window on the
 * slot's instance, shows it and prepares the slot again. Processing of the slot is paused around
 * these steps. A close asked for by a window only pauses the slot and queues the id; the window is
 * destroyed later, and the pause ends after that. Destroying a window leaves a null entry in the
 * list, which the callers clear away once their loop is done.
 */
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginRuntimeLog.h"
#include "project/Utf8Text.h"

#include <chrono>
#include <thread>

// The plug-in host's editor windows: showing one (reused or made), the pause of the plug-in's
// processing while a window is made, shown or closed, the close that destroys a window on the
// next tick, and the temporary raising during a drag. Message thread only.
namespace qo::desktop
{
using project::toJuceString;

/** Pauses the slot's processing for one show or create call, after the calls in flight left. */
class DesktopExternalPluginHost::Impl::EditorLifecyclePauseGuard
{
public:
    EditorLifecyclePauseGuard (Impl& hostToUse, std::string id, juce::String why)
        : host (hostToUse)
        , effectId (std::move (id))
        , reason (std::move (why))
    {
        // The pause is set before the wait, so calls that start later find the slot paused and the
        // count can fall to zero. `paused` remembers whether there was anything to pause, and the
        // destructor undoes only that.
        paused = host.setEditorLifecyclePause (effectId, true, reason, false);

        // The count belongs to the whole host, so calls running for other plug-ins are waited out
        // too. The wait is limited to 200 polls of at least 1 ms, about 0.2 s, so that a call that
        // does not return cannot hold the message thread for good.
        for (int polls = 0; paused && host.inFlight.load() > 0 && polls < 200; ++polls)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~EditorLifecyclePauseGuard()
    {
        if (paused)
            host.setEditorLifecyclePause (effectId, false, reason, false);
    }

private:
    Impl& host;
    std::string effectId;
    juce::String reason;
    bool paused = false;
};

PluginEditorWindow* DesktopExternalPluginHost::Impl::findEditorWindow (const std::string& effectId) const
{
    // Entries can be null for a moment, while a loop that destroys windows has not yet cleaned the
    // list.
    for (const auto& window : editorWindows)
        if (window != nullptr && window->getEffectId() == effectId)
            return window.get();

    return nullptr;
}

ExternalPluginLoadResult DesktopExternalPluginHost::Impl::showEditorForEffectId (
    const std::string& effectId, const domain::ExternalPluginInsertState& plugin, bool bypassed,
    std::function<bool (bool)> onBypassChanged, std::function<bool()> onSpace, bool instrument)
{
    // Must run before the search for an existing window. Otherwise a window already waiting to be
    // destroyed could be found, shown again and then destroyed on the next tick.
    finishPendingEditorCloses();
    const auto label = " effect=" + toJuceString (effectId) + " plugin=" + toJuceString (plugin.displayName());

    if (effectId.empty() || ! plugin.isValid())
    {
        writeRuntimeLog ("editor skipped invalid" + label);
        const ExternalPluginLoadResult result{false, "INVALID PLUGIN INSERT"};
        recordStatus (effectId, result);
        return result;
    }

    // Used for reused and new windows alike. It turns exceptions into a result but does not record
    // it; both callers do that themselves.
    const auto showWindow = [&] (PluginEditorWindow& window) -> ExternalPluginLoadResult
    {
        writeRuntimeLog ("editor window show begin effect=" + toJuceString (effectId));

        const auto fail = [&] (const std::exception* exception)
        {
            writeRuntimeLog ("editor window show exception effect=" + toJuceString (effectId) +
                             exceptionMessagePart (exception));
            return ExternalPluginLoadResult{false, exception != nullptr
                                                       ? std::string ("PLUGIN EDITOR SHOW FAILED: ") + exception->what()
                                                       : std::string ("PLUGIN EDITOR SHOW FAILED")};
        };

        try
        {
            // Showing and raising a window can run the plug-in's own editor code, so exceptions
            // are caught around these calls.
            window.setVisible (true);
            window.toFront (true);

            if (auto* content = window.getContent())
                content->grabKeyboardFocus();
        }
        catch (const std::exception& exception)
        {
            return fail (&exception);
        }
        catch (...)
        {
            return fail (nullptr);
        }

        writeRuntimeLog ("editor window show done effect=" + toJuceString (effectId));
        return {true, "PLUGIN WINDOW READY"};
    };

    if (auto* existing = findEditorWindow (effectId))
    {
        // Other editors are closed first, but this one is excepted, so `existing` stays valid.
        closeUnpinnedEditorsExcept (effectId);
        writeRuntimeLog ("editor reuse" + label);
        // The open window still holds the callbacks of the earlier request, so it gets the present
        // bypass state and the new callbacks. The plug-in is not loaded again on this path.
        existing->rebind (bypassed, std::move (onBypassChanged), std::move (onSpace));
        scheduleProcessLogging (effectId);
        // Lives until the return below, so processing resumes only after the window has been shown
        // and the result recorded.
        const EditorLifecyclePauseGuard pause (*this, effectId, "show-existing");
        const auto result = showWindow (*existing);
        recordStatus (effectId, result);
        return result;
    }

    writeRuntimeLog ("editor begin" + label + " thread=" + threadWord());

    // No chain position is known here, so those fields keep their defaults. Rate, block size and
    // channels come from the last preparation; before the engine has prepared anything that means
    // 44100 Hz, 512 samples and 2 channels.
    Preparation preparation;
    preparation.effectId = effectId;
    preparation.plugin = plugin;
    preparation.sampleRate = lastSettings.sampleRate;
    preparation.blockSize = lastSettings.blockSize;
    preparation.channels = lastSettings.outputs;
    preparation.instrument = instrument;

    if (auto loaded = loadAndPrepare (preparation); ! loaded.loaded)
        return loaded;

    // Comes after the load, so that a plug-in that fails to load leaves the other editors open.
    closeUnpinnedEditorsExcept (effectId);
    scheduleProcessLogging (effectId);
    // Declared outside the block below, so the pause covers making the window, showing it and
    // preparing the slot again. It ends on whichever return is taken.
    const EditorLifecyclePauseGuard pause (*this, effectId, "create");

    {
        // The table lock is taken before the slot lock, as in pauseProcessingForEditorClose;
        // taking them the other way round could deadlock. Both are released at the end of this
        // block, before the window is shown.
        const juce::ScopedLock table (tableLock);
        auto* slot = findSlotByEffectId (effectId);

        if (slot == nullptr)
        {
            writeRuntimeLog ("editor skipped no-slot" + label);
            const ExternalPluginLoadResult result{false, "NO EXTERNAL PLUGIN SLOT"};
            recordStatus (effectId, result);
            return result;
        }

        const juce::ScopedLock slotLock (slot->lock);

        if (slot->instance == nullptr)
        {
            writeRuntimeLog ("editor skipped no-instance" + label);
            const ExternalPluginLoadResult result{false, "PLUGIN INSTANCE COULD NOT BE CREATED"};
            recordStatus (effectId, result);
            return result;
        }

        writeRuntimeLog ("editor window create begin effect=" + toJuceString (effectId));

        PluginEditorWindow::Callbacks callbacks;
        callbacks.onBypassChanged = std::move (onBypassChanged);
        callbacks.onSpace = std::move (onSpace);
        // These handlers are copied from the host now. Setting a new one on the host later does
        // not change a window that already exists.
        callbacks.onKeyPressed = onKeyPressed;
        callbacks.recordUndo = recordParameterUndo;
        callbacks.isInterestedInDrag = isInterestedInDrag;
        callbacks.startNativeDrag = startNativeDrag;
        callbacks.raiseEditorWindows = [this] { raiseEditorWindowsTemporarily(); };
        // Only hiding matters: it lifts the pause of the slot. The effect id is captured by value
        // because the window calls this long after the function has returned.
        callbacks.onVisibilityChanged = [this, effectId] (bool visible)
        {
            if (! visible)
                setEditorLifecyclePause (effectId, false, "visible", true);
        };
        // The window calls this from its own code, so it must not be destroyed inside the call.
        // requestEditorClose therefore only queues the id.
        callbacks.onCloseRequested = [this] (const std::string& id) { requestEditorClose (id); };

        const auto fail = [&] (const std::exception* exception)
        {
            writeRuntimeLog ("editor window create exception effect=" + toJuceString (effectId) +
                             exceptionMessagePart (exception));
            const ExternalPluginLoadResult result{
                false, exception != nullptr ? std::string ("PLUGIN EDITOR CREATE FAILED: ") + exception->what()
                                            : std::string ("PLUGIN EDITOR CREATE FAILED")};
            recordStatus (effectId, result);
            return result;
        };

        try
        {
            // The window works on the slot's own instance, so it must be destroyed before that
            // instance is. If the constructor throws, nothing is added to the list and no null
            // entry is left behind.
            editorWindows.push_back (std::make_unique<PluginEditorWindow> (theme, effectId, *slot->instance, bypassed,
                                                                           std::move (callbacks)));
        }
        catch (const std::exception& exception)
        {
            return fail (&exception);
        }
        catch (...)
        {
            return fail (nullptr);
        }
    }

    writeRuntimeLog ("editor window create done effect=" + toJuceString (effectId));
    // Refers to the window itself and not to the list entry, so it stays valid if the vector moves
    // its entries.
    auto& window = *editorWindows.back();

    // A window that failed to show stays in the list, so a later request for the same id finds it
    // and takes the reuse path above.
    if (auto shown = showWindow (window); ! shown.loaded)
    {
        recordStatus (effectId, shown);
        return shown;
    }

    // Runs after the editor has opened, because some plug-ins change their channel layout at that
    // moment and the earlier preparation would no longer fit.
    if (auto reprepared = reprepareAfterEditorInit (effectId); ! reprepared.loaded)
        return {false, reprepared.message};

    // Runs on a later turn of the message loop, so the log tells whether the program survived
    // opening the editor. The safe pointer turns null if the window is destroyed before then, and
    // nothing is written.
    juce::MessageManager::callAsync (
        [safeWindow = juce::Component::SafePointer<PluginEditorWindow> (&window), effectId]
        {
            if (safeWindow != nullptr)
                writeRuntimeLog ("editor window async alive effect=" + toJuceString (effectId));
        });

    const ExternalPluginLoadResult result{true, "PLUGIN WINDOW READY"};
    recordStatus (effectId, result);
    return result;
}

double DesktopExternalPluginHost::Impl::raiseEditorWindowsTemporarily()
{
    // Each call starts the hold afresh. With the hold of 8 s, a call at 10000 ms gives 18000, and
    // another at 12000 moves the end to 20000.
    editorHoldUntilMs = nowMilliseconds() + editorHoldMilliseconds;

    for (auto& window : editorWindows)
    {
        if (window == nullptr || ! window->isVisible() || window->isPinned() || window->isRaised())
            continue;

        window->setRaised (true);
        // False brings the window forward without taking the keyboard focus from where the user is
        // working.
        window->toFront (false);
    }

    return editorHoldUntilMs;
}

void DesktopExternalPluginHost::Impl::endEditorHoldWhenDue()
{
    // Zero means that no hold is running. The value is set back to zero below, so repeated calls
    // after the end return at once.
    if (editorHoldUntilMs <= 0.0 || nowMilliseconds() < editorHoldUntilMs)
        return;

    editorHoldUntilMs = 0.0;

    for (auto& window : editorWindows)
        if (window != nullptr && window->isRaised())
            window->setRaised (false);
}

void DesktopExternalPluginHost::Impl::setEditorBypassState (const std::string& effectId, bool bypassed)
{
    // Does nothing when no editor is open for the id or the window has no content.
    if (auto* window = findEditorWindow (effectId); window != nullptr && window->getContent() != nullptr)
        window->getContent()->getBypassToggle().setOn (bypassed);
}

// Marks the slot as paused and returns true, or returns false when there is no slot or it holds no
// valid plug-in description. The pause outlasts this call: the caller has to lift it with
// setEditorLifecyclePause once the window is gone.
bool DesktopExternalPluginHost::Impl::pauseProcessingForEditorClose (const std::string& effectId)
{
    const juce::ScopedLock table (tableLock);
    auto* slot = findSlotByEffectId (effectId);

    if (slot == nullptr)
        return false;

    const juce::ScopedLock slotLock (slot->lock);

    if (! slot->descriptionValid)
        return false;

    slot->editorPaused.store (true);
    slot->skipLogged.store (false);
    writeRuntimeLog ("process editor-close pause effect=" + toJuceString (effectId) +
                     " plugin=" + toJuceString (slot->description.displayName()));
    return true;
}

void DesktopExternalPluginHost::Impl::requestEditorClose (const std::string& effectId)
{
    if (effectId.empty())
        return;

    if (pauseProcessingForEditorClose (effectId))
    {
        // An id is queued once, however often the close is asked for, so a second click on the
        // close button adds nothing.
        if (std::find (pendingEditorCloseIds.begin(), pendingEditorCloseIds.end(), effectId) ==
            pendingEditorCloseIds.end())
            pendingEditorCloseIds.push_back (effectId);

        writeRuntimeLog ("editor window close pending-destroy effect=" + toJuceString (effectId));
    }
    else
    {
        // Without a slot to pause, nothing is queued and only the pause state is cleared.
        setEditorLifecyclePause (effectId, false, "visible", true);
    }
}

void DesktopExternalPluginHost::Impl::destroyEditorWindow (std::size_t index, const juce::String& reason)
{
    // Moving the pointer out leaves null at this index but keeps the size of the list, so callers
    // can go on counting through it. They remove the nulls afterwards.
    auto window = std::move (editorWindows[index]);

    if (window == nullptr)
        return;

    // Copied before the window goes, because the log lines below still need the id.
    const auto effect = toJuceString (window->getEffectId());

    try
    {
        window.reset();
    }
    catch (const std::exception& exception)
    {
        window.release();
        writeRuntimeLog ("editor window destroy exception effect=" + effect + " reason=" + reason +
                         exceptionMessagePart (&exception));
    }
    catch (...)
    {
        window.release();
        writeRuntimeLog ("editor window destroy exception effect=" + effect + " reason=" + reason);
    }
}

void DesktopExternalPluginHost::Impl::finishPendingEditorCloses()
{
    // The ids are taken out before the loop, so a close requested while these windows are being
    // destroyed goes into the emptied list and waits for the next call.
    auto pending = std::move (pendingEditorCloseIds);
    pendingEditorCloseIds.clear();

    for (const auto& effectId : pending)
    {
        writeRuntimeLog ("editor window close destroy begin effect=" + toJuceString (effectId));

        if (! effectId.empty())
            closeEditorsForEffect (effectId);

        // Comes after the window is destroyed, so the plug-in does not process again while its
        // editor is being taken down.
        setEditorLifecyclePause (effectId, false, "visible", true);
        writeRuntimeLog ("editor window close destroy done effect=" + toJuceString (effectId));
    }
}

void DesktopExternalPluginHost::Impl::closeEditorsForEffect (const std::string& effectId)
{
    if (effectId.empty())
        return;

    for (std::size_t i = 0; i < editorWindows.size(); ++i)
        if (editorWindows[i] != nullptr && editorWindows[i]->getEffectId() == effectId)
            destroyEditorWindow (i, "close-effect");

    editorWindows.erase (std::remove (editorWindows.begin(), editorWindows.end(), nullptr), editorWindows.end());
}

// Leaves one editor open plus the pinned ones. With A, B and C open and B pinned, showing C closes
// only A. Unlike a close asked for by a window, these are destroyed at once, since the call does
// not come from the window being closed.
void DesktopExternalPluginHost::Impl::closeUnpinnedEditorsExcept (const std::string& effectId)
{
    // While a temporary raise is running, opening an editor closes no others.
    if (nowMilliseconds() < editorHoldUntilMs)
        return;

    const auto mods = juce::ModifierKeys::currentModifiers;

    // Shift held together with a mouse button, as in a Shift-click that opens an editor, keeps the
    // other windows open.
    if (mods.isShiftDown() && mods.isAnyMouseButtonDown())
        return;

    std::vector<std::string> closed;

    for (std::size_t i = 0; i < editorWindows.size(); ++i)
    {
        auto& window = editorWindows[i];

        if (window == nullptr || window->getEffectId() == effectId || window->isPinned())
            continue;

        // The id must be a copy, because the window is destroyed two lines further on and the id
        // is used again after the loop.
        const auto id = window->getEffectId();
        pauseProcessingForEditorClose (id);
        destroyEditorWindow (i, "close-unpinned");
        closed.push_back (id);
    }

    editorWindows.erase (std::remove (editorWindows.begin(), editorWindows.end(), nullptr), editorWindows.end());

    // Processing resumes only after the whole loop, when the closed windows are gone and the list
    // holds no nulls.
    for (const auto& id : closed)
        setEditorLifecyclePause (id, false, "visible", true);
}

void DesktopExternalPluginHost::Impl::destroyAllEditorWindows()
{
    for (std::size_t i = 0; i < editorWindows.size(); ++i)
        destroyEditorWindow (i, "release-all");

    editorWindows.clear();
    // The queued ids belong to windows that no longer exist, so they are dropped; otherwise the
    // next call would try to close them again.
    pendingEditorCloseIds.clear();
}

} // namespace qo::desktop
