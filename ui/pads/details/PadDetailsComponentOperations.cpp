/*
 * Turns a chosen option into work on a pad: a session request, a host callback or an overlay. A
 * request that starts opens an overlay on the waveform and stores its token in a holder shared
 * with the completion, which later ends that same overlay if the panel still exists and the pad is
 * still selected. Stem separation is run by the host, which opens and ends the overlay through its
 * own pair of calls. Wide layouts offer the options as buttons and narrow ones as a menu, and both
 * lead to the same option handlers.
 */
#include "ui/pads/details/PadDetailsComponent.h"

#include "ui/pads/PadTimelineRenderDrag.h"
#include "ui/pads/details/PadDetailsOptions.h"
#include "ui/pads/details/PadDetailsOverlays.h"
#include "ui/widgets/DropdownMenuOverlay.h"

// The pad details' sample operations (analyse, normalise, truncate, remove, resample) with
// their completions, the stem separation overlay the host borrows, the option dispatcher and
// menus, and the rename and resample overlays. Message thread.
namespace qo::ui
{
namespace
{
    using State = WaveformPreviewComponent::OperationState;

    using OperationTexts = PadOperationTexts;

    // The texts are matched by position: success, failure, cancellation. Swapped entries would
    // still compile and show the wrong message.
    constexpr OperationTexts analyzeTexts{"SAMPLE ANALYZED", "ANALYZE FAILED", "ANALYZE CANCELLED"};
    constexpr OperationTexts normalizeTexts{"SAMPLE NORMALIZED", "NORMALIZE FAILED", "NORMALIZE CANCELLED"};
    constexpr OperationTexts truncateTexts{"SAMPLE TRUNCATED", "TRUNCATE FAILED", "TRUNCATE CANCELLED"};
    constexpr OperationTexts removeTexts{"SELECTION REMOVED", "REMOVE FAILED", "REMOVE CANCELLED"};
    constexpr OperationTexts resampleTexts{"PAD RESAMPLED", "RESAMPLE FAILED", "RESAMPLE CANCELLED"};

    // The source type menus use this placement as well as the options menu, so a change here
    // affects them all.
    DropdownPlacementOptions optionsMenuPlacement()
    {
        return {
            .verticalPreference = 0, .horizontalAlignment = 1, .preferredWidth = 0, .minWidth = 150, .maxWidth = 280};
    }

    // The source kind alone isn't enough: a pad switched to an instrument, or stepped back to no
    // instrument, has that kind with an empty plug-in record.
    bool hasCompletePlugin (const domain::PadTrack& pad)
    {
        return pad.sourceKind() == domain::PadTrackSourceKind::instrumentPlugin && pad.source().plugin.has_value() &&
               pad.source().plugin->isValid();
    }

    // The shared instance id takes precedence, so pads that play one instance yield the same key.
    // A plug-in without such an id is known by its identifier, and a pad without a plug-in gives
    // an empty key.
    std::string instrumentKeyOf (const domain::PadTrack& pad)
    {
        if (! pad.source().plugin.has_value())
            return {};

        const auto& plugin = *pad.source().plugin;
        return plugin.sharedInstanceId.empty() ? plugin.identifier : plugin.sharedInstanceId;
    }

