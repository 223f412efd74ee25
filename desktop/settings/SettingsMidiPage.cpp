#include "desktop/settings/SettingsMidiPage.h"

#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/SettingsModalLayout.h"

#include <algorithm>

namespace qo::desktop
{

SettingsMidiPageLayout computeSettingsMidiPageLayout (juce::Rectangle<int> area)
{
    SettingsMidiPageLayout layout;
    const auto titleRow = takeSettingsTitleRow (area, 32, 112, 10);
    layout.refresh = titleRow.button;
    layout.title = titleRow.title;

    area.removeFromTop (8);
    layout.midiInput = area.removeFromTop (60);
    area.removeFromTop (10);

    auto presetRow = area.removeFromTop (60);
    layout.preset =
        presetRow.removeFromLeft (std::max (0, std::min (presetRow.getWidth(), (presetRow.getWidth() - 20) / 3)));
    presetRow.removeFromLeft (10);
    layout.removePreset = takeSettingsButtonsFromLeft (presetRow, (presetRow.getWidth() - 16) / 3, 8,
                                                       {&layout.loadPreset, &layout.savePreset});
    area.removeFromTop (16);
    layout.status = area.removeFromTop (24);
    area.removeFromTop (18);
    layout.mappingsTitle = area.removeFromTop (24);
    area.removeFromTop (6);
    layout.list = area;
    return layout;
}

//==============================================================================
// The modal's MIDI page. Its menus and mapping rows belong to the MIDI mapping part: until it
// supplies them (`showMidiInputMenu`, `showMidiMappingPresetMenu`, the rows' requests) the two
// dropdowns and the mapping list with its title stay hidden.

void SettingsModal::layOutMidiPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsMidiPageLayout (area);
    midiRefreshButton.setBounds (layout.refresh);
    pageTitleArea = layout.title;
    midiInputDropdown.setBounds (layout.midiInput);
    midiMappingPresetDropdown.setBounds (layout.preset);
    loadPresetButton.setBounds (layout.loadPreset);
    savePresetButton.setBounds (layout.savePreset);
    removePresetButton.setBounds (layout.removePreset);
    midiStatusArea = layout.status;
    midiMappingsTitleArea = layout.mappingsTitle;
    midiMappingListViewport.setBounds (layout.list);
    sizeListContent (midiMappingListViewport, 0);
}

void SettingsModal::setMidiMappingPresets (const juce::StringArray& names, const juce::String& selectedName)
{
    midiMappingPresetNames.clear();
    midiMappingPresetNames.add ("NO");

    for (const auto& name : names)
        if (const auto trimmed = name.trim(); trimmed.isNotEmpty())
            midiMappingPresetNames.add (trimmed);

    selectedMidiMappingPresetIndex = 0;

    if (const auto wanted = selectedName.trim(); wanted.isNotEmpty())
        for (int i = 1; i < midiMappingPresetNames.size(); ++i)
            if (midiMappingPresetNames[i] == wanted)
            {
                selectedMidiMappingPresetIndex = i;
                break;
            }

    midiMappingPresetDropdown.setValue (midiMappingPresetNameAt (selectedMidiMappingPresetIndex));

    if (isShowing() && (activePage == 2 || activePage == 4))
        refreshAudioDeviceStatus();

    resized();
    repaint();
}

juce::String SettingsModal::midiMappingPresetNameAt (int index) const
{
    if (midiMappingPresetNames.isEmpty())
        return "NO";

    return midiMappingPresetNames[std::clamp (index, 0, midiMappingPresetNames.size() - 1)];
}

} // namespace qo::desktop
