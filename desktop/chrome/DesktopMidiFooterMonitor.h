#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** Where the monitor's line is drawn in its local bounds: 6 px in from the top, 12 px less high
    (0 below 13 px); nothing when that is narrower than 72 px or lower than 18 px. Pure; any
    thread. */
std::optional<juce::Rectangle<int>> midiFooterMonitorTextArea (juce::Rectangle<int> bounds) noexcept;

/**
    The footer's one line telling what MIDI arrived last: a description of the
    last incoming message or MIDI-mapping result, as the controller hands it
    over (MidiMonitorText.h), "NO SIGNAL" until then. It has no timer: a text stays until the next
    one replaces it. It draws only while the controller shows it (the mode
    bar's MIDI toggle is on) and draws no background; clicks pass through it.

    Message thread only; the theme outlives it.
*/
class DesktopMidiFooterMonitor final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr const char* noSignalText = "NO SIGNAL";

    explicit DesktopMidiFooterMonitor (ui::ThemeSettings& theme);
    ~DesktopMidiFooterMonitor() override;

    /** An empty text reads "NO SIGNAL"; repaints only when the text changes. */
    void setMessageText (const juce::String& text);
    const juce::String& getMessageText() const noexcept { return messageText; }

    /** Repaints only on a change. */
    void setSignalShown (bool shown);
    bool isSignalShown() const noexcept { return signalShown; }

    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    juce::String messageText{noSignalText};
    bool signalShown = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopMidiFooterMonitor)
};

} // namespace qo::desktop
