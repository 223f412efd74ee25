#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "runtime/ProjectSessionListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

/**
    Shows what the transport plays (PATTERN, SEQUENCE or SONG) and, clicked,
    offers the three in the window's dropdown menu; choosing one sets the
    session's playback target (SEQUENCE picks sequence 1). Without a menu
    overlay it opens nothing. Message thread only; the session and the theme
    outlive it.
*/
class DesktopPlaybackModeToggleButton final : public juce::Component, private runtime::ProjectSessionListener
{
public:
    DesktopPlaybackModeToggleButton (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopPlaybackModeToggleButton() override;

    enum MenuItem
    {
        patternItem = 1,
        sequenceItem = 2,
        songItem = 3
    };

    void setMenuOverlay (ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }
    void refreshText();
    void showPlaybackModeMenu();
    /** What choosing a menu item does. */
    void selectMode (int itemId);

    SettingsUnderlineButton& getModeButton() noexcept { return modeButton; }

    void resized() override { modeButton.setBounds (getLocalBounds()); }

private:
    void playbackTargetChanged (runtime::ProjectSession&) override { refreshText(); }

    runtime::ProjectSession& session;
    SettingsUnderlineButton modeButton;
    ui::DropdownMenuOverlay* menuOverlay = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DesktopPlaybackModeToggleButton)
};

} // namespace qo::desktop
