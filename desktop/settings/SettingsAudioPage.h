#pragma once

#include "audio/devices/AudioDeviceChoices.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "ui/widgets/DropdownMenuItem.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/*
    The AUDIO page of the settings modal: where its controls go in the page
    area, and the pure rules behind its menus and texts (the modal's methods
    for this page live in SettingsAudioPage.cpp). Pure functions; any thread.
*/
namespace qo::desktop
{

struct SettingsAudioPageLayout
{
    juce::Rectangle<int> refresh, title;
    juce::Rectangle<int> inputDevice, outputDevice, inputChannels, outputChannels;
    juce::Rectangle<int> deviceBlockSize, processBlockSize, sampleRate, bitRate;
    juce::Rectangle<int> audioStatus, driverStatus, processStatus;
};

/** REFRESH 112 px at the right of a 32 px title row; the four device rows of 60 (gaps 10,
    14, 10, 14); the block sizes and the import format in two rows of two halves
    (min(W, (W - 10) / 2) and the rest, 10 apart); 16 px down, three status rows of 24. */
SettingsAudioPageLayout computeSettingsAudioPageLayout (juce::Rectangle<int> area);

/** A settings menu's width: the dropdown less its arrow column, at least 120. */
int settingsMenuWidth (int dropdownWidth, int dropdownHeight) noexcept;

/** Below the dropdown, left edges aligned, exactly `settingsMenuWidth` wide, no gap, square
    corners; 28 px rows when `compact`, else 40. */
ui::DropdownPlacementOptions settingsChoiceMenuPlacement (int dropdownWidth, int dropdownHeight, bool compact) noexcept;

/** One entry per text (ids 1.., spaced text, selected as given); an empty list gives one
    disabled entry with `emptyText`. */
std::vector<ui::DropdownMenuItem>
makeSettingsChoiceMenuItems (const std::vector<std::pair<juce::String, bool>>& entries, const juce::String& emptyText);

/** The value one decimal and " MS" when above 0, else "--". */
juce::String formatMillisecondsText (double milliseconds);

/** "NOT AVAILABLE" without choices; the label of the choice starting at `firstChannel` with
    `channelCount` channels (any count when it is 0 or less); else "<first + 1> (MONO)" for one
    channel and "<first + 1>/<first + 2>" otherwise. */
juce::String channelChoiceLabel (const std::vector<audio::AudioChannelChoice>& choices, int firstChannel,
                                 int channelCount);

/** "DROPOUT MAX" from 4096 samples, "DROPOUT HIGH" from 2048, "DROPOUT MED" from 1024, else
    "DROPOUT LOW". */
juce::String dropoutLevelText (int effectiveProcessBlockSize);

/** The import rate as the SAMPLE RATE menu counts it: 48000 within 1 Hz of it, else 44100. */
double countedImportSampleRate (double sampleRate) noexcept;

/** What the AUDIO and MIDI pages show of one device snapshot and the coordinator's status. */
struct SettingsAudioTexts
{
    struct Value
    {
        juce::String value, detail;
    };

    Value inputDevice, outputDevice, inputChannels, outputChannels, deviceBlockSize, processBlockSize, midiInput;
    juce::String audioStatusLine, driverStatusLine, processStatusLine, midiStatusText;
};

SettingsAudioTexts describeSettingsAudioDevice (const audio::AudioDeviceSnapshot& snapshot,
                                                const audio::SafeAudioDeviceCoordinator::Status& status);

} // namespace qo::desktop
