#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>

namespace qo::desktop
{

/**
    A change of an audio track's input source id ("device:3", "none" …) as an
    undo step, applied through the function the change was made with, which
    validates the source and may refuse it. Behaves as the setting steps do:
    the first `perform` does nothing, an empty function fails, one unit, never
    merged. Message thread only.
*/
class AudioTrackInputSourceUndoAction final : public juce::UndoableAction
{
public:
    using Apply = std::function<bool (std::uint64_t trackId, const juce::String& sourceId)>;

    AudioTrackInputSourceUndoAction (Apply apply, std::uint64_t trackId, juce::String before, juce::String after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    Apply apply;
    std::uint64_t trackId = 0;
    juce::String before;
    juce::String after;
    bool skipFirstPerform = true;
};

} // namespace qo::desktop
