/*
 * Lays out the modal's AUDIO page, turns a device snapshot into the texts it shows, and runs its
 * choice menus. Free functions work out rectangles, menu items, placement and labels without
 * touching the modal; the `SettingsModal` methods apply the results. A device menu is built from
 * the store's state at opening and goes through `showAudioChoiceMenu`, which hands the chosen
 * index to a callback. That callback asks the host or the coordinator for the change, and the
 * error text it gets back goes to `finishDeviceChoice`, which reads the store again. Import
 * choices instead change the modal's own options and then tell the host.
 */
#include "desktop/settings/SettingsAudioPage.h"

#include "desktop/settings/AudioImportSettings.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"
#include "ui/widgets/SpacedMenuItem.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

// Cuts the rows off the top of `area` one after another, so the order of the statements is the
// order on screen and a changed height moves everything below it. Below the title row the page
// needs 514 pixels; in a shorter area the last rows shrink to nothing, because `removeFromTop`
// takes no more than is left.
SettingsAudioPageLayout computeSettingsAudioPageLayout (juce::Rectangle<int> area)
{
    SettingsAudioPageLayout layout;
    const auto titleRow = takeSettingsTitleRow (area, 32, 112, 10);
    layout.refresh = titleRow.button;
    layout.title = titleRow.title;

    area.removeFromTop (8);
    layout.inputDevice = area.removeFromTop (60);
    area.removeFromTop (10);
    layout.outputDevice = area.removeFromTop (60);
    area.removeFromTop (14);
    layout.inputChannels = area.removeFromTop (60);
    area.removeFromTop (10);
    layout.outputChannels = area.removeFromTop (60);
    area.removeFromTop (14);

    // Two columns with a gap of 10. The right one takes what remains, so an odd pixel goes there:
    // a width of 411 gives 200 and 201.
    const auto half = std::min (area.getWidth(), (area.getWidth() - 10) / 2);
    const auto splitRow = [&area, half] (juce::Rectangle<int>& left, juce::Rectangle<int>& right)
    {
        auto row = area.removeFromTop (60);
        left = row.removeFromLeft (half);
        row.removeFromLeft (10);
        right = row;
    };

    splitRow (layout.deviceBlockSize, layout.processBlockSize);
    area.removeFromTop (10);
    splitRow (layout.sampleRate, layout.bitRate);

    area.removeFromTop (16);
    layout.audioStatus = area.removeFromTop (24);
    layout.driverStatus = area.removeFromTop (24);
    layout.processStatus = area.removeFromTop (24);
    return layout;
}

// Takes a fifth of the width, at least 38 but no more than the dropdown's height, off the width,
// and never returns less than 120. For 400 by 60 the fifth is 80, capped to 60, giving 340; for
// 150 by 60 it is 38, and the remaining 112 is raised to 120.
int settingsMenuWidth (int dropdownWidth, int dropdownHeight) noexcept
{
    return std::max (120, dropdownWidth - std::min (std::max (38, dropdownWidth / 5), dropdownHeight));
}

// Preferred, minimum and maximum width are one value, so the menu's width follows from the
// dropdown and not from its item texts.
ui::DropdownPlacementOptions settingsChoiceMenuPlacement (int dropdownWidth, int dropdownHeight, bool compact) noexcept
{
    const auto width = settingsMenuWidth (dropdownWidth, dropdownHeight);
    ui::DropdownPlacementOptions options;
    options.verticalPreference = 0;
    options.horizontalAlignment = 0;
    options.preferredWidth = width;
    options.minWidth = width;
    options.maxWidth = width;
    options.gap = 0;
    options.cornerRadius = 0.0f;
    options.rowDensity = compact ? 1 : 0;
    return options;
}

