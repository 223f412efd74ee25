#pragma once

#include <juce_core/juce_core.h>

namespace qo::ui
{

/**
    What a press on the pads page's sixteen cells does. The page keeps the
    mode as an int (it is stored in view state), so every function here takes
    an int and treats unknown values as `pads`.
*/
enum class PadMode : int
{
    pads = 0,
    notes = 1,
    chords = 2,
    levels = 3,
    slices = 4
};

/** "PADS", "NOTES", "CHORDS", "LEVELS" or "SLICES"; any other value gives "PADS". */
juce::String padModeLabel (int mode);

/** "A", "B", "C" or "D" for the group indices 0..3, an empty text otherwise. */
juce::String groupLetterForIndex (int index);

} // namespace qo::ui
