#pragma once

#include "desktop/timeline/trackarea/TimelineTrackArea.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    The SONG page, the main window's upper workspace: the track area over the
    page's own fill, all sharing the page's one `TimelineViewState`. The page
    relays what leaves the song timeline to the controller through its
    callbacks (empty until installed, skipped while empty); the controller
    lays it out, gives it the engine and answers the callbacks.

    The 42 px bar and 26 px strip above the track area keep the page's fill
    until the toolbar strip and the ruler take them.

    Message thread only. The theme and the session outlive it.
*/
class DesktopTimelineWorkspace final : public juce::Component, public ui::ThemeListener
{
public:
    DesktopTimelineWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopTimelineWorkspace() override;

    /** Project-snapshot undo steps the track area opens and closes. */
    std::function<void (const juce::String& stepName)> onBeginProjectEdit;
    std::function<void()> onCommitProjectEdit;
    std::function<void()> onCancelProjectEdit;
    /** The track area's item selection changed. */
    std::function<void()> onSelectionChanged;
    /** The armed audio tracks changed: the controller opens the inputs they need. */
    std::function<void()> onArmedTracksChanged;
    /** The armed instrument track changed. */
    std::function<void()> onArmedInstrumentChanged;

    /** Hands the engine to the track area. */
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return trackArea.getAuditionEngine(); }

    /** The track area's place in the page and the track list's width, from the controller's
        layout on every pass; the track area lays out its overlays and repaints only when one of
        them changed. */
    void layoutTrackArea (juce::Rectangle<int> bounds, int trackHeaderWidth);

    /** While held, the song playhead shows tick 0. */
    void setPlayheadHeldAtStart (bool held);

    TimelineViewState& getViewState() noexcept { return view; }
    TimelineTrackArea& getTrackArea() noexcept { return trackArea; }

    void paint (juce::Graphics& g) override;
    void themeChanged() override;

private:
    ui::ThemeSettings& theme;
    TimelineViewState view;
    TimelineTrackArea trackArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopTimelineWorkspace)
};

} // namespace qo::desktop