    /**
        The completion of one operation: checks that the panel lives and still shows the pad, then
        ends the overlay that the request opened (its token is in the shared holder).
    */
    template <typename Completion>
    std::function<void (Completion)> makeCompletion (PadDetailsComponent& panel, const domain::PadTrackId& pad,
                                                     std::shared_ptr<std::uint64_t> token, OperationTexts texts,
                                                     std::function<void (PadDetailsComponent&)> onSuccess)
    {
        // The holder is captured, not the number in it, because the token is known only after the
        // request has returned. The safe pointer becomes null when the panel is deleted, so a late
        // completion does no harm to a panel that is gone.
        return [safePanel = juce::Component::SafePointer<PadDetailsComponent> (&panel), pad, token, texts,
                onSuccess] (Completion completion)
        {
            auto* details = safePanel.getComponent();

            if (details == nullptr || ! details->isShowingPad (pad))
                return;

            const auto result = padOperationResult (texts, completion.status, completion.message);

            // No result means there is nothing to report, so the success step is skipped and the
            // overlay is left as it is.
            if (! result.has_value())
                return;

            // The success step is optional: operations that need no extra work on the panel pass
            // an empty function, and calling that would throw.
            if (result->first && onSuccess)
                onSuccess (*details);

            // There are two end states here, so a result that isn't a success is shown as failed,
            // and only its text can tell a cancellation from an error.
            details->getWaveform().finishOperationOverlay (*token, result->first ? State::succeeded : State::failed,
                                                           result->second);
        };
    }
} // namespace

// Lets the completions, which are built outside the class, ask whether their pad is still the
// selected one.
bool PadDetailsComponent::isShowingPad (const domain::PadTrackId& padTrackId) const
{
    return isSelectedPad (padTrackId);
}

//==============================================================================
void PadDetailsComponent::performAnalyze (domain::PadTrackId pad)
{
    auto token = std::make_shared<std::uint64_t> (0);
    const auto outcome = session.requestPadSampleAnalyze (
        pad, makeCompletion<runtime::PadAnalyzeCompletion> (*this, pad, token, analyzeTexts,
                                                            [] (PadDetailsComponent& panel) { panel.repaint(); }));

    // Status 0 means the job was started, and only then is there an overlay for the completion to
    // end. The other status values differ in meaning from one operation to the next, so these
    // branches can't simply be shared.
    if (outcome.status == 0)
        *token = waveform.beginOperationOverlay (State::analyzing);
    else if (outcome.status == 1 || outcome.status == 2)
        showTransientStatus ("ANALYZE UNAVAILABLE");
}

void PadDetailsComponent::performNormalize (domain::PadTrackId pad)
{
    auto token = std::make_shared<std::uint64_t> (0);
    const auto outcome = session.requestPadSampleNormalize (
        pad, auditionEngine, makeCompletion<runtime::PadNormalizeCompletion> (*this, pad, token, normalizeTexts, {}));

    // Only status 1 has a message here; a request turned down for another reason leaves the panel
    // as it was. Truncating follows the same pattern.
    if (outcome.status == 0)
        *token = waveform.beginOperationOverlay (State::normalizing);
    else if (outcome.status == 1)
        showTransientStatus ("NOTHING TO NORMALIZE");
}

void PadDetailsComponent::performTruncate (domain::PadTrackId pad)
{
    auto token = std::make_shared<std::uint64_t> (0);
    const auto outcome = session.requestPadSampleTruncate (
        pad, auditionEngine, makeCompletion<runtime::PadTruncateCompletion> (*this, pad, token, truncateTexts, {}));

    if (outcome.status == 0)
        *token = waveform.beginOperationOverlay (State::truncating);
    else if (outcome.status == 1)
        showTransientStatus ("NOTHING TO TRUNCATE");
}

void PadDetailsComponent::performRemove (domain::PadTrackId pad)
{
    auto token = std::make_shared<std::uint64_t> (0);
    // The success step hides the playhead because its position belonged to the audio before the
    // removal.
    const auto outcome = session.requestPadSampleRemove (
        pad, auditionEngine,
        makeCompletion<runtime::PadRemoveCompletion> (
            *this, pad, token, removeTexts, [] (PadDetailsComponent& panel) { panel.getWaveform().hidePlayhead(); }));

    if (outcome.status == 0)
    {
        *token = waveform.beginOperationOverlay (State::removing);
    }
    else if (outcome.status == 1)
    {
        // Status 1 is shown as a removal that is already done. No completion is awaited, so the
        // overlay is opened and ended on the spot with its own token.
        waveform.hidePlayhead();
        const auto shown = waveform.beginOperationOverlay (State::succeeded);
        waveform.finishOperationOverlay (shown, State::succeeded, "SAMPLE REMOVED");
    }
    else if (outcome.status == 2)
    {
        showTransientStatus ("NOTHING TO REMOVE");
    }
}

void PadDetailsComponent::performResample (domain::PadTrackId pad)
{
    auto token = std::make_shared<std::uint64_t> (0);
    const auto outcome = session.requestPadSampleResample (
        pad, auditionEngine, makeCompletion<runtime::PadResampleCompletion> (*this, pad, token, resampleTexts, {}));

    // Unlike the other operations, every status except 0 gives the same message.
    if (outcome.status == 0)
        *token = waveform.beginOperationOverlay (State::resampling);
    else
        showTransientStatus ("RESAMPLE UNAVAILABLE");
}

//==============================================================================
std::optional<std::uint64_t> PadDetailsComponent::beginStemSeparationOverlay (const domain::PadTrackId& pad)
{
    // Without a token the host has no overlay to end, which is right for a pad that isn't on show.
    if (! isSelectedPad (pad))
        return std::nullopt;

    return waveform.beginOperationOverlay (State::separatingStems);
}

// The token must be the one that beginStemSeparationOverlay returned. If another pad has been
// selected meanwhile, the call does nothing.
void PadDetailsComponent::finishStemSeparationOverlay (const domain::PadTrackId& pad, std::uint64_t token, int result,
                                                       const juce::String& text)
{
    // The end state is chosen by number: result 0 gives state 8 and result 1 gives state 9, and
    // values outside that range are clamped, so 5 also gives 9. Reordering the State values would
    // silently change what is shown here and in showStemSeparationStatus.
    if (isSelectedPad (pad))
        waveform.finishOperationOverlay (token, static_cast<State> (8 + std::clamp (result, 0, 1)), text);
}

void PadDetailsComponent::showStemSeparationStatus (const domain::PadTrackId& pad, int state, const juce::String& text)
{
    if (! isSelectedPad (pad))
        return;

    const auto finalState = static_cast<State> (8 + std::clamp (state, 0, 1));
    // The inner call runs first and returns the token that the outer call needs, so a message can
    // be shown without a job behind it.
    waveform.finishOperationOverlay (waveform.beginOperationOverlay (finalState), finalState, text);
}

//==============================================================================
PadSampleOptionState PadDetailsComponent::sampleOptionState (const domain::PadTrack& pad) const
{
    // The values are matched by position. Stem separation needs the host's handler; the second
    // callback is only a veto, so leaving it unset counts as a yes.
    return {session.isPadSampleJobRunning (pad.id()), findSample (&pad) != nullptr, chopModeActive,
            onSeparateStems != nullptr && (offersStemSeparation == nullptr || offersStemSeparation()),
            auditionEngine != nullptr};
}

void PadDetailsComponent::updateActionButtons (const domain::PadTrack* pad)
{
    const auto sampleShown = wideLayout && findSample (pad) != nullptr;
    const auto instrumentShown = wideLayout && pad != nullptr && playsInstrument (*pad);

    const auto stemsOffered = pad != nullptr && sampleOptionState (*pad).stemsOffered;

    // Each button carries its option id as a property. The stem button is hidden when separation
    // isn't offered, while other options that can't be used now stay visible and are disabled
    // further down.
    for (const auto& button : sampleActionButtons)
        button->setVisible (sampleShown && (stemsOffered || static_cast<int> (button->getProperties()["optionId"]) !=
                                                                separateStemsOption));

    for (const auto& button : instrumentActionButtons)
        button->setVisible (instrumentShown);

    if (sampleShown)
    {
        const auto state = sampleOptionState (*pad);

        for (const auto& button : sampleActionButtons)
            button->setEnabled (isSampleActionEnabled (button->getProperties()["optionId"], state));
    }

    if (instrumentShown)
    {
        // These buttons are addressed by position, so the list needs at least three and their
        // order matters: only the middle one depends on a complete plug-in.
        instrumentActionButtons[0]->setEnabled (true);
        instrumentActionButtons[1]->setEnabled (hasCompletePlugin (*pad));
        instrumentActionButtons[2]->setEnabled (true);
    }
}

// Works on the pad that is selected at the time of the call. The anchor is used only by the stem
// menu, which opens next to it.
void PadDetailsComponent::performSampleOption (int optionId, juce::Component& anchor)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    // The id is copied so that the actions below don't depend on the pad pointer while they change
    // the project.
    const auto padTrackId = pad->id();

