/*
 * Lays out the MIDI page and connects its input menu, preset menu and mapping list to the device
 * coordinator and the host callbacks. Setting the mappings copies them and rebuilds one row each,
 * while a change of page size only places the existing rows again. Both menus are built from the
 * state at opening, and their callbacks carry copies of what was offered, because the choice comes
 * later. Index 0 in each menu means none: "OFF" for the input, "NO" for the preset.
 */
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
    // At 620 px the preset field gets 200; after the 10 px gap 410 remain, so LOAD and SAVE get
    // (410 - 16) / 3 = 131 each. Below 20 px the division would go negative, hence the floor of 0.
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
    // The list takes whatever height is left. The parts and gaps between the title row and the
    // list use up 226 px, so on a short page the list is the first to shrink to nothing.
    layout.list = area;
    return layout;
}

//==============================================================================
// The modal's MIDI page: the one MIDI input, the mapping presets and the rows of the project's
// mappings. Every action leaves through the device coordinator or the host callbacks.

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
    // Has to follow the viewport's `setBounds`, because the rows take their width, and the content
    // its least height, from the viewport.
    layoutMidiMappingRows();
}

void SettingsModal::setMidiMappings (const domain::MidiMappingList& mappings)
{
    midiMappings = mappings;
    rebuildMidiMappingRows();
}

void SettingsModal::rebuildMidiMappingRows()
{
    // The vector owns the rows and the content component only shows them, so both are emptied
    // before the new rows go in.
    midiMappingRows.clear();
    midiMappingListContent.removeAllChildren();
    midiMappingListContent.setEmpty (midiMappings.empty());

    for (const auto& mapping : midiMappings)
    {
        auto row = std::make_unique<MidiMappingRow> (theme, mapping);
        // The row's callback goes through the modal and looks up the host's callback at the click,
        // so a host that sets none simply gets no call.
        row->onChange = [this] (domain::MidiMappedParameter parameter)
        {
            if (host.onChangeMidiMapping != nullptr)
                host.onChangeMidiMapping (std::move (parameter));
        };
        row->onRemove = [this] (domain::MidiMappedParameter parameter)
        {
            if (host.onRemoveMidiMapping != nullptr)
                host.onRemoveMidiMapping (std::move (parameter));
        };
        // The row is added to the content before the move, since `row` is null afterwards.
        midiMappingListContent.addAndMakeVisible (*row);
        midiMappingRows.push_back (std::move (row));
    }

    layoutMidiMappingRows();
}

void SettingsModal::layoutMidiMappingRows()
{
    // Rows never get narrower than 420 px: in a view of 380 the content is wider than the view
    // instead of squeezing the texts.
    const auto width = std::max (MidiMappingRow::minimumWidth, midiMappingListViewport.getMaximumVisibleWidth());
    const auto rowHeight = MidiMappingRow::rowHeight;

    for (std::size_t i = 0; i < midiMappingRows.size(); ++i)
        midiMappingRows[i]->setBounds (0, rowHeight * static_cast<int> (i), width, rowHeight);

    // The content is at least as high as the view, so its background fills it and the empty text
    // is centred in it. In a view of 300, three rows (180) give 300 and six rows give 360, which
    // scrolls.
    midiMappingListContent.setSize (
        width, std::max (midiMappingListViewport.getHeight(), rowHeight * static_cast<int> (midiMappingRows.size())));
}

