#pragma once

#include "desktop/overlays/DesktopRenameOverlay.h"
#include "desktop/sequencer/DesktopSequencePlayheadOverlay.h"
#include "desktop/sequencer/DesktopSequenceSelectorButton.h"
#include "desktop/sequencer/SequencePageLayout.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "domain/PadTrackId.h"
#include "runtime/ProjectSessionListener.h"
#include "ui/pads/PadRequests.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeListener.h"
#include "ui/widgets/UiClock.h"
#include "ui/widgets/ValueStepperComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    The SEQUENCE page: arranges the patterns of the eight pad groups into the
    current sequence. From top to bottom right of the embedded pads page's
    pad column: a header (title, selector button, "..." options), a palette
    with one scrolling column of pattern tiles per group (four visible, a
    horizontal scroll bar below), and the lane area, one row per group over
    the sequence's bars, holding its pattern slots as blocks with a remove
    button each. A playhead line crosses the lanes while the transport plays
    this sequence, directly or through a song block of it.

    Tiles are dragged into the lanes (a slot always lands in its pattern's
    group, on the bar under the pointer), blocks along their own row; the
    selector opens a popup with the SEQUENCE and BARS steppers, and the
    options menu renames, duplicates, doubles or clears the sequence.

    Every change goes through the session's sequence operations, bracketed by
    `onBeginSequencerEdit` and `onCommitSequencerEdit` (a stepper gesture,
    clicks in quick succession or a drag, is one bracket); a refused operation
    leaves the page as it was. Without an engine the page draws empty lanes
    and palette and does nothing.

    Message thread only; the theme and the session outlive it.
