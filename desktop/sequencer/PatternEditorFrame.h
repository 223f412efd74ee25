#pragma once

#include "desktop/overlays/DesktopRenameOverlay.h"
#include "desktop/sequencer/StepGridLayout.h"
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

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::sequencer
{
struct Pattern;
}

namespace qo::ui
{
class DropdownMenuOverlay;
}

namespace qo::desktop
{

/**
    The frame the STEPS and PIANO pages share: the embedded pads page (its
    pad column), a sidebar with the pattern title, the "..." options, eight
    value steppers of which six show, and the pattern card, which previews
    the current pattern and drags it onto other pages.

    The current pattern always belongs to the session's selected group: the
    playback pattern when it does, else the pattern kept so far, else the one
    at the same place among the group's patterns. It is remembered by id only,
    so a deleted pattern reads as none.

    Every edit goes through the session. A stepper gesture (a hold, or clicks
    in quick succession) is one sequencer edit bracket; the options run
    unbracketed and reach undo through the session's sequencer change. A
    refresh may call the session, whose notification refreshes again: a
    nested refresh only asks the running one to go round once more, so
    nested notifications settle.

    A page derives from it, lays out its own editor, names the pad "PAD PROP"
    edits and hears when the current pattern is replaced. Message thread only;
    the theme and the session outlive it.
*/
class PatternEditorFrame : public juce::Component,
                           protected ui::ThemeListener,
                           protected runtime::ProjectSessionListener
{
public:
    enum StepperIndex
    {
        patternStepper = 0,
        tempoStepper,
        barsStepper,
        signatureStepper,
        timingStepper,
        swingStepper,
        humanizeStepper,
        padProbabilityStepper,
        stepperCount
    };

    enum OptionId
    {
        renameOption = 1,
        duplicateOption = 3,
        doubleOption = 4,
        clearOption = 5
    };

    PatternEditorFrame (ui::ThemeSettings& theme, runtime::ProjectSession& session, ui::UiClockFactory clocks);
    ~PatternEditorFrame() override;

    //==============================================================================
    // Callbacks to the host; each may stay empty.
    std::function<void (const ui::PadContextRequest&)> onPadContextRequest;
    std::function<void (const ui::PadAuditionRequest&)> onPadAuditionRequest;
    std::function<void (const ui::PadChopSliceTriggerRequest&)> onPadChopSliceTrigger;
    std::function<void (domain::PadTrackId)> onLoadPadSampleRequest;
    std::function<void (juce::String)> onAudioImportFailed;
    std::function<void()> beginSequencerEdit;
    std::function<void (juce::String)> beginNamedSequencerEdit;
    std::function<void()> commitSequencerEdit;

    //==============================================================================
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay);
    /** The host shows this page; it then resolves its pattern with the session again. */
    virtual void setPageActive (bool active);
    /** Shown by the host or on screen: only then does resolving the current pattern tell the
        session (which may lay the pattern into the active sequence) or make patterns. */
    bool isPresented() const;

    /** Resolves the current pattern, then the page's own refresh; see the class notes on
        nesting. */
    void refreshFromProject();

    //==============================================================================
    // The current pattern
    std::uint64_t getCurrentPatternId() const noexcept { return currentPatternId; }
    /** Null without engine or when the pattern is gone. */
    const sequencer::Pattern* currentPattern() const;
    /** The current pattern's step in ticks; a sixteenth of 4/4 (24) without one. */
    sequencer::Tick stepTicks() const;
    static constexpr sequencer::Tick defaultStepTicks = 24;
    /** The selected group's index 0..7. */
    int selectedGroupIndex() const;
    /** The current pattern's place among its own group's patterns; -1 without one. */
    int patternIndexInGroup() const;
    /** Makes the `index`-th pattern of the group (index below 0 counts as 0) current, creating
        "PATTERN index+1" when `create` allows and none is there, and tells the session (playback
        pattern while a pattern is the playback target, else selected pattern). */
    bool selectPatternAt (int groupIndex, int index, bool create);
    /** The same without telling the session or making a pattern: a hidden page's resolution. */
    bool adoptPatternAt (int groupIndex, int index);
    /** True when the current pattern is in the selected group, or one at the same place there
        could be selected or made; false without engine. Called before every edit. */
    bool ensureGroupPattern();
    /** "01" (two digits at least), "--" without a pattern. */
    juce::String patternNumberText() const;
    /** The pattern's own name unless empty or its default name, else "PATTERN " and the number
        text. */
    juce::String patternTitleText() const;

