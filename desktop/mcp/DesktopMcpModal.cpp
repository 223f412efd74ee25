/*
 * Shows the tool server's last known state as an overlay of three cards and turns clicks into
 * requests. A snapshot arrives through show or setServerState, is kept in `state`, and from there
 * drives the buttons, the two text fields and the painted status lines. ON, OFF and REGENERATE
 * change nothing here: they call the owner's callbacks, and the display moves only when a new
 * snapshot comes back. Copying is handled locally, and its outcome stays in feedbackText until the
 * close button or Escape hides the modal.
 */
#include "desktop/mcp/DesktopMcpModal.h"

#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

using Role = ui::ThemeColourRole;

namespace
{
    constexpr float backdropAlpha = 0.82f;
    constexpr float smallTextHeight = 10.5f;

    // Shared by card headings, field labels, the status detail, the copy feedback and the token
    // note, so one change to smallTextHeight resizes them all.
    juce::Font smallBoldFont()
    {
        return ui::makeUiFont (smallTextHeight, juce::Font::bold);
    }
} // namespace

//==============================================================================
DesktopMcpModal::DesktopMcpModal (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , onButton (themeToUse, "ON")
    , offButton (themeToUse, "OFF")
    , copyClaudeButton (themeToUse, "COPY CLAUDE")
    , copyCodexButton (themeToUse, "COPY CODEX")
    , regenerateButton (themeToUse, "REGENERATE")
    , closeButton (themeToUse, "Close MCP modal")
{
    // Paired with removeListener in the destructor. The theme outlives the modal, so a
    // registration left behind would leave it calling a destroyed object.
    theme.addListener (this);
    // Escape must reach the modal, also when the click that opened it left the focus elsewhere.
    setWantsKeyboardFocus (true);

    // Both fields are for display: their text comes from the snapshot alone. Read-only still lets
    // the user select it.
    for (auto* field : {&endpointEditor, &tokenEditor})
    {
        field->setReadOnly (true);
        field->setMultiLine (false);
        field->setScrollbarsShown (false);
        field->setCaretVisible (false);
        field->setFont (ui::makeUiFont (11.0f, juce::Font::bold));
        field->setJustification (juce::Justification::centredLeft);
    }

    for (auto* child :
         std::initializer_list<juce::Component*>{&onButton, &offButton, &copyClaudeButton, &copyCodexButton,
                                                 &regenerateButton, &closeButton, &endpointEditor, &tokenEditor})
        addAndMakeVisible (child);

    onButton.onClick = [this] { requestEnabled (true); };
    offButton.onClick = [this] { requestEnabled (false); };
    // The snippet is built at the click from the current `state`, so after a regeneration it
    // carries the token of the latest snapshot, not one captured at construction.
    copyClaudeButton.onClick = [this]
    { copySnippet (claudeSetupCommand (state.endpointUrl(), state.token), "CLAUDE COMMAND COPIED"); };
    copyCodexButton.onClick = [this]
    { copySnippet (codexSetupToml (state.endpointUrl(), state.token), "CODEX TOML COPIED"); };
    regenerateButton.onClick = [this]
    {
        if (onRegenerateToken != nullptr)
            onRegenerateToken();
    };
    closeButton.onClick = [this] { hideAndForgetFeedback(); };

    // Hidden first, then the default-constructed `state` is pushed into the widgets, so they agree
    // with it before the first snapshot arrives.
    setVisible (false);
    applyFieldColours();
    updateButtons();
    updateEndpointTexts();
}

DesktopMcpModal::~DesktopMcpModal()
{
    theme.removeListener (this);
}

void DesktopMcpModal::setServerState (const McpServerState& newState)
{
    // Stored before anything else, because both update methods and paint read `state`. The repaint
    // is needed since the status lines are painted text, not child components.
    state = newState;
    updateButtons();
    updateEndpointTexts();
    repaint();
}

void DesktopMcpModal::show (const McpServerState& freshState)
{
    // Filled before it becomes visible, so the user does not see the snapshot from the previous
    // opening.
    setServerState (freshState);
    showOverlayInFront (*this);
}

void DesktopMcpModal::setClipboardWriter (McpClipboardWriter writer)
{
    clipboardWriter = std::move (writer);
}

juce::String DesktopMcpModal::getStatusText() const
{
    if (state.running)
        return "RUNNING ON 127.0.0.1:" + juce::String (state.port);

    return state.enabled ? "OFF - PORT UNAVAILABLE" : "OFF";
}

juce::String DesktopMcpModal::getStatusDetailText() const
{
    // Follows the setting alone, so the localhost line also shows while the server is enabled but
    // has no port.
    return state.enabled ? "Localhost only, bearer token required." : "Server is disabled in app settings.";
}

void DesktopMcpModal::updateButtons()
{
    // ON and OFF show the setting, not whether the server runs, so ON stays lit after a failed
    // start. Copying needs a running server and a token, while REGENERATE needs only the setting,
    // which keeps it usable as a retry after a failed start.
    onButton.setActive (state.enabled);
    offButton.setActive (! state.enabled);
    copyClaudeButton.setEnabled (canCopy());
    copyCodexButton.setEnabled (canCopy());
    regenerateButton.setEnabled (state.enabled);
}

void DesktopMcpModal::updateEndpointTexts()
{
    const auto url = state.endpointUrl();
    // A dash marks an empty URL or token. Passing false keeps setText from sending a text change
    // message.
    endpointEditor.setText (url.isEmpty() ? "-" : url, false);
    tokenEditor.setText (state.token.isEmpty() ? "-" : state.token, false);
}

void DesktopMcpModal::applyFieldColours()
{
    const auto text = theme.getColour (Role::primaryText);

    for (auto* field : {&endpointEditor, &tokenEditor})
    {
        // A transparent background and outlines let the painted card show through, with no frame
        // appearing on focus.
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        field->setColour (juce::TextEditor::highlightColourId, theme.getColour (Role::accent).withAlpha (0.35f));
        field->setColour (juce::TextEditor::highlightedTextColourId, text);
        field->setColour (juce::TextEditor::textColourId, text);
        // Setting textColourId affects only text inserted later; this recolours what the field
        // already holds, which a theme change relies on.
        field->applyColourToAllText (text);
    }
}

void DesktopMcpModal::themeChanged()
{
    // The fields hold their own copies of the colours and must be given new ones. The painted
    // parts ask the theme each time, so a repaint is enough for them.
    applyFieldColours();
    repaint();
}

void DesktopMcpModal::requestEnabled (bool shouldBeEnabled)
{
    // A click on the side already shown is dropped: with state.enabled true, ON does nothing and
    // OFF calls onEnabledChanged (false). `state` is left alone until the owner sends a new
    // snapshot.
    if (state.enabled != shouldBeEnabled && onEnabledChanged != nullptr)
        onEnabledChanged (shouldBeEnabled);
}

void DesktopMcpModal::copySnippet (const juce::String& snippet, const juce::String& copiedText)
{
    // A click can still arrive after the server went off; nothing is copied then.
    if (canCopy())
    {
        if (clipboardWriter != nullptr)
            clipboardWriter (snippet);

        feedbackText = copiedText;
    }
    else
    {
        feedbackText = "SERVER IS OFF";
    }

    repaint();
}

void DesktopMcpModal::hideAndForgetFeedback()
{
    // The modal is reused and show does not clear the feedback, so without the clear below the
    // next opening would still display the old copy message.
    setVisible (false);
    feedbackText.clear();
}

bool DesktopMcpModal::keyPressed (const juce::KeyPress& key)
{
    // Comparing with a bare key code also requires that no modifier is held, so Shift+Escape does
    // not close the modal. Returning false lets the key travel on to the parent.
    if (key != juce::KeyPress::escapeKey)
        return false;

    hideAndForgetFeedback();
    return true;
}

//==============================================================================
void DesktopMcpModal::resized()
{
    // Child bounds come from the same getLayout that paint uses, which keeps the fields and
    // buttons aligned with the painted cards at each size.
    const auto layout = getLayout();
    closeButton.setBounds (layout.closeButton);
    onButton.setBounds (layout.onButton);
    offButton.setBounds (layout.offButton);
    endpointEditor.setBounds (layout.url.field);
    copyClaudeButton.setBounds (layout.copyClaudeButton);
    copyCodexButton.setBounds (layout.copyCodexButton);
    tokenEditor.setBounds (layout.tokenRow.field);
    regenerateButton.setBounds (layout.regenerateButton);
}

void DesktopMcpModal::paint (juce::Graphics& g)
{
    const auto layout = getLayout();
    // Must be drawn first, as the cards and texts go on top of it. The buttons and fields are
    // child components, which JUCE paints after this method returns.
    paintTitledOverlay (g, theme, getLocalBounds(), layout.panel, backdropAlpha, "MCP / AI SERVER", layout.title);

    paintCard (g, layout.status, "1  STATUS");
    g.setColour (theme.getColour (state.running ? Role::accent : Role::secondaryText));
    ui::drawSpacedTextLeft (g, getStatusText(), layout.statusLine, ui::makeUiFont (14.0f, juce::Font::bold),
                            overlayTextTracking);
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, getStatusDetailText(), layout.statusSubLine, smallBoldFont(), overlayTextTracking);

    paintCard (g, layout.connect, "2  CONNECT");
    paintFieldLabel (g, layout.url.label, "URL");

    if (feedbackText.isNotEmpty())
    {
        g.setColour (theme.getColour (Role::accent));
        ui::drawSpacedTextLeft (g, feedbackText, layout.feedbackLine, smallBoldFont(), overlayTextTracking);
    }

    paintCard (g, layout.token, "3  TOKEN");
    paintFieldLabel (g, layout.tokenRow.label, "TOKEN");
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawWrappedText (g, "Regeneration invalidates existing agent connections immediately.", layout.tokenNote,
                         smallBoldFont(), overlayTextTracking, 1.18f);
}

void DesktopMcpModal::paintCard (juce::Graphics& g, const McpModalLayout::Card& card, const juce::String& heading) const
{
    // A card squeezed out by a short window is not drawn at all.
    if (card.frame.isEmpty())
        return;

    g.setColour (theme.getColour (Role::inactiveControlBorder));
    // Insetting by half a pixel keeps the whole 1 px stroke inside the frame: for a card from 0 to
    // 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    g.drawRoundedRectangle (card.frame.toFloat().reduced (0.5f), 7.0f, 1.0f);
    paintFieldLabel (g, card.heading, heading);
}

void DesktopMcpModal::paintFieldLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label) const
{
    // Leaves the graphics colour at secondaryText, so a caller that wants another colour must set
    // it after this call.
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedTextLeft (g, label, area, smallBoldFont(), overlayTextTracking);
}

} // namespace qo::desktop
