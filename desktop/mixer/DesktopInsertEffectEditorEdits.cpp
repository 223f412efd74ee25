/*
 * Turns knob moves, the header switches and the knob menus into project edits. A value change goes
 * into the local insert copy and a pending slot; a delayed call writes the pending slots to the
 * session, and the end of the gesture flushes what is left before it commits. The menu handlers
 * re-read the insert from the session before they act, as the index check and the edit names
 * depend on it. A bypass or lane change that the session refuses is cancelled instead of
 * committed.
 */
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"

#include "desktop/mixer/InsertEffectNames.h"
#include "desktop/mixer/MixerChannelOperations.h"
#include "desktop/undo/DesktopCallbackUndoAction.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

// What an internal effect window's knobs, BYPASS, PIN and knob menus do to the project (message
// thread): one named project edit per gesture, parameter writes coalesced to one batch per 33 ms.
namespace qo::desktop
{

using Content = DesktopInsertEffectEditorModal::InternalEffectEditorWindow::Content;

void Content::beginEdit (const juce::String& name)
{
    if (callbacks.beginProjectEdit != nullptr)
        callbacks.beginProjectEdit (name);
}

void Content::commitEdit()
{
    // The flush comes first so that knob values still waiting for their delayed write fall inside
    // this edit.
    commitPendingParams();

    if (callbacks.commitProjectEdit != nullptr)
        callbacks.commitProjectEdit();
}

bool Content::parameterIndexUsable (int index) const
{
    // The cap of 5 is the size of the pending arrays: a type with 3 parameters accepts 0 to 2, and
    // one with 8 would still stop at 4.
    return index >= 0 && index < std::min (domain::insertEffectParameterSpec (insert.type).parameterCount, 5);
}

void Content::handleKnobValueChange (int index, float value)
{
    if (insert.isExternalPlugin() || index < 0 || index >= 5)
        return;

    const auto i = static_cast<std::size_t> (index);
    value = std::clamp (value, 0.0f, 1.0f);
    pendingValues[i] = value;
    pendingFlags[i] = true;
    // The local copy changes at once, ahead of the session, and holds until the next refresh
    // copies the session's insert over it.
    insert.params[i] = value;
    requestPendingParamCommit();
}

void Content::requestPendingParamCommit()
{
    // One delayed call is open at a time. If a knob moves at 0, 10 and 20 ms, the call from the
    // first move writes only the value of the last.
    if (commitScheduled || delayedCall == nullptr)
        return;

    commitScheduled = true;
    delayedCall (commitDelayMilliseconds,
                 [weakThis = juce::WeakReference<Content> (this)]
                 {
                     // The content may have been destroyed during the wait; the weak reference is
                     // then null and nothing is written.
                     auto* content = weakThis.get();

                     if (content == nullptr)
                         return;

                     // Cleared before the write, so that a change arriving during it can schedule
                     // its own call.
                     content->commitScheduled = false;
                     content->commitPendingParams();

                     if (std::any_of (content->pendingFlags.begin(), content->pendingFlags.end(),
                                      [] (bool flag) { return flag; }))
                         content->requestPendingParamCommit();
                 });
}

void Content::commitPendingParams()
{
    if (std::none_of (pendingFlags.begin(), pendingFlags.end(), [] (bool flag) { return flag; }))
        return;

    // The batch is copied and its flags cleared before the session is called, so a change that
    // comes in during the writes stays pending instead of being wiped.
    const auto values = pendingValues;
    const auto written = pendingFlags;
    pendingFlags = {};

    for (std::uint32_t i = 0; i < 5; ++i)
        if (written[i])
            session.setInsertParameter (target, effectId, i, values[i]);
}

void Content::beginParameterGesture (int index)
{
    beginEdit ("Change " + insertParameterDisplayName (insert, index) + " for " + effectName() + " insert");
}

void Content::endParameterGesture()
{
    commitEdit();
}

void Content::toggleBypass()
{
    const auto bypassed = bypassToggle.isOn();
    beginEdit ((bypassed ? "Enable " : "Bypass ") + effectName() + " insert");

    if (session.setInsertBypassed (target, effectId, ! bypassed))
    {
        // The copy and the switch follow only once the session has accepted the change, so a
        // refusal leaves both as they were.
        insert.bypassed = ! bypassed;
        bypassToggle.setOn (! bypassed);
        commitEdit();
    }
    else if (callbacks.cancelProjectEdit != nullptr)
    {
        callbacks.cancelProjectEdit();
    }
}

void Content::togglePin()
{
    const auto wasPinned = window.isPinned();
    // The window changes before the step is recorded. Running the step's callback for the new
    // state again is harmless, because `setPinned` answers true when nothing has to change.
    window.setPinned (! wasPinned);

    if (callbacks.performUndoableAction == nullptr)
        return;

    // The undo history can outlive the window, so the callbacks hold a safe pointer and answer
    // false once it is gone.
    juce::Component::SafePointer<InternalEffectEditorWindow> safeWindow (&window);
    const auto pinTo = [safeWindow] (bool pinned) { return safeWindow != nullptr && safeWindow->setPinned (pinned); };

    callbacks.performUndoableAction (
        std::make_unique<DesktopCallbackUndoAction> ([pinTo, wasPinned] { return pinTo (wasPinned); },
                                                     [pinTo, wasPinned] { return pinTo (! wasPinned); }),
        "Change PIN to " + juce::String (wasPinned ? "OFF" : "ON") + " for " + effectName() + " insert");
}

bool Content::isParameterAutomated (int index)
{
    if (! refreshInsertFromSession() || insert.isExternalPlugin() || ! parameterIndexUsable (index))
        return false;

    return hasAutomationLaneForParameter (findTargetAutomationLanes (session, target),
                                          insertParameterAutomationId (insert, index));
}

void Content::editParameterAutomation (int index)
{
    if (! refreshInsertFromSession() || insert.isExternalPlugin() || ! parameterIndexUsable (index))
        return;

    const auto id = insertParameterAutomationId (insert, index);
    const auto* lanes = findTargetAutomationLanes (session, target);
    const auto request = makeAutomationFocusRequest (target, id);

    // Leaving here, before an edit has begun, means there is nothing to cancel.
    if (lanes == nullptr || request.kind == 0)
        return;

    // A lane that already exists is only focused, without an edit step.
    if (! hasAutomationLaneForParameter (lanes, id))
    {
        beginEdit ("Edit automation " + insertParameterDisplayName (insert, index) + " for " +
                   insertShortName (insert) + " insert on " + insertTargetDisplayName (target));

        if (! setTargetAutomationLane (session, target, makeInsertParameterAutomationLane (insert, index)))
        {
            if (callbacks.cancelProjectEdit != nullptr)
                callbacks.cancelProjectEdit();

            return;
        }

        commitEdit();
    }

    if (callbacks.focusAutomation != nullptr)
        callbacks.focusAutomation (request);
}

void Content::removeParameterAutomation (int index)
{
    if (! isParameterAutomated (index))
        return;

    beginEdit ("Remove automation " + insertParameterDisplayName (insert, index) + " for " + effectName() +
               " insert on " + insertTargetDisplayName (target));

    if (! removeTargetAutomationLane (session, target, insertParameterAutomationId (insert, index)))
    {
        if (callbacks.cancelProjectEdit != nullptr)
            callbacks.cancelProjectEdit();

        return;
    }

    commitEdit();

    // The panel is configured again so that its automation values are read after the removal.
    if (refreshInsertFromSession())
        configureActiveModal();

    repaint();
}

void Content::mapParameterMidi (int index)
{
    if (! refreshInsertFromSession() || insert.isExternalPlugin() || ! parameterIndexUsable (index) ||
        callbacks.beginMidiLearn == nullptr)
        return;

    callbacks.beginMidiLearn (makeInsertMidiMappedParameter (target, insert, index, insertShortName (insert),
                                                             insertParameterDisplayName (insert, index)));
}

} // namespace qo::desktop
