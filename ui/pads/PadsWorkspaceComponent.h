#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ExternalPluginInsertState.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadGridComponent.h"
#include "ui/pads/PadRequests.h"
#include "ui/pads/PadTimelineDropRenderer.h"
#include "ui/pads/PadsWorkspaceSelectorButton.h"
#include "ui/pads/StemSeparationTarget.h"
#include "ui/pads/details/PadDetailsComponent.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/GroupSelectorComponent.h"
#include "ui/widgets/UiClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::ui
{

class DropdownMenuOverlay;

/**
    The pads page: mode buttons, the group selector (or the navigation
    buttons of a performance mode), the 4 x 4 pad grid and the pad details of
    the selected pad. It plays the pads five ways (PADS, NOTES, CHORDS,
    LEVELS, SLICES), takes audio file, plug-in and timeline drops onto a pad,
    and hands every request that needs the controller to its host through
    the public callbacks (an unset one is skipped).

    It edits the project only through the session. Message thread only; the
    engine's playback statuses are read through its lock-free reader.
*/
class PadsWorkspaceComponent : public juce::Component,
                               public juce::DragAndDropTarget,
                               public juce::FileDragAndDropTarget,
                               private runtime::ProjectSession::Listener,
                               private ThemeListener,
                               private juce::Timer
{
public:
    /** 0 and 1: compact (mode menu and SHIFT); 2: desktop (a button per mode). */
    enum class LayoutMode : int
    {
        touch = 0,
        tablet = 1,
        desktop = 2
    };

    static constexpr int timerPeriodMs = 50;
    static constexpr double voiceHoldSeconds = 0.12;
    static constexpr int groupHoverSwitchMs = 500;
    static constexpr int maxSlices = 64;

    PadsWorkspaceComponent (ThemeSettings& theme, runtime::ProjectSession& session, LayoutMode layoutMode,
                            bool wideLayout, UiClockFactory clocks = {});
    ~PadsWorkspaceComponent() override;

    //==============================================================================
    // Callbacks to the host
    std::function<void (const PadContextRequest&)> onPadContextRequest;
    std::function<void (const PadAuditionRequest&)> onPadAuditionRequest;
    std::function<void (domain::PadTrackId)> onLoadPadSampleRequest;
    std::function<void (domain::PadTrackId)> onOpenPadInstrumentEditor;
    std::function<runtime::PadSampleReplacementResult (domain::PadTrackId, const juce::File&, juce::String)>
        replacePadSample;
    std::function<bool (domain::PadTrackId, domain::ExternalPluginInsertState)> setPadInstrumentPlugin;
    std::function<void()> onPadWaveformEditBegin;
    std::function<void()> onPadWaveformEditEnd;
    std::function<void (juce::String)> beginProjectEdit;
    std::function<void()> commitProjectEdit;
    std::function<void()> cancelProjectEdit;
    std::function<void (juce::String)> onEditAutomation;
    std::function<bool (juce::String)> hasAutomation;
    std::function<void (juce::String)> onRemoveAutomation;
    std::function<bool (juce::String)> canMapMidi;
    std::function<void (juce::String)> onMapMidi;
    std::function<void (domain::PadTrackId, StemSeparationTarget)> onPadStemSeparationRequest;
    std::function<void (const PadChopSliceTriggerRequest&)> onPadChopSliceTrigger;
    std::function<void (juce::String)> onAudioImportFailed;

    //==============================================================================
    // Set by hosts and the controller
    void setAudioAssetResolver (PadDetailsComponent::AudioAssetResolver resolver);
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    void setPadsInverted (bool inverted);
    void setDropdownMenuOverlay (DropdownMenuOverlay* overlay);
    void setSourceChoiceProviders (PadDetailsComponent::MidiOutputChoicesProvider midiOutputs,
                                   PadDetailsComponent::AudioInputChoicesProvider audioInputs);
    void setWorkspaceVisible (bool visible);
    void setTimelineDropRenderer (PadTimelineDropRenderer renderer) { timelineRenderer = std::move (renderer); }
    /** Whether the keyboard's Shift key is down now (the desktop layout's group switch); tests
        replace it, the default asks the operating system. */
    void setShiftKeyQuery (std::function<bool()> query) { shiftKeyDown = std::move (query); }

    std::optional<std::uint64_t> beginStemSeparationOverlay (const domain::PadTrackId& pad);
    void finishStemSeparationOverlay (const domain::PadTrackId& pad, std::uint64_t token, int result,
                                      const juce::String& text);
    void showStemSeparationStatus (const domain::PadTrackId& pad, int state, const juce::String& text);

    //==============================================================================
    // Performance modes
    void setPadMode (int mode);
    void showPadModeMenu();
    bool triggerChordPad (int cell, int phase);
    bool triggerLevelPad (int cell, int phase);
    bool triggerSlicePad (int cell);
    bool shiftChordOctave (int delta);
    bool canStepSliceBank (int delta);
    bool stepSliceBank (int delta);
    bool canShiftChordKey (int delta);
    bool shiftChordKey (int delta);

    //==============================================================================
    // Queries (hosts and tests)
    int getPadMode() const noexcept { return padMode; }
    int getNoteOctave() const noexcept { return noteOctave; }
    int getChordOctave() const noexcept { return chordOctave; }
    int getSliceBank() const noexcept { return sliceBank; }
    std::optional<int> getSelectedSlice() const noexcept { return selectedSlice; }
    std::optional<domain::PadTrackId> getSliceSourcePad() const noexcept { return sliceSourcePad; }
    bool isShiftLatched() const noexcept { return shiftLatched; }
    bool isModeMenuOpen() const noexcept { return modeMenuOpen; }
    LayoutMode getLayoutMode() const noexcept { return layoutMode; }
    PadGridComponent& getPadGrid() noexcept { return padGrid; }
    PadDetailsComponent& getPadDetails() noexcept { return *padDetails; }
    GroupSelectorComponent& getGroupSelector() noexcept { return groupSelector; }
    /** The mode buttons (desktop layout), the navigation buttons, the compact selector and SHIFT. */
    using SelectorButton = PadsWorkspaceSelectorButton;
    const std::vector<std::unique_ptr<SelectorButton>>& getModeButtons() const noexcept { return modeButtons; }
    SelectorButton& getNavButton (int index) const { return *navButtons.at (static_cast<size_t> (index)); }
    SelectorButton* getModeSelectorButton() const noexcept { return modeSelectorButton.get(); }
    SelectorButton* getShiftButton() const noexcept { return shiftButton.get(); }
    /** The voices the grid was last given. */
    const std::vector<PadVoiceIndication>& getShownVoices() const noexcept { return shownVoices; }
    bool isAnimationTimerRunning() const noexcept { return isTimerRunning(); }

    /** One timer tick: the voice indications, then a resting pad drag. */
    void timerCallback() override;

    //==============================================================================
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The plug-in state of a sample browser instrument drag, or nothing when the description is
        not one or the state is not valid. */
    static std::optional<domain::ExternalPluginInsertState> pluginFromDragDescription (const juce::var& description);
    /** The first path of the list whose header is a readable audio file's (FFmpeg's containers
        included); nothing is decoded. */
    static std::optional<juce::File> firstReadableAudioFile (const juce::StringArray& paths);

private:
    struct DropTarget
    {
        int kind = 0; // 0 none, 1 a grid cell's pad, 2 the waveform (the selected pad)
        domain::PadTrackId pad = domain::PadTrackId::fromGroupAndPad (0, 0);
    };

    struct VoiceEntry
    {
        PadVoiceIndication voice;
        double expirySeconds = 0.0;
    };

    void selectionChanged (runtime::ProjectSession&) override;
    void padTrackChanged (runtime::ProjectSession&, domain::PadTrackId padTrackId) override;
    void themeChanged() override { repaint(); }

    // Construction and layout (PadsWorkspaceComponent.cpp)
    void installGridCallbacks();
    void installDetailsCallbacks();
    void layoutDesktop();
    void layoutCompact();

    // Voice indications and pad drags across groups (PadsWorkspaceComponent.cpp)
    bool indicationsAnimated() const;
    void reevaluateTimer();
    void refreshVoiceIndications();
    bool handlePadDragPoint (juce::Point<int> gridPoint);
    void clearGroupHover();
    void showGroupHover (std::optional<std::uint16_t> group);
    std::optional<std::uint16_t> groupAtPagePoint (juce::Point<int> pagePoint) const;
    void dropDraggedPadAtLastPoint();

    // Modes (PadsWorkspaceComponentModes.cpp)
    void enterSlicesFromSelection();
    void enterSlicesFor (const domain::PadTrackId& pad);
    void returnToPads();
    void releaseShift();
    void setShiftLatched (bool latched);
    void handleSliceRequest (const PadChopSliceTriggerRequest& request);
    void handleChopRequested (const domain::PadTrackId& pad);
    void handleNavigation (int index);
    void selectGroupAtIndex (int index);
    void refreshModeButtons();
    void refreshControls();
    void refreshControlsDesktop();
    void refreshControlsCompact();
    void showStatus (const juce::String& text);
    void logChopEntry (const domain::PadTrackId& pad);
    bool triggerSourcePad (int cell, int phase, bool chords);
    int sliceCueCount (const domain::PadTrackId& pad) const;

    // Drops (PadsWorkspaceComponentDrops.cpp)
    DropTarget dropTargetAt (juce::Point<int> pagePoint) const;
    void showDropTarget (const DropTarget& target);
    void clearDropTarget();
    runtime::PadSampleReplacementResult loadFileIntoPad (const domain::PadTrackId& pad, const juce::File& file,
                                                         const juce::String& displayName);
    void reportImportFailure (const juce::String& message);

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    const LayoutMode layoutMode;
    const bool wideLayout;
    std::unique_ptr<UiClock> clock;

    int padMode = 0;
    int noteOctave = 3;
    int chordOctave = 0;
    std::optional<domain::PadTrackId> sliceSourcePad;
    int sliceBank = 1;
    std::optional<int> selectedSlice;
    int chopCreationType = 0;
    std::optional<domain::PadTrackId> levelSourcePad;
    std::optional<domain::PadTrackId> chordSourcePad;
    std::optional<std::uint16_t> dragHoverGroup;
    juce::Point<int> lastDragPoint;
    double dragHoverSince = 0.0;
    std::vector<VoiceEntry> voiceIndications;
    std::vector<PadVoiceIndication> shownVoices;
    bool workspaceVisible = true;
    bool modeMenuOpen = false;
    bool padsInverted = false;
    bool shiftLatched = false;
    std::function<bool()> shiftKeyDown;
    PadTimelineDropRenderer timelineRenderer;

    GroupSelectorComponent groupSelector;
    PadGridComponent padGrid;
    std::unique_ptr<PadDetailsComponent> padDetails;
    std::unique_ptr<SelectorButton> modeSelectorButton;
    std::unique_ptr<SelectorButton> shiftButton;
    std::vector<std::unique_ptr<SelectorButton>> modeButtons;
    std::vector<std::unique_ptr<SelectorButton>> navButtons;

    DropdownMenuOverlay* dropdownMenuOverlay = nullptr;
    audio::PadAuditionEngine* auditionEngine = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsWorkspaceComponent)
};

} // namespace qo::ui
