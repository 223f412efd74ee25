#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The prompt after a run that ended without a clean shutdown: "QO Studio
    closed unexpectedly", the report id, the path of the kept session marker,
    a status strip with the last button's result and five buttons: EXPORT
    SUPPORT BUNDLE, OPEN LOGS, COPY REPORT ID, START SAFE MODE and CONTINUE.

    No modal loop: a child in front of the player, covering it, gone with
    CONTINUE, Escape or Return. The controller owns it hidden, shows it once at
    start-up and supplies the four actions; `dismiss` drops them, so a button
    pressed afterwards does nothing.

    Message thread only; the theme outlives it.
*/
class DesktopCrashRecoveryOverlay final : public juce::Component,
                                          public ui::ThemeListener,
                                          private juce::FocusChangeListener
{
public:
    explicit DesktopCrashRecoveryOverlay (ui::ThemeSettings& theme);
    ~DesktopCrashRecoveryOverlay() override;

    /** Shows the prompt with these texts and actions (the status cleared), in front, and asks
        for the keyboard focus: now when it is on screen, else as soon as it gets there (its
        window shown, or the player put into one). */
    void show (const juce::String& reportId, const juce::String& sessionMarkerText,
               std::function<void()> onExportSupportBundle, std::function<void()> onOpenLogs,
               std::function<void()> onCopyReportId, std::function<void()> onStartSafeMode);

    /** Hides the prompt and drops its actions and any pending focus request. */
    void dismiss();

    /** The status strip's text (empty hides the strip). */
    void setStatusText (const juce::String& text);

    const juce::String& getReportId() const noexcept { return reportId; }
    const juce::String& getSessionMarkerText() const noexcept { return sessionMarkerText; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    bool isKeyboardFocusPending() const noexcept { return keyboardFocusPending; }

    enum ButtonIndex
    {
        exportButton = 0,
        openLogsButton,
        copyReportIdButton,
        safeModeButton,
        continueButton,
    };
    SettingsUnderlineButton& getButton (ButtonIndex index) noexcept { return *buttons[(size_t)index]; }

    /** Takes the focus asked for by `show` once the overlay is on screen and its window can
        hold the focus; a hidden overlay drops the request. */
    void tryGrabPendingKeyboardFocus();

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** Both tell of a change that may have put the overlay on screen: its own visibility, or
        one of its ancestors added to a window or a window shown. */
    void visibilityChanged() override { tryGrabPendingKeyboardFocus(); }
    void parentHierarchyChanged() override { tryGrabPendingKeyboardFocus(); }
    void themeChanged() override { repaint(); }

private:
    bool isOnScreen();
    void setKeyboardFocusPending (bool pending);
    /** A window that only just appeared may not hold the system's focus yet: the grab waits
        for the first focus change, which comes when the window is given the focus. */
    void globalFocusChanged (juce::Component*) override { tryGrabPendingKeyboardFocus(); }

    ui::ThemeSettings& theme;
    juce::String reportId, sessionMarkerText, statusText;
    std::array<std::unique_ptr<SettingsUnderlineButton>, 5> buttons;
    std::function<void()> onExportSupportBundle, onOpenLogs, onCopyReportId, onStartSafeMode;
    bool keyboardFocusPending = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopCrashRecoveryOverlay)
};

} // namespace qo::desktop
