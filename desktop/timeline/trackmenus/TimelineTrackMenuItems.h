#pragma once

#include "audio/devices/RecordingInputSources.h"
#include "domain/ExternalPluginInsertState.h"
#include "ui/widgets/DropdownMenuItem.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace qo::desktop
{

/** A MIDI input an instrument track can listen to; `available` is copied but not read here. */
struct TimelineMidiInputSourceChoice
{
    juce::String id;
    juce::String label;
    bool available = true;
};

/**
    The items and placements of the track list's menus, as pure functions of
    what each menu offers: the context menu (COLOR, DUPLICATE, DELETE), the
    add menu, an audio track's recording input, an instrument track's
    instrument and its MIDI input. Ids are what the select handlers read back.
    Message thread (or any).
*/

/** The source of `internalKeyboardMidiSource` tracks that listen to the on-screen keyboard only. */
inline const char* const timelineInternalKeyboardSource = "__internal_keyboard";

/** 51 "COLOR" with its swatch submenu; 801 "DUPLICATE" and 802 "DELETE" for track rows only. */
std::vector<ui::DropdownMenuItem> timelineTrackListContextItems (bool trackRow);
/** 1 "ADD STEREO TRACK", 2 "ADD MONO TRACK", 3 "ADD MIDI TRACK". */
std::vector<ui::DropdownMenuItem> timelineAddTrackMenuItems();
/** Below the anchor, left-aligned, 148..200 px wide, 6 px away. */
ui::DropdownPlacementOptions timelineAddTrackMenuPlacement() noexcept;

/** One disabled 0 "NO INPUT SOURCES" without choices; else choice i as id i + 1 with its label,
    enabled while available, selected when it is the current source. */
std::vector<ui::DropdownMenuItem>
timelineInputSourceMenuItems (const std::vector<audio::RecordingInputSourceChoice>& choices,
                              const juce::String& current);
/** Below, right-aligned, 120..240 px, compact rows above eight choices. */
ui::DropdownPlacementOptions timelineInputSourceMenuPlacement (std::size_t choiceCount) noexcept;

/** An instance's key: its shared instance id, else its identifier, else its file or identifier. */
juce::String timelineInstrumentKey (const domain::ExternalPluginInsertState& instrument);
/** 1 "ADD INSTRUMENT"; then 0 "NO INSTRUMENTS LOADED" (disabled) or instance i as id i + 2 with
    its upper-cased name, enabled when valid, selected when its key is the current one. */
std::vector<ui::DropdownMenuItem>
timelineInstrumentMenuItems (const std::vector<domain::ExternalPluginInsertState>& instances,
                             const juce::String& currentKey);

/** 1 "ALL MIDI + KEYBOARD", 2 "INTERNAL KEYBOARD", then 0 "NO MIDI DEVICES" (disabled) or
    choice i as id i + 3, upper-cased, enabled when it has an id; the current one selected. */
std::vector<ui::DropdownMenuItem> timelineMidiInputMenuItems (const std::vector<TimelineMidiInputSourceChoice>& choices,
                                                              const juce::String& current);

} // namespace qo::desktop
