#pragma once

#include "ui/widgets/DropdownMenuItem.h"

namespace qo::ui
{

/** The entry of a list of choices: enabled, its text letter-spaced, marked when `selected`. */
inline DropdownMenuItem makeSpacedMenuItem (int id, const juce::String& text, bool selected)
{
    DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.selected = selected;
    item.spacedText = true;
    return item;
}

} // namespace qo::ui