    /** 0 for pads 1-8, 8 for pads 9-16. */
    int getRowOffset() const noexcept { return rowOffset; }

    //==============================================================================
    void refreshValueSteppers();
    void showPatternOptions();
    void handlePatternOption (int optionId);

    //==============================================================================
    // For the host and tests.
    ui::PadsWorkspaceComponent& getPads() noexcept { return pads; }
    SettingsUnderlineButton& getOptionsButton() noexcept { return optionsButton; }
    ui::ValueStepperComponent& getStepper (int index) { return *steppers.at (static_cast<size_t> (index)); }
    DesktopPatternRenameOverlay& getRenameOverlay() noexcept { return renameOverlay; }
    juce::Rectangle<int> getTitleBounds() const noexcept { return sidebarLayout.title; }
    juce::Rectangle<int> getCardBounds() const noexcept { return sidebarLayout.card; }
    bool isPatternDragArmed() const noexcept { return dragArmed; }
    bool isDraggingPattern() const noexcept { return draggingPattern; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

protected:
    /** The pad whose phrase probability "PAD PROP" shows and sets. */
    virtual int targetGlobalPadIndex() const = 0;
    /** The page's part of a refresh, after the current pattern was resolved. */
    virtual void refreshPage() = 0;
    /** The current pattern was replaced while resolving at construction or by an option. */
    virtual void currentPatternReplaced() {}
    /** Before an option's action runs (the steps page hides its popup first). */
    virtual void patternOptionStarting (int optionId) { juce::ignoreUnused (optionId); }
    /** After an option's action succeeded, before the refresh. */
    virtual void patternOptionDone (int optionId) { juce::ignoreUnused (optionId); }
    /** The session's selection changed (before the frame re-selects and refreshes). */
    virtual void selectionChanging() {}
    /** The page's pad half follows a pad: 0 for pads 1-8, 8 for 9-16. */
    virtual void setRowOffset (int offset);
    /** Whether a pad selected through the session alone moves the pad half to it (the pads
        page's presses always do). */
    virtual bool followsSessionPadSelection() const { return true; }
    /** Whether the "..." menu draws its labels letter-spaced. */
    virtual bool spacesOptionLabels() const { return true; }

    /** Makes the page follow the request's pad (pad number 0 ignored). */
    void followPadRequest (const domain::PadTrackId& pad);
    /** Called by the derived constructor once its own children exist. */
    void finishConstruction();

    /** Places the pads page, the sidebar's steppers, options and card in the regions. */
    void layoutFrame (const PatternEditorRegions& regions);
    void paintFrame (juce::Graphics& g);

    void themeChanged() override { repaint(); }
    void selectionChanged (runtime::ProjectSession&) override;
    void playbackTargetChanged (runtime::ProjectSession&) override { refreshFromProject(); }
    void projectChanged (runtime::ProjectSession&) override { refreshFromProject(); }
    void sequencerStateChanged (runtime::ProjectSession&) override { refreshFromProject(); }

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    audio::PadAuditionEngine* engine = nullptr;
    ui::DropdownMenuOverlay* menuOverlay = nullptr;
    std::uint64_t currentPatternId = 0;
    int rowOffset = 0;
    bool pageActive = false;

private:
    /** False when the pattern changed while resolving. */
    bool resolveCurrentPattern();
    void adoptPattern (std::uint64_t patternId);
    void wireValueSteppers();
    void stepPattern (int delta);
    /** Runs a pattern setting edit on the current pattern of the selected group. */
    void editPattern (const std::function<void (std::uint64_t)>& edit);
    void renameCurrentPattern();
    bool hasPatternEvents() const;
    void startPatternDrag (const juce::MouseEvent& event);

    juce::Component padsHolder;
    ui::PadsWorkspaceComponent pads;
    SettingsUnderlineButton optionsButton;
    std::array<std::unique_ptr<ui::ValueStepperComponent>, stepperCount> steppers;
    DesktopPatternRenameOverlay renameOverlay;

    PatternSidebarLayout sidebarLayout;
    bool dragArmed = false;
    bool draggingPattern = false;
    juce::Point<int> dragStart;

    int refreshDepth = 0;
    bool refreshAgain = false;

    JUCE_DECLARE_NON_COPYABLE (PatternEditorFrame)
};

} // namespace qo::desktop
