#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qo::desktop
{

/** The STEMS page of the settings modal: the user's key of the stem-separation service. */
struct SettingsStemsPageLayout
{
    juce::Rectangle<int> title, provider, keyEditor, saveKey, testKey, minutesLeft, createAccount, message;
};

/** A title row of 24, PROVIDER (50), the key editor (38), the four service buttons in a row
    of 36 (each (W - 24) / 4 with 8 px between, CREATE ACCOUNT taking what remains) and the
    message (44), with gaps of 6 and 10. Pure. */
SettingsStemsPageLayout computeSettingsStemsPageLayout (juce::Rectangle<int> area);

} // namespace qo::desktop
