/*
 * Turns stored mode and group numbers into display text, with a fallback for unknown values.
 */
#include "ui/pads/PadMode.h"

namespace qo::ui
{

juce::String padModeLabel (int mode)
{
    switch (mode)
    {
    case static_cast<int> (PadMode::notes):
        return "NOTES";
    case static_cast<int> (PadMode::chords):
        return "CHORDS";
    case static_cast<int> (PadMode::levels):
        return "LEVELS";
    case static_cast<int> (PadMode::slices):
        return "SLICES";
    default:
        return "PADS";
    }
}

juce::String groupLetterForIndex (int index)
{
    if (index < 0 || index > 3)
        return {};

    // Relies on the range check above: index 2 gives 'A' + 2, which is "C".
    return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index));
}

} // namespace qo::ui
