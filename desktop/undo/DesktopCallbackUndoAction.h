#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace qo::desktop
{

/**
    A change that its owner knows how to take back and bring again, as an
    undo step holding the two functions. Like the setting steps, the first
    `perform` does nothing (the change is made when it is recorded); an empty
    function fails; one unit; never merged. Message thread only.

    The browser workspace records its tag and folder-slot edits as
    `DesktopBrowserCallbackUndoAction`; other owners (an effect window's pin)
    use `DesktopCallbackUndoAction`.
*/
class DesktopCallbackUndoAction : public juce::UndoableAction
{
public:
    DesktopCallbackUndoAction (std::function<bool()> undoFunction, std::function<bool()> redoFunction);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    std::function<bool()> undoFunction;
    std::function<bool()> redoFunction;
    bool skipFirstPerform = true;
};

class DesktopBrowserCallbackUndoAction final : public DesktopCallbackUndoAction
{
public:
    using DesktopCallbackUndoAction::DesktopCallbackUndoAction;
};

} // namespace qo::desktop
