/*
 * Runs one name request from showRequest until confirm or cancel ends it. showRequest stores the
 * callback, fills the field and shows the overlay; Return in the field and the confirm button lead
 * to confirm, where the subclass's confirmedName accepts or refuses the text, while Escape and
 * CANCEL lead to cancel. In between, globalFocusChanged and focusGained send stray focus back to
 * the field through focusEditor.
 */
#include "desktop/overlays/NameFieldOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{
namespace
{
    /** The field's look, at construction and on every theme change. */
    void applyOverlayEditorLook (juce::TextEditor& editor, const ui::ThemeSettings& theme)
    {
        using Role = ui::ThemeColourRole;
        editor.setColour (juce::TextEditor::backgroundColourId, theme.getColour (Role::inactiveControlBackground));
        editor.setColour (juce::TextEditor::outlineColourId, theme.getColour (Role::inactiveControlBorder));
        editor.setColour (juce::TextEditor::focusedOutlineColourId, theme.getColour (Role::accent));
        editor.setColour (juce::TextEditor::textColourId, theme.getColour (Role::primaryText));
        editor.setColour (juce::TextEditor::highlightColourId, theme.getColour (Role::accent).withAlpha (0.35f));
        editor.setColour (juce::TextEditor::highlightedTextColourId, theme.getColour (Role::primaryText));
        editor.applyFontToAllText (ui::makeUiFont (14.0f, juce::Font::bold));
        editor.setFont (ui::makeUiFont (14.0f, juce::Font::bold));
        editor.repaint();
    }

} // namespace

NameFieldOverlay::NameFieldOverlay (ui::ThemeSettings& themeToUse, const juce::String& titleText,
                                    const juce::String& fieldLabelText, const juce::String& confirmText,
                                    ui::ThemeColourRole dimRoleToUse)
    : theme (themeToUse)
    , title (titleText)
    , fieldLabel (fieldLabelText)
    , dimRole (dimRoleToUse)
    , cancelButton (themeToUse, "CANCEL")
    , confirmButton (themeToUse, confirmText)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    // While the field has the focus it takes Return and Escape itself, so these two callbacks end
    // the request; keyPressed covers Escape when the overlay or one of its buttons has the focus.
    editor.onReturnKey = [this] { confirm(); };
    editor.onEscapeKey = [this] { cancel(); };
    applyOverlayEditorLook (editor, theme);

    addAndMakeVisible (editor);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
    cancelButton.onClick = [this] { cancel(); };
    confirmButton.onClick = [this] { confirm(); };

    setWantsKeyboardFocus (true);
    setVisible (false);
    theme.addListener (this);
    // Registered for the overlay's whole life, hidden or not, which is why globalFocusChanged has
    // to check isShowing.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

NameFieldOverlay::~NameFieldOverlay()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    theme.removeListener (this);
}

void NameFieldOverlay::showRequest (const juce::String& newTitle, const juce::String& text,
                                    std::function<void (juce::String)> callback)
{
    title = newTitle;
    editor.setText (text, juce::dontSendNotification);
    onConfirm = std::move (callback);

    showOverlayInFront (*this);
    // showOverlayInFront asks for the focus for the overlay itself; this moves it on to the field,
    // and does nothing if focusGained has already done so.
    focusEditor();
}

void NameFieldOverlay::globalFocusChanged (juce::Component* focused)
{
    // Called on the message thread after every focus change. A menu chosen with the mouse takes
    // the window's keys with its own window; when the menu has closed and the window gets them
    // back, it hands them to whatever held them before the menu opened, though this overlay,
    // asked for by that menu, now covers it.
    if (focused != nullptr && isShowing() && covers (*focused))
        focusEditor();
}

bool NameFieldOverlay::covers (const juce::Component& focused) const
{
    // Focus inside the overlay is left alone; otherwise moving to CANCEL with the keyboard would
    // jump straight back to the field.
    if (&focused == this || isParentOf (&focused))
        return false;

    if (focused.isParentOf (this))
        return true;

    const auto* parent = getParentComponent();

    if (parent == nullptr)
        return false;

    // Climbs from the focused component to its ancestor that is a direct child of our parent,
    // since only siblings have comparable indices. JUCE draws higher indices in front: with the
    // overlay at index 4, focus deep inside sibling 1 gives 1 < 4 and is covered, while a sibling
    // at 5 lies in front and keeps the keys.
    for (const auto* c = &focused; c != nullptr; c = c->getParentComponent())
        if (c->getParentComponent() == parent)
            return parent->getIndexOfChildComponent (c) < parent->getIndexOfChildComponent (this);

    // Reached when the focused component does not descend from our parent, for instance in another
    // window; it keeps its focus.
    return false;
}

void NameFieldOverlay::focusEditor()
{
    // JUCE can give the focus only to a component on screen, and a field that already has it is
    // not asked again, so repeated calls from the focus callbacks do nothing.
    if (isShowing() && ! editor.hasKeyboardFocus (false))
        editor.grabKeyboardFocus();
}

void NameFieldOverlay::focusGained (FocusChangeType)
{
    // Focus handed back to the overlay (by its window, or by a click on its dimmed area) goes
    // on to the name field, where typing belongs.
    focusEditor();
}

void NameFieldOverlay::confirm()
{
    const auto name = confirmedName (editor.getText());

    // Refused text changes nothing: the overlay stays up with its callback, and the user can edit
    // and confirm again.
    if (! name.has_value())
        return;

    auto callback = std::move (onConfirm);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly and
    // a second confirm finds nothing to call. This and the hiding come before the call, or they
    // would undo a request the callback starts.
    onConfirm = nullptr;
    setVisible (false);

    if (callback != nullptr)
        callback (*name);
}

void NameFieldOverlay::cancel()
{
    setVisible (false);
    onConfirm = nullptr;
}

bool NameFieldOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    cancel();
    return true;
}

void NameFieldOverlay::resized()
{
    const auto layout = getLayout();
    editor.setBounds (layout.editor);
    cancelButton.setBounds (layout.cancel);
    confirmButton.setBounds (layout.save);
}

void NameFieldOverlay::themeChanged()
{
    // The editor keeps its own copies of the colours, so they must be set again; paint reads the
    // theme's colours afresh each time.
    applyOverlayEditorLook (editor, theme);
    repaint();
}

void NameFieldOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = getLayout();
    paintTitledOverlay (g, theme, getLocalBounds(), layout.panel, 0.82f, title, layout.title, dimRole);

    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, fieldLabel, layout.label, ui::makeUiFont (11.0f, juce::Font::bold), overlayTextTracking);
}

} // namespace qo::desktop
