/*
 * Swaps a drawn plus sign for a text editor on a press and swaps back when editing ends. Return,
 * Escape and loss of focus all end in the same method, where one flag lets only the first of them
 * act. The page hears of both swaps, and of the tag last.
 */
#include "desktop/browser/BrowserAddTagChip.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopBrowserWorkspace::AddTagChip::AddTagChip (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setSelectAllWhenFocused (true);
    editor.setScrollbarsShown (false);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (ui::makeUiFont (11.0f, juce::Font::bold));
    // The limit counts blanks as they are typed, although finish trims them later.
    editor.setInputRestrictions (maximumLength);
    editor.addListener (this);
    addChildComponent (editor);
    applyEditorColours();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

DesktopBrowserWorkspace::AddTagChip::~AddTagChip()
{
    // The theme is used here, so it must outlive the chip.
    theme.removeListener (this);
    editor.removeListener (this);
}

void DesktopBrowserWorkspace::AddTagChip::applyEditorColours()
{
    const auto ink = theme.getColour (ui::ThemeColourRole::selectedControlBackground);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, ink.withAlpha (0.72f));
    editor.setColour (juce::CaretComponent::caretColourId, ink.withAlpha (0.72f));
    editor.setColour (juce::TextEditor::highlightColourId, ink.withAlpha (0.28f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, theme.getColour (ui::ThemeColourRole::primaryText));
    // A new text colour applies only to text typed later; this recolours what is already there
    // when the theme changes during an edit.
    editor.applyColourToAllText (ink.withAlpha (0.72f), true);
}

void DesktopBrowserWorkspace::AddTagChip::themeChanged()
{
    applyEditorColours();
    repaint();
}

void DesktopBrowserWorkspace::AddTagChip::mouseDown (const juce::MouseEvent&)
{
    editing = true;
    editor.setText ({}, false);
    editor.setVisible (true);
    editor.toFront (false);

    // JUCE lets only a component that is on screen take the focus.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    if (onEditingChanged != nullptr)
        onEditingChanged();

    repaint();
}

// After Escape, the focus loss arrives as finish (true); with the flag still set it would add the
// very text being dropped.
void DesktopBrowserWorkspace::AddTagChip::finish (bool commit)
{
    if (! editing)
        return;

    const auto text = editor.getText().trim();
    // Hiding the editor takes its focus, which finishes nothing more once editing is over.
    editing = false;
    editor.setVisible (false);

    if (onEditingChanged != nullptr)
        onEditingChanged();

    // The page has already been told that editing ended. The handler must not delete the chip,
    // since a repaint follows.
    if (commit && text.isNotEmpty() && onAddTag != nullptr)
        onAddTag (text);

    repaint();
}

void DesktopBrowserWorkspace::AddTagChip::paint (juce::Graphics& g)
{
    const auto ink = theme.getColour (ui::ThemeColourRole::selectedControlBackground).withAlpha (0.72f);
    g.setColour (ink);
    // Half a pixel in, a 34 px wide chip has its edges at 0.5 and 33.5, so the 1 px line fills
    // whole pixels.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 5.0f, 1.0f);

    if (! editing)
        ui::drawSpacedText (g, "+", getLocalBounds(), ui::makeUiFont (12.0f, juce::Font::bold), 0.0f);
}

void DesktopBrowserWorkspace::AddTagChip::resized()
{
    editor.setBounds (getLocalBounds().reduced (2, 1));
}

} // namespace qo::desktop
