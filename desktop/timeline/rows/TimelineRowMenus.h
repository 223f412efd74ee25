#pragma once

#include "audio/devices/RecordingInputSources.h"
#include "desktop/timeline/rows/TimelineRow.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuItem.h"

#include <array>
#include <vector>

namespace qo::desktop
{

/**
    The texts and menu items the track list's rows show: the undo step name
    of a row's MUTE, SOLO or arm switch, the colour menu with its palette of
    16, and the short label of an audio track's input. Pure functions;
    message thread (the theme is read).
*/

/** "Change " + word + " to ON" or " to OFF" + " for " + the row's label ("AUDIO TRACK VOX"). */
juce::String timelineRowSwitchStepName (const TimelineRow& row, const juce::String& word, bool on);

/** The eight group colours, the theme's accent, then seven fixed colours, in menu order. */
std::array<juce::Colour, 16> timelineTrackColourPalette (const ui::ThemeSettings& theme);

/** An ordinary timeline menu item: no swatch, a transparent black swatch colour, spaced text. */
ui::DropdownMenuItem makeTimelineMenuItem (int id, const juce::String& text, bool enabled, bool selected,
                                           bool hasSubmenu);

/** Ids 700..715, one swatch of the palette each, the one equal to `current` (opaque) selected. */
std::vector<ui::DropdownMenuItem> timelineTrackColourMenuItems (const ui::ThemeSettings& theme, juce::Colour current);

/** The input an audio track records from as its row shows it: the matching choice's short label
    (else its label); for an id no choice has, "3/4" for "device:" channel 2, "3M" for
    "device-mono:" channel 2, else the id in upper case ("INPUT" for none). */
juce::String timelineAudioTrackInputLabel (const std::vector<audio::RecordingInputSourceChoice>& choices,
                                           const juce::String& sourceId);

} // namespace qo::desktop
