/*
 * Supplies the wording and menu entries for the controls on a timeline row. The colour menu is
 * built in two steps, first the palette and then one item per entry, so an item's id less 700 is
 * its index in the palette. Input labels prefer the list of known choices and are otherwise worked
 * out from the id itself.
 */
#include "desktop/timeline/rows/TimelineRowMenus.h"

#include "audio/devices/InputSourceIds.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "ui/theme/GroupPalette.h"

namespace qo::desktop
{

juce::String timelineRowSwitchStepName (const TimelineRow& row, const juce::String& word, bool on)
{
    return "Change " + word + " to " + (on ? "ON" : "OFF") + " for " + getRowLabel (row);
}

std::array<juce::Colour, 16> timelineTrackColourPalette (const ui::ThemeSettings& theme)
{
    std::array<juce::Colour, 16> palette;

    // The first eight entries follow the group palette and the ninth the theme, so menu ids stay
    // fixed while the colours behind them may change.
    for (int i = 0; i < 8; ++i)
        palette[static_cast<std::size_t> (i)] = ui::groupColour (i);

    palette[8] = theme.getColour (ui::ThemeColourRole::accent);
    palette[9] = juce::Colour (78, 196, 123);
    palette[10] = juce::Colour (236, 212, 88);
    palette[11] = juce::Colour (232, 136, 76);
    palette[12] = juce::Colour (222, 92, 111);
    palette[13] = juce::Colour (118, 204, 226);
    palette[14] = juce::Colour (176, 116, 226);
    palette[15] = juce::Colour (202, 204, 216);
    return palette;
}

ui::DropdownMenuItem makeTimelineMenuItem (int id, const juce::String& text, bool enabled, bool selected,
                                           bool hasSubmenu)
{
    ui::DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.selected = selected;
    item.hasSubmenu = hasSubmenu;
    item.spacedText = true;
    item.showsSwatch = false;
    item.swatchColour = juce::Colours::transparentBlack;
    return item;
}

std::vector<ui::DropdownMenuItem> timelineTrackColourMenuItems (const ui::ThemeSettings& theme, juce::Colour current)
{
    std::vector<ui::DropdownMenuItem> items;
    const auto palette = timelineTrackColourPalette (theme);

    for (int i = 0; i < 16; ++i)
    {
        const auto colour = palette[static_cast<std::size_t> (i)];
        // Alpha is ignored on both sides, so a translucent current colour still finds its swatch.
        // Should two palette entries be the same colour, both are marked.
        auto item =
            makeTimelineMenuItem (700 + i, {}, true, colour.withAlpha (1.0f) == current.withAlpha (1.0f), false);
        item.showsSwatch = true;
        item.swatchColour = colour;
        items.push_back (item);
    }

    return items;
}

juce::String timelineAudioTrackInputLabel (const std::vector<audio::RecordingInputSourceChoice>& choices,
                                           const juce::String& sourceId)
{
    if (const auto choice = audio::findRecordingInputSourceChoice (choices, sourceId))
        return choice->shortLabel.isNotEmpty() ? choice->shortLabel : choice->label;

    const auto channel = audio::parseInputSourceChannel (sourceId);

    // A negative channel means that the id names no device channel, so the id itself is the best
    // text left.
    if (channel < 0)
        return sourceId.isEmpty() ? juce::String ("INPUT") : sourceId.toUpperCase();

    // Channels count from 0 in ids and from 1 on screen. The test order doesn't matter, as
    // "device-mono:" doesn't begin with "device:".
    if (sourceId.startsWith ("device-mono:"))
        return juce::String (channel + 1) + "M";

    if (sourceId.startsWith ("device:"))
        return juce::String (channel + 1) + "/" + juce::String (channel + 2);

    return sourceId.toUpperCase();
}

} // namespace qo::desktop
