#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/*
    The undo history's wrapper around every step it records. JUCE's
    UndoManager forgets the whole history when one step's undo or redo
    answers false, and some steps rightly answer false once what they change
    is gone (the pin of a destroyed window, a parameter of an unloaded
    plug-in). Wrapped, such a step is passed over (logged) and reported as
    done, so the steps around it stay and apply. The first perform is
    passed through: a step that refuses to be recorded is still refused.
    Message thread.
*/
namespace qo::desktop
{

class PassOverFailedUndoAction final : public juce::UndoableAction
{
public:
    explicit PassOverFailedUndoAction (std::unique_ptr<juce::UndoableAction> action);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return inner->getSizeInUnits(); }
    /** Coalesces when the wrapped steps do, wrapping their result. */
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* nextAction) override;

    juce::UndoableAction& getWrapped() noexcept { return *inner; }

private:
    std::unique_ptr<juce::UndoableAction> inner;
    bool performedOnce = false;
};

} // namespace qo::desktop