// Ids are positions counted from 1, and `showAudioChoiceMenu` takes the 1 off again, so items must
// stay in the order of `entries`. An empty list still yields one item, a disabled one showing
// `emptyText`.
std::vector<ui::DropdownMenuItem>
makeSettingsChoiceMenuItems (const std::vector<std::pair<juce::String, bool>>& entries, const juce::String& emptyText)
{
    std::vector<ui::DropdownMenuItem> items;

    for (const auto& [text, selected] : entries)
        items.push_back (ui::makeSpacedMenuItem (static_cast<int> (items.size()) + 1, text, selected));

    if (items.empty())
    {
        items.push_back (ui::makeSpacedMenuItem (1, emptyText, false));
        items.back().enabled = false;
    }

    return items;
}

// Zero and negative values mean there is no figure to show and give "--"; 5.33 gives "5.3 MS".
juce::String formatMillisecondsText (double milliseconds)
{
    return milliseconds > 0.0 ? juce::String (milliseconds, 1) + " MS" : juce::String ("--");
}

// Finds the label of the choice that starts at `firstChannel`; a count of 0 or less accepts the
// first such choice whatever its width. When none matches, a label is made from the zero-based
// channel: 2 gives "3 (MONO)" for a count of 1 and "3/4" for any other count.
juce::String channelChoiceLabel (const std::vector<audio::AudioChannelChoice>& choices, int firstChannel,
                                 int channelCount)
{
    if (choices.empty())
        return "NOT AVAILABLE";

    for (const auto& choice : choices)
        if (choice.firstChannel == firstChannel && (channelCount <= 0 || choice.channelCount == channelCount))
            return choice.label;

    return channelCount == 1 ? juce::String (firstChannel + 1) + " (MONO)"
                             : juce::String (firstChannel + 1) + "/" + juce::String (firstChannel + 2);
}

// The tests run from the largest size down, so the first one passed decides: 1500 is MED, while
// 512, and also 0, is LOW.
juce::String dropoutLevelText (int effectiveProcessBlockSize)
{
    if (effectiveProcessBlockSize >= 4096)
        return "DROPOUT MAX";

    if (effectiveProcessBlockSize >= 2048)
        return "DROPOUT HIGH";

    if (effectiveProcessBlockSize >= 1024)
        return "DROPOUT MED";

    return "DROPOUT LOW";
}

// Everything not within 1 Hz of 48000 counts as 44100, 96000 included. Since one of two exact
// constants comes back, callers can compare the result with `==`.
double countedImportSampleRate (double sampleRate) noexcept
{
    return std::abs (sampleRate - 48000.0) <= 1.0 ? 48000.0 : 44100.0;
}

