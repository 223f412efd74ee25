#pragma once

#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "desktop/timeline/ruler/TimelineRuler.h"
#include "desktop/timeline/toolbar/TimelineToolbarStrip.h"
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

namespace qo::ui
{
class DropdownMenuOverlay;
}

namespace qo::desktop
{

/**
    The SONG page, the main window's upper workspace: the track area over the
    page's own fill, all sharing the page's one `TimelineViewState`. The page
    relays what leaves the song timeline to the controller through its
    callbacks (empty until installed, skipped while empty); the controller
    lays it out, gives it the engine and answers the callbacks.

    The toolbar strip takes the 42 px bar at the top, the ruler the 26 px
    strip below it, the track area the rest.

    Message thread only. The theme and the session outlive it.
*/
class DesktopTimelineWorkspace final : public juce::Component,
                                       public ui::ThemeListener,
                                       public DesktopTimelineCommandTarget
{
public:
    DesktopTimelineWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopTimelineWorkspace() override;

    /** A message for the problem overlay. */
    std::function<void (const juce::String& message)> onAudioImportFailed;
    /** A double click on an instrument track's header, on a MIDI clip. */
    std::function<void (std::uint64_t trackId)> onOpenInstrumentTrackEditor;
    std::function<void (std::uint64_t midiClipId)> onOpenMidiClipEditor;
    /** Sequencer-state undo steps around the track area's clip edits. */
    std::function<void (const juce::String& stepName)> onBeginSequencerEdit;
    std::function<void()> onCommitSequencerEdit;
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
    /** The ruler moved the song position (after the page located the engine there). */
    std::function<void (sequencer::Tick tick)> onSeek;

    /** Hands the engine to the track area. */
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return trackArea.getAuditionEngine(); }

    /** The track area's place in the page and the track list's width, from the controller's
        layout on every pass; the track area lays out its overlays and repaints only when one of
        them changed. */
    void layoutTrackArea (juce::Rectangle<int> bounds, int trackHeaderWidth);

    /** The toolbar strip's place in the page (the upper pane's bar). */
    void layoutToolbar (juce::Rectangle<int> bounds);
    /** The ruler's place in the page (the strip under the bar) and the track list's width. */
    void layoutRuler (juce::Rectangle<int> bounds, int trackHeaderWidth);
    /** The window's menu layer, for the ruler's and the track list's menus (null: none open). */
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay);
    /** The toolbar's song grid label, shift and can-shift callbacks; then it repaints. */
    void setSongGridCallbacks (std::function<juce::String()> label, std::function<void (int)> shift,
                               std::function<bool (int)> canShift);

    /** While held, the song playhead shows tick 0. */
    void setPlayheadHeldAtStart (bool held);

    TimelineViewState& getViewState() noexcept { return view; }
    TimelineTrackArea& getTrackArea() noexcept { return trackArea; }
    TimelineToolbarStrip& getToolbarStrip() noexcept { return toolbar; }
    TimelineRuler& getRuler() noexcept { return ruler; }

    void paint (juce::Graphics& g) override;
    void themeChanged() override;

    //==============================================================================
    // The controller's timeline commands (DesktopTimelineWorkspaceCommands.cpp)

    int getEditTool() const override;
    void changeEditTool (int tool) override;
    std::vector<std::uint64_t> getSelectedAudioClipIds() const override;
    std::optional<std::uint64_t> getBendTargetClipId() const override;
    bool reverseAudioClip (std::uint64_t clipId) override;
    int clearTrackFlags (int kind) override;
    bool copySelection() override;
    bool pasteClipboard() override;
    bool canCopySelection() const override;
    bool canPasteClipboard() const override;
    bool canDuplicateSelection() const override;
    bool canBounceSelectionToNewTrack() const override;
    bool canBounceSelectionInPlace() const override;
    bool duplicateSelection() override;
    bool bounceSelectionToNewTrack() override;
    bool bounceSelectionInPlace() override;
    void showAutomationLane (const DesktopAutomationFocusRequest& request) override;
    void repaintTimeline (bool gridChanged) override;

private:
    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    TimelineViewState view;
    TimelineToolbarStrip toolbar;
    TimelineRuler ruler;
    TimelineTrackArea trackArea;

    void wireRuler();
    void seekFromRuler (sequencer::Tick tick);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopTimelineWorkspace)
};

} // namespace qo::desktop
