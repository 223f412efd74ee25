#pragma once

#include "desktop/chrome/DesktopPlaybackModeToggleButton.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "runtime/ProjectSessionListener.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::desktop
{

/**
    The transport row at the bottom of the window: STOP, PLAY, REC, LOOP and
    the playback mode toggle, sharing the width equally. The buttons show the
    session's transport state and the engine's loop flag.

    STOP, PLAY and REC first offer the press to the controller's handlers
    (`setTransportCallbacks`); only a missing handler, or one that returns
    false, makes the footer call the session itself. A second STOP within
    650 ms of a first is a hard stop; the press after it counts as a first
    again. The clock is the owner's (`nowMilliseconds`), so tests move it.

    Message thread only; the theme and the session outlive it, the engine is
    set by the owner after construction.
*/
class DesktopTransportFooter final : public juce::Component,
                                     private ui::ThemeListener,
                                     private runtime::ProjectSessionListener
{
public:
    static constexpr double hardStopWindowMs = 650.0;

    DesktopTransportFooter (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopTransportFooter() override;

    void setEngine (audio::PadAuditionEngine* engineToUse);
    void setMenuOverlay (ui::DropdownMenuOverlay* overlay) noexcept { playbackModeToggle.setMenuOverlay (overlay); }
    void setTransportCallbacks (std::function<bool()> stop, std::function<bool()> play, std::function<bool()> record);
    void setLoopChangedCallback (std::function<void()> callback) { onLoopChanged = std::move (callback); }
    /** The high-resolution millisecond clock of the STOP gesture. */
    std::function<double()> nowMilliseconds;

    void pressStop();
    void pressPlay();
    void pressRecord();
    void toggleLoop();
    void refreshButtons();

    SettingsUnderlineButton& getStopButton() noexcept { return stopButton; }
    SettingsUnderlineButton& getPlayButton() noexcept { return playButton; }
    SettingsUnderlineButton& getRecordButton() noexcept { return recordButton; }
    SettingsUnderlineButton& getLoopButton() noexcept { return loopButton; }
    DesktopPlaybackModeToggleButton& getPlaybackModeToggle() noexcept { return playbackModeToggle; }

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override { repaint(); }
    void playbackTargetChanged (runtime::ProjectSession&) override { refreshButtons(); }
    void transportStateChanged (runtime::ProjectSession&) override { refreshButtons(); }
    void sequencerStateChanged (runtime::ProjectSession&) override { refreshButtons(); }
    double now() const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    audio::PadAuditionEngine* engine = nullptr;
    SettingsUnderlineButton stopButton, playButton, recordButton, loopButton;
    DesktopPlaybackModeToggleButton playbackModeToggle;
    std::function<bool()> onStopPressed, onPlayPressed, onRecordPressed;
    std::function<void()> onLoopChanged;
    double lastStopPressMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DesktopTransportFooter)
};

} // namespace qo::desktop
