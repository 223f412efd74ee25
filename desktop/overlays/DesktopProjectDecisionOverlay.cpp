/*
 * Asks a question with two answers and runs at most one callback for it. showDecision stores the
 * texts and both callbacks and then shows the overlay; the discard and save buttons go through
 * choose, which closes the question before it runs the picked callback, while CANCEL and Escape go
 * straight to dismiss. Either way onDiscard and onSave are cleared as the overlay hides, so no
 * callback outlives its question.
 */
#include "desktop/overlays/DesktopProjectDecisionOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopProjectDecisionOverlay::DesktopProjectDecisionOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , cancelButton (themeToUse, "CANCEL")
    , discardButton (themeToUse, "DISCARD")
    , saveButton (themeToUse, "SAVE")
{
    for (auto* button : {&cancelButton, &discardButton, &saveButton})
        addAndMakeVisible (*button);

    cancelButton.onClick = [this] { dismiss(); };
    discardButton.onClick = [this] { choose (onDiscard); };
    saveButton.onClick = [this] { choose (onSave); };

    setWantsKeyboardFocus (true);
    setVisible (false);
    theme.addListener (this);
}

DesktopProjectDecisionOverlay::~DesktopProjectDecisionOverlay()
{
    theme.removeListener (this);
}

void DesktopProjectDecisionOverlay::showDecision (const juce::String& newTitle, const juce::String& newMessage,
                                                  const juce::String& discardText, const juce::String& saveText,
                                                  std::function<void()> discardCallback,
                                                  std::function<void()> saveCallback)
{
    title = newTitle;
    message = newMessage;
    discardButton.setButtonText (discardText);
    saveButton.setButtonText (saveText);
    onDiscard = std::move (discardCallback);
    onSave = std::move (saveCallback);

    // Comes last, when the texts and callbacks already belong to the new question.
    showOverlayInFront (*this);
}

void DesktopProjectDecisionOverlay::dismiss()
{
    setVisible (false);
    onDiscard = nullptr;
    onSave = nullptr;
}

void DesktopProjectDecisionOverlay::choose (std::function<void()>& callback)
{
    // Taken out first: the callback may ask the next question through this overlay.
    auto chosen = std::move (callback);
    // Clears both members, so the choice not taken is released before the chosen one runs. The
    // parameter refers to one of these members, so from here on only the local copy may be called;
    // clearing after the call would wipe the callbacks of a follow-up question.
    dismiss();

    if (chosen != nullptr)
        chosen();
}

void DesktopProjectDecisionOverlay::resized()
{
    const auto layout = getLayout();
    cancelButton.setBounds (layout.cancel);
    discardButton.setBounds (layout.discard);
    saveButton.setBounds (layout.save);
}

bool DesktopProjectDecisionOverlay::keyPressed (const juce::KeyPress& key)
{
    // Return is left unhandled, so it picks neither choice while the overlay itself has the focus.
    if (key != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

void DesktopProjectDecisionOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = getLayout();
    paintTitledOverlay (g, theme, getLocalBounds(), layout.panel, 0.82f, title, layout.title);

    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawWrappedText (g, message, layout.message, ui::makeUiFont (13.0f, juce::Font::bold), 1.0f, 1.18f);
}

} // namespace qo::desktop