    switch (optionId)
    {
    case browseOption:
        if (onBrowseSample)
            onBrowseSample (padTrackId);
        break;

    case renameOption:
        showRenameOverlay (padTrackId);
        break;
    case analyzeOption:
        performAnalyze (padTrackId);
        break;
    case truncateOption:
        performTruncate (padTrackId);
        break;
    case normalizeOption:
        performNormalize (padTrackId);
        break;
    case separateStemsOption:
        showStemSeparationMenu (padTrackId, anchor);
        break;

    case chopOption:
        if (onChopRequested)
            onChopRequested (padTrackId);
        break;

    case resampleOption:
        showResampleConfirmation (padTrackId);
        break;
    case removeOption:
        performRemove (padTrackId);
        break;
    case clearPadOption:
        session.clearPad (padTrackId);
        break;

    default:
        // The stem targets follow one another from the base id, so base plus 3 becomes target 3,
        // and ids beyond base plus 8 are ignored. They arrive here from the submenu of the options
        // menu; showStemSeparationMenu makes the same check, and both ranges must change together.
        if (optionId >= stemOptionBase && optionId <= stemOptionBase + 8 && onSeparateStems)
            onSeparateStems (padTrackId, static_cast<StemSeparationTarget> (optionId - stemOptionBase));
        break;
    }
}

