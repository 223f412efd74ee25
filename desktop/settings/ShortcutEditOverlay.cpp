/*
 * Captures one key combination for a command and hands its text over only on confirmation. Opening
 * stores the current text twice: as the draft that key presses and CLEAN change, and as the copy
 * that cancelling puts back. Confirming and cancelling both empty the stored commit before hiding
 * the overlay, so a commit runs at most once per opening. Painting and button placement take their
 * rectangles from the same layout function, so they agree at a given size.
 */
#include "desktop/settings/ShortcutEditOverlay.h"

#include "desktop/overlays/OverlayPanel.h"
#include "desktop/settings/SettingsText.h"
#include "desktop/settings/ShortcutKeyText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

// In an 800 x 600 area the panel is 520 wide at (140, 181), so x is 160 and iw 480. Widths are
// clamped at 0, but the panel's height is not reduced: in an area lower than 238 px its top and
// bottom lie outside.
ShortcutEditLayout computeShortcutEditLayout (int width, int height)
{
    const auto w = std::max (0, width);
    const auto h = std::max (0, height);
    ShortcutEditLayout layout;
    layout.panel = juce::Rectangle<int> (w, h).withSizeKeepingCentre (std::max (0, std::min (w - 36, 520)), 238);

    const auto px = layout.panel.getX();
    const auto py = layout.panel.getY();
    const auto iw = std::max (0, layout.panel.getWidth() - 40);
    const auto x = px + 20;
    layout.title = {x, py + 16, std::max (0, iw - 44), 40};
    layout.shortcutCaption = {x, py + 78, iw, 20};
    layout.keyBox = {x, py + 106, iw, 56};
    layout.closeButton = {x + iw - 40, py + 16, 40, 40};

    // Right-aligned from CONFIRM leftwards, each no wider than what is left.
    auto right = x + iw;
    // Each call consumes space from the right, so the call order decides the positions. With x 160
    // and iw 480, CONFIRM starts at 536, CANCEL at 422 - 4 = 418 and CLEAN at 304. In an area 300
    // px wide iw is 224, and CLEAN gets width 0 because the first two use up the row.
    auto place = [&right, x]
    {
        const auto buttonWidth = std::max (0, std::min (104, right - x));
        const juce::Rectangle<int> button (right - buttonWidth, 0, buttonWidth, 38);
        right = std::max (x, right - buttonWidth - 10);
        return button;
    };
    layout.confirm = place().withY (py + 184);
    layout.cancel = place().withY (py + 184);
    layout.clean = place().withY (py + 184);
    return layout;
}

//==============================================================================
ShortcutEditOverlay::ShortcutEditOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , closeButton (themeToUse)
    , cleanButton (themeToUse, "CLEAN")
    , cancelButton (themeToUse, "CANCEL")
    , confirmButton (themeToUse, "CONFIRM")
{
    for (auto* button : {&cleanButton, &cancelButton, &confirmButton})
    {
        button->setTracking (1.0f);
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { cancel(); };
    cancelButton.onClick = [this] { cancel(); };
    // Only the draft is emptied; the command keeps its shortcut until CONFIRM. The click can move
    // the focus to the button, so it is taken back for the next key press.
    cleanButton.onClick = [this]
    {
        pendingText.clear();
        repaint();

        if (isShowing())
            grabKeyboardFocus();
    };
    confirmButton.onClick = [this] { confirm(); };

    theme.addListener (this);
    setWantsKeyboardFocus (true);
    setVisible (false);
}

ShortcutEditOverlay::~ShortcutEditOverlay()
{
    theme.removeListener (this);
}

// A commit still waiting from an earlier opening is replaced without being called. The overlay is
// made visible before the focus is requested, since JUCE expects a component to be showing when it
// grabs the focus; if a parent is hidden, the request is skipped.
void ShortcutEditOverlay::openForShortcut (const juce::String& label, const juce::String& currentText,
                                           std::function<void (juce::String)> commit)
{
    commandLabel = label;
    initialText = currentText;
    pendingText = currentText;
    onConfirm = std::move (commit);

    setVisible (true);
    toFront (false);
    // Showing a component does not by itself call this, so the buttons are placed here even when
    // the size has not changed.
    resized();

    if (isShowing())
        grabKeyboardFocus();

    repaint();
}

void ShortcutEditOverlay::cancel()
{
    pendingText = initialText;
    onConfirm = nullptr;
    setVisible (false);
}

void ShortcutEditOverlay::confirm()
{
    // Taken out first: the commit may reopen the editor or close the modal.
    auto commit = std::exchange (onConfirm, nullptr);
    // Hidden before the commit runs, so that a commit which opens the editor again leaves it
    // visible. The text is passed by value, so reopening cannot change what the commit received.
    setVisible (false);

    if (commit != nullptr)
        commit (pendingText);
}

bool ShortcutEditOverlay::keyPressed (const juce::KeyPress& key)
{
    // Comparing with a bare key code matches only without modifiers. Shift+Return, for example,
    // does not confirm but goes on to the text conversion below.
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // As a click on CONFIRM, after this key's handling has finished.
        confirmButton.triggerClick();
        return true;
    }

    if (key == juce::KeyPress::backspaceKey || key == juce::KeyPress::deleteKey)
    {
        pendingText.clear();
        repaint();
        return true;
    }

    const auto text = keyPressToShortcutText (key);

    if (text.isEmpty())
        return false;

    // Each named key press replaces the whole draft, modifiers included; nothing accumulates over
    // several presses.
    pendingText = text;
    repaint();
    return true;
}

void ShortcutEditOverlay::resized()
{
    const auto layout = computeShortcutEditLayout (getWidth(), getHeight());
    closeButton.setBounds (layout.closeButton);
    cleanButton.setBounds (layout.clean);
    cancelButton.setBounds (layout.cancel);
    confirmButton.setBounds (layout.confirm);
}

void ShortcutEditOverlay::paint (juce::Graphics& g)
{
    using ColourRole = ui::ThemeColourRole;
    const auto layout = computeShortcutEditLayout (getWidth(), getHeight());
    paintOverlayBackdrop (g, theme, getLocalBounds(), layout.panel, 0.86f);

    g.setColour (theme.getColour (ColourRole::primaryText));
    drawSettingsTextLeft (g, "EDIT SHORTCUT - " + commandLabel, layout.title, ui::makeUiFont (15.0f, juce::Font::bold));
    g.setColour (theme.getColour (ColourRole::secondaryText));
    drawSettingsTextLeft (g, "SHORTCUT", layout.shortcutCaption, ui::makeUiFont (10.5f, juce::Font::bold));

    const auto box = layout.keyBox.toFloat();
    g.setColour (theme.getColour (ColourRole::inactiveControlBackground));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (theme.getColour (ColourRole::inactiveControlBorder));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

    const auto textArea = layout.keyBox.reduced (14, 0);

    // An empty draft is a valid result that CONFIRM passes on as no shortcut; the prompt is only
    // painted and never becomes part of the text.
    if (pendingText.isNotEmpty())
    {
        g.setColour (theme.getColour (ColourRole::accent));
        drawSettingsText (g, pendingText, textArea, ui::makeUiFont (18.0f, juce::Font::bold));
    }
    else
    {
        g.setColour (theme.getColour (ColourRole::secondaryText));
        drawSettingsText (g, "PRESS SHORTCUT", textArea, ui::makeUiFont (12.0f, juce::Font::bold));
    }
}

} // namespace qo::desktop
