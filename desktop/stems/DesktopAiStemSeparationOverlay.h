#pragma once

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
    The card a SONG stem separation shows over the whole window while it runs and when it
    fails: "LALAL.AI <stem>", a wrapped message, a thin progress bar and one button, CANCEL
    while the separation runs (it cancels once, then stays disabled) and CLOSE once it has
    ended. While it runs, clicks outside the card are ignored; a result is hidden by CLOSE or
    a click outside the card. Pad separations and key checks do not use it.

    The controller owns one for its lifetime, covering its whole area. Message thread only;
    the theme outlives it.
*/
class DesktopAiStemSeparationOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopAiStemSeparationOverlay (ui::ThemeSettings& theme);
    ~DesktopAiStemSeparationOverlay() override;

    /** Called once when CANCEL is pressed during a run. */
    std::function<void()> onCancel;

    /** A run begins: the bar empty, CANCEL enabled, the overlay shown in front (without the
        keyboard focus, so typing goes on where it was). */
    void showRunning (const juce::String& title, const juce::String& message);
    /** The run ended: CLOSE; the bar full unless it failed (a failure keeps the bar's length
        and turns outline, message and bar to the accent colour). Visibility is unchanged. */
    void showResult (const juce::String& message, bool isError);
    /** A new message (an empty one keeps the old) and the bar at `progress` (a negative value
        keeps it; values past 1 are drawn full). Only the message and the bar are repainted
        (`getProgressArea`): the dimmed window around the card stays as it is. */
    void setProgress (const juce::String& message, double progress);
    /** The part of the overlay a progress step repaints: the message and the bar. */
    juce::Rectangle<int> getProgressArea() const;
    /** Hides the overlay and clears its run and error state. */
    void dismiss();

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    double getProgress() const noexcept { return progress; }
    bool isBusy() const noexcept { return busy; }
    bool hasFailed() const noexcept { return failed; }
    SettingsUnderlineButton& getButton() noexcept { return button; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }
    void buttonClicked();

    ui::ThemeSettings& theme;
    SettingsUnderlineButton button;
    juce::String title;
    juce::String message;
    double progress = 0.0;
    bool busy = false;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopAiStemSeparationOverlay)
};

} // namespace qo::desktop
