#pragma once

#include "desktop/timeline/ruler/TimelineRulerLayout.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "domain/AudioTrack.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <utility>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::ui
{
class DropdownMenuOverlay;
}

namespace qo::desktop
{

/**
    The 26 px bar between the SONG page's toolbar strip and its track area.
    Over the track list it holds "+" (the add-track menu), "A" (automation
    mode, a flip of the shared view state's `showAutomation`), "M" and "S"
    (clear every mute or solo, lit while one is set); over the lanes the bar
    numbers, beat labels and ticks at the view's zoom, the song loop range
    with its two handles and the start marker. A press or drag on the time
    ruler seeks, snapped to the song grid; a press on a loop handle drags that
    end as one sequencer undo step "Change SONG LOOP range", written into the
    engine only on release and only when it changed.

    Requests go out through the callbacks the page installs, each skipped
    while empty (an empty `isAnyTrackMuted` or `isAnyTrackSoloed` counts as
    false). Message thread only; the theme, the view state, the engine and the
    overlay outlive it.
*/
class TimelineRuler final : public juce::Component, private ui::ThemeListener
{
public:
    TimelineRuler (ui::ThemeSettings& theme, TimelineViewState& view);
    ~TimelineRuler() override;

    std::function<void (sequencer::Tick tick)> onSeek;
    /** The engine's loop range changed (the page stores the sequencer state). */
    std::function<void()> onLoopRangeChanged;
    std::function<void (const juce::String& stepName)> onBeginSequencerEdit;
    std::function<void()> onCommitSequencerEdit;
    std::function<void (domain::AudioTrackChannelMode mode)> onAddAudioTrack;
    std::function<void()> onAddInstrumentTrack;
    std::function<void (bool on)> onShowAutomationChanged;
    std::function<void()> onClearMutes;
    std::function<void()> onClearSolos;
    std::function<bool()> isAnyTrackMuted;
    std::function<bool()> isAnyTrackSoloed;

    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    /** The track list's width, from the controller's layout; repaints when it changed. */
    void setTrackHeaderWidth (int width);
    int getTrackHeaderWidth() const noexcept { return trackHeaderWidth; }
    /** The window's menu layer; without it "+" opens nothing. */
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }

    TimelineRulerLayout getLayout() const noexcept;
    /** The engine signature's bar ticks, 384 without an engine. */
    sequencer::Tick getBarTicks() const noexcept;
    /** The dragged range while a handle moves; else the engine's loop while it is on and has a
        length; else none. */
    std::optional<std::pair<sequencer::Tick, sequencer::Tick>> getDisplayedLoopRange() const;
    /** 0 none, 1 start, 2 end: the handle under a point of the time area. */
    int loopHandleAt (juce::Point<int> point) const;
    /** The song grid's tick under x (1/16 without an engine). */
    sequencer::Tick snappedTickAt (int x) const noexcept;
    /** Moves the dragged end to x (a bar with SHIFT, else a grid step), then repaints. */
    void updateLoopEdgeDrag (int x, juce::ModifierKeys modifiers);
    /** The handle being dragged: 0 none, 1 start, 2 end. */
    int getDraggedLoopHandle() const noexcept { return draggedHandle; }
    /** "ADD STEREO TRACK", "ADD MONO TRACK", "ADD MIDI TRACK" below "+". */
    void showAddMenu();
    /** The cursor the ruler shows now (tests read it: the window's own is the platform's). */
    juce::MouseCursor::StandardCursorType getCurrentCursorType() const noexcept { return cursorType; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    void themeChanged() override;
    int songGrid() const noexcept;
    void seekTo (int x);
    void setCursorType (juce::MouseCursor::StandardCursorType type);
    void drawToggleButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& letter, bool lit) const;
    void drawLoopRange (juce::Graphics& g, juce::Rectangle<int> timeArea) const;

    ui::ThemeSettings& theme;
    TimelineViewState& view;
    audio::PadAuditionEngine* engine = nullptr;
    int trackHeaderWidth = 220;

    int draggedHandle = 0;
    sequencer::Tick dragStartRange[2] = {0, 0};
    sequencer::Tick previewRange[2] = {0, 0};
    bool previewActive = false;

    ui::DropdownMenuOverlay* menuOverlay = nullptr;
    juce::Component menuAnchor;
    juce::MouseCursor::StandardCursorType cursorType = juce::MouseCursor::NormalCursor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineRuler)
};

} // namespace qo::desktop
