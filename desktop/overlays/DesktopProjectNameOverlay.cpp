#include "desktop/overlays/DesktopProjectNameOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "project/ProjectNaming.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopProjectNameOverlay::DesktopProjectNameOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , cancelButton (themeToUse, "CANCEL")
    , saveButton (themeToUse, "SAVE")
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.onReturnKey = [this] { confirm(); };
    editor.onEscapeKey = [this] { cancel(); };
    applyOverlayEditorLook (editor, theme);

    addAndMakeVisible (editor);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);
    cancelButton.onClick = [this] { cancel(); };
    saveButton.onClick = [this] { confirm(); };

    setWantsKeyboardFocus (true);
    setVisible (false);
    theme.addListener (this);
}

DesktopProjectNameOverlay::~DesktopProjectNameOverlay()
{
    theme.removeListener (this);
}

void DesktopProjectNameOverlay::showNameRequest (const juce::String& newTitle, const juce::String& confirmText,
                                                 const juce::String& initialName,
                                                 std::function<void (juce::String)> callback)
{
    title = newTitle;
    saveButton.setButtonText (confirmText.toUpperCase());
    editor.setText (initialName, juce::dontSendNotification);
    onConfirm = std::move (callback);

    showOverlayInFront (*this);

    if (isShowing())
        editor.grabKeyboardFocus();

    editor.setCaretPosition (editor.getTotalNumChars());
    repaint();
}

void DesktopProjectNameOverlay::confirm()
{
    const auto name = project::sanitizeProjectName (editor.getText());

    if (name.isEmpty())
        return;

    auto callback = std::move (onConfirm);
    onConfirm = nullptr;
    setVisible (false);

    if (callback != nullptr)
        callback (name);
}

void DesktopProjectNameOverlay::cancel()
{
    setVisible (false);
    onConfirm = nullptr;
}

bool DesktopProjectNameOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    cancel();
    return true;
}

void DesktopProjectNameOverlay::resized()
{
    const auto layout = getLayout();
    editor.setBounds (layout.editor);
    cancelButton.setBounds (layout.cancel);
    saveButton.setBounds (layout.save);
}

void DesktopProjectNameOverlay::themeChanged()
{
    applyOverlayEditorLook (editor, theme);
    repaint();
}

void DesktopProjectNameOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = getLayout();
    paintTitledOverlay (g, theme, getLocalBounds(), layout.panel, 0.82f, title, layout.title);

    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, "PROJECT NAME", layout.label, ui::makeUiFont (11.0f, juce::Font::bold),
                            overlayTextTracking);
}

} // namespace qo::desktop
