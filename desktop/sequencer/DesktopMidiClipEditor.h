#pragma once

#include "desktop/sequencer/DesktopPianoRollToolbar.h"
#include "desktop/sequencer/MidiClipEditorRules.h"
#include "sequencer/ArrangementMidiRecords.h"
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/sequencer/PianoRollVelocityEditor.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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
    The song's MIDI clip editor: the notes of one timeline MIDI clip in a
    piano roll, under the piano-roll toolbar in its clip variant ("BACK", the
    tools, zoom and grid steppers) and over the optional velocity lane, with
    the song playhead while it lies inside the clip.

    The roll shows the clip's window on its notes (tick 0 at the clip's left
    edge). Every edit goes straight into the engine's song arrangement; a
    landed edit is committed to the project (without re-normalising), the song
    schedule is rebuilt when the song is the playback target, and
    `onClipEdited` fires. Each roll or lane gesture is bracketed by
    `onBeginEdit` ("Edit MIDI clip notes" / "Edit MIDI clip velocity") and
    `onEndEdit`, which the owner turns into one undo step. A clip removed from
    the arrangement leaves the roll empty and every edit refused.

    The controller owns it as a hidden child and shows it in the lower pane
    while a clip is open. Message thread only; the session and the engine
    outlive it.
*/
class DesktopMidiClipEditor final : public juce::Component, private ui::ThemeListener, private juce::Timer
{
public:
    using Tool = ui::sequencer::PianoRollComponent::Tool;

    static constexpr int timerHz = 30;
    static constexpr int newNoteVelocity = 100;
    static constexpr const char* notesStepName = "Edit MIDI clip notes";
    static constexpr const char* velocityStepName = "Edit MIDI clip velocity";

    DesktopMidiClipEditor (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopMidiClipEditor() override;

    /** BACK and Escape. */
    std::function<void()> onCloseRequested;
    /** After every edit that landed. */
    std::function<void()> onClipEdited;
    std::function<void (const juce::String& stepName)> onBeginEdit;
    std::function<void()> onEndEdit;

    //==============================================================================
    /** Null is allowed: the editor then shows nothing and edits nothing. */
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    /** Edits that clip from now on (0 for none) and loads it. */
    void setMidiClip (std::uint64_t midiClipId);
    std::uint64_t getMidiClipId() const noexcept { return midiClipId; }
    bool hasMidiClip() const noexcept { return midiClipId != 0; }
    /** Forgets the clip: the timer stops, roll and lane empty, no playhead. */
    void closeMidiClip();

    /** Loads the clip into roll and lane (empties both when it is gone). */
    void refreshFromTimelineClip();
    /** The roll's playhead from the engine's song position. */
    void updatePlayhead();

    //==============================================================================
    // Edits, as the roll and the lane ask for them (local ticks). Each refreshes.

    /** The new note's id, 0 when refused. */
    std::uint64_t addNote (sequencer::Tick localStart, int key);
    void removeNote (std::uint64_t noteId);
    void moveNote (std::uint64_t noteId, sequencer::Tick localStart, int key);
    void resizeNote (std::uint64_t noteId, sequencer::Tick length);
    void setNoteTiming (std::uint64_t noteId, sequencer::Tick localStart, sequencer::Tick length);
    /** Each note moves on its own: one reaching the window's end stops there. */
    void moveNotes (const std::uint64_t* noteIds, int count, sequencer::Tick tickDelta, int keyDelta);
    void setVelocities (const std::uint64_t* noteIds, int count, int velocity);

    //==============================================================================
    /** NO (0) .. 1/32 (6). */
    int getGrid() const noexcept { return grid; }
    /** Moves the grid when it stays within NO .. 1/32, then reloads; false otherwise. */
    bool stepGrid (int delta);
    void toggleVelocityLane();
    bool isVelocityLaneVisible() const noexcept { return velocityLaneVisible; }
    void syncToolbar();
    bool isPlayheadTimerRunning() const { return isTimerRunning(); }

    ui::sequencer::PianoRollComponent& getPianoRoll() noexcept { return pianoRoll; }
    ui::sequencer::PianoRollVelocityEditor& getVelocityLane() noexcept { return velocityLane; }
    ui::sequencer::PianoRollVelocityToggleButton& getVelocityToggle() noexcept { return velocityToggle; }
    DesktopPianoRollToolbar& getToolbar() noexcept { return toolbar; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override { updatePlayhead(); }
    void updateTimerState();
    void wirePianoRoll();
    void wireVelocityLane();
    void wireToolbar();
    void syncVelocityLaneView();

    /** The edited clip while the engine's arrangement holds it. */
    const sequencer::MidiClip* findClip() const;
    sequencer::Tick barTicks() const noexcept;
    /** The landed edit reaches the project, the song schedule and the owner. */
    void commitEdit();

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    DesktopPianoRollToolbar toolbar;
    ui::sequencer::PianoRollComponent pianoRoll;
    ui::sequencer::PianoRollVelocityEditor velocityLane;
    ui::sequencer::PianoRollVelocityToggleButton velocityToggle;
    audio::PadAuditionEngine* engine = nullptr;
    std::uint64_t midiClipId = 0;
    int grid = midiClipEditorDefaultGrid;
    bool velocityLaneVisible = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopMidiClipEditor)
};

} // namespace qo::desktop
