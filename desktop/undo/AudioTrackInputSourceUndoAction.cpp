/*
 * Undo and redo differ only in which stored source id they hand to `apply`, whose result becomes
 * the step's own.
 */
#include "desktop/undo/AudioTrackInputSourceUndoAction.h"

#include <utility>

namespace qo::desktop
{

AudioTrackInputSourceUndoAction::AudioTrackInputSourceUndoAction (Apply applyToUse, std::uint64_t trackIdToUse,
                                                                  juce::String beforeSource, juce::String afterSource)
    : apply (std::move (applyToUse))
    , trackId (trackIdToUse)
    , before (std::move (beforeSource))
    , after (std::move (afterSource))
{
}

bool AudioTrackInputSourceUndoAction::perform()
{
    // Reads and clears the flag at once, so a later call, a redo, does apply `after`.
    if (std::exchange (skipFirstPerform, false))
        return true;

    return apply != nullptr && apply (trackId, after);
}

bool AudioTrackInputSourceUndoAction::undo()
{
    return apply != nullptr && apply (trackId, before);
}

} // namespace qo::desktop