// Builds all the texts from the two arguments alone and changes nothing, so
// `refreshAudioDeviceStatus` can call it whenever the state may have moved. The counts beside the
// device names are the lengths of the snapshot's name lists.
SettingsAudioTexts describeSettingsAudioDevice (const audio::AudioDeviceSnapshot& s,
                                                const audio::SafeAudioDeviceCoordinator::Status& status)
{
    SettingsAudioTexts texts;
    texts.inputDevice = {s.inputDeviceName, juce::String (s.inputDeviceNames.size()) + " INPUTS"};
    texts.outputDevice = {s.outputDeviceName, juce::String (s.outputDeviceNames.size()) + " OUTPUTS"};
    texts.inputChannels = {channelChoiceLabel (s.inputChannelChoices, s.inputChannelStart, s.inputChannelCount), {}};

    // Outputs are matched by their first channel only; the 0 switches off the count test in
    // `channelChoiceLabel`.
    texts.outputChannels = {channelChoiceLabel (s.outputChannelChoices, s.outputChannelStart, 0), {}};
    texts.deviceBlockSize = {audio::formatBlockSizeLabel (s.bufferSize), {}};
    const auto effective = s.effectiveProcessBlockSize;
    texts.processBlockSize = {audio::formatProcessBlockSizeLabel (s.processBlockSize, effective),
                              dropoutLevelText (effective)};
    texts.midiInput = {s.midiInputName.isNotEmpty() ? s.midiInputName : juce::String ("OFF"),
                       juce::String (static_cast<int> (s.midiInputs.size())) + " DEVICES"};

    // Rate, latencies and compensation are shown only while a device is open. Without one, the
    // process line falls back to the label of the stored block size, which tells AUTO from a fixed
    // size.
    if (s.audioDeviceOpen)
    {
        texts.audioStatusLine = "ACTIVE " + s.deviceName + " / " + juce::String (s.sampleRate, 0) + " HZ / " +
                                juce::String (s.bufferSize) + " SAMPLES";
        texts.driverStatusLine = "DRIVER IN " + formatMillisecondsText (s.inputLatencyMs) + " / OUT " +
                                 formatMillisecondsText (s.outputLatencyMs);
        texts.processStatusLine =
            "PROCESS " + juce::String (effective) + " SAMPLES / " + formatMillisecondsText (s.processLatencyMs) +
            " / PLUGIN COMP " +
            (s.pluginCompensationKnown ? formatMillisecondsText (s.pluginCompensationMs) : juce::String ("--"));
    }
    else
    {
        texts.audioStatusLine = "NO ACTIVE AUDIO DEVICE";
        texts.driverStatusLine = "DRIVER IN -- / OUT --";
        texts.processStatusLine =
            "PROCESS " + audio::formatProcessBlockSizeLabel (s.processBlockSize, effective) + " / -- / PLUGIN COMP --";
    }

    // From here on the parts are appended to whichever line was chosen above, so a closed device
    // also shows its generation, reason and error.
    texts.audioStatusLine << " / G" << status.generation;

    if (status.reason.isNotEmpty())
        texts.audioStatusLine << " / " << status.reason.toUpperCase();

    // An error text can come with a state other than "ERROR"; it is then marked WARN.
    if (status.error.isNotEmpty())
        texts.audioStatusLine << " / " << (status.state == "ERROR" ? "ERROR " : "WARN ") << status.error.toUpperCase();

    // This goes by the identifier, while the dropdown's text above goes by the name, so the two
    // are decided independently.
    texts.midiStatusText = s.midiInputIdentifier.isNotEmpty() ? "MIDI INPUT ENABLED" : "MIDI INPUT OFF";
    return texts;
}

//==============================================================================
// The modal's AUDIO page

void SettingsModal::layOutAudioPage (juce::Rectangle<int> area)
{
    // Controls receive their bounds at once; the title and the three status lines are only text,
    // so their rectangles are kept in members.
    const auto layout = computeSettingsAudioPageLayout (area);
    audioRefreshButton.setBounds (layout.refresh);
    pageTitleArea = layout.title;
    inputDeviceDropdown.setBounds (layout.inputDevice);
    outputDeviceDropdown.setBounds (layout.outputDevice);
    inputChannelsDropdown.setBounds (layout.inputChannels);
    outputChannelsDropdown.setBounds (layout.outputChannels);
    deviceBlockSizeDropdown.setBounds (layout.deviceBlockSize);
    processBlockSizeDropdown.setBounds (layout.processBlockSize);
    sampleRateDropdown.setBounds (layout.sampleRate);
    bitRateDropdown.setBounds (layout.bitRate);
    audioStatusArea = layout.audioStatus;
    driverStatusArea = layout.driverStatus;
    processStatusArea = layout.processStatus;
}

// The common path of the page's menus. `choose` receives a zero-based index into `entries` and the
// modal as an argument, so callers need not capture `this`, which could dangle by the time the
// user picks. Without an overlay nothing happens.
void SettingsModal::showAudioChoiceMenu (SettingsDropdownButton& dropdown,
                                         std::vector<std::pair<juce::String, bool>> entries,
                                         const juce::String& emptyText, bool compactWhenLong,
                                         std::function<void (SettingsModal&, int index)> choose)
{
    if (menuOverlay == nullptr)
        return;

    auto items = makeSettingsChoiceMenuItems (entries, emptyText);
    // Dense rows begin with the ninth item, and only for callers that ask for them.
    const auto placement =
        settingsChoiceMenuPlacement (dropdown.getWidth(), dropdown.getHeight(), compactWhenLong && items.size() > 8);
    // Counted from `entries`, not `items`: for an empty list `items` holds the placeholder while
    // this stays 0, so id 1 is refused.
    const auto count = static_cast<int> (entries.size());
    dropdown.menuOpened();
    menuOverlay->showSimpleMenu (
        dropdown, std::move (items),
        [safe = juce::Component::SafePointer<SettingsModal> (this), count, choose = std::move (choose)] (int id)
        {
            // The modal may have gone while the menu was open; an id outside the list the menu
            // was built from (the empty-list entry) chooses nothing.
            if (safe != nullptr && id >= 1 && id <= count)
                choose (*safe, id - 1);
        },
        placement, makeMenuDismissCallback (&dropdown));
}

