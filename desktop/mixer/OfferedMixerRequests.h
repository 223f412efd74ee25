#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/workspace/DesktopWorkspaceHostCallbacks.h"

namespace qo::desktop
{

/**
    Which of the controller's requests behind a strip's controls exist: a
    strip hides the add button without an insert chooser, CHANGE without a
    replacing chooser and MAP MIDI without MIDI learn, so no control is dead.
    Message thread.
*/
struct OfferedMixerRequests
{
    bool addInsert = false;
    bool replaceInsert = false;
    bool midiLearn = false;

    /** What the controller's record sets. */
    static OfferedMixerRequests of (const DesktopWorkspaceHostCallbacks& callbacks)
    {
        return {callbacks.showInsertEffectChooser != nullptr, callbacks.showReplaceInsertEffectChooser != nullptr,
                callbacks.beginMidiLearn != nullptr};
    }

    void applyTo (DesktopChannelStripComponent& strip) const
    {
        strip.setInsertsEditable (addInsert);
        strip.setInsertsReplaceable (replaceInsert);
        strip.setMidiMappingAvailable (midiLearn);
    }

    bool operator== (const OfferedMixerRequests&) const = default;
};

} // namespace qo::desktop