void PadDetailsComponent::performInstrumentOption (int optionId)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    runInstrumentOption (optionId, pad->id(), instrumentKeyOf (*pad));
}

// Uses the pad and key it is given and doesn't look at the selection, because a menu choice may
// arrive after the selection has changed. Removal goes by the instrument's key, the other two
// options by the pad.
void PadDetailsComponent::runInstrumentOption (int optionId, const domain::PadTrackId& pad,
                                               const std::string& instrumentKey)
{
    if (optionId == instrumentRenameOption)
        showRenameOverlay (pad);
    else if (optionId == instrumentRemoveOption)
        session.removeSharedInstrumentInstance (instrumentKey);
    else if (optionId == instrumentClearPadOption)
        session.clearPad (pad);
}

void PadDetailsComponent::showOptionsMenu()
{
    const auto* pad = session.findSelectedPadTrack();

    // In the wide layout the action buttons take the place of this menu.
    if (wideLayout || menuOverlay == nullptr || pad == nullptr)
        return;

    const juce::Component::SafePointer<PadDetailsComponent> safeThis (this);

    if (playsInstrument (*pad))
    {
        // The pad id and instrument key are captured when the menu opens, so the choice applies to
        // the pad it was opened for. The sample menu below passes only the option, and
        // performSampleOption looks up the selected pad when the choice arrives.
        menuOverlay->showSimpleMenu (
            optionsButton, makeInstrumentOptionItems (hasCompletePlugin (*pad)),
            [safeThis, id = pad->id(), key = instrumentKeyOf (*pad)] (int option)
            {
                if (safeThis != nullptr)
                    safeThis->runInstrumentOption (option, id, key);
            },
            optionsMenuPlacement());
        return;
    }

    // The second function supplies submenus: the stem option opens the list of targets, and an
    // empty list means that an item has none.
    menuOverlay->showMenu (
        optionsButton, makeSampleOptionItems (sampleOptionState (*pad)),
        [] (int id) { return id == separateStemsOption ? makeStemSeparationItems() : std::vector<DropdownMenuItem>(); },
        [safeThis] (int option)
        {
            if (safeThis != nullptr)
                safeThis->performSampleOption (option, safeThis->optionsButton);
        },
        optionsMenuPlacement());
}

