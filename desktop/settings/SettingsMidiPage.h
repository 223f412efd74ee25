#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The MIDI page of the settings modal: the MIDI input, the mapping presets and the list of
    mappings. */
struct SettingsMidiPageLayout
{
    juce::Rectangle<int> refresh, title, midiInput, preset, loadPreset, savePreset, removePreset;
    juce::Rectangle<int> status, mappingsTitle, list;
};

/** REFRESH 112 px at the right of a 32 px title row; 8 px, MIDI INPUT (60); 10 px, a row of
    60 with the preset dropdown min(W, (W - 20) / 3) wide, 10 px, and LOAD, SAVE (each
    (r - 16) / 3 of the rest r, 8 px apart) and REMOVE PRESET (what remains); 16 px, the status
    (24), 18 px, the mappings title (24), 6 px, the list. Pure. */
SettingsMidiPageLayout computeSettingsMidiPageLayout (juce::Rectangle<int> area);

} // namespace qo::desktop