void SettingsModal::openMidiInputMenu()
{
    if (menuOverlay == nullptr)
        return;

    const auto snapshot = coordinator.getStore().getDeviceSnapshot();
    const auto stored = snapshot.midiInputIdentifier;
    // `entries` and `identifiers` run in parallel: "OFF" pairs with the empty identifier at index
    // 0, and the input at position n of the snapshot sits at n + 1 in both. An entry added to one
    // needs its partner in the other.
    std::vector<std::pair<juce::String, bool>> entries{{"OFF", stored.isEmpty()}};
    juce::StringArray identifiers{juce::String()};

    for (const auto& input : snapshot.midiInputs)
    {
        entries.emplace_back (input.name, input.identifier == stored);
        identifiers.add (input.identifier);
    }

    // The lambda holds copies of the identifiers and of the stored one, so the index still means
    // the input that the menu showed, even if the device list has changed since. Choosing the
    // current input again leaves the device alone.
    showAudioChoiceMenu (midiInputDropdown, std::move (entries), {}, false,
                         [identifiers, stored] (SettingsModal& modal, int index)
                         {
                             const auto& chosen = identifiers[index];

                             if (chosen == stored)
                                 return;

                             // A refused input leaves the old one on; the line says why.
                             const auto error = modal.coordinator.setMidiInput (chosen);
                             modal.refreshAudioDeviceStatus();

                             // Written after the status refresh, so that the refresh cannot
                             // replace the error text.
                             if (error.isNotEmpty())
                                 modal.midiStatusText = "ERROR: " + error;

                             modal.resized();
                             modal.repaint();
                         });
}

void SettingsModal::openMidiMappingPresetMenu()
{
    if (menuOverlay == nullptr)
        return;

    std::vector<std::pair<juce::String, bool>> entries;

    for (int i = 0; i < midiMappingPresetNames.size(); ++i)
        entries.emplace_back (midiMappingPresetNames[i], i == selectedMidiMappingPresetIndex);

    // The selection changes first and the host is asked to load second. The name passed on comes
    // from the current list, which the check has just found equal to the offered one at that
    // index.
    showAudioChoiceMenu (midiMappingPresetDropdown, std::move (entries), {}, false,
                         [names = midiMappingPresetNames] (SettingsModal& modal, int index)
                         {
                             // The names the menu showed: a list changed meanwhile loads nothing
                             // it did not offer.
                             if (index >= modal.midiMappingPresetNames.size() ||
                                 modal.midiMappingPresetNames[index] != names[index])
                                 return;

                             modal.selectedMidiMappingPresetIndex = index;
                             modal.midiMappingPresetDropdown.setValue (modal.midiMappingPresetNameAt (index));

                             // "NO" only clears the selection; the project keeps its mappings.
                             if (index >= 1 && modal.host.onLoadMidiMappingPreset != nullptr)
                                 modal.host.onLoadMidiMappingPreset (modal.midiMappingPresetNameAt (index));

                             modal.refreshAudioDeviceStatus();
                             modal.resized();
                             modal.repaint();
                         });
}

void SettingsModal::setMidiMappingPresets (const juce::StringArray& names, const juce::String& selectedName)
{
    // "NO" is put in first, so index 0 stands for no preset and real presets start at 1; the menu
    // callback relies on this when it decides whether to load.
    midiMappingPresetNames.clear();
    midiMappingPresetNames.add ("NO");

    for (const auto& name : names)
        if (const auto trimmed = name.trim(); trimmed.isNotEmpty())
            midiMappingPresetNames.add (trimmed);

    selectedMidiMappingPresetIndex = 0;

    // Names {" A ", "", "B"} with "B" selected give the list "NO", "A", "B" and index 2. The
    // search starts at 1 to pass over the "NO" entry; with duplicates the first match wins, and an
    // unknown or blank name leaves the selection at 0.
    if (const auto wanted = selectedName.trim(); wanted.isNotEmpty())
        for (int i = 1; i < midiMappingPresetNames.size(); ++i)
            if (midiMappingPresetNames[i] == wanted)
            {
                selectedMidiMappingPresetIndex = i;
                break;
            }

    midiMappingPresetDropdown.setValue (midiMappingPresetNameAt (selectedMidiMappingPresetIndex));

    // The status is refreshed only while the modal is on screen with one of these two pages
    // active; the new layout and repaint below happen in either case.
    if (isShowing() && (activePage == 2 || activePage == 4))
        refreshAudioDeviceStatus();

    resized();
    repaint();
}

juce::String SettingsModal::midiMappingPresetNameAt (int index) const
{
    // The list is empty until presets are first set, and `std::clamp` needs an upper bound not
    // below 0, so this test must come first. After it, -1 gives the first name and an index past
    // the end gives the last.
    if (midiMappingPresetNames.isEmpty())
        return "NO";

    return midiMappingPresetNames[std::clamp (index, 0, midiMappingPresetNames.size() - 1)];
}

} // namespace qo::desktop
