/*
 * Draws and runs the two cards that cover the pad details' window, one asking for a new pad name
 * and one confirming a resample, along with the button both use. The owner sets the callbacks,
 * names the pad with setPad and then shows the overlay, which starts out hidden. Clicks, keys and
 * presses outside the card all end in a callback that carries the remembered pad where one is
 * needed. Neither overlay hides itself, so closing is up to whoever handles the callback.
 * Painting, child placement and hit testing each compute the same layout from the current size,
 * which keeps them in step.
 */
#include "ui/pads/details/PadDetailsOverlays.h"

#include "ui/pads/PadsWorkspaceLayout.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/OutlinedButtonPainting.h"

namespace qo::ui
{
namespace
{
    // Titles and captions are letter-spaced like the grid's drag image: horizontal scale 1.06.
    constexpr float overlayTracking = 1.0f;

    // The order matters: the backdrop fills the whole overlay first and the card goes on top. At
    // an alpha of 0.86 the covered content still shows through faintly.
    void paintBackdropAndCard (juce::Graphics& g, const ThemeSettings& theme, juce::Rectangle<int> bounds,
                               juce::Rectangle<int> card)
    {
        g.setColour (theme.getColour (ThemeColourRole::appBackground).withAlpha (0.86f));
        g.fillRect (bounds);
        g.setColour (theme.getColour (ThemeColourRole::modalBackground));
        g.fillRoundedRectangle (card.toFloat(), 8.0f);
        g.setColour (theme.getColour (ThemeColourRole::modalBorder));
        g.drawRoundedRectangle (card.toFloat(), 8.0f, 1.0f);
    }
} // namespace

// The caption becomes the component's name, its text and its tooltip. The theme is held by
// reference and must outlive the button, whose destructor still calls it.
ResampleConfirmButton::ResampleConfirmButton (ThemeSettings& themeToUse, const juce::String& caption, bool emphasise)
    : juce::Button (caption)
    , theme (themeToUse)
    , emphasised (emphasise)
{
    setButtonText (caption);
    setTooltip (caption);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

ResampleConfirmButton::~ResampleConfirmButton()
{
    theme.removeListener (this);
}

// Emphasis changes fill, border and text colour together; the border of a plain button keeps the
// inactive colour, while the accent is still handed over for the body's painting.
void ResampleConfirmButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.getColour (ThemeColourRole::accent);
    paintOutlinedButtonBody (g, getLocalBounds(),
                             theme.getColour (emphasised ? ThemeColourRole::selectedControlBackground
                                                         : ThemeColourRole::inactiveControlBackground),
                             accent, emphasised ? accent : theme.getColour (ThemeColourRole::inactiveControlBorder),
                             highlighted, down);
    g.setColour (
        theme.getColour (emphasised ? ThemeColourRole::selectedControlText : ThemeColourRole::inactiveControlText));
    drawSpacedText (g, getButtonText(), getLocalBounds().reduced (8, 0), makeUiFont (11.0f, juce::Font::bold),
                    overlayTracking);
}

//==============================================================================
PadDetailsComponent::RenameOverlay::RenameOverlay (ThemeSettings& themeToUse)
    : theme (themeToUse)
    , cancelButton (themeToUse, "CANCEL", false)
    , renameButton (themeToUse, "RENAME", true)
{
    theme.addListener (this);
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    // While the editor has the focus it takes Return and Escape itself, so both are wired here as
    // well; the overlay's own keyPressed covers Escape when the focus is elsewhere in the overlay.
    editor.onReturnKey = [this] { rename(); };
    editor.onEscapeKey = [this] { cancel(); };
    cancelButton.onClick = [this] { cancel(); };
    renameButton.onClick = [this] { rename(); };
    addAndMakeVisible (editor);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (renameButton);
    setWantsKeyboardFocus (true);
    // Runs before any text is set, so the first name already gets the theme's font and colours.
    applyEditorColours();
    setVisible (false);
}

PadDetailsComponent::RenameOverlay::~RenameOverlay()
{
    theme.removeListener (this);
}

// Must come before the overlay is shown, or a rename would report the previous pad. The name
// replaces whatever was typed before, and the false keeps the editor from sending a change
// message.
void PadDetailsComponent::RenameOverlay::setPad (const domain::PadTrackId& padToRename, const juce::String& name)
{
    pad = padToRename;
    editor.setText (name, false);
}

void PadDetailsComponent::RenameOverlay::applyEditorColours()
{
    editor.setColour (juce::TextEditor::backgroundColourId,
                      theme.getColour (ThemeColourRole::inactiveControlBackground));
    editor.setColour (juce::TextEditor::outlineColourId, theme.getColour (ThemeColourRole::inactiveControlBorder));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, theme.getColour (ThemeColourRole::accent));
    editor.setColour (juce::TextEditor::textColourId, theme.getColour (ThemeColourRole::primaryText));
    editor.setColour (juce::TextEditor::highlightColourId, theme.getColour (ThemeColourRole::accent).withAlpha (0.35f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, theme.getColour (ThemeColourRole::primaryText));
    editor.setFont (makeUiFont (13.0f, juce::Font::bold));
    // The font and text colour set above apply to text inserted later, so text already in the
    // editor needs these two calls. Without them a theme change while the overlay is open would
    // leave the old colour on the name.
    editor.applyFontToAllText (makeUiFont (13.0f, juce::Font::bold));
    editor.applyColourToAllText (theme.getColour (ThemeColourRole::primaryText));
}

void PadDetailsComponent::RenameOverlay::themeChanged()
{
    applyEditorColours();
    repaint();
}

// The single way out for CANCEL, Escape and a press outside the card. The test is needed because
// calling an empty std::function throws.
void PadDetailsComponent::RenameOverlay::cancel()
{
    if (onCancel)
        onCancel();
}

// Reports the pad given to setPad, not the one selected now. The name is not checked: an entry of
// only spaces arrives as an empty string. Both arguments are passed by value, so the handler may
// call setPad again without changing what it received.
void PadDetailsComponent::RenameOverlay::rename()
{
    if (onRename)
        onRename (pad, editor.getText().trim());
}

void PadDetailsComponent::RenameOverlay::paint (juce::Graphics& g)
{
    const auto layout = computePadRenameOverlayLayout (getWidth(), getHeight());
    paintBackdropAndCard (g, theme, getLocalBounds(), layout.card);
    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    drawSpacedTextLeft (g, "RENAME PAD", layout.title, makeUiFont (16.0f, juce::Font::bold), overlayTracking);
    g.setColour (theme.getColour (ThemeColourRole::secondaryText));
    drawSpacedTextLeft (g, "PAD NAME", layout.caption, makeUiFont (10.5f, juce::Font::bold), overlayTracking);
}

void PadDetailsComponent::RenameOverlay::resized()
{
    const auto layout = computePadRenameOverlayLayout (getWidth(), getHeight());
    editor.setBounds (layout.editor);
    cancelButton.setBounds (layout.cancelButton);
    renameButton.setBounds (layout.renameButton);
}

// Presses on the editor or the buttons go to those children, so only the backdrop and the bare
// card arrive here, and the bare card ignores them.
void PadDetailsComponent::RenameOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (! computePadRenameOverlayLayout (getWidth(), getHeight()).card.contains (event.getPosition()))
        cancel();
}

