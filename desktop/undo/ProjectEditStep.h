#pragma once

#include "desktop/undo/DesktopEditTransactions.h"

namespace qo::desktop
{

/**
    One named undo step around an edit of the project: the step is begun, then `edit` runs; when
    it refuses (returns false) the step is cancelled and nothing is recorded, else `afterEdit` runs
    (what the step should still hold, e.g. the engine brought up to date) and the step is
    committed under `name`. Whether the edit was made. Message thread.
*/
template <typename Edit, typename AfterEdit>
bool runProjectEditStep (DesktopEditTransactions& edits, const juce::String& name, Edit&& edit, AfterEdit&& afterEdit)
{
    edits.beginProjectEdit (name);

    if (! edit())
    {
        edits.cancelProjectEdit();
        return false;
    }

    afterEdit();
    edits.commitProjectEdit (name);
    return true;
}

/** The same with nothing to do between the edit and the commit. */
template <typename Edit> bool runProjectEditStep (DesktopEditTransactions& edits, const juce::String& name, Edit&& edit)
{
    return runProjectEditStep (edits, name, std::forward<Edit> (edit), [] {});
}

} // namespace qo::desktop
