#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qo::desktop
{

/** A named entry in the undo history that changes nothing: performing and undoing it always
    succeed and do nothing. One unit; never merged. */
class DesktopHistoryMarkerUndoAction final : public juce::UndoableAction
{
public:
    bool perform() override { return true; }
    bool undo() override { return true; }
    int getSizeInUnits() override { return 1; }
};

} // namespace qo::desktop