// Ends every device choice, successful or not; an empty `error` means success. The dropdowns are
// read back from the store even after a failure, so they show what is in effect and not what was
// asked for.
void SettingsModal::finishDeviceChoice (const juce::String& error)
{
    refreshAudioDeviceStatus();

    // Must follow the refresh, which writes `audioStatusLine` anew and would wipe the message. For
    // the same reason the message lasts only until the next refresh.
    if (error.isNotEmpty())
        audioStatusLine = "ERROR: " + error;

    resized();
    repaint();
}

void SettingsModal::showAudioDeviceMenu (bool input)
{
    if (menuOverlay == nullptr)
        return;

    // The callback keeps copies of the names and the current name, so the index still points at
    // the entry the user saw if the device list changes while the menu is open.
    const auto snapshot = coordinator.getStore().getDeviceSnapshot();
    const auto names = input ? snapshot.inputDeviceNames : snapshot.outputDeviceNames;
    const auto current = input ? snapshot.inputDeviceName : snapshot.outputDeviceName;
    std::vector<std::pair<juce::String, bool>> entries;

    for (const auto& name : names)
        entries.emplace_back (name, name == current);

    showAudioChoiceMenu (input ? inputDeviceDropdown : outputDeviceDropdown, std::move (entries),
                         input ? "NO INPUT DEVICES" : "NO OUTPUT DEVICES", false,
                         [input, names, current] (SettingsModal& modal, int index)
                         {
                             // The index is in range because `showAudioChoiceMenu` has checked it
                             // against the number of entries, which were made one per name.
                             const auto& chosen = names[index];

                             // An output a recovery opened for this run only becomes the user's
                             // choice when chosen: the coordinator stores it.
                             if (chosen == current &&
                                 (input || modal.coordinator.getStore().getStringSetting (
                                               audio::AudioDeviceSettingKeys::outputDeviceName) == chosen))
                                 return;

                             // Both setters return the error text that `finishDeviceChoice`
                             // expects.
                             modal.finishDeviceChoice (input ? modal.coordinator.setInputDevice (chosen)
                                                             : modal.coordinator.setOutputDevice (chosen));
                         });
}

void SettingsModal::showAudioChannelMenu (bool input)
{
    if (menuOverlay == nullptr)
        return;

    const auto snapshot = coordinator.getStore().getDeviceSnapshot();
    const auto choices = input ? snapshot.inputChannelChoices : snapshot.outputChannelChoices;
    const auto start = input ? snapshot.inputChannelStart : snapshot.outputChannelStart;
    // This is the input's count even when the output menu is shown; the output paths below do not
    // use it.
    const auto count = snapshot.inputChannelCount;
    std::vector<std::pair<juce::String, bool>> entries;

    // An input entry must match in width as well as in start, so that with start 0 and count 2 a
    // mono choice on channel 0 is not ticked. Outputs are told apart by their start alone.
    for (const auto& choice : choices)
        entries.emplace_back (choice.label, choice.firstChannel == start && (! input || choice.channelCount == count));

    showAudioChoiceMenu (
        input ? inputChannelsDropdown : outputChannelsDropdown, std::move (entries),
        input ? "NO INPUT CHANNELS" : "NO OUTPUT CHANNEL PAIRS", input,
        [input, choices, start, count] (SettingsModal& modal, int index)
        {
            const auto& chosen = choices[static_cast<size_t> (index)];

            if (! input)
            {
                // Picking the pair already in use is ignored, so the coordinator is not asked to
                // set it again.
                if (chosen.firstChannel != start)
                    modal.finishDeviceChoice (modal.coordinator.setOutputChannel (chosen.firstChannel));

                return;
            }

            if (chosen.firstChannel == start && chosen.channelCount == count)
                return;

            // A host callback, when set, replaces the direct call to the coordinator, so it has to
            // make the change itself. Its result is treated like the coordinator's, as an error
            // text or empty.
            const auto& choose = modal.host.onInputChannelsChosen;
            modal.finishDeviceChoice (
                choose != nullptr ? choose (chosen.firstChannel, chosen.channelCount)
                                  : modal.coordinator.setInputChannels (chosen.firstChannel, chosen.channelCount));
        });
}

