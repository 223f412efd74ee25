#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    A problem reported to the user over the whole window: a small title in
    the accent colour ("QO STUDIO" when empty), a heading ("Operation
    failed" when empty), the message as the failing operation wrote it ("The
    operation could not be completed." when it is empty) and OK (or Escape,
    or Return). The controller creates
    it once, hidden, and shows every problem through `showProblem`, which
    replaces the last one. Message thread only; the theme outlives it.
*/
class DesktopProblemOverlay final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopProblemOverlay (ui::ThemeSettings& theme);
    ~DesktopProblemOverlay() override;

    static constexpr const char* emptyMessageText = "The operation could not be completed.";
    static constexpr const char* emptyTitleText = "QO STUDIO";
    static constexpr const char* emptyHeadingText = "Operation failed";

    /** Stores the texts, shows the overlay in front with the keyboard focus and lays it out. */
    void showProblem (const juce::String& title, const juce::String& heading, const juce::String& message);
    void dismiss() { setVisible (false); }

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getHeading() const noexcept { return heading; }
    const juce::String& getMessage() const noexcept { return message; }
    /** The texts as drawn. */
    juce::String getShownTitle() const { return title.isNotEmpty() ? title : juce::String (emptyTitleText); }
    juce::String getShownHeading() const { return heading.isNotEmpty() ? heading : juce::String (emptyHeadingText); }
    SettingsUnderlineButton& getOkButton() noexcept { return okButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String title, heading, message;
    SettingsUnderlineButton okButton;

    JUCE_DECLARE_NON_COPYABLE (DesktopProblemOverlay)
};

} // namespace qo::desktop
