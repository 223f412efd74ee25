/*
 * Holds the state side of the waveform view: setters store the owner's values in a bounded form
 * and request a repaint, mostly only on a real change. Changes of window, playhead, size or
 * operation state go through `updatePlaybackOverlay`, which keeps the child that draws the
 * playhead in step. Operation overlays are tied to a counter, so late results and timers of an
 * earlier operation have no effect. Drags are ended here through `cancelDrag` whenever the state
 * they rely on changes.
 */
#include "ui/waveform/WaveformPreviewComponent.h"

#include "ui/widgets/AssignIfChanged.h"
#include "ui/widgets/AutomationMenu.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::ui
{
namespace
{
    double clampPreviewUnit (double value) noexcept
    {
        return std::clamp (value, 0.0, 1.0);
    }
} // namespace

// A null clock is replaced by the system one, so the code that paces reports and clears results
// uses `clock` without a check.
WaveformPreviewComponent::WaveformPreviewComponent (ThemeSettings& themeToUse, std::unique_ptr<Clock> clockToUse)
    : theme (themeToUse)
    , clock (clockToUse != nullptr ? std::move (clockToUse) : makeSystemUiClock())
    , playbackOverlay (themeToUse)
{
    // The model publishes on the message thread, so a plain repaint request is all it needs.
    model.setOnStateChanged ([this] { repaint(); });
    // Added without being shown; `updatePlaybackOverlay` decides on its visibility from the
    // operation state.
    addChildComponent (playbackOverlay);
    theme.addListener (this);
}

WaveformPreviewComponent::~WaveformPreviewComponent()
{
    // The callback captures `this` and the model is a member that outlives this destructor body,
    // so it is detached first.
    model.setOnStateChanged ({});
    theme.removeListener (this);
}

//==============================================================================
void WaveformPreviewComponent::setRegion (domain::SampleRegion region, double minimumGap)
{
    // The gap is stored even during a region drag. The region is not, because the owner's older
    // value would pull the handle away from the pointer.
    auto changed = assignIfChanged (markers.minimumRegionGap, clampWaveformGap (minimumGap));

    // The assignment stands left of `||` so that it still runs when the gap has already changed.
    if (activeHandle != Handle::regionStart && activeHandle != Handle::regionEnd)
        changed = assignIfChanged (markers.region, region.isValid() ? region : domain::SampleRegion{}) || changed;

    if (changed)
        repaint();
}

void WaveformPreviewComponent::setEnvelope (domain::AdsrEnvelope envelope)
{
    if (assignIfChanged (markers.envelope, normaliseWaveformEnvelope (envelope)))
        repaint();
}

void WaveformPreviewComponent::setLoopRange (double start, double end)
{
    // The start's result is kept in a variable so that both ends are stored before the repaint is
    // decided; a short-circuit could skip one of them.
    const auto startChanged = assignIfChanged (markers.loopStart, clampPreviewUnit (start));

    if (assignIfChanged (markers.loopEnd, clampPreviewUnit (end)) || startChanged)
        repaint();
}

void WaveformPreviewComponent::setLoopRelease (double release)
{
    if (assignIfChanged (markers.loopRelease, clampPreviewUnit (release)))
        repaint();
}

void WaveformPreviewComponent::setLoopCrossfade (double seconds, double maximum)
{
    // A negative maximum becomes 0, which keeps the clamp bounds below in order. With seconds 0.5
    // and maximum 0.2 the stored crossfade is 0.2; with maximum -1 both values are 0.
    maximum = std::max (maximum, 0.0);
    const auto maximumChanged = assignIfChanged (markers.loopCrossfadeMaximum, maximum);

    if (assignIfChanged (markers.loopCrossfade, std::clamp (seconds, 0.0, maximum)) || maximumChanged)
        repaint();
}

void WaveformPreviewComponent::setLoopActive (bool active)
{
    if (assignIfChanged (markers.loopActive, active))
        repaint();
}

void WaveformPreviewComponent::setChopCues (std::vector<double> cues, double minimumGap)
{
    // The selected cue is left alone and may lie past the end of a shorter list, which is why
    // `notifyHandleChanged` checks the index before reading a cue.
    markers.chopCues = std::move (cues);
    markers.minimumChopCueGap = clampWaveformGap (minimumGap);
    repaint();
}

void WaveformPreviewComponent::setSelectedChopCue (std::optional<int> cue)
{
    // Only a real change ends the drag: the owner sets the same selection back after every
    // cue report it stores.
    if (! assignIfChanged (markers.selectedChopCue, cue))
        return;

    if (activeHandle == Handle::chopCue)
        cancelDrag();

    repaint();
}

void WaveformPreviewComponent::setEditingEnabled (bool enabled)
{
    if (! assignIfChanged (editingEnabled, enabled))
        return;

    if (! enabled)
        cancelDrag();

    repaint();
}

// Shared by the three mode setters, which pass their own flag by reference. The flags are
// independent, and `getEditMode` turns the combination into one mode. The drag ends because its
// handle may not belong to the mode that results.
void WaveformPreviewComponent::setModeFlag (bool& flag, bool enabled)
{
    if (! assignIfChanged (flag, enabled))
        return;

    cancelDrag();
    repaint();
}

void WaveformPreviewComponent::setEnvelopeEditing (bool enabled)
{
    setModeFlag (envelopeEditing, enabled);
}

void WaveformPreviewComponent::setLoopEditing (bool enabled)
{
    setModeFlag (loopEditing, enabled);
}

void WaveformPreviewComponent::setChopEditing (bool enabled)
{
    setModeFlag (chopEditing, enabled);
}

void WaveformPreviewComponent::setDropHighlight (bool highlighted)
{
    if (assignIfChanged (dropHighlight, highlighted))
        repaint();
}

void WaveformPreviewComponent::setPlayhead (double position, bool visible)
{
    playheadPosition = clampPreviewUnit (position);
    playheadVisible = visible;
    updatePlaybackOverlay();
}

void WaveformPreviewComponent::hidePlayhead()
{
    if (! playheadVisible)
        return;

    playheadVisible = false;
    updatePlaybackOverlay();
}

void WaveformPreviewComponent::resetView()
{
    // The fields are set directly instead of through `setWindow` and `setLoopEditing`, so the
    // overlay is updated once, after the playhead is already off. Envelope and chop editing keep
    // their state.
    window = {};
    cancelDrag();
    playheadVisible = false;
    loopEditing = false;
    updatePlaybackOverlay();
    repaint();
}

void WaveformPreviewComponent::revealRange (double start, double end)
{
    // An empty result leaves the window as it is, with no repaint.
    if (const auto revealed = revealWaveformRange (window, start, end))
        setWindow (*revealed);
}

void WaveformPreviewComponent::setAutomationOwnerLabel (const juce::String& label)
{
    automationOwnerLabel = label;
    setComponentID (label);
}

WaveformEditMode WaveformPreviewComponent::getEditMode() const noexcept
{
    return waveformEditMode (chopEditing, loopEditing, envelopeEditing);
}

WaveformPreviewComponent::Handle WaveformPreviewComponent::hitTestHandle (juce::Point<float> point) const noexcept
{
    return hitTestWaveformHandle (getGeometry(), markers, getEditMode(), point, activeHandle == Handle::loopRelease);
}

std::optional<int> WaveformPreviewComponent::chopCueAt (juce::Point<float> point) const noexcept
{
    return waveformChopCueAt (getGeometry(), markers, getEditMode(), point);
}

bool WaveformPreviewComponent::isModelReady() const
{
    return model.getStatus() == audio::WaveformPreviewModel::Status::Ready;
}

void WaveformPreviewComponent::setWindow (WaveformWindow newWindow)
{
    window = newWindow;
    updatePlaybackOverlay();
    repaint();
}

void WaveformPreviewComponent::updatePlaybackOverlay()
{
    // The overlay covers just the content area, so its x values count from the left edge of that
    // area and not of this view. It is hidden in each state but idle, while the playhead is still
    // passed on, so the line comes back at its latest position once the operation overlay is
    // cleared.
    playbackOverlay.setBounds (waveformContentArea (getLocalBounds()));
    playbackOverlay.setVisible (operationState == OperationState::idle);
    playbackOverlay.setPlayhead (playheadVisible, playheadPosition, window.start, window.end);
}

void WaveformPreviewComponent::resized()
{
    updatePlaybackOverlay();
}

void WaveformPreviewComponent::themeChanged()
{
    playbackOverlay.repaint();
    repaint();
}

//==============================================================================
std::uint64_t WaveformPreviewComponent::beginOperationOverlay (OperationState state)
{
    // The new token makes earlier ones stale. If one operation got 1 and a second begins with 2,
    // finishing with 1 changes nothing.
    ++operationToken;
    operationState = state;
    operationText.clear();
    // `mouseDrag` and `mouseUp` return early while an operation is shown, so a drag left in place
    // here would not be ended by the release.
    cancelDrag();
    updatePlaybackOverlay();
    repaint();
    return operationToken;
}

void WaveformPreviewComponent::finishOperationOverlay (std::uint64_t token, OperationState state,
                                                       const juce::String& text)
{
    if (token != operationToken)
        return;

    operationState = state;
    operationText = text;
    cancelDrag();
    updatePlaybackOverlay();
    repaint();

    // The view can be deleted before the delay is over, hence the safe pointer. The token
    // comparison keeps this timer from clearing the overlay of an operation that began in the
    // meantime.
    clock->callAfter (operationResultDisplayMs,
                      [safeThis = juce::Component::SafePointer<WaveformPreviewComponent> (this), token]
                      {
                          auto* view = safeThis.getComponent();

                          if (view != nullptr && view->operationToken == token)
                              view->cancelOperationOverlay();
                      });
}

void WaveformPreviewComponent::cancelOperationOverlay()
{
    if (operationState == OperationState::idle && operationText.isEmpty())
        return;

    // Raising the token also disarms a pending timer and makes a later finish of the cancelled
    // operation stale.
    ++operationToken;
    operationState = OperationState::idle;
    operationText.clear();
    cancelDrag();
    updatePlaybackOverlay();
    repaint();
}

juce::String WaveformPreviewComponent::operationOverlayText (OperationState state, const juce::String& text)
{
    if (text.isNotEmpty())
        return text;

    switch (state)
    {
    case OperationState::truncating:
        return "TRUNCATING...";
    case OperationState::normalizing:
        return "NORMALIZING...";
    case OperationState::analyzing:
        return "ANALYZING...";
    case OperationState::removing:
        return "REMOVING...";
    case OperationState::resampling:
        return "RESAMPLING...";
    case OperationState::stretching:
        return "STRETCHING...";
    case OperationState::separatingStems:
        return "SEPARATING STEMS...";
    // These states have no text of their own, so without a given text the result is empty.
    case OperationState::idle:
    case OperationState::succeeded:
    case OperationState::failed:
        break;
    }

    return {};
}

//==============================================================================
void WaveformPreviewComponent::showAutomationMenu (const juce::String& parameter, juce::Point<int> position)
{
    // The cleaned name is used for the queries and for the chosen action alike: " loop end "
    // becomes "LOOP END".
    const auto name = parameter.trim().toUpperCase();

    if (automationOwnerLabel.isEmpty() || name.isEmpty() || menuOverlay == nullptr)
        return;

    const auto automated = hasAutomation ? hasAutomation (name) : false;
    const auto mappable = canMapMidi ? canMapMidi (name) : true;

    showAutomationMenuAt (
        *menuOverlay, *this, position, automated, mappable,
        [safeThis = juce::Component::SafePointer<WaveformPreviewComponent> (this), name] (AutomationMenuChoice choice)
        {
            auto* view = safeThis.getComponent();

            if (view == nullptr)
                return;

            // The choice's value minus one is the index, so value 1 reaches `onEditAutomation` and
            // value 4 `onResetParameter`. The order here must stay in line with the numbering of
            // `AutomationMenuChoice`.
            const std::function<void (const juce::String&)>* callbacks[] = {
                &view->onEditAutomation, &view->onRemoveAutomation, &view->onMapMidi, &view->onResetParameter};

            // The callback is copied before the call, so it stays alive even if the owner replaces
            // the member or deletes the view while handling it.
            if (auto callback = *callbacks[static_cast<int> (choice) - 1])
                callback (name);
        });
}

void WaveformPreviewComponent::zoomAround (float x, double factor)
{
    if (const auto zoomed = zoomWaveformWindow (getGeometry(), x, factor))
        setWindow (*zoomed);
}
} // namespace qo::ui
