#pragma once

#include "desktop/mcp/McpClipboard.h"
#include "desktop/mcp/McpModalLayout.h"
#include "desktop/mcp/McpServerState.h"
#include "desktop/overlays/OverlayCloseButton.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The MCP / AI SERVER modal over the whole window: switches the tool server
    on and off, shows where it listens and its token, copies set-up snippets
    for two assistant clients and regenerates the token.

    It never talks to the tool service: it shows the last snapshot it was
    given and reports the user's wishes through `onEnabledChanged` (only on a
    change) and `onRegenerateToken`; the controller acts on them and hands
    it a fresh snapshot. Created once, hidden; the close button and Escape
    hide it and clear the copy feedback; clicks on the backdrop or the panel
    do nothing.

        modal.setBounds (player.getLocalBounds());
        modal.onEnabledChanged = [this] (bool on) { setMcpServerEnabled (on); };
        header click: modal.show (getMcpServerState());

    Message thread only; the theme outlives it.
*/
class DesktopMcpModal final : public juce::Component, private ui::ThemeListener
{
public:
    /** The "X" at the right end of the title row, named "Close MCP modal". */
    using CloseButton = OverlayCloseButton;

    explicit DesktopMcpModal (ui::ThemeSettings& theme);
    ~DesktopMcpModal() override;

    /** The user asked for the server on (true) or off (false); called only when that differs
        from the shown state. */
    std::function<void (bool)> onEnabledChanged;
    /** The user asked for a new token. */
    std::function<void()> onRegenerateToken;

    /** Shows this snapshot: buttons, fields and status lines follow it at once. */
    void setServerState (const McpServerState& newState);
    /** The header button's opening: the snapshot, then visible in front with the keys. */
    void show (const McpServerState& freshState);
    /** Where the copy buttons put their text (the system clipboard unless replaced). */
    void setClipboardWriter (McpClipboardWriter writer);

    const McpServerState& getServerState() const noexcept { return state; }
    const juce::String& getFeedbackText() const noexcept { return feedbackText; }
    /** The status card's two lines for the shown state. */
    juce::String getStatusText() const;
    juce::String getStatusDetailText() const;
    McpModalLayout getLayout() const noexcept { return computeMcpModalLayout (getWidth(), getHeight()); }

    SettingsUnderlineButton& getOnButton() noexcept { return onButton; }
    SettingsUnderlineButton& getOffButton() noexcept { return offButton; }
    SettingsUnderlineButton& getCopyClaudeButton() noexcept { return copyClaudeButton; }
    SettingsUnderlineButton& getCopyCodexButton() noexcept { return copyCodexButton; }
    SettingsUnderlineButton& getRegenerateButton() noexcept { return regenerateButton; }
    CloseButton& getCloseButton() noexcept { return closeButton; }
    juce::TextEditor& getEndpointEditor() noexcept { return endpointEditor; }
    juce::TextEditor& getTokenEditor() noexcept { return tokenEditor; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override;
    void updateButtons();
    void updateEndpointTexts();
    void applyFieldColours();
    void requestEnabled (bool shouldBeEnabled);
    void copySnippet (const juce::String& snippet, const juce::String& copiedText);
    void hideAndForgetFeedback();
    void paintCard (juce::Graphics& g, const McpModalLayout::Card& card, const juce::String& heading) const;
    void paintFieldLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label) const;
    bool canCopy() const noexcept { return state.running && state.token.isNotEmpty(); }

    ui::ThemeSettings& theme;
    McpServerState state;
    SettingsUnderlineButton onButton;
    SettingsUnderlineButton offButton;
    SettingsUnderlineButton copyClaudeButton;
    SettingsUnderlineButton copyCodexButton;
    SettingsUnderlineButton regenerateButton;
    CloseButton closeButton;
    juce::TextEditor endpointEditor;
    juce::TextEditor tokenEditor;
    juce::String feedbackText;
    McpClipboardWriter clipboardWriter = systemClipboardWriter();

    JUCE_DECLARE_NON_COPYABLE (DesktopMcpModal)
};

} // namespace qo::desktop