void SettingsModal::showAudioBlockSizeMenu()
{
    if (menuOverlay == nullptr)
        return;

    auto& store = coordinator.getStore();
    const auto choices = store.getBufferSizeChoices (true);
    // The size at opening serves twice: it ticks the entry, and the callback compares with it to
    // ignore a choice that changes nothing.
    const auto current = store.getDeviceBufferSize();
    std::vector<std::pair<juce::String, bool>> entries;

    for (const auto& choice : choices)
        entries.emplace_back (choice.label, choice.value == current);

    showAudioChoiceMenu (deviceBlockSizeDropdown, std::move (entries), "NO BLOCK SIZES", false,
                         [choices, current] (SettingsModal& modal, int index)
                         {
                             const auto size = choices[static_cast<size_t> (index)].value;

                             if (size == current)
                                 return;

                             // As with the input channels, the host's callback takes precedence
                             // and the coordinator is the fallback.
                             const auto& choose = modal.host.onDeviceBlockSizeChosen;
                             modal.finishDeviceChoice (choose != nullptr ? choose (size)
                                                                         : modal.coordinator.setBufferSize (size));
                         });
}

void SettingsModal::showAudioProcessBlockSizeMenu()
{
    if (menuOverlay == nullptr)
        return;

    auto& store = coordinator.getStore();
    const auto choices = audio::AudioDeviceSettingsStore::getProcessBlockSizeChoices();
    // The stored value, not the effective one, decides the tick, so automatic stays ticked as 0
    // whatever size it resolves to.
    const auto current = store.getStoredProcessBlockSize();
    const auto effective = store.getEffectiveProcessBlockSize (store.getDeviceBufferSize());
    std::vector<std::pair<juce::String, bool>> entries;

    // For the value 0 the choice's own label is replaced by one naming the effective size: with
    // 1024 in effect, "AUTO (" is followed by the formatted label of 1024.
    for (const auto& choice : choices)
        entries.emplace_back (choice.value == 0 ? "AUTO (" + audio::formatBlockSizeLabel (effective) + ")"
                                                : choice.label,
                              choice.value == current);

    showAudioChoiceMenu (processBlockSizeDropdown, std::move (entries), {}, false,
                         [choices, current] (SettingsModal& modal, int index)
                         {
                             const auto size = choices[static_cast<size_t> (index)].value;

                             // Compares stored values, so going from AUTO to a fixed size equal to
                             // the effective one still counts as a change.
                             if (size == current)
                                 return;

                             const auto& choose = modal.host.onProcessBlockSizeChosen;
                             modal.finishDeviceChoice (
                                 choose != nullptr ? choose (size) : modal.coordinator.setProcessBlockSize (size));
                         });
}

