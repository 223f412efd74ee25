#pragma once

#include "desktop/settings/DesktopMetronomeSettings.h"
#include "desktop/workspace/DesktopWorkspaceWindowState.h"
#include "project/AudioAssetImport.h"
#include "ui/theme/ThemePresets.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <utility>

namespace qo::desktop
{

/**
    A change of one value that lives outside the project document (a setting,
    a layout choice) as an undo step: undo applies the value before it, redo
    the value after it, through the function the change was applied with.

    The recorder has applied the change already when it hands the step to the
    history, so the first `perform` only clears `skipFirstPerform`. An apply
    function that refuses a value returns false and the step fails; an empty
    one fails every time. One unit; two changes are never merged.

    Message thread only.
*/
template <typename Value, typename Argument = Value> class DesktopSettingUndoAction final : public juce::UndoableAction
{
public:
    using Apply = std::function<bool (Argument)>;

    DesktopSettingUndoAction (Apply applyToUse, Value beforeValue, Value afterValue)
        : apply (std::move (applyToUse))
        , before (std::move (beforeValue))
        , after (std::move (afterValue))
    {
    }

    bool perform() override
    {
        if (std::exchange (skipFirstPerform, false))
            return true;

        return apply != nullptr && apply (after);
    }

    bool undo() override { return apply != nullptr && apply (before); }
    int getSizeInUnits() override { return 1; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    Apply apply;
    Value before;
    Value after;
    bool skipFirstPerform = true;
};

using DesktopBooleanSettingUndoAction = DesktopSettingUndoAction<bool>;
using DesktopIntSettingUndoAction = DesktopSettingUndoAction<int>;
using DesktopStringSettingUndoAction = DesktopSettingUndoAction<juce::String>;
using DesktopAudioImportSettingsUndoAction = DesktopSettingUndoAction<project::AudioAssetImportOptions>;
using DesktopMetronomeSettingsUndoAction =
    DesktopSettingUndoAction<DesktopMetronomeSettings, const DesktopMetronomeSettings&>;
using DesktopThemePaletteUndoAction = DesktopSettingUndoAction<ui::ThemePalette>;
using DesktopWorkspaceWindowStateUndoAction =
    DesktopSettingUndoAction<DesktopWorkspaceWindowState, const DesktopWorkspaceWindowState&>;

} // namespace qo::desktop
