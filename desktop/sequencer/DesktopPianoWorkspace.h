#pragma once

#include "desktop/sequencer/DesktopPianoRollToolbar.h"
#include "desktop/sequencer/PatternEditorFrame.h"
#include "desktop/sequencer/StepGridLayout.h"
#include "sequencer/PhraseEvent.h"
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/sequencer/PianoRollVelocityEditor.h"

#include <memory>
#include <optional>

namespace qo::desktop
{

/**
    The PIANO page: one pad's phrase of the current pattern as notes in a
    piano roll (an event's key is the note's pitch), its velocity lane under
    it, and the toolbar over it (tools, zoom, the pad half "1-8"/"9-16"). The
    frame around it (pads page, sidebar, steppers, options, card) is
    `PatternEditorFrame`.

    The edited pad is the session's selected pad while it lies in the shown
    half, else the half's first pad of the selected group. Pressing a pad of
    the other half in the pads page switches the half and selects its first
    pad before the press goes on; a pad selected through the session alone
    leaves the half as it is.

    Every edit goes through the session's pattern-event operations; a roll or
    lane gesture is one sequencer edit bracket, which the controller names
    ("Add note 01 for GROUP A PAD 01"). The roll and lane never hold model
    state: each change refreshes them from the pattern. Message thread only.
*/
class DesktopPianoWorkspace final : public PatternEditorFrame
{
public:
    using Tool = ui::sequencer::PianoRollComponent::Tool;

    DesktopPianoWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks = {});
    ~DesktopPianoWorkspace() override;

    /** The host shows this page (its playhead runs only then). */
    void setPageActive (bool active) override;

    //==============================================================================
    /** The pad whose phrase the roll edits, 0..127. */
    int targetGlobalPadIndex() const override;
    /** 0 for pads 1-8, 8 for 9-16; a change selects the half's first pad in the session. */
    void setPadHalf (int half);
    int getPadHalf() const noexcept { return rowOffset; }

    //==============================================================================
    // Edits, as the roll asks for them
    /** A note of the edited pad at the tick (velocity 100, one step long, the key clamped to
        0..127); its event id, 0 when nothing was added. */
    std::uint64_t addNote (sequencer::Tick startTick, int key);
    /** The event's start, then its key (clamped to 0..127). */
    void moveNote (std::uint64_t eventId, sequencer::Tick startTick, int key);
    /** Moves each of the events by the same offset, in the order given. */
    void moveNotes (const std::uint64_t* eventIds, int count, sequencer::Tick deltaTicks, int deltaKeys);
    /** The event of the current pattern with that id. */
    std::optional<sequencer::PhraseEvent> findEvent (std::uint64_t eventId) const;

    //==============================================================================
    void refreshPianoRoll();
    /** Mirrors the roll's tool and zoom and the pad half into the toolbar. */
    void syncToolbar();
    /** Copies the roll's horizontal view into the lane. */
    void syncVelocityLaneView();
    void toggleVelocityLane();
    bool isVelocityLaneVisible() const noexcept { return velocityLaneVisible; }

    /** One display refresh's playhead at `nowSeconds` (the engine clock). */
    void updatePlayhead (double nowSeconds);
    bool hasPlayheadDriver() const noexcept { return playheadAttachment != nullptr; }

    //==============================================================================
    // For the host and tests.
    ui::sequencer::PianoRollComponent& getPianoRoll() noexcept { return pianoRoll; }
    ui::sequencer::PianoRollVelocityEditor& getVelocityLane() noexcept { return velocityLane; }
    ui::sequencer::PianoRollVelocityToggleButton& getVelocityToggle() noexcept { return velocityToggle; }
    DesktopPianoRollToolbar& getToolbar() noexcept { return toolbar; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void refreshPage() override;
    void setRowOffset (int offset) override;
    bool followsSessionPadSelection() const override { return false; }
    bool spacesOptionLabels() const override { return false; }

    void wirePianoRoll();
    void wireVelocityLane();
    void wireToolbar();
    /** Runs a note edit on the current pattern with an engine, then refreshes. */
    void editNotes (const std::function<void (audio::PadAuditionEngine&, std::uint64_t)>& edit);
    void beginEdit();
    void commitEdit();
    void updateTimerState();

    ui::sequencer::PianoRollComponent pianoRoll;
    ui::sequencer::PianoRollVelocityEditor velocityLane;
    ui::sequencer::PianoRollVelocityToggleButton velocityToggle;
    DesktopPianoRollToolbar toolbar;
    bool velocityLaneVisible = false;
    std::unique_ptr<juce::VBlankAttachment> playheadAttachment;
    PatternEditorRegions regions;

    JUCE_DECLARE_NON_COPYABLE (DesktopPianoWorkspace)
};

} // namespace qo::desktop