void SettingsModal::showAudioImportSampleRateMenu()
{
    if (menuOverlay == nullptr)
        return;

    // Reduced to one of the two offered rates, so exactly one entry is ticked even if the held
    // options carry another rate.
    const auto current = countedImportSampleRate (audioImportOptions.targetSampleRate);
    // The list is fixed and never empty, so the text for an empty list can be left blank.
    showAudioChoiceMenu (sampleRateDropdown, {{"44100 HZ", current == 44100.0}, {"48000 HZ", current == 48000.0}}, {},
                         false,
                         [] (SettingsModal& modal, int index)
                         {
                             // Read again when the user picks, not captured at opening, so the bit
                             // depth passed on with the new rate is the one held at that moment.
                             const auto now = normaliseAudioImportOptions (modal.audioImportOptions);
                             const auto rate = index == 1 ? 48000.0 : 44100.0;

                             if (rate != now.targetSampleRate)
                                 modal.chooseImportOptions ({rate, now.bitDepth});
                         });
}

void SettingsModal::showAudioImportBitRateMenu()
{
    if (menuOverlay == nullptr)
        return;

    const auto current = normaliseAudioImportOptions (audioImportOptions).bitDepth;
    // The options hold a code, not a number of bits: 1, 2 and 3 stand for the entries in this
    // order.
    showAudioChoiceMenu (bitRateDropdown,
                         {{"16 BIT", current == 1}, {"24 BIT", current == 2}, {"32 BIT FLOAT", current == 3}}, {},
                         false,
                         [] (SettingsModal& modal, int index)
                         {
                             const auto now = normaliseAudioImportOptions (modal.audioImportOptions);
                             // Turns the position back into the code: 0 gives 1, 1 gives 2, 2
                             // gives 3. It must stay in step with the list above.
                             const auto code = index == 0 ? 1 : (index == 2 ? 3 : 2);

                             if (code != now.bitDepth)
                                 modal.chooseImportOptions ({now.targetSampleRate, code});
                         });
}

// Takes a choice made by the user: the modal's copy and labels are updated first, so they already
// hold the new options when the host is told.
void SettingsModal::chooseImportOptions (const project::AudioAssetImportOptions& chosen)
{
    audioImportOptions = chosen;
    updateAudioImportLabels();

    if (host.onAudioImportOptionsChanged != nullptr)
        host.onAudioImportOptionsChanged (chosen);

    resized();
    repaint();
}

// Takes options from outside. Unlike `chooseImportOptions` it does not call the host back, so a
// host can pass its own state in without being notified of it.
void SettingsModal::setAudioImportOptions (const project::AudioAssetImportOptions& options)
{
    audioImportOptions = options;
    updateAudioImportLabels();
}

void SettingsModal::updateAudioImportLabels()
{
    // The held options go to the formatters as they are, without the normalising that the menus
    // apply.
    sampleRateDropdown.setValue (audioImportSampleRateText (audioImportOptions.targetSampleRate));
    bitRateDropdown.setValue (audioImportBitDepthText (audioImportOptions.bitDepth));
}

// Brings the dropdowns and status lines up to date from one snapshot, so they agree with each
// other. It covers the MIDI controls as well, and it replaces an error that `finishDeviceChoice`
// left in the status line.
void SettingsModal::refreshAudioDeviceStatus()
{
    const auto texts =
        describeSettingsAudioDevice (coordinator.getStore().getDeviceSnapshot(), coordinator.getStatus());
    inputDeviceDropdown.setValue (texts.inputDevice.value, texts.inputDevice.detail);
    outputDeviceDropdown.setValue (texts.outputDevice.value, texts.outputDevice.detail);
    inputChannelsDropdown.setValue (texts.inputChannels.value);
    outputChannelsDropdown.setValue (texts.outputChannels.value);
    deviceBlockSizeDropdown.setValue (texts.deviceBlockSize.value);
    processBlockSizeDropdown.setValue (texts.processBlockSize.value, texts.processBlockSize.detail);
    midiInputDropdown.setValue (texts.midiInput.value, texts.midiInput.detail);
    midiMappingPresetDropdown.setValue (midiMappingPresetNameAt (selectedMidiMappingPresetIndex));
    updateAudioImportLabels();
    audioStatusLine = texts.audioStatusLine;
    driverStatusLine = texts.driverStatusLine;
    processStatusLine = texts.processStatusLine;
    midiStatusText = texts.midiStatusText;
    repaint();
}

} // namespace qo::desktop
