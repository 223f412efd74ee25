/*
 * Builds the item lists and placements for the track list's menus from the arguments alone. Where
 * the content varies, ids encode positions: fixed actions take the low numbers, list entries
 * follow as index plus an offset, and 0 marks a disabled placeholder row. Code that receives such
 * an id has to subtract the same offset and use the same list order to find the choice again. The
 * instrument menu compares key strings to tick the current instance.
 */
#include "desktop/timeline/trackmenus/TimelineTrackMenuItems.h"

#include "desktop/timeline/rows/TimelineRowMenus.h"

namespace qo::desktop
{

std::vector<ui::DropdownMenuItem> timelineTrackListContextItems (bool trackRow)
{
    // The three flags after the label are enabled, ticked and submenu, in that order.
    std::vector<ui::DropdownMenuItem> items{makeTimelineMenuItem (51, "COLOR", true, false, true)};

    if (trackRow)
    {
        items.push_back (makeTimelineMenuItem (801, "DUPLICATE", true, false, false));
        items.push_back (makeTimelineMenuItem (802, "DELETE", true, false, false));
    }

    return items;
}

std::vector<ui::DropdownMenuItem> timelineAddTrackMenuItems()
{
    return {makeTimelineMenuItem (1, "ADD STEREO TRACK", true, false, false),
            makeTimelineMenuItem (2, "ADD MONO TRACK", true, false, false),
            makeTimelineMenuItem (3, "ADD MIDI TRACK", true, false, false)};
}

ui::DropdownPlacementOptions timelineAddTrackMenuPlacement() noexcept
{
    return {0, 0, 0, 148, 200, 6, 6.0f};
}

std::vector<ui::DropdownMenuItem>
timelineInputSourceMenuItems (const std::vector<audio::RecordingInputSourceChoice>& choices,
                              const juce::String& current)
{
    if (choices.empty())
        return {makeTimelineMenuItem (0, "NO INPUT SOURCES", false, false, false)};

    std::vector<ui::DropdownMenuItem> items;

    // Ids start at 1 because 0 is the placeholder above: choice 0 gets id 1 and choice 4 gets id
    // 5.
    for (std::size_t i = 0; i < choices.size(); ++i)
        items.push_back (makeTimelineMenuItem (static_cast<int> (i) + 1, choices[i].label, choices[i].implemented,
                                               choices[i].sourceId == current, false));

    return items;
}

ui::DropdownPlacementOptions timelineInputSourceMenuPlacement (std::size_t choiceCount) noexcept
{
    ui::DropdownPlacementOptions placement{0, 1, 0, 120, 240, 6, 6.0f};
    // Eight choices still use density 0; a ninth switches to 1.
    placement.rowDensity = choiceCount > 8 ? 1 : 0;
    return placement;
}

juce::String timelineInstrumentKey (const domain::ExternalPluginInsertState& instrument)
{
    // The shared id wins, so instances with the same shared id get the same key even when their
    // identifiers differ. If all three strings are empty, the key is empty too.
    if (! instrument.sharedInstanceId.empty())
        return juce::String::fromUTF8 (instrument.sharedInstanceId.c_str());

    if (! instrument.identifier.empty())
        return juce::String::fromUTF8 (instrument.identifier.c_str());

    return juce::String::fromUTF8 (instrument.fileOrIdentifier.c_str());
}

std::vector<ui::DropdownMenuItem>
timelineInstrumentMenuItems (const std::vector<domain::ExternalPluginInsertState>& instances,
                             const juce::String& currentKey)
{
    std::vector<ui::DropdownMenuItem> items{makeTimelineMenuItem (1, "ADD INSTRUMENT", true, false, false)};

    if (instances.empty())
    {
        items.push_back (makeTimelineMenuItem (0, "NO INSTRUMENTS LOADED", false, false, false));
        return items;
    }

    // Id 1 is taken by ADD INSTRUMENT, so instance 0 becomes id 2 and instance 3 becomes id 5.
    for (std::size_t i = 0; i < instances.size(); ++i)
    {
        const auto& instance = instances[i];
        const auto& name = ! instance.descriptiveName.empty() ? instance.descriptiveName
                           : ! instance.name.empty()          ? instance.name
                                                              : instance.identifier;
        const auto key = timelineInstrumentKey (instance);
        // Without the isNotEmpty test, an instance that has no key would be ticked whenever
        // currentKey is empty.
        items.push_back (makeTimelineMenuItem (static_cast<int> (i) + 2,
                                               juce::String::fromUTF8 (name.c_str()).toUpperCase(), instance.isValid(),
                                               key.isNotEmpty() && key == currentKey, false));
    }

    return items;
}

std::vector<ui::DropdownMenuItem> timelineMidiInputMenuItems (const std::vector<TimelineMidiInputSourceChoice>& choices,
                                                              const juce::String& current)
{
    // An empty current source ticks the first row. Both fixed rows stay in the menu even when
    // there is no device to list.
    std::vector<ui::DropdownMenuItem> items{
        makeTimelineMenuItem (1, "ALL MIDI + KEYBOARD", true, current.isEmpty(), false),
        makeTimelineMenuItem (2, "INTERNAL KEYBOARD", true, current == timelineInternalKeyboardSource, false)};

    if (choices.empty())
    {
        items.push_back (makeTimelineMenuItem (0, "NO MIDI DEVICES", false, false, false));
        return items;
    }

    // The two fixed rows hold ids 1 and 2, so device 0 gets id 3.
    for (std::size_t i = 0; i < choices.size(); ++i)
        items.push_back (makeTimelineMenuItem (static_cast<int> (i) + 3, choices[i].label.toUpperCase(),
                                               choices[i].id.isNotEmpty(), choices[i].id == current, false));

    return items;
}

} // namespace qo::desktop
