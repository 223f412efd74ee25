#pragma once

#include "desktop/settings/SettingsModalPanels.h"
#include "desktop/settings/SettingsSectionHeader.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "link/server/QOProjectTransferServer.h"
#include "ui/theme/ThemeListener.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    IMPORT FROM APP: the overlay through which the companion phone sends a
    project. Opening it starts the transfer server with a fresh pairing code;
    closing it (X, Escape, the settings modal closing, its destruction) stops
    the server. It shows the code in large type, how the desktop is reached
    (AUTO: found on the network; MANUAL: address and port typed into the
    phone), the secure session and the transfer's progress, and offers IMPORT
    and REJECT while the server waits for the user's decision. A finished
    import goes to `onProjectImported` once per opening.

    The server publishes its state on its own thread; the panel takes each
    state as a posted copy through a safe pointer, so a state that arrives
    after the panel died changes nothing. Everything else on the message
    thread; the theme outlives the panel.
*/
class QOImportFromPhoneSettingsPanel final : public SettingsPhoneImportPanel, private ui::ThemeListener
{
public:
    QOImportFromPhoneSettingsPanel (ui::ThemeSettings& theme, link::TransferServerEnvironment environment);
    /** Stops the server before anything else of the panel goes. */
    ~QOImportFromPhoneSettingsPanel() override;

    bool isAvailable() const override { return true; }
    /** AUTO, shown in front with the keyboard focus, the server started with a new code. */
    void openPanel() override;
    /** The server stopped and the panel hidden. */
    void closePanel() override;

    /** What a posted state does on the message thread. Once the panel has opened, a state of
        an earlier opening (another session id: what the server published while it stopped)
        is dropped, so it can neither show nor hand over an import a second time. */
    void applyServerState (const link::QOProjectTransferServerState& state);

    link::QOProjectTransferServer& getServer() noexcept { return server; }
    const link::QOProjectTransferServerState& getShownState() const noexcept { return serverState; }
    int getViewMode() const noexcept { return viewMode; }
    SettingsUnderlineButton& getImportButton() noexcept { return importButton; }
    SettingsUnderlineButton& getRejectButton() noexcept { return rejectButton; }
    SettingsCloseButton& getCloseButton() noexcept { return closeButton; }
    ui::SettingsPageSelectorComponent& getPageSelector() noexcept { return pageSelector; }

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void showPage (int index);
    void paintPairingCodeCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& hint) const;
    void paintInfoCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
                        const juce::String& value) const;
    void paintInfoRow (juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& label,
                       const juce::String& value) const;
    void paintTransferProgress (juce::Graphics& g, juce::Rectangle<int>& area) const;

    ui::ThemeSettings& theme;
    link::QOProjectTransferServer server;
    link::QOProjectTransferServerState serverState;
    ui::SettingsPageSelectorComponent pageSelector;
    SettingsUnderlineButton importButton;
    SettingsUnderlineButton rejectButton;
    SettingsCloseButton closeButton;
    bool importNotified = false;
    int viewMode = 0;
    juce::String openedSessionId;

    JUCE_DECLARE_NON_COPYABLE (QOImportFromPhoneSettingsPanel)
};

} // namespace qo::desktop
