#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadTimelineRenderDrag.h"
#include "ui/pads/StemSeparationTarget.h"
#include "ui/pads/details/PadChopDetection.h"
#include "ui/pads/details/PadDetailsButton.h"
#include "ui/pads/details/PadDetailsLayout.h"
#include "ui/pads/details/PadDetailsOptions.h"
#include "ui/pads/details/PadDetectSensitivityMemory.h"
#include "ui/pads/details/PadInstrumentPanel.h"
#include "ui/pads/details/PadInstrumentSteppers.h"
#include "ui/pads/details/PadParameterPages.h"
#include "ui/text/FittedText.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/waveform/WaveformPreviewComponent.h"
#include "ui/widgets/RefreshWhenShown.h"
#include "ui/widgets/UiClock.h"
#include "ui/widgets/ValueStepperComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::ui
{

class DropdownMenuOverlay;

/**
    The editor of the session's selected pad on the pads page: a two-line
    header (pad number and name, what the pad plays, an analysed sample's
    tempo and key), the sample's waveform (or, for an instrument pad, an
    instrument card), a row of value steppers with the pad's playback
    parameters in pages, and header and action buttons.

    It always shows the selected pad: it reads it from the session whenever
    it paints, lays out or refreshes, and it edits it only through the
    session's pad setters, so undo, the engine and the AI tools see the same
    edits. It does not record undo steps itself: every stepper or waveform
    gesture, and every reset, is bracketed by `onParameterGestureStarted` and
    `onParameterGestureEnded`, and the host makes one undo step of each
    bracket. The narrow layout (inside the browser, piano, sequence and steps
    pages) shows four steppers; the wide layout (the lower workspace) shows
    seven and a column of action buttons.

    Chop mode (the pads page's SLICES mode) adds a chop page whose TYPE
    makes the chop by hand, by SPLIT into equal slices or by DETECT of
    transients (which reads the file on the message thread).

    Message thread only. Empty callbacks are simply not called.
*/
class PadDetailsComponent : public juce::Component,
                            private runtime::ProjectSession::Listener,
                            private juce::TextEditor::Listener,
                            private ThemeListener,
                            private juce::Timer
{
public:
    using ChopCreationType = PadChopCreationType;
    using MidiOutputChoice = PadMidiOutputChoice;
    using AudioInputChoice = PadAudioInputChoice;
    using Button = PadDetailsButton;
    using InstrumentPanel = PadInstrumentPanel;

    using AudioAssetResolver = std::function<juce::File (const domain::AudioSampleSource&)>;
    using MidiOutputChoicesProvider = std::function<std::vector<MidiOutputChoice>()>;
    using AudioInputChoicesProvider = std::function<std::vector<AudioInputChoice>()>;

    /** How long a transient status text stays over the panel. */
    static constexpr int transientStatusMs = 1600;
    /** The playhead's rate when the pads page asks for timer-driven animation. */
    static constexpr int playheadTimerHz = 12;
    /** Width of the image of the waveform's drag to the song. */
    static constexpr int songDragImageWidth = 178;
    /** The first line of every waveform binding in the log. */
    static constexpr const char* waveformLogPrefix = "QO Studio waveform: pad details resolved pad=";

    /** Ends with a refresh from the session. `clocks` makes the time sources of the panel and its
        waveform view (the system clock when empty). */
    PadDetailsComponent (ThemeSettings& theme, runtime::ProjectSession& session, bool wideLayout,
                         UiClockFactory clocks = {});
    ~PadDetailsComponent() override;

    //==============================================================================
    // Callbacks to the host (the pads page)

    /** BROWSE for the selected pad. */
    std::function<void (domain::PadTrackId)> onBrowseSample;
    /** The instrument card was clicked while the selected pad plays an instrument plug-in. */
    std::function<void (domain::PadTrackId)> onOpenInstrument;
    /** A stepper or waveform gesture starts; also before every reset that edits the pad. */
    std::function<void()> onParameterGestureStarted;
    std::function<void()> onParameterGestureEnded;
    /** The automation menus of the steppers and the waveform name the parameter by its caption in
        upper case ("PITCH", "LOOP START"). */
    std::function<void (const juce::String&)> onEditAutomation;
    /** Unset answers false. */
    std::function<bool (const juce::String&)> hasAutomation;
    std::function<void (const juce::String&)> onRemoveAutomation;
    /** Unset answers true. */
    std::function<bool (const juce::String&)> canMapMidi;
    std::function<void (const juce::String&)> onMapMidi;
    /** CHOP for the selected pad. */
    std::function<void (domain::PadTrackId)> onChopRequested;
    /** A chop slice was selected (1-based), on the waveform or by a new chop. */
    std::function<void (domain::PadTrackId, int)> onSliceSelected;
    /** The chop page's TYPE changed, or chop mode started. */
    std::function<void (ChopCreationType)> onChopCreationTypeChanged;
    /** A stem of the selected pad was chosen; unset, the panel offers no stem separation. */
    std::function<void (domain::PadTrackId, StemSeparationTarget)> onSeparateStems;
    /** Whether a stem separation service is behind `onSeparateStems` (one that only forwards
        sets this); unset answers true. Without one, SEPARATE STEMS is neither a button nor an
        entry of the options menu. */
    std::function<bool()> offersStemSeparation;

    //==============================================================================
    // Set by the pads page

    /** Where a sample's asset file is; without one the waveform stays empty. Refreshes. */
    void setAudioAssetResolver (AudioAssetResolver resolver);
    /** The live engine (not owned; may be null): the playhead, and loop and character edits of
        sounding voices. */
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    /** The lists MIDI OUT and AUDIO IN step through (unset: empty). Refreshes. */
    void setChoiceProviders (MidiOutputChoicesProvider midiOutputs, AudioInputChoicesProvider audioInputs);
    /** The window's menu overlay (not owned; null turns the automation menus off). */
    void setDropdownOverlay (DropdownMenuOverlay* overlay);
    /** Animate the playhead with a 12 Hz timer instead of the display's vertical blank. */
    void setPlayheadTimerDriven (bool timerDriven);
    /** Whether the pads page is visible; nothing animates while it is not. */
    void setWorkspaceVisible (bool visible);
    /** Replaces how the waveform's drag of the pad to the song starts (tests install a recorder). */
    void setDragStarter (PadSongDragStarter starter) { dragStarter = std::move (starter); }
    /** Frames the waveform while a file is dragged over it. */
    void setFileDropHighlight (bool highlighted);
    /** A point in panel coordinates inside the waveform view. */
    bool isPointInWaveform (juce::Point<int> point) const;

    /** Rebuilds everything from the selected pad and binds its sample to the waveform view. */
    void refreshFromSession();

    /** The pads page entered or left its SLICES mode: on, the steppers jump to the chop page. */
    void setChopMode (bool active);
    /** Marks the slice (1-based; none clears) when the pad is the selected one. */
    void setSelectedSlice (const domain::PadTrackId& padTrackId, std::optional<int> slice);
    /** Scrolls the waveform to the selected slice. */
    void revealSelectedSlice();

    /** Shows the text (upper case by convention) over the whole panel for 1600 ms. */
    void showStatusText (const juce::String& text);

    /** The host's stem separation borrows the waveform's operation overlay, for the selected pad
        only: a token when the overlay opened, else nothing. Results: 0 success, 1 failure. */
    std::optional<std::uint64_t> beginStemSeparationOverlay (const domain::PadTrackId& padTrackId);
    void finishStemSeparationOverlay (const domain::PadTrackId& padTrackId, std::uint64_t token, int result,
                                      const juce::String& text);
    void showStemSeparationStatus (const domain::PadTrackId& padTrackId, int state, const juce::String& text);

    class RenameOverlay;
    class ResampleConfirmOverlay;
    /** The overlays over the whole window; null until shown once. */
    RenameOverlay* getRenameOverlay() const noexcept { return renameOverlay.get(); }
    ResampleConfirmOverlay* getResampleOverlay() const noexcept { return resampleOverlay.get(); }
    void showRenameOverlay (const domain::PadTrackId& padTrackId);
    void showResampleConfirmation (const domain::PadTrackId& padTrackId);
    /** Runs an action's option for the selected pad (also the options menu's choice). */
    void performSampleOption (int optionId, juce::Component& anchor);
    /** The options menu ("..."), the stem menu and the PAD TYPE menu. */
    void showOptionsMenu();
    void showStemSeparationMenu (const domain::PadTrackId& padTrackId, juce::Component& anchor);
    void showSourceTypeMenu (juce::Component& anchor);
    void showSourceTypeMenuAt (juce::Point<int> point);
    void setPadSourceKind (domain::PadTrackSourceKind kind);

    /** Moves the waveform's playhead to where the engine plays the selected pad now, or hides it. */
    void updatePlayhead();

    //==============================================================================
    // Queries (the pads page and tests)

    WaveformPreviewComponent& getWaveform() noexcept { return waveform; }
    InstrumentPanel& getInstrumentPanel() noexcept { return instrumentPanel; }
    /** Slot 1..7 of the stepper row. */
    ValueStepperComponent& getStepper (int slot) noexcept;
    Button& getBrowseButton() noexcept { return browseButton; }
    Button& getPadTypeButton() noexcept { return padTypeButton; }
    Button& getOptionsButton() noexcept { return optionsButton; }
    const std::vector<std::unique_ptr<Button>>& getSampleActionButtons() const noexcept { return sampleActionButtons; }
    /** The header's "PAD A01 - NAME" as painted: shrunk, then shortened with an ellipsis. */
    FittedLine getShownTitle() const;
    const std::vector<std::unique_ptr<Button>>& getInstrumentActionButtons() const noexcept
    {
        return instrumentActionButtons;
    }
    juce::TextEditor& getBpmEditor() noexcept { return bpmEditor; }

    bool isWideLayout() const noexcept { return wideLayout; }
    int getCurrentPage() const noexcept { return currentPage; }
    bool isLoopEditVisible() const noexcept { return loopEditVisible; }
    bool isAdsrEditVisible() const noexcept { return adsrEditVisible; }
    bool isChopModeActive() const noexcept { return chopModeActive; }
    std::optional<int> getSelectedSlice() const noexcept { return selectedSlice; }
    ChopCreationType getChopCreationType() const noexcept { return chopCreationType; }
    int getSplitSliceCount() const noexcept { return splitSliceCount; }
    int getDetectSensitivity() const noexcept { return detectSensitivity; }
    const PadDetectSensitivityMemory& getDetectSensitivityMemory() const noexcept { return detectSensitivityMemory; }
    bool isBpmEditing() const noexcept { return bpmEditing; }
    /** The source text's and the BPM value's rectangles as last painted (the right-click and
        double-click targets). */
    juce::Rectangle<int> getSourceTextBounds() const noexcept { return sourceTextBounds; }
    juce::Rectangle<int> getBpmValueBounds() const noexcept { return bpmValueBounds; }
    /** The transient status text while it shows, else empty. */
    juce::String getShownStatusText() const;
    bool isPlayheadTimerRunning() const noexcept { return isTimerRunning(); }
    bool isPlayheadAnimatedOnVBlank() const noexcept { return playheadAnimation != nullptr; }

    /** The pad is the session's selected pad (compared by id text). */
    bool isShowingPad (const domain::PadTrackId& padTrackId) const;

    /** The pad's sample part, or null (also for no pad). */
    static const domain::AudioSampleSource* findSample (const domain::PadTrack* pad) noexcept;
    /** An instrument plug-in or an external MIDI instrument pad. */
    static bool playsInstrument (const domain::PadTrack& pad) noexcept;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void visibilityChanged() override;

private:
    // Session, editor, theme and timer callbacks (message thread).
    void selectionChanged (runtime::ProjectSession&) override;
    void padTrackChanged (runtime::ProjectSession&, domain::PadTrackId padTrackId) override;
    void transportHardStopped (runtime::ProjectSession&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void themeChanged() override;
    void timerCallback() override;

    // Construction (PadDetailsComponent.cpp).
    void wireWaveform();
    /** The waveform's and the parameter steppers' automation menus reach the host's callbacks. */
    template <typename Editor> void forwardAutomationCallbacks (Editor& editor);
    void notifyGestureStarted();
    void notifyGestureEnded();
    /** A Shift drag on the waveform of a sample pad drags the pad to the song timeline. */
    void startTimelineRenderDrag (const juce::MouseEvent& event);
    void wireSteppers();
    void addSampleActionButton (const juce::String& text, int optionId);
    void addInstrumentActionButton (const juce::String& text, int optionId);
    void createOverlays();
    void applyBpmEditorColours();
    void layoutActionButtons (juce::Rectangle<int> area);
    void performInstrumentOption (int optionId);
    void runInstrumentOption (int optionId, const domain::PadTrackId& pad, const std::string& instrumentKey);
    PadSampleOptionState sampleOptionState (const domain::PadTrack& pad) const;
    std::vector<DropdownMenuItem> sourceTypeItems();
    void chooseSourceType (int id);
    void showTransientStatus (const juce::String& text);
    PadDetailsPadKind selectedPadKind() const;
    /** The header's text areas, kept left of the action column in the wide layout. */
    PadDetailsHeaderLayout headerLayout() const;
    bool isSelectedPad (const domain::PadTrackId& padTrackId) const;

    // Refresh, waveform binding, playhead and BPM edit (PadDetailsComponentRefresh.cpp).
    void clearWaveformView();
    void forgetWaveform();
    void bindWaveform (const domain::PadTrack& pad, const domain::AudioSampleSource& sample);
    /** Shows and enables the action column's buttons for the pad. */
    void updateActionButtons (const domain::PadTrack* pad);
    bool canAnimatePlayhead();
    void updateTimerState();
    void updatePlayheadAnimationState();
    void beginBpmEdit();
    void endBpmEdit (bool commit);

    // Steppers of sample pads (PadDetailsComponentSteppers.cpp).
    void updateParameterSteppers (const domain::PadTrack* pad);
    void updateParameterOwnerName (const domain::PadTrack* pad);
    void showStepperViews (const PadStepperViews& views);
    PadParameter parameterAtSlot (int slot, const domain::AudioSampleSource* sample) const;
    void handleStep (int slot, int delta);
    void stepPage (int delta);
    void stepSampleParameter (PadParameter parameter, const domain::PadTrackId& padTrackId,
                              const domain::AudioSampleSource& sample, int delta);
    void resetParameterStepper (int slot);
    void resetSampleParameter (PadParameter parameter, const domain::PadTrackId& padTrackId,
                               const domain::AudioSampleSource& sample);
    void resetWaveformParameter (const juce::String& parameterName);
    void performParameterEdit (const std::function<void()>& action);
    void applyLoopSettings (const domain::SampleLoopSettings& loop);
    void applyCharacterSettings (const domain::SampleCharacterSettings& settings);
    void toggleLoopEdit();
    void toggleAdsrEdit();
    void setEditModes (bool loopEdit, bool adsrEdit);
    void stepChopCreationType (int delta);
    void editSelectedSampleLoop (const std::function<void (domain::SampleLoopSettings&)>& change);

    // Steppers of instrument pads (PadDetailsComponentInstrument.cpp).
    void updateInstrumentSteppers (const domain::PadTrack& pad);
    void handleInstrumentStep (int slot, int delta);
    void stepSharedInstrument (int delta);
    void stepInstrumentNote (int delta);
    void stepMidiOutput (int delta);
    void stepMidiRootNote (int delta);
    void stepMidiAudioInput (int delta);
    void setMidiLatency (int milliseconds);
    void editSelectedMidiInstrument (const std::function<bool (domain::MidiInstrumentSource&)>& change);

    // Sample operations and their completions (PadDetailsComponentOperations.cpp).
    void performAnalyze (domain::PadTrackId padTrackId);
    void performNormalize (domain::PadTrackId padTrackId);
    void performTruncate (domain::PadTrackId padTrackId);
    void performRemove (domain::PadTrackId padTrackId);
    void performResample (domain::PadTrackId padTrackId);
    void showOverlayOn (juce::Component& overlay, bool focusEditor);
    void hideOverlay (juce::Component* overlay);

    // Chop (PadDetailsComponentChop.cpp).
    void detectChopSlices (const domain::PadTrackId& padTrackId, int sensitivity);
    void splitChopEvenly (const domain::PadTrackId& padTrackId, int slices);
    /** Stores a new chop; when the session takes it, slice 1 is selected and a DETECT chop's
        sensitivity remembered. */
    void storeChop (const domain::PadTrackId& padTrackId, const domain::SampleChop& chop,
                    std::optional<int> detectedWithSensitivity);

    ThemeSettings& theme;
    runtime::ProjectSession& session;
    const bool wideLayout;
    std::unique_ptr<UiClock> clock;

    int currentPage = 1;
    bool adsrEditVisible = false;
    bool loopEditVisible = false;

    /** The pad whose untouched loop LOOP switched on, with the trigger mode it had before:
        LOOP off gives both back, so the loop and TYPE never disagree. */
    struct LoopSwitchedOn
    {
        domain::PadTrackId pad;
        domain::SampleTriggerMode formerTriggerMode = domain::SampleTriggerMode::oneShot;
    };
    std::optional<LoopSwitchedOn> loopSwitchedOn;
    bool chopModeActive = false;
    bool workspaceVisible = true;
    bool playheadTimerDriven = false;
    std::optional<int> selectedSlice;
    ChopCreationType chopCreationType = ChopCreationType::manual;
    int splitSliceCount = 16;
    int detectSensitivity = 50;
    PadDetectSensitivityMemory detectSensitivityMemory;

    AudioAssetResolver audioAssetResolver;
    MidiOutputChoicesProvider midiOutputChoicesProvider;
    AudioInputChoicesProvider audioInputChoicesProvider;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    std::unique_ptr<juce::VBlankAttachment> playheadAnimation;
    DropdownMenuOverlay* menuOverlay = nullptr;
    PadSongDragStarter dragStarter;

    Button browseButton;
    Button padTypeButton;
    Button optionsButton;
    std::vector<std::unique_ptr<Button>> sampleActionButtons;
    std::vector<std::unique_ptr<Button>> instrumentActionButtons;
    InstrumentPanel instrumentPanel;
    std::array<std::unique_ptr<ValueStepperComponent>, 7> steppers;
    WaveformPreviewComponent waveform;

    juce::Rectangle<int> sourceTextBounds;
    juce::Rectangle<int> bpmValueBounds;
    juce::TextEditor bpmEditor;
    std::unique_ptr<RenameOverlay> renameOverlay;
    std::unique_ptr<ResampleConfirmOverlay> resampleOverlay;
    bool bpmEditing = false;
    juce::String loadedWaveformPath;
    juce::String waveformIdentityKey;
    juce::String transientStatusText;
    double transientStatusUntil = 0.0;
    // The refresh a selection or pad change asks for: owed while a hidden page holds this panel.
    RefreshWhenShown sessionRefresh{*this, [this] { refreshFromSession(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadDetailsComponent)
};

} // namespace qo::ui