void PadDetailsComponent::showStemSeparationMenu (const domain::PadTrackId& pad, juce::Component& anchor)
{
    if (menuOverlay == nullptr)
    {
        showTransientStatus ("STEMS UNAVAILABLE");
        return;
    }

    const DropdownPlacementOptions placement{
        .verticalPreference = 0, .horizontalAlignment = 0, .preferredWidth = 170, .minWidth = 138, .maxWidth = 220};

    const juce::Component::SafePointer<PadDetailsComponent> safeThis (this);
    menuOverlay->showSimpleMenu (
        anchor, makeStemSeparationItems(),
        [safeThis, pad] (int id)
        {
            // The handler is checked when the choice is made, not when the menu opens, since it
            // may have been unset in between.
            if (safeThis != nullptr && id >= stemOptionBase && id <= stemOptionBase + 8 && safeThis->onSeparateStems)
                safeThis->onSeparateStems (pad, static_cast<StemSeparationTarget> (id - stemOptionBase));
        },
        placement);
}

// The ids 101 to 103 are the contract with chooseSourceType. The entry of the pad's present kind
// is marked; with an empty pad, or none selected, no entry is.
std::vector<DropdownMenuItem> PadDetailsComponent::sourceTypeItems()
{
    const auto* pad = session.findSelectedPadTrack();
    const auto kind = pad != nullptr ? pad->sourceKind() : domain::PadTrackSourceKind::empty;
    const auto entry = [pad, kind] (int id, const char* text, domain::PadTrackSourceKind itemKind)
    {
        DropdownMenuItem item;
        item.id = id;
        item.text = text;
        item.selected = pad != nullptr && kind == itemKind;
        return item;
    };

    return {entry (101, "Audio Sample", domain::PadTrackSourceKind::audioSample),
            entry (102, "VST Instrument", domain::PadTrackSourceKind::instrumentPlugin),
            entry (103, "Midi Instrument", domain::PadTrackSourceKind::midiInstrument)};
}

void PadDetailsComponent::chooseSourceType (int id)
{
    if (id == 101)
    {
        const auto* pad = session.findSelectedPadTrack();

        // Choosing audio only empties the source, after which the panel offers its browse button
        // to pick a sample. Without the kind check, choosing it on a pad that already has a sample
        // would clear that sample.
        if (pad != nullptr && pad->sourceKind() != domain::PadTrackSourceKind::audioSample)
            setPadSourceKind (domain::PadTrackSourceKind::empty);
    }
    else if (id == 102)
    {
        setPadSourceKind (domain::PadTrackSourceKind::instrumentPlugin);
    }
    else if (id == 103)
    {
        setPadSourceKind (domain::PadTrackSourceKind::midiInstrument);
    }
}

void PadDetailsComponent::showSourceTypeMenu (juce::Component& anchor)
{
    if (menuOverlay == nullptr)
        return;

    const juce::Component::SafePointer<PadDetailsComponent> safeThis (this);
    menuOverlay->showSimpleMenu (
        anchor, sourceTypeItems(),
        [safeThis] (int id)
        {
            if (safeThis != nullptr)
                safeThis->chooseSourceType (id);
        },
        optionsMenuPlacement());
}

void PadDetailsComponent::showSourceTypeMenuAt (juce::Point<int> point)
{
    if (menuOverlay == nullptr)
        return;

    const juce::Component::SafePointer<PadDetailsComponent> safeThis (this);
    menuOverlay->showMenuAt (
        *this, point, sourceTypeItems(),
        [safeThis] (int id)
        {
            if (safeThis != nullptr)
                safeThis->chooseSourceType (id);
        },
        optionsMenuPlacement());
}

// A new kind starts with an empty record, and the former source is replaced. The audio sample kind
// has no branch here, so passing it changes nothing.
void PadDetailsComponent::setPadSourceKind (domain::PadTrackSourceKind kind)
{
    const auto* pad = session.findSelectedPadTrack();

    // Choosing the present kind again must stop here, or the instrument already set up would be
    // overwritten by an empty record.
    if (pad == nullptr || pad->sourceKind() == kind)
        return;

    const auto id = pad->id();

    if (kind == domain::PadTrackSourceKind::instrumentPlugin)
        session.setPadSource (id, domain::PadTrackSource::fromInstrumentPlugin ({}));
    else if (kind == domain::PadTrackSourceKind::midiInstrument)
        session.setPadSource (id, domain::PadTrackSource::fromMidiInstrument ({}));
    else if (kind == domain::PadTrackSourceKind::empty)
        session.clearPadSource (id);
}

