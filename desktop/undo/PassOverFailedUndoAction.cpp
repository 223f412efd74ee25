/*
 * Forwards perform and undo to the wrapped step, and turns a failure into a log line and a
 * success, except on the first perform, whose answer goes back unchanged.
 */
#include "desktop/undo/PassOverFailedUndoAction.h"

namespace qo::desktop
{

PassOverFailedUndoAction::PassOverFailedUndoAction (std::unique_ptr<juce::UndoableAction> action)
    : inner (std::move (action))
{
}

bool PassOverFailedUndoAction::perform()
{
    if (! performedOnce)
    {
        performedOnce = true;
        return inner->perform();
    }

    if (! inner->perform())
        juce::Logger::writeToLog ("QO Studio undo: redo passed over a step whose target is gone");

    return true;
}

bool PassOverFailedUndoAction::undo()
{
    if (! inner->undo())
        juce::Logger::writeToLog ("QO Studio undo: undo passed over a step whose target is gone");

    return true;
}

juce::UndoableAction* PassOverFailedUndoAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    // The next step is unwrapped first, because the inner step looks for its own type and would
    // not recognise the wrapper.
    auto* next = dynamic_cast<PassOverFailedUndoAction*> (nextAction);
    auto* coalesced = inner->createCoalescedAction (next != nullptr ? next->inner.get() : nextAction);

    if (coalesced == nullptr)
        return nullptr;

    auto wrapped = std::make_unique<PassOverFailedUndoAction> (std::unique_ptr<juce::UndoableAction> (coalesced));
    // The merged step stands for work already performed, so its next perform is a redo and may be
    // passed over.
    wrapped->performedOnce = true;
    return wrapped.release();
}

} // namespace qo::desktop
