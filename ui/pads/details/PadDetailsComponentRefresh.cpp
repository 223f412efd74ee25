// The pad details panel's refresh from the session: which children show, the binding of the
// selected pad's sample to the waveform view and its peak model, the playhead animation and the
// in-place BPM edit. Message thread.

#include "ui/pads/details/PadDetailsComponent.h"

#include "ui/pads/details/PadDetailsTexts.h"

namespace qo::ui
{
namespace
{
    // Joins the asset's fields with the file's size and modification time, so a file rewritten in
    // place under the same path counts as a new sample. Pads that use the same asset and file give
    // the same key, and moving between them keeps the view and the loaded peaks.
    juce::String waveformIdentityOf (const domain::AudioSampleSource& sample, const juce::File& file)
    {
        const auto& asset = sample.asset;
        return juce::String (asset.assetId) + "|" + juce::String (asset.contentHash) + "|" +
               juce::String (asset.packageRelativeAssetPath) + "|size=" + juce::String (file.getSize()) +
               "|mtime=" + juce::String (file.getLastModificationTime().toMilliseconds());
    }
} // namespace

void PadDetailsComponent::refreshFromSession()
{
    const auto* pad = session.findSelectedPadTrack();
    const auto* sample = findSample (pad);
    const auto kind = pad != nullptr ? pad->sourceKind() : domain::PadTrackSourceKind::empty;
    const auto instrument = sample == nullptr && (kind == domain::PadTrackSourceKind::instrumentPlugin ||
                                                  kind == domain::PadTrackSourceKind::midiInstrument);

    if (instrument)
    {
        // Forgetting the path and key matters for the way back: when a sample is shown again, even
        // the same one, it counts as new and its peaks are loaded again.
        forgetWaveform();
        waveform.getPreviewModel().reset();
        waveform.setVisible (false);

        if (kind == domain::PadTrackSourceKind::midiInstrument)
        {
            const auto& midi = pad->source().midiInstrument;
            // The name is trimmed first, so one made of spaces is treated like a missing one.
            const auto output = midi.has_value() ? juce::String (midi->midiOutputName).trim() : juce::String();
            instrumentPanel.setTexts (output.isNotEmpty() ? output : "NO MIDI OUT", "CLICK TO OPEN PLUGIN");
        }
        else if (const auto plugin = pad->instrumentPlugin())
        {
            instrumentPanel.setTexts (instrumentDisplayName (*plugin), "CLICK TO OPEN PLUGIN");
        }
        else
        {
            instrumentPanel.setTexts ("NO INSTRUMENT", "CLICK TO OPEN INSTRUMENT BROWSER");
        }

        instrumentPanel.setVisible (true);
        browseButton.setVisible (false);
        padTypeButton.setVisible (true);
        optionsButton.setVisible (! wideLayout);
        updateActionButtons (pad);
    }
    else
    {
        waveform.setVisible (true);
        instrumentPanel.setVisible (false);

        if (sample == nullptr)
        {
            forgetWaveform();
            waveform.getPreviewModel().reset();
            browseButton.setVisible (true);
            padTypeButton.setVisible (true);
            optionsButton.setVisible (false);
            updateActionButtons (pad);
        }
        else
        {
            browseButton.setVisible (false);
            padTypeButton.setVisible (false);
            optionsButton.setVisible (! wideLayout);
            updateActionButtons (pad);

            // Without a resolver the sample can't be traced to a file, so the view is emptied
            // although the pad has a sample.
            if (audioAssetResolver)
            {
                bindWaveform (*pad, *sample);
            }
            else
            {
                forgetWaveform();
                waveform.getPreviewModel().reset();
            }
        }
    }

    // These steps serve all the branches above and must follow them: updateTimerState reads the
    // waveform's visibility, which has only now been settled.
    updateParameterSteppers (session.findSelectedPadTrack());
    resized();
    repaint();
    updateTimerState();
}

void PadDetailsComponent::clearWaveformView()
{
    waveform.resetView();
    waveform.setEditingEnabled (false);
    waveform.setEnvelopeEditing (false);
    waveform.setLoopEditing (false);
    waveform.setLoopActive (false);
    waveform.setChopEditing (false);
    waveform.cancelOperationOverlay();
}

// Empties the panel's memory of the shown sample and closes the envelope and loop editors. The
// peak model isn't touched, so callers reset it or mark the asset as missing themselves.
void PadDetailsComponent::forgetWaveform()
{
    loadedWaveformPath.clear();
    waveformIdentityKey.clear();
    adsrEditVisible = false;
    loopEditVisible = false;
    clearWaveformView();
}

// Runs on each refresh of a pad with a sample, so the values are set every time while the costly
// loading at the end is done only when needed.
void PadDetailsComponent::bindWaveform (const domain::PadTrack& pad, const domain::AudioSampleSource& sample)
{
    const auto file = audioAssetResolver (sample);
    const auto exists = file.existsAsFile();

    juce::Logger::writeToLog (juce::String (waveformLogPrefix) + juce::String (pad.id().text()) + " assetId=\"" +
                              juce::String (sample.asset.assetId) + "\" path=\"" + file.getFullPathName() +
                              "\" exists=" + (exists ? "yes" : "no"));

    if (! exists)
    {
        forgetWaveform();
        waveform.getPreviewModel().markAssetMissing();
        return;
    }

    const auto identityKey = waveformIdentityOf (sample, file);
    const auto newSample = identityKey != waveformIdentityKey;

    // A new sample starts from the whole view before the values below are set, so the loop
    // editing the view's reset switches off is set again for it.
    if (newSample)
    {
        waveformIdentityKey = identityKey;

        // The key can change because another pad was selected or because this pad's file changed.
        // In both cases it is the pad now shown whose playback stops.
        if (auditionEngine != nullptr)
            auditionEngine->stopPadPlayback (pad.id());

        waveform.resetView();
    }

    const auto& playback = sample.playback;
    // One minimum distance, derived from the sample's length, applies to both the region's edges
    // and the chop cues.
    const auto frameSpacing = domain::chopMinimumCueSpacing (sample.metadata.lengthInSamples);
    waveform.setRegion (playback.region, frameSpacing);
    waveform.setEnvelope (playback.adsr);
    // Chop mode suppresses the envelope and loop editing without clearing their flags, so both
    // come back when it ends.
    waveform.setEnvelopeEditing (adsrEditVisible && ! chopModeActive);
    waveform.setEditingEnabled (true);
    waveform.setLoopEditing (loopEditVisible && ! chopModeActive);
    waveform.setLoopActive (playback.loop.loopActive);
    waveform.setLoopRange (playback.loop.loopStartNormalized, playback.loop.loopEndNormalized);
    waveform.setLoopRelease (playback.loop.loopReleaseNormalized);
    // The crossfade may be at most half the loop's length in seconds: a loop from 0.25 to 0.75 of
    // a 4 second sample lasts 2 seconds and allows 1 second. A reversed loop would give a negative
    // limit, hence the zero.
    waveform.setLoopCrossfade (playback.loop.crossfadeSeconds,
                               std::max (0.0, (playback.loop.loopEndNormalized - playback.loop.loopStartNormalized) *
                                                  sample.metadata.durationSeconds * 0.5));

    if (chopModeActive)
    {
        const auto& chop = sample.chop;
        // The count bounds the iterator range below, so a stored value that is negative or too
        // large must not get through.
        const auto count = static_cast<size_t> (std::clamp (chop.cueCount, 0, domain::maxChopCues));
        waveform.setChopEditing (true);
        waveform.setChopCues ({chop.cuePositionsNormalized.begin(), chop.cuePositionsNormalized.begin() + count},
                              frameSpacing);
        // Slices are counted from 1 and cues from 0, so slice 3 selects cue 2.
        waveform.setSelectedChopCue (selectedSlice.has_value() ? std::optional<int> (*selectedSlice - 1)
                                                               : std::nullopt);
    }
    else
    {
        waveform.setChopEditing (false);
    }

    // A refresh after a mere parameter change loads nothing. The path is compared too because the
    // key doesn't contain the resolved path, so a file found in a new place is loaded again.
    if (newSample || file.getFullPathName() != loadedWaveformPath)
    {
        loadedWaveformPath = file.getFullPathName();
        waveform.getPreviewModel().loadFromFileAsync (file);
    }
}

//==============================================================================
bool PadDetailsComponent::canAnimatePlayhead()
{
    return findSample (session.findSelectedPadTrack()) != nullptr && waveform.isVisible();
}

// The playhead is driven either by the timer or by the display's vertical blank, depending on
// playheadTimerDriven. This method settles the timer and then leaves the other driver to
// updatePlayheadAnimationState, so the two don't run together.
void PadDetailsComponent::updateTimerState()
{
    const auto animatable = workspaceVisible && isShowing() && auditionEngine != nullptr && canAnimatePlayhead();

    if (animatable && playheadTimerDriven)
    {
        // Starting a running timer resets its countdown, so frequent refreshes would keep putting
        // off the next tick.
        if (! isTimerRunning())
            startTimerHz (playheadTimerHz);
    }
    else
    {
        stopTimer();
    }

    if (! canAnimatePlayhead())
        waveform.hidePlayhead();

    updatePlayheadAnimationState();
}

void PadDetailsComponent::updatePlayheadAnimationState()
{
    const auto onVBlank =
        workspaceVisible && isShowing() && auditionEngine != nullptr && ! playheadTimerDriven && canAnimatePlayhead();

    if (onVBlank)
    {
        // An existing attachment is kept, since this method runs on every refresh.
        if (playheadAnimation == nullptr)
            playheadAnimation = std::make_unique<juce::VBlankAttachment> (this, [this] { updatePlayhead(); });
        return;
    }

    // Destroying the attachment ends its callbacks. This part is also reached when the timer
    // drives the playhead, and the next tick then sets the position again.
    playheadAnimation.reset();
    waveform.hidePlayhead();
}

void PadDetailsComponent::timerCallback()
{
    // The conditions are tested again on each tick, as they may have changed since the timer was
    // started.
    if (workspaceVisible && isShowing() && auditionEngine != nullptr && playheadTimerDriven && canAnimatePlayhead())
        updatePlayhead();
}

void PadDetailsComponent::updatePlayhead()
{
    if (auditionEngine == nullptr || ! canAnimatePlayhead())
        return;

    const auto status = auditionEngine->getPadPlaybackStatus (session.getSelectedPadTrackId());

    // The position is asked for in seconds, so a clock value of 1500 milliseconds is passed as
    // 1.5.
    if (status.valid && status.active)
        waveform.setPlayhead (status.positionAt (clock->nowMilliseconds() / 1000.0), true);
    else
        waveform.hidePlayhead();
}

//==============================================================================
void PadDetailsComponent::beginBpmEdit()
{
    const auto* sample = findSample (session.findSelectedPadTrack());

    // Editing needs a drawn value to sit on and an analysis to start from; a second call during an
    // edit would overwrite what has been typed.
    if (bpmEditing || bpmValueBounds.isEmpty() || sample == nullptr || ! sample->analysis.has_value())
        return;

    bpmEditing = true;
    const auto bpm = sample->analysis->bpm;
    bpmEditor.setText (bpm > 0.0 ? formatBpm (bpm) : juce::String(), juce::dontSendNotification);
    // The editor is slightly larger than the value it covers: a value at 100, 10 that is 30 by 16
    // gets an editor at 96, 8 that is 48 by 20, the width being raised from 42 to the minimum.
    bpmEditor.setBounds (bpmValueBounds.getX() - 4, bpmValueBounds.getY() - 2,
                         std::max (bpmValueBounds.getWidth() + 12, 48), std::max (0, bpmValueBounds.getHeight() + 4));
    bpmEditor.setVisible (true);
    bpmEditor.toFront (true);
    bpmEditor.grabKeyboardFocus();
    bpmEditor.selectAll();
    repaint();
}

void PadDetailsComponent::endBpmEdit (bool commit)
{
    if (! bpmEditing)
        return;

    // A decimal comma is accepted: "128,5" becomes 128.5, since the number parser below expects a
    // point.
    const auto text = bpmEditor.getText().trim().replaceCharacter (',', '.');
    // Cleared before the editor is hidden, because hiding a focused component takes its focus
    // away; if that ends the edit again, the second call returns at the check above.
    bpmEditing = false;
    bpmEditor.setVisible (false);

    if (commit)
    {
        const auto bpm = text.getDoubleValue();
        const auto* pad = session.findSelectedPadTrack();
        // Text that isn't a number reads as 0 and fails the range check. The session is asked
        // last, so it sees only values from 20 to 320, and its refusal gives the same message.
        const auto accepted = text.isNotEmpty() && bpm >= 20.0 && bpm <= 320.0 && pad != nullptr &&
                              session.setPadSampleBpm (pad->id(), bpm);

        if (! accepted)
            showTransientStatus ("BPM 20-320");
    }

    repaint();
}

} // namespace qo::ui
