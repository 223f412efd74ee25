#pragma once

#include "audio/mixer/EngineMeterSnapshot.h"
#include "desktop/workspace/DesktopPadsMixerStripsHost.h"
#include "desktop/workspace/DesktopWorkspaceHostCallbacks.h"
#include "desktop/workspace/DesktopWorkspacePage.h"
#include "desktop/workspace/Page.h"
#include "runtime/ProjectSessionListener.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class ThemeSettings;
class DropdownMenuOverlay;
class PadsWorkspaceComponent;
} // namespace qo::ui

namespace qo::desktop
{

class DesktopPadsMixerStrips;

/**
    Shows the pages of the lower workspace, one at a time: under the song
    timeline in the main window and once per pane in the detached workspace
    window; every instance shares the session, the theme and the engine.

    The host owns its pages (installed with `installPage`; a page that is not
    installed cannot be shown) and, on PADS, the two pads mixer strips at the
    right of the pads page. It gives every page a record of forwarders to the
    controller's host callbacks, set once with `setHostCallbacks`, and keeps
    the pad and group meters of the engine, smoothed by its 24 Hz timer, which
    runs exactly while an engine is set, PADS is shown and the host is visible.

    A page value outside the eight known pages shows a card saying the page is
    not implemented yet.

    Message thread only; the theme and the session outlive it.
*/
class DesktopLowerWorkspaceHost final : public juce::Component,
                                        public DesktopPadsMixerStripsHost,
                                        private ui::ThemeListener,
                                        private runtime::ProjectSessionListener,
                                        private juce::Timer
{
public:
    static constexpr int meterTimerHz = 24;

    DesktopLowerWorkspaceHost (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopLowerWorkspaceHost() override;

    /** Copies the controller's record; pages reach it through their forwarders. */
    void setHostCallbacks (const DesktopWorkspaceHostCallbacks& callbacks);
    const DesktopWorkspaceHostCallbacks& getHostCallbacks() const noexcept override { return hostCallbacks; }

    /** Takes a page; it is connected, given what the host shares and shown when current. */
    void installPage (Page page, std::unique_ptr<DesktopWorkspacePage> component);
    bool hasPage (Page page) const noexcept;
    DesktopWorkspacePage* getPage (Page page) const noexcept;

    /** The two strips of the PADS page; either may be null. */
    void installPadsMixerStrips (std::unique_ptr<juce::Component> groupStrip,
                                 std::unique_ptr<juce::Component> padStrip);
    /** The strips' own installation: the two strips and their refreshers. */
    void adoptPadsMixerStrips (std::unique_ptr<juce::Component> groupStrip, std::unique_ptr<juce::Component> padStrip,
                               std::function<void()> refresh, std::function<void()> refreshMeters) override;
    juce::Component* getGroupStrip() const noexcept override { return groupStrip.get(); }
    juce::Component* getPadStrip() const noexcept override { return padStrip.get(); }

    /**
        Makes a page the shown one. False, changing nothing, for one of the eight pages that is
        not installed. Showing the shown page again only lets it refresh; a value outside the
        eight pages shows the not-implemented card.
    */
    bool showPage (Page page);
    Page getCurrentPage() const noexcept { return currentPage; }

    //==============================================================================
    // The pads page on screen: the current page's own (PADS) or the one it embeds (the pattern
    // editors, the browser). MIDI notes and the computer keyboard play its performance pads
    // (DesktopLowerWorkspaceHostPads.cpp).

    /** Null when the current page shows no pads page. */
    ui::PadsWorkspaceComponent* findPadsPageOnScreen() const;
    /** Its pad mode (`ui::PadMode` as an int); PADS without a pads page. */
    int getPadModeOnScreen() const;
    /** Presses or releases chord pad or level pad 0..15, or presses slice pad 0..15, as a
        click on the cell would; false without a pads page or when it is not in that mode. */
    bool triggerChordPad (int pad, bool release);
    bool triggerLevelPad (int pad, bool release);
    bool triggerSlicePad (int pad);

    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept override { return auditionEngine; }
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay);
    /** Gives every page (and every page installed later) the controller's asset resolver. */
    void setAudioAssetResolver (DesktopWorkspacePage::AudioAssetResolver resolver);

    /** With a tick the strips and the mixer show automated values at it; passed on when it
        changed. */
    void setAutomationPreviewTick (std::optional<std::int64_t> tick);
    std::optional<std::int64_t> getAutomationPreviewTick() const noexcept override { return automationPreviewTick; }

    /** The card drawn for an unknown page; empty uses the bounds less 24 and 18 px. */
    void setPlaceholderBounds (juce::Rectangle<int> bounds);

    /** Set while a strip writes a mix, so the session's notice does not rebuild the strips. */
    void setMixCommitInProgress (bool inProgress) noexcept override { mixCommitInProgress = inProgress; }
    bool isMixCommitInProgress() const noexcept override { return mixCommitInProgress; }
    ui::DropdownMenuOverlay* getDropdownMenuOverlay() const noexcept { return dropdownOverlay; }

    /** The group and pad strips' wiring and the operations behind them. */
    DesktopPadsMixerStrips& getPadsMixerStrips() noexcept { return *padsMixerStrips; }

    /** Refreshes the strips' contents from the session and the smoothed meters; called on
        PADS only, never while a mix commit runs. */
    std::function<void()> onRefreshPadsMixerStrips;
    /** Refreshes only what moves with time: the strips' meters, and their faders while
        automation plays. The meter timer's refresh; same conditions. */
    std::function<void()> onRefreshPadsMixerMeters;

    const audio::EngineMeterSnapshot& getMeterLevels() const noexcept override { return meterLevels; }
    bool isMeterTimerRunning() const noexcept { return isTimerRunning(); }

    /** One tick of the meter timer: reads the engine's meters and refreshes the strips'
        meters. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void themeChanged() override;
    void selectionChanged (runtime::ProjectSession&) override;
    void padTrackChanged (runtime::ProjectSession&, domain::PadTrackId) override;
    void projectChanged (runtime::ProjectSession&) override;
    void mixerChanged (runtime::ProjectSession&) override;
    void mixStateChanged (runtime::ProjectSession&) override;
    void insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget, const std::string&,
                                 int) override;

    DesktopWorkspaceHostCallbacks makeForwarders();
    void updatePageVisibility();
    void updateMeterTimer();
    void refreshPadsMixerStrips();
    void refreshPadsMixerMeters();
    void showStripsOnPads();
    juce::Rectangle<int> placeholderCard() const;

    DesktopWorkspaceHostCallbacks hostCallbacks;
    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    std::array<std::unique_ptr<DesktopWorkspacePage>, pageCount> pages;
    std::array<bool, pageCount> pageActive{};
    std::unique_ptr<juce::Component> groupStrip;
    std::unique_ptr<juce::Component> padStrip;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    ui::DropdownMenuOverlay* dropdownOverlay = nullptr;
    DesktopWorkspacePage::AudioAssetResolver audioAssetResolver;
    audio::EngineMeterSnapshot meterLevels;
    std::optional<std::int64_t> automationPreviewTick;
    bool mixCommitInProgress = false;
    Page currentPage = Page::pads;
    juce::Rectangle<int> placeholderBounds;
    // Last: it installs the strips into this host and is gone before the members it uses.
    std::unique_ptr<DesktopPadsMixerStrips> padsMixerStrips;

    JUCE_DECLARE_NON_COPYABLE (DesktopLowerWorkspaceHost)
};

} // namespace qo::desktop
