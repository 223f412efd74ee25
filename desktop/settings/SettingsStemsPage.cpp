/*
 * Places the controls of the stems page, keeps its status message and colours its key editor. The
 * layout is cut from the top down in rows of fixed height. Showing a key fills the editor and then
 * goes through setStemsStatus, which puts the key prompt in place of an empty text and asks for a
 * repaint.
 */
#include "desktop/settings/SettingsStemsPage.h"

#include "desktop/settings/SettingsModal.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

SettingsStemsPageLayout computeSettingsStemsPageLayout (juce::Rectangle<int> area)
{
    SettingsStemsPageLayout layout;
    layout.title = area.removeFromTop (24);
    area.removeFromTop (6);
    layout.provider = area.removeFromTop (50);
    area.removeFromTop (10);
    layout.keyEditor = area.removeFromTop (38);
    area.removeFromTop (10);

    const auto row = area.removeFromTop (36);
    // CREATE ACCOUNT gets what the call returns, including the pixels lost to rounding: at 626 px
    // three buttons of 150 and three gaps of 8 leave it 152.
    layout.createAccount = takeSettingsButtonsFromLeft (row, (row.getWidth() - 24) / 4, 8,
                                                        {&layout.saveKey, &layout.testKey, &layout.minutesLeft});
    area.removeFromTop (10);
    layout.message = area.removeFromTop (44);
    return layout;
}

//==============================================================================
// The modal's STEMS page

void SettingsModal::layOutStemsPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsStemsPageLayout (area);
    pageTitleArea = layout.title;
    providerDropdown.setBounds (layout.provider);
    keyEditor.setBounds (layout.keyEditor);
    saveKeyButton.setBounds (layout.saveKey);
    testKeyButton.setBounds (layout.testKey);
    minutesLeftButton.setBounds (layout.minutesLeft);
    createAccountButton.setBounds (layout.createAccount);
    stemsMessageArea = layout.message;
}

void SettingsModal::setStemsStatus (const juce::String& text, bool isError)
{
    // The prompt replaces an empty text, but the error flag below is stored as given.
    stemsStatusText = text.isNotEmpty() ? text : juce::String (stemsKeyPrompt);
    stemsStatusIsError = isError;
    repaint();
}

void SettingsModal::setAiStemsControlsEnabled (bool enabled)
{
    // The key editor and the provider dropdown are not touched, so they keep their own state while
    // the four buttons are disabled.
    for (auto* button : {&saveKeyButton, &testKeyButton, &minutesLeftButton, &createAccountButton})
        button->setEnabled (enabled);
}

void SettingsModal::showStemServiceKey (const juce::String& key)
{
    // Set without notification, so a key filled in from code doesn't reach the editor's change
    // listeners as if it had been typed.
    keyEditor.setText (key, juce::dontSendNotification);
    setStemsStatus (key.isNotEmpty() ? "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it."
                                     : juce::String (stemsKeyPrompt),
                    false);
}

void SettingsModal::applyKeyEditorColours()
{
    using Role = ui::ThemeColourRole;
    // The editor keeps copies of these colours, so a theme change reaches it when this method runs
    // again, not by itself.
    keyEditor.setColour (juce::TextEditor::backgroundColourId, theme.getColour (Role::inactiveControlBackground));
    keyEditor.setColour (juce::TextEditor::outlineColourId, theme.getColour (Role::inactiveControlBorder));
    keyEditor.setColour (juce::TextEditor::focusedOutlineColourId, theme.getColour (Role::accent));
    keyEditor.setColour (juce::TextEditor::textColourId, theme.getColour (Role::primaryText));
    keyEditor.setColour (juce::TextEditor::highlightColourId, theme.getColour (Role::accent).withAlpha (0.35f));
    keyEditor.setColour (juce::TextEditor::highlightedTextColourId, theme.getColour (Role::primaryText));
    keyEditor.setTextToShowWhenEmpty ("LALAL.AI LICENSE KEY",
                                      theme.getColour (Role::secondaryText).withMultipliedAlpha (0.62f));
    // Text already typed keeps the colour it was typed in unless it is recoloured.
    keyEditor.applyColourToAllText (theme.getColour (Role::primaryText), true);
}

} // namespace qo::desktop