// Returning false passes other keys on to the parent; true marks Escape as used so that nothing
// behind the overlay reacts to it too.
bool PadDetailsComponent::RenameOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    cancel();
    return true;
}

//==============================================================================
PadDetailsComponent::ResampleConfirmOverlay::ResampleConfirmOverlay (ThemeSettings& themeToUse)
    : theme (themeToUse)
    , cancelButton (themeToUse, "CANCEL", false)
    , resampleButton (themeToUse, "RESAMPLE", true)
{
    theme.addListener (this);
    // The callback is looked up at the click, not copied here, so the owner can assign it after
    // construction. Capturing this is sound because the button is a member and dies with the
    // overlay.
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    resampleButton.onClick = [this]
    {
        if (onConfirm)
            onConfirm (pad);
    };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (resampleButton);
    setWantsKeyboardFocus (true);
    setVisible (false);
}

PadDetailsComponent::ResampleConfirmOverlay::~ResampleConfirmOverlay()
{
    theme.removeListener (this);
}

void PadDetailsComponent::ResampleConfirmOverlay::setPad (const domain::PadTrackId& padToResample,
                                                          const juce::String& padLabel)
{
    pad = padToResample;
    label = padLabel;
    // The label is part of the title that paint draws, so a new pad needs a repaint; the rename
    // overlay needs none because its editor redraws itself.
    repaint();
}

void PadDetailsComponent::ResampleConfirmOverlay::paint (juce::Graphics& g)
{
    const auto layout = computePadResampleOverlayLayout (getWidth(), getHeight());
    paintBackdropAndCard (g, theme, getLocalBounds(), layout.card);
    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    drawSpacedText (g, getTitleText(), layout.title, makeUiFont (14.0f, juce::Font::bold), overlayTracking);
    g.setColour (theme.getColour (ThemeColourRole::secondaryText));
    drawSpacedText (g, "Print pad inserts and LIVE effects into this pad?", layout.message, makeUiFont (11.0f),
                    overlayTracking);
}

void PadDetailsComponent::ResampleConfirmOverlay::resized()
{
    const auto layout = computePadResampleOverlayLayout (getWidth(), getHeight());
    cancelButton.setBounds (layout.cancelButton);
    resampleButton.setBounds (layout.resampleButton);
}

// As in the rename overlay, a press on the card does nothing; one on the backdrop cancels if a
// handler is set.
void PadDetailsComponent::ResampleConfirmOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (! computePadResampleOverlayLayout (getWidth(), getHeight()).card.contains (event.getPosition()) && onCancel)
        onCancel();
}

bool PadDetailsComponent::ResampleConfirmOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (onCancel)
        onCancel();

    // Escape counts as used even without a cancel handler.
    return true;
}

} // namespace qo::ui
