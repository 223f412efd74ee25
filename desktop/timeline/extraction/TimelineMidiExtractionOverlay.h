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
    The modal panel of an extraction run over the whole track area: while a clip is analysed
    it shows "EXTRACT <MODE>", the clip, a moving bar and CANCEL; at the end the run's result
    and CLOSE. It takes every click over the area; while busy a press outside the panel does
    nothing, afterwards it closes the overlay as CLOSE does.

    Hidden until the first run. Message thread.
*/
class TimelineMidiExtractionOverlay final : public juce::Component, private ui::ThemeListener, private juce::Timer
{
public:
    explicit TimelineMidiExtractionOverlay (ui::ThemeSettings& theme);
    ~TimelineMidiExtractionOverlay() override;

    /** CANCEL pressed while busy; the track area sets the run's flag. */
    std::function<void()> onCancel;

    /** Busy: "EXTRACT <mode>", "Analysing <label>..." (or "Analysing audio..."), CANCEL; shown
        in front and animated at 30 Hz. */
    void showProgress (const juce::String& modeName, const juce::String& label);
    /** Not busy: the message (the title kept), the error look when it is one, CLOSE. */
    void showResult (const juce::String& message, bool isError);
    /** Hides the overlay and leaves the result state (CLOSE, a press outside the panel, the
        success hide). */
    void close();

    bool isBusy() const noexcept { return busy; }
    bool isCancelRequested() const noexcept { return cancelRequested; }
    bool isError() const noexcept { return error; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    SettingsUnderlineButton& getButton() noexcept { return button; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override { repaint(); }
    void buttonClicked();

    ui::ThemeSettings& theme;
    SettingsUnderlineButton button;
    juce::String title;
    juce::String message;
    bool busy = false;
    bool cancelRequested = false;
    bool error = false;
};

} // namespace qo::desktop
