#include "desktop/overlays/DesktopRenameOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopRenameOverlay::DesktopRenameOverlay (ui::ThemeSettings& themeToUse, const juce::String& titleText,
                                            const juce::String& fieldLabelText)
    : theme (themeToUse)
    , title (titleText)
    , fieldLabel (fieldLabelText)
    , cancelButton (themeToUse, "CANCEL")
    , renameButton (themeToUse, "RENAME")
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.onReturnKey = [this] { commit(); };
    editor.onEscapeKey = [this] { cancel(); };
    applyOverlayEditorLook (editor, theme);

    addAndMakeVisible (editor);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (renameButton);
    cancelButton.onClick = [this] { cancel(); };
    renameButton.onClick = [this] { commit(); };

    setWantsKeyboardFocus (true);
    setVisible (false);
    theme.addListener (this);
}

DesktopRenameOverlay::~DesktopRenameOverlay()
{
    theme.removeListener (this);
}

void DesktopRenameOverlay::show (const juce::String& currentName, std::function<void (juce::String)> callback)
{
    onCommit = std::move (callback);
    editor.setText (currentName, juce::dontSendNotification);

    showOverlayInFront (*this);

    if (isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
    repaint();
}

void DesktopRenameOverlay::commit()
{
    // Taken out first: the callback may show this overlay again with a callback of its own.
    auto callback = std::move (onCommit);
    onCommit = nullptr;
    const auto name = editor.getText().trim();
    setVisible (false);

    if (callback != nullptr)
        callback (name);
}

void DesktopRenameOverlay::cancel()
{
    setVisible (false);
    onCommit = nullptr;
}

bool DesktopRenameOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    cancel();
    return true;
}

void DesktopRenameOverlay::resized()
{
    const auto layout = getLayout();
    editor.setBounds (layout.editor);
    cancelButton.setBounds (layout.cancel);
    renameButton.setBounds (layout.save);
}

void DesktopRenameOverlay::themeChanged()
{
    applyOverlayEditorLook (editor, theme);
    repaint();
}

void DesktopRenameOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = getLayout();
    paintTitledOverlay (g, theme, getLocalBounds(), layout.panel, 0.82f, title, layout.title,
                        Role::desktopLowerWorkspaceBackground);

    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, fieldLabel, layout.label, ui::makeUiFont (11.0f, juce::Font::bold), overlayTextTracking);
}

} // namespace qo::desktop
