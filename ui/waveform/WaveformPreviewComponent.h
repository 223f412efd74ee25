#pragma once

#include "audio/waveform/WaveformPreviewModel.h"
#include "domain/SamplePlaybackSettings.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/waveform/WaveformGeometry.h"
#include "ui/waveform/WaveformMarkers.h"
#include "ui/waveform/WaveformPlaybackOverlayComponent.h"
#include "ui/widgets/UiClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::ui
{

class DropdownMenuOverlay;

/**
    The waveform view of the pad details panel: the peaks of the selected
    pad's sample (or a status text), the markers of one edit mode over them
    (the region; the amplitude envelope; the loop with its release,
    crossfade and ACTIVE badge; the chop cues with the selected slice), a
    zoom window with a scroll bar, a playhead, and an operation overlay that
    shows a running sample operation and its outcome.

    The panel loads the sample into the owned model (`getPreviewModel`), sets
    the values and modes, and listens to the callbacks. The view edits
    nothing itself: a drag moves its own copy of a marker and reports it; the
    owner writes the project and sets the values back. Every drag is
    bracketed by `onEditBegin` and `onEditEnd` (one undo step). Region
    handles report once, on release; the other handles at most every 45 ms
    during the drag (the first report of a drag always goes out) and once
    more on release. Mode setters, `setEditingEnabled (false)`, a change of
    `setSelectedChopCue`, `resetView` and the operation overlay end a drag
    without a final report and without `onEditEnd`.

    Message thread only. Empty callbacks are simply not called.
*/
class WaveformPreviewComponent : public juce::Component, private ThemeListener
{
public:
    using Handle = WaveformHandle;

    /** What the operation overlay shows; idle shows nothing. */
    enum class OperationState : int
    {
        idle = 0,
        truncating = 1,
        normalizing = 2,
        analyzing = 3,
        removing = 4,
        resampling = 5,
        stretching = 6,
        separatingStems = 7,
        succeeded = 8,
        failed = 9
    };

    /** The view's time source: it paces drag reports and clears a finished operation. */
    using Clock = UiClock;

    /** Non-region handles report at most this often during a drag. */
    static constexpr double reportIntervalMs = 45.0;
    /** A finished operation's text stays this long. */
    static constexpr int operationResultDisplayMs = 1000;
    /** Peaks of the owned model. */
    static constexpr int previewPeakCount = 2048;

    explicit WaveformPreviewComponent (ThemeSettings& theme, std::unique_ptr<Clock> clock = nullptr);
    ~WaveformPreviewComponent() override;

    //==============================================================================
    // Callbacks to the owner

    /** A region handle was released. */
    std::function<void (domain::SampleRegion)> onRegionChanged;
    std::function<void (domain::AdsrEnvelope)> onEnvelopeChanged;
    std::function<void (double start, double end)> onLoopRangeChanged;
    std::function<void (double seconds)> onLoopCrossfadeChanged;
    /** The ACTIVE badge was clicked; the new value. */
    std::function<void (bool)> onLoopActiveChanged;
    std::function<void (double)> onLoopReleaseChanged;
    std::function<void (int index, double position)> onChopCueMoved;
    /** A press on a chop cue; its 1-based number. */
    std::function<void (int cueNumber)> onChopCueSelected;
    /** The automation menu callbacks receive the parameter in upper case, e.g. "LOOP END". */
    std::function<void (const juce::String&)> onResetParameter;
    std::function<void (const juce::String&)> onEditAutomation;
    /** Enables "REMOVE AUTOMATION"; when unset the item is disabled. */
    std::function<bool (const juce::String&)> hasAutomation;
    std::function<void (const juce::String&)> onRemoveAutomation;
    /** Enables "MAP MIDI"; when unset the item is enabled. */
    std::function<bool (const juce::String&)> canMapMidi;
    std::function<void (const juce::String&)> onMapMidi;
    std::function<void()> onEditBegin;
    std::function<void()> onEditEnd;
    /** A Shift-press in the content moved at least 7 px: the owner starts its drag out. */
    std::function<void (const juce::MouseEvent&)> onDragOut;

    //==============================================================================
    // Setters; each repaints when it changes something

    /** The owned model; the owner loads, resets or marks it missing. */
    audio::WaveformPreviewModel& getPreviewModel() noexcept { return model; }

    /** The gap is kept within 1e-6..0.25; an invalid region shows as 0..1; ignored for the region
        (the gap is stored) while a region handle is dragged. */
    void setRegion (domain::SampleRegion region, double minimumGap);
    /** Clamped to 0..1; fractions adding up to more than 1 are scaled down to a sum of 1. */
    void setEnvelope (domain::AdsrEnvelope envelope);
    void setLoopRange (double start, double end);
    void setLoopRelease (double release);
    /** The crossfade in seconds within 0..maximum. */
    void setLoopCrossfade (double seconds, double maximum);
    void setLoopActive (bool active);
    /** The gap is kept within 1e-6..0.25. Always repaints. */
    void setChopCues (std::vector<double> cues, double minimumGap);
    /** A change ends a chop cue drag. */
    void setSelectedChopCue (std::optional<int> cue);
    /** Markers can be dragged only while enabled; false ends any drag. */
    void setEditingEnabled (bool enabled);
    void setEnvelopeEditing (bool enabled);
    void setLoopEditing (bool enabled);
    void setChopEditing (bool enabled);
    void setDropHighlight (bool highlighted);
    /** Moves the playhead (only the playback overlay repaints). */
    void setPlayhead (double position, bool visible);
    void hidePlayhead();
    /** The whole sample, no drag, playhead hidden, loop editing off. */
    void resetView();
    /** Scrolls the window to show the range when it is not fully shown. */
    void revealRange (double start, double end);
    /** The window's menu overlay (not owned); nullptr turns the automation menu off. */
    void setDropdownMenuOverlay (DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }
    /** Names the pad in the automation menu (e.g. "GROUP A PAD 1"); also the component id. */
    void setAutomationOwnerLabel (const juce::String& label);

    //==============================================================================
    // Operation overlay

    /** Shows a running operation, ends any drag, hides the playhead; returns the operation's token. */
    std::uint64_t beginOperationOverlay (OperationState state);
    /**
        Shows the outcome of the operation with that token (a stale token is
        ignored) and clears it 1000 ms later unless another operation began
        or the overlay was cancelled meanwhile.
    */
    void finishOperationOverlay (std::uint64_t token, OperationState state, const juce::String& text);
    void cancelOperationOverlay();

    OperationState getOperationState() const noexcept { return operationState; }
    const juce::String& getOperationText() const noexcept { return operationText; }
    std::uint64_t getOperationToken() const noexcept { return operationToken; }

    /** The pill's text: the given text, else the running state's own text ("NORMALIZING..."). */
    static juce::String operationOverlayText (OperationState state, const juce::String& text);

    //==============================================================================
    // Queries

    const WaveformMarkers& getMarkers() const noexcept { return markers; }
    WaveformWindow getWindow() const noexcept { return window; }
    WaveformGeometry getGeometry() const noexcept { return {getLocalBounds(), window}; }
    WaveformEditMode getEditMode() const noexcept;
    Handle getActiveHandle() const noexcept { return activeHandle; }
    bool isEditingEnabled() const noexcept { return editingEnabled; }
    bool isDragOutArmed() const noexcept { return dragOutArmed; }
    bool isScrollBarDragged() const noexcept { return scrollBarDragging; }
    bool isPinchActive() const noexcept { return pinchActive; }
    bool isPlayheadVisible() const noexcept { return playheadVisible; }
    const juce::String& getAutomationOwnerLabel() const noexcept { return automationOwnerLabel; }
    WaveformPlaybackOverlayComponent& getPlaybackOverlay() noexcept { return playbackOverlay; }

    float xForPosition (double position) const noexcept { return getGeometry().xForPosition (position); }
    double positionAt (float x) const noexcept { return getGeometry().positionAt (x); }
    Handle hitTestHandle (juce::Point<float> point) const noexcept;
    std::optional<int> chopCueAt (juce::Point<float> point) const noexcept;

    //==============================================================================
    // Interaction

    /** Opens the automation menu of a parameter at a point in this view's coordinates; nothing
        without an owner label, a parameter or a menu overlay. */
    void showAutomationMenu (const juce::String& parameter, juce::Point<int> position);

    /** Zooms by the factor keeping the position under x where it is. */
    void zoomAround (float x, double factor);

    /**
        Two-finger pinch zoom from the touch points near the view, in local
        coordinates (the mouse handlers gather them from the desktop's touch
        sources; X11 delivers none, so tests call this directly). True when
        the touches took the event: with two or more the drag stops and the
        view zooms by the change of their distance.
    */
    bool handlePinchTouches (const std::vector<juce::Point<float>>& touches);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& event, float scaleFactor) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override;

    bool isModelReady() const;
    void setWindow (WaveformWindow newWindow);
    void updatePlaybackOverlay();
    void cancelDrag();
    void setModeFlag (bool& flag, bool enabled);
    bool handlePinchZoom();
    void showRightClickMenu (juce::Point<float> point);
    void beginHandleDrag (Handle handle);
    void dragHandle (juce::Point<float> pointer);
    void notifyHandleChanged (Handle handle, bool isFinal);

    void paintFrame (juce::Graphics& g) const;
    void paintStatusText (juce::Graphics& g, audio::WaveformPreviewModel::Status status) const;
    void paintPeaks (juce::Graphics& g, const WaveformGeometry& geometry, const audio::WaveformPeakLevel& peaks) const;
    void paintRegionMarkers (juce::Graphics& g, const WaveformGeometry& geometry) const;
    void paintEnvelope (juce::Graphics& g, const WaveformGeometry& geometry) const;
    void paintLoop (juce::Graphics& g, const WaveformGeometry& geometry) const;
    void paintChopCues (juce::Graphics& g, const WaveformGeometry& geometry) const;
    void paintScrollBar (juce::Graphics& g, const WaveformGeometry& geometry) const;
    void paintOperationOverlay (juce::Graphics& g) const;

    ThemeSettings& theme;
    std::unique_ptr<Clock> clock;
    audio::WaveformPreviewModel model{previewPeakCount};
    WaveformPlaybackOverlayComponent playbackOverlay;
    DropdownMenuOverlay* menuOverlay = nullptr;
    juce::String automationOwnerLabel;

    WaveformMarkers markers;
    WaveformWindow window;
    bool editingEnabled = false;
    bool envelopeEditing = false;
    bool loopEditing = false;
    bool chopEditing = false;
    bool dropHighlight = false;
    bool playheadVisible = false;
    double playheadPosition = 0.0;

    Handle activeHandle = Handle::none;
    bool scrollBarDragging = false;
    float grabOffset = 0.0f;
    bool dragOutArmed = false;
    bool pinchActive = false;
    float lastPinchDistance = 0.0f;
    double lastReportMs = 0.0;
    bool reportedInThisDrag = false;

    OperationState operationState = OperationState::idle;
    juce::String operationText;
    std::uint64_t operationToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformPreviewComponent)
};

} // namespace qo::ui