*/
class DesktopSequenceWorkspace final : public juce::Component,
                                       private ui::ThemeListener,
                                       private runtime::ProjectSessionListener,
                                       private juce::Timer
{
public:
    /** A tile of the palette. */
    struct PaletteItem
    {
        std::uint64_t patternId = 0;
        int group = 0;
        juce::Rectangle<int> bounds;
    };

    /** A slot of the current sequence as the lanes show it. */
    struct SlotItem
    {
        std::uint64_t patternId = 0;
        int group = 0;
        sequencer::Tick startTick = 0;
        juce::Rectangle<int> bounds;
        juce::Rectangle<int> removeButton;
    };

    DesktopSequenceWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                              ui::UiClockFactory clocks = {});
    ~DesktopSequenceWorkspace() override;

    //==============================================================================
    // Callbacks to the host; each may stay empty.
    std::function<void (const ui::PadContextRequest&)> onPadContextRequest;
    std::function<void (const ui::PadAuditionRequest&)> onPadAuditionRequest;
    std::function<void (const ui::PadChopSliceTriggerRequest&)> onPadChopSliceTrigger;
    std::function<void (domain::PadTrackId)> onLoadPadSampleRequest;
    std::function<void (juce::String)> onAudioImportFailed;
    std::function<void()> onBeginSequencerEdit;
    std::function<void()> onCommitSequencerEdit;

    //==============================================================================
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay);
    /** The host shows this page (its playhead runs only then). */
    void setPageActive (bool active);
    bool isPageActive() const noexcept { return pageActive; }

    /** Makes sure a current sequence exists: the playback target's (or the engine's) when the
        store holds it, else the first, else a new "SEQUENCE 1". False without an engine or
        when the session refuses. */
    bool ensureActiveSequence (bool keepSongTarget);
    /** Adopts the engine's active sequence when it exists, keeps the current one when it
        still exists, else takes the first, else 0. */
    void syncCurrentSequence();
    void refreshValueSteppers();
    void rebuildPaletteItems();
    void rebuildSlotItems();

    /** 0 when there is none. */
    int getCurrentSequenceNumber() const noexcept { return currentSequence; }
    /** The sequence's length rounded up to bars when positive, else its bars; 1 without one. */
    int currentSequenceBars() const;
    sequencer::Tick currentBarTicks() const;
    int currentSequenceIndex() const;
    /** The pattern's bars in the sequence's bars, at least 1 tick; 384 when unknown. */
    sequencer::Tick patternLengthInSequence (std::uint64_t patternId) const;
    /** The current sequence's trimmed name in upper case, unless empty or its default name;
        then "SEQUENCE " and the number (1 when none). */
    juce::String sequenceTitle() const;

    SequenceLaneGeometry laneGeometry() const;
    juce::Rectangle<int> laneRowBounds (int group) const { return laneGeometry().rowBounds (group); }
    int xForTick (sequencer::Tick tick) const { return laneGeometry().xForTick (tick); }

    /** The drop of a palette tile at a point of the lanes; true when the session placed it. */
    bool placePatternAtPoint (std::uint64_t patternId, juce::Point<int> point);
    /** The move of a slot to the bar under a point; true when the session moved it. */
    bool moveSlotToPoint (int group, std::uint64_t patternId, sequencer::Tick oldStart, juce::Point<int> point);

    void showSequenceOptionsMenu();
    void handleSequenceOptionsMenuChoice (int itemId);

    /** Puts the playhead overlay on the lane area and the line where the transport plays this
        sequence at `nowSeconds` (the engine clock: the millisecond counter / 1000). */
    void syncPlayheadOverlay (double nowSeconds);
    /** Keeps the display-rate playhead driver while the page is active, has an engine and shows. */
    void updateTimerState();
    bool hasPlayheadDriver() const noexcept { return vblank != nullptr; }

    //==============================================================================
    // For the host and tests.
    ui::PadsWorkspaceComponent& getPads() noexcept { return pads; }
    DesktopSequenceSelectorButton& getSelectorButton() noexcept { return selectorButton; }
    SettingsUnderlineButton& getOptionsButton() noexcept { return optionsButton; }
    ui::ValueStepperComponent& getSequenceStepper() noexcept { return *sequenceStepper; }
    ui::ValueStepperComponent& getBarsStepper() noexcept { return *barsStepper; }
    DesktopSequencePlayheadOverlay& getPlayheadOverlay() noexcept { return playheadOverlay; }
    DesktopSequenceRenameOverlay& getRenameOverlay() noexcept { return renameOverlay; }
    const std::vector<PaletteItem>& getPaletteItems() const noexcept { return paletteItems; }
    const std::vector<SlotItem>& getSlotItems() const noexcept { return slotItems; }
    const SequenceHeaderLayout& getHeaderLayout() const noexcept { return header; }
    juce::Rectangle<int> getLaneArea() const noexcept { return laneArea; }
    juce::Rectangle<int> getPaletteColumn (int group) const;
    int getPaletteScroll() const noexcept { return paletteScroll; }
    int getColumnScroll (int group) const;
    bool isSelectorPopupOpen() const noexcept { return popupOpen; }
    juce::Rectangle<int> getSelectorPopupBounds() const noexcept { return popupBounds; }
    /** The dragged pattern (0 for none) and whether it is an existing slot being moved. */
    std::uint64_t getDraggedPatternId() const noexcept { return drag.patternId; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void playbackTargetChanged (runtime::ProjectSession&) override;
    void projectChanged (runtime::ProjectSession&) override;
    void sequencerStateChanged (runtime::ProjectSession&) override;
    void timerCallback() override {}

    void layoutHeaderAndPalette (juce::Rectangle<int> upper);
    void layoutSelectorPopup();
    void toggleSelectorPopup();
    void closeSelectorPopup();
    void stepSequence (int delta);
    void stepBars (int delta);
    void updateHoverCursor (juce::Point<int> point);
    void clearDrag();
    /** Runs one edit inside the sequencer edit brackets; its result. */
    bool bracketed (const std::function<bool()>& edit);
    int patternCountInGroup (int group) const;
    int columnAt (juce::Point<int> point) const;
    void setColumnScroll (int group, int scroll);

    void drawPalette (juce::Graphics& g);
    void drawPaletteColumn (juce::Graphics& g, int group);
    void drawSequenceLanes (juce::Graphics& g);
    void drawTile (juce::Graphics& g, juce::Rectangle<int> bounds, std::uint64_t patternId, int group, bool ghost);

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    audio::PadAuditionEngine* engine = nullptr;
    ui::DropdownMenuOverlay* menuOverlay = nullptr;

    juce::Component padsHolder;
    ui::PadsWorkspaceComponent pads;
    DesktopSequencePlayheadOverlay playheadOverlay;
    DesktopSequenceSelectorButton selectorButton;
    SettingsUnderlineButton optionsButton;
    std::unique_ptr<ui::ValueStepperComponent> sequenceStepper;
    std::unique_ptr<ui::ValueStepperComponent> barsStepper;
    DesktopSequenceRenameOverlay renameOverlay;
    std::unique_ptr<juce::VBlankAttachment> vblank;

    int currentSequence = 0;
    bool pageActive = false;

    juce::Rectangle<int> upperRegion;
    SequenceHeaderLayout header;
    juce::Rectangle<int> laneArea;
    std::array<juce::Rectangle<int>, sequencer::groupCount> columns{};
    int paletteScroll = 0;
    std::array<int, sequencer::groupCount> columnScrolls{};

    std::vector<PaletteItem> paletteItems;
    std::vector<SlotItem> slotItems;

    struct DragState
    {
        std::uint64_t patternId = 0;
        int group = -1;
        sequencer::Tick startTick = 0;
        bool movingSlot = false;
        juce::Point<int> point;
    };

    DragState drag;
    int columnDrag = -1;
    int columnDragStartY = 0;
    int columnDragStartScroll = 0;
    bool scrollDrag = false;
    int scrollDragStartX = 0;
    int scrollDragStartScroll = 0;

    bool popupOpen = false;
    juce::Rectangle<int> popupBounds;

    JUCE_DECLARE_NON_COPYABLE (DesktopSequenceWorkspace)
};

} // namespace qo::desktop
