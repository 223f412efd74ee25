#pragma once

#include "ui/text/UiFont.h"
#include "ui/widgets/DropdownMenuItem.h"

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop::channel_strip_drawing
{

/** The letter spacing of every strip text (a horizontal scale of 1.06). */
inline constexpr float tracking = 1.0f;

inline juce::Font boldFont (float height)
{
    return ui::makeUiFont (height, juce::Font::bold);
}

inline ui::DropdownMenuItem menuItem (int id, const juce::String& text, bool enabled = true, bool selected = false)
{
    ui::DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.selected = selected;
    return item;
}

} // namespace qo::desktop::channel_strip_drawing