//==============================================================================
void PadDetailsComponent::createOverlays()
{
    renameOverlay = std::make_unique<RenameOverlay> (theme);
    resampleOverlay = std::make_unique<ResampleConfirmOverlay> (theme);

    // The callbacks can hold a plain this pointer because the panel owns both overlays.
    renameOverlay->onCancel = [this] { hideOverlay (renameOverlay.get()); };
    renameOverlay->onRename = [this] (domain::PadTrackId pad, juce::String name)
    {
        // The overlay closes first, and so also for an empty name, which leaves the pad's name as
        // it was.
        hideOverlay (renameOverlay.get());

        if (name.isNotEmpty())
            session.renamePad (pad, name);
    };
    resampleOverlay->onCancel = [this] { hideOverlay (resampleOverlay.get()); };
    resampleOverlay->onConfirm = [this] (domain::PadTrackId pad)
    {
        // The confirmation covers the whole window, so it has to go before performResample shows
        // its progress on the waveform.
        hideOverlay (resampleOverlay.get());
        performResample (pad);
    };
}

// The parent is usually the top-level component, not this panel. Removing the overlay from it
// doesn't delete it, so it can be shown again.
void PadDetailsComponent::hideOverlay (juce::Component* overlay)
{
    if (overlay == nullptr)
        return;

    overlay->setVisible (false);

    if (auto* parent = overlay->getParentComponent())
        parent->removeChildComponent (overlay);
}

// Places the overlay on the top-level component so that it covers the whole window and not just
// the panel. Set focusEditor only for the rename overlay, because the text field is taken from
// there whatever overlay is passed.
void PadDetailsComponent::showOverlayOn (juce::Component& overlay, bool focusEditor)
{
    auto* target = getTopLevelComponent();

    if (target == nullptr)
        target = this;

    // The panel may have moved to another window since the last time, in which case the overlay is
    // taken from its old parent first.
    if (overlay.getParentComponent() != target)
    {
        if (auto* parent = overlay.getParentComponent())
            parent->removeChildComponent (&overlay);

        target->addChildComponent (overlay);
    }

    // The bounds are set on every showing, as the window may have been resized while the overlay
    // was detached.
    overlay.setBounds (target->getLocalBounds());
    overlay.setVisible (true);
    overlay.toFront (false);

    if (focusEditor)
    {
        auto& editor = renameOverlay->getEditor();

        // JUCE expects a component to be on screen when it asks for the keyboard focus.
        if (editor.isShowing())
            editor.grabKeyboardFocus();

        editor.selectAll();
    }
    else if (overlay.isShowing())
    {
        overlay.grabKeyboardFocus();
    }

    overlay.repaint();
}

void PadDetailsComponent::showRenameOverlay (const domain::PadTrackId& padTrackId)
{
    const auto* pad = session.findPadTrack (padTrackId);

    if (pad == nullptr || renameOverlay == nullptr)
        return;

    renameOverlay->setPad (padTrackId, juce::String (pad->name()));
    showOverlayOn (*renameOverlay, true);
}

void PadDetailsComponent::showResampleConfirmation (const domain::PadTrackId& padTrackId)
{
    const auto* pad = session.findPadTrack (padTrackId);

    if (findSample (pad) == nullptr || resampleOverlay == nullptr)
        return;

    // The overlay keeps this id and hands it back on confirmation, so the pad that was asked about
    // is resampled even if the selection has changed.
    resampleOverlay->setPad (padTrackId, padNumberText (*pad));
    showOverlayOn (*resampleOverlay, false);
}

} // namespace qo::ui
