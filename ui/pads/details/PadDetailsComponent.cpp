/*
 * Shows and edits whichever pad is selected in the session. The controls hold no pad of their own:
 * their callbacks look up the selected pad when they fire, do nothing if it doesn't suit, and
 * otherwise write through the session or call a hook set by the owner. Session changes arrive as
 * listener calls that ask sessionRefresh for a refresh. The painting code also records where the
 * source text and tempo were drawn, and the mouse handlers test against those rectangles. Session
 * and theme are held by reference and must outlive the panel.
 */
#include "ui/pads/details/PadDetailsComponent.h"

#include "ui/pads/PadTimelineRenderDrag.h"
#include "ui/pads/details/PadDetailsOptions.h"
#include "ui/pads/details/PadDetailsOverlays.h"
#include "ui/pads/details/PadDetailsTexts.h"
#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/DropdownMenuOverlay.h"

namespace qo::ui
{
namespace
{
    // Shared by drawing and measuring: with different spacings the tempo and key would be placed
    // for widths other than those drawn.
    constexpr float headerTracking = 1.0f;
} // namespace

PadDetailsComponent::PadDetailsComponent (ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse, bool wide,
                                          UiClockFactory clocks)
    : theme (themeToUse)
    , session (sessionToUse)
    , wideLayout (wide)
    , clock (makeUiClock (clocks))
    , browseButton (themeToUse, "BROWSE")
    , padTypeButton (themeToUse, "PAD TYPE")
    , optionsButton (themeToUse, "Sample options", Button::Look::ellipsis)
    , instrumentPanel (themeToUse)
    , waveform (themeToUse, makeUiClock (clocks))
{
    // Must come first, because getStepper dereferences these pointers and the wiring below goes
    // through it.
    for (auto& stepper : steppers)
        stepper = std::make_unique<ValueStepperComponent> (theme);

    // The default way to start a drag. It sits in a replaceable callable, and
    // startTimelineRenderDrag does nothing while that is empty.
    dragStarter = [this] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                          const juce::MouseEvent& event)
    { startPadSongDrag (container, description, image, waveform, event); };

    theme.addListener (this);
    session.addListener (this);

    bpmEditor.addListener (this);
    bpmEditor.setMultiLine (false);
    bpmEditor.setReturnKeyStartsNewLine (false);
    bpmEditor.setJustification (juce::Justification::centredLeft);
    bpmEditor.setFont (makeUiFont (10.0f, juce::Font::bold));
    // Accepts both decimal point and comma, up to 7 characters, such as 123.456.
    bpmEditor.setInputRestrictions (7, "0123456789.,");
    addChildComponent (bpmEditor);
    applyBpmEditorColours();

    wireWaveform();

    addAndMakeVisible (browseButton);
    addAndMakeVisible (padTypeButton);
    addAndMakeVisible (optionsButton);
    addAndMakeVisible (waveform);
    addAndMakeVisible (instrumentPanel);

    for (auto& stepper : steppers)
        addAndMakeVisible (*stepper);

    // Undoes the visibility given above, so the panel starts with the waveform and without the
    // instrument card until a refresh decides.
    instrumentPanel.setVisible (false);
    wireSteppers();

    // The order of these calls is the order on screen, since layoutActionButtons walks the lists
    // from front to back. BROWSE has to stay first: its visibility stands for the whole sample
    // list there.
    addSampleActionButton ("BROWSE", browseOption);
    addSampleActionButton ("RENAME", renameOption);
    addSampleActionButton ("ANALYZE", analyzeOption);
    addSampleActionButton ("TRUNCATE", truncateOption);
    addSampleActionButton ("NORMALIZE", normalizeOption);
    addSampleActionButton ("SEPARATE STEMS", separateStemsOption);
    addSampleActionButton ("CHOP", chopOption);
    addSampleActionButton ("RESAMPLE", resampleOption);
    addSampleActionButton ("REMOVE", removeOption);
    addSampleActionButton ("CLEAR PAD", clearPadOption);
    addInstrumentActionButton ("RENAME", instrumentRenameOption);
    addInstrumentActionButton ("REMOVE INSTRUMENT", instrumentRemoveOption);
    addInstrumentActionButton ("CLEAR PAD", instrumentClearPadOption);
    padTypeButton.onClick = [this] { showSourceTypeMenu (padTypeButton); };
    optionsButton.onClick = [this] { showOptionsMenu(); };
    createOverlays();

    browseButton.onClick = [this]
    {
        if (auto* pad = session.findSelectedPadTrack(); pad != nullptr && onBrowseSample)
            onBrowseSample (pad->id());
    };

    instrumentPanel.onClick = [this]
    {
        auto* pad = session.findSelectedPadTrack();

        // The card also gets bounds for other pad kinds, so the kind is checked at the click: a
        // MIDI instrument pad opens nothing.
        if (pad != nullptr && pad->sourceKind() == domain::PadTrackSourceKind::instrumentPlugin && onOpenInstrument)
            onOpenInstrument (pad->id());
    };

    // Runs last, once the steppers, buttons and overlays it may touch exist and are wired.
    refreshFromSession();
}

PadDetailsComponent::~PadDetailsComponent()
{
    hideOverlay (renameOverlay.get());
    hideOverlay (resampleOverlay.get());
    playheadAnimation.reset();
    stopTimer();
    // Done before the members are destroyed, so that a loss of focus during teardown can't reach
    // textEditorFocusLost and commit an edit.
    bpmEditor.removeListener (this);

    // An open automation menu of a stepper calls back into this panel: close it first.
    if (menuOverlay != nullptr)
        menuOverlay->dismiss();

    // A registration left behind would have the session or theme call into a destroyed panel.
    session.removeListener (this);
    theme.removeListener (this);
}

// A template because the waveform and the steppers are different types that offer callbacks of the
// same names. The wrappers read the panel's hooks when they run, so a hook assigned after
// construction still takes effect. Unset hooks answer differently: hasAutomation gives false, but
// canMapMidi gives true.
template <typename Editor> void PadDetailsComponent::forwardAutomationCallbacks (Editor& editor)
{
    editor.onEditAutomation = [this] (const juce::String& name)
    {
        if (onEditAutomation)
            onEditAutomation (name);
    };
    editor.hasAutomation = [this] (const juce::String& name) { return hasAutomation ? hasAutomation (name) : false; };
    editor.onRemoveAutomation = [this] (const juce::String& name)
    {
        if (onRemoveAutomation)
            onRemoveAutomation (name);
    };
    editor.canMapMidi = [this] (const juce::String& name) { return canMapMidi ? canMapMidi (name) : true; };
    editor.onMapMidi = [this] (const juce::String& name)
    {
        if (onMapMidi)
            onMapMidi (name);
    };
}

void PadDetailsComponent::notifyGestureStarted()
{
    if (onParameterGestureStarted)
        onParameterGestureStarted();
}

void PadDetailsComponent::notifyGestureEnded()
{
    if (onParameterGestureEnded)
        onParameterGestureEnded();
}

void PadDetailsComponent::wireWaveform()
{
    waveform.onRegionChanged = [this] (domain::SampleRegion region)
    {
        if (auto* pad = session.findSelectedPadTrack())
            session.requestPadSampleRegionSnap (pad->id(), region);
    };

    waveform.onEnvelopeChanged = [this] (domain::AdsrEnvelope envelope)
    {
        if (auto* pad = session.findSelectedPadTrack())
            session.setPadAdsr (pad->id(), envelope);
    };

    waveform.onLoopRangeChanged = [this] (double start, double end)
    {
        // The loop callbacks change just their own fields of the settings passed in, so moving the
        // loop's ends leaves the crossfade, the release and the active flag as they are.
        editSelectedSampleLoop (
            [start, end] (domain::SampleLoopSettings& loop)
            {
                loop.loopStartNormalized = start;
                loop.loopEndNormalized = end;
            });
    };

    waveform.onLoopActiveChanged = [this] (bool active)
    {
        editSelectedSampleLoop ([active] (domain::SampleLoopSettings& loop) { loop.loopActive = active; });
        // The switch is the one loop edit here followed by a stepper update, as LOOP has a stepper
        // of its own.
        updateParameterSteppers (session.findSelectedPadTrack());
    };

    waveform.onLoopCrossfadeChanged = [this] (double seconds)
    { editSelectedSampleLoop ([seconds] (domain::SampleLoopSettings& loop) { loop.crossfadeSeconds = seconds; }); };

    waveform.onLoopReleaseChanged = [this] (double release) {
        editSelectedSampleLoop ([release] (domain::SampleLoopSettings& loop) { loop.loopReleaseNormalized = release; });
    };

    waveform.onChopCueMoved = [this] (int index, double position)
    {
        if (auto* pad = session.findSelectedPadTrack())
            session.movePadChopCue (pad->id(), index, position);
    };

    waveform.onChopCueSelected = [this] (int sliceNumber)
    {
        if (auto* pad = session.findSelectedPadTrack())
        {
            // Stored before the hook runs, so code called from it already finds the new slice.
            // Without a selected pad the slice stays as it was.
            selectedSlice = sliceNumber;

            if (onSliceSelected)
                onSliceSelected (pad->id(), sliceNumber);
        }
    };

    waveform.onEditBegin = [this] { notifyGestureStarted(); };
    waveform.onEditEnd = [this] { notifyGestureEnded(); };
    waveform.onResetParameter = [this] (const juce::String& name) { resetWaveformParameter (name); };
    forwardAutomationCallbacks (waveform);
    waveform.onDragOut = [this] (const juce::MouseEvent& event) { startTimelineRenderDrag (event); };
}

void PadDetailsComponent::startTimelineRenderDrag (const juce::MouseEvent& event)
{
    const auto* pad = session.findSelectedPadTrack();
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // findSample returns null for a null pad, so this check also covers the dereference of pad
    // below. Pads without a sample start no drag, nor does a panel outside a drag container.
    if (findSample (pad) == nullptr || container == nullptr || ! dragStarter)
        return;

    dragStarter (*container, makePadTimelineRenderDescription (pad->id(), padTimelineRenderLabel (*pad)),
                 makePadSongDragImage (theme, padNumberText (*pad), songDragImageWidth), event);
}

void PadDetailsComponent::wireSteppers()
{
    static const char* const captions[]{"PAGE", "TYPE", "POLY", "PITCH", "LOOP", "ADSR", "MUTE"};

    // Slots count from 1, captions from 0: slot 4 is PITCH at index 3.
    for (int slot = 1; slot <= 7; ++slot)
    {
        auto& stepper = getStepper (slot);
        stepper.setCaption (captions[slot - 1]);
        // The slot is captured by value, as the loop variable is gone by the time a step arrives.
        stepper.onStep = [this, slot] (int delta) { handleStep (slot, delta); };

        // PAGE keeps the callbacks below unset, so stepping it is not reported as a parameter
        // gesture and it offers no reset or automation through this panel.
        if (slot == 1)
            continue;

        stepper.onStepGestureStarted = [this] { notifyGestureStarted(); };
        stepper.onStepGestureEnded = [this] { notifyGestureEnded(); };
        stepper.onReset = [this, slot] { resetParameterStepper (slot); };
        forwardAutomationCallbacks (stepper);
    }

    // LATENCY of a MIDI instrument pad is typed here; other pads ignore a typed text.
    auto& fourth = getStepper (4);
    fourth.setAllowedCharacters ("0123456789");
    fourth.onTextCommitted = [this] (const juce::String& text)
    {
        auto* pad = session.findSelectedPadTrack();

        if (pad != nullptr && pad->sourceKind() == domain::PadTrackSourceKind::midiInstrument)
            setMidiLatency (leadingDigitsValue (text));
    };
}

void PadDetailsComponent::addSampleActionButton (const juce::String& text, int optionId)
{
    // The list owns the button through a pointer, so the reference captured below stays valid when
    // the vector grows and moves its elements.
    auto& button = *sampleActionButtons.emplace_back (std::make_unique<Button> (theme, text));
    addChildComponent (button);
    // Lets code that walks the list tell the option without comparing texts.
    button.getProperties().set ("optionId", optionId);
    button.onClick = [this, optionId, &button] { performSampleOption (optionId, button); };
}

void PadDetailsComponent::addInstrumentActionButton (const juce::String& text, int optionId)
{
    auto& button = *instrumentActionButtons.emplace_back (std::make_unique<Button> (theme, text));
    addChildComponent (button);
    // Instrument options get no button passed along, unlike sample options, which receive the one
    // that was clicked.
    button.onClick = [this, optionId] { performInstrumentOption (optionId); };
}

void PadDetailsComponent::applyBpmEditorColours()
{
    bpmEditor.setColour (juce::TextEditor::backgroundColourId,
                         theme.getColour (ThemeColourRole::inactiveControlBackground));
    bpmEditor.setColour (juce::TextEditor::outlineColourId, theme.getColour (ThemeColourRole::accent));
    bpmEditor.setColour (juce::TextEditor::focusedOutlineColourId, theme.getColour (ThemeColourRole::accent));
    bpmEditor.setColour (juce::TextEditor::textColourId, theme.getColour (ThemeColourRole::primaryText));
    bpmEditor.setColour (juce::TextEditor::highlightColourId,
                         theme.getColour (ThemeColourRole::accent).withAlpha (0.35f));
    bpmEditor.setColour (juce::TextEditor::highlightedTextColourId, theme.getColour (ThemeColourRole::primaryText));
    // The text colour set above applies to text added later; what is already in the editor must be
    // recoloured separately.
    bpmEditor.applyColourToAllText (theme.getColour (ThemeColourRole::primaryText));
}

//==============================================================================
ValueStepperComponent& PadDetailsComponent::getStepper (int slot) noexcept
{
    // Clamped before the subtraction, so a slot out of range gives the nearest stepper instead of
    // reading outside the array: 0 gives the first, 9 the seventh.
    return *steppers[static_cast<size_t> (std::clamp (slot, 1, 7) - 1)];
}

const domain::AudioSampleSource* PadDetailsComponent::findSample (const domain::PadTrack* pad) noexcept
{
    // The result points into the pad, so use it at once and don't keep it across edits. Null
    // stands for both no pad and a pad without a sample, which lets callers pass a lookup result
    // straight in.
    return pad != nullptr && pad->source().audioSample.has_value() ? &*pad->source().audioSample : nullptr;
}

bool PadDetailsComponent::playsInstrument (const domain::PadTrack& pad) noexcept
{
    return pad.sourceKind() == domain::PadTrackSourceKind::instrumentPlugin ||
           pad.sourceKind() == domain::PadTrackSourceKind::midiInstrument;
}

bool PadDetailsComponent::isSelectedPad (const domain::PadTrackId& padTrackId) const
{
    return padTrackId.text() == session.getSelectedPadTrackId().text();
}

PadDetailsPadKind PadDetailsComponent::selectedPadKind() const
{
    const auto* pad = session.findSelectedPadTrack();

    // The sample is tested before the source kind, so a pad that has one is laid out as a sample
    // pad whatever its kind. No selected pad counts as empty.
    if (findSample (pad) != nullptr)
        return PadDetailsPadKind::sample;

    return pad != nullptr && playsInstrument (*pad) ? PadDetailsPadKind::instrument : PadDetailsPadKind::empty;
}

void PadDetailsComponent::showTransientStatus (const juce::String& text)
{
    transientStatusText = text;
    // The text expires by time instead of being cleared by the delayed call. With a duration T, a
    // message at 0 and another at T/2, the repaint due at T finds an end of 1.5 T and keeps the
    // second message.
    transientStatusUntil = clock->nowMilliseconds() + transientStatusMs;
    repaint();

    // The text vanishes at the next paint after its time; this repaint makes sure one comes.
    clock->callAfter (transientStatusMs,
                      [safeThis = juce::Component::SafePointer<PadDetailsComponent> (this)]
                      {
                          // The pointer turns null if the panel is deleted before the delay is
                          // over.
                          if (safeThis != nullptr)
                              safeThis->repaint();
                      });
}

void PadDetailsComponent::showStatusText (const juce::String& text)
{
    showTransientStatus (text);
}

juce::String PadDetailsComponent::getShownStatusText() const
{
    // The strict comparison means that the text is already gone at its exact end time, so a
    // repaint landing on that moment removes it.
    return transientStatusText.isNotEmpty() && transientStatusUntil > clock->nowMilliseconds() ? transientStatusText
                                                                                               : juce::String();
}

//==============================================================================
void PadDetailsComponent::setAudioAssetResolver (AudioAssetResolver resolver)
{
    audioAssetResolver = std::move (resolver);
    // Refreshes at once, so the pad on show needn't wait for the next session change to use the
    // new resolver.
    refreshFromSession();
}

void PadDetailsComponent::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;

    // Null detaches the engine; the playhead is hidden rather than left at its last position.
    if (auditionEngine == nullptr)
        waveform.hidePlayhead();

    updateTimerState();
    updatePlayheadAnimationState();
}

void PadDetailsComponent::setChoiceProviders (MidiOutputChoicesProvider midiOutputs,
                                              AudioInputChoicesProvider audioInputs)
{
    midiOutputChoicesProvider = std::move (midiOutputs);
    audioInputChoicesProvider = std::move (audioInputs);
    refreshFromSession();
}

void PadDetailsComponent::setDropdownOverlay (DropdownMenuOverlay* overlay)
{
    // Kept for dismissing menus on a selection change and in the destructor, so the overlay must
    // outlive the panel or be reset to null first.
    menuOverlay = overlay;

    // Starts at 2 because PAGE has no reset or automation callbacks for a menu to call.
    for (int slot = 2; slot <= 7; ++slot)
        getStepper (slot).setDropdownMenuOverlay (overlay);

    waveform.setDropdownMenuOverlay (overlay);
}

void PadDetailsComponent::setPlayheadTimerDriven (bool timerDriven)
{
    if (playheadTimerDriven == timerDriven)
        return;

    playheadTimerDriven = timerDriven;
    updateTimerState();
    updatePlayheadAnimationState();
}

void PadDetailsComponent::setWorkspaceVisible (bool visible)
{
    workspaceVisible = visible;
    updateTimerState();
    updatePlayheadAnimationState();
}

void PadDetailsComponent::setFileDropHighlight (bool highlighted)
{
    waveform.setDropHighlight (highlighted);
}

bool PadDetailsComponent::isPointInWaveform (juce::Point<int> point) const
{
    // The point has to be in this panel's coordinates, the same ones the child's bounds use.
    return waveform.getBounds().contains (point);
}

//==============================================================================
void PadDetailsComponent::selectionChanged (runtime::ProjectSession&)
{
    // A menu opened for the former pad would act on the new one, since the callbacks look up the
    // selection when they run.
    if (menuOverlay != nullptr)
        menuOverlay->dismiss();

    // False discards the typed tempo, as Escape does; committing now could write it to the newly
    // selected pad.
    endBpmEdit (false);
    transientStatusText.clear();
    waveform.cancelOperationOverlay();
    waveform.resetView();
    sessionRefresh.request();
    updateTimerState();
}

void PadDetailsComponent::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId padTrackId)
{
    // Changes to other pads are not on show here, so they cost no refresh.
    if (! isSelectedPad (padTrackId))
        return;

    sessionRefresh.request();
    updateTimerState();
}

void PadDetailsComponent::transportHardStopped (runtime::ProjectSession&)
{
    waveform.hidePlayhead();
}

void PadDetailsComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &bpmEditor)
        endBpmEdit (true);
}

void PadDetailsComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &bpmEditor)
        endBpmEdit (false);
}

void PadDetailsComponent::textEditorFocusLost (juce::TextEditor& editor)
{
    // Clicking elsewhere commits like Return. Closing the editor can itself take the focus away,
    // so this may arrive while Return or Escape is already ending the edit.
    if (&editor == &bpmEditor)
        endBpmEdit (true);
}

void PadDetailsComponent::themeChanged()
{
    // The editor holds its own copies of the colours, so a repaint alone would leave it in the old
    // theme.
    applyBpmEditorColours();
    repaint();
}

//==============================================================================
void PadDetailsComponent::resized()
{
    // The layout depends on the kind of the selected pad as well as on the size, so it has to be
    // run again when the kind changes.
    const auto layout = computePadDetailsLayout (getLocalBounds(), wideLayout, selectedPadKind());

    browseButton.setBounds (layout.browseButton);
    padTypeButton.setBounds (layout.padTypeButton);
    optionsButton.setBounds (layout.optionsButton);
    waveform.setBounds (layout.waveform);
    instrumentPanel.setBounds (layout.instrumentCard);

    for (size_t i = 0; i < steppers.size(); ++i)
        steppers[i]->setBounds (layout.steppers[i]);

    layoutActionButtons (layout.actionButtonArea);
}

void PadDetailsComponent::layoutActionButtons (juce::Rectangle<int> area)
{
    // The first sample button decides for the whole list. If it were hidden while others showed,
    // the instrument list would be laid out instead.
    const auto useSampleButtons = ! sampleActionButtons.empty() && sampleActionButtons.front()->isVisible();
    const auto& chosen = useSampleButtons ? sampleActionButtons : instrumentActionButtons;

    std::vector<Button*> visible;

    for (const auto& button : chosen)
        if (button->isVisible())
            visible.push_back (button.get());

    // Both lists are emptied first, so a button that is not placed below keeps no old bounds.
    for (const auto* list : {&sampleActionButtons, &instrumentActionButtons})
        for (const auto& button : *list)
            button->setBounds ({});

    const auto rows = computePadActionButtonRows (area, static_cast<int> (visible.size()));

    // Rows index the visible buttons directly, so there must be no more rows than the count passed
    // in.
    for (size_t j = 0; j < rows.size(); ++j)
        visible[j]->setBounds (rows[j]);
}

void PadDetailsComponent::paint (juce::Graphics& g)
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return;

    const auto header = headerLayout();

    g.setColour (theme.getColour (ThemeColourRole::padSelectedText));
    drawFittedLine (g, getShownTitle(), header.titleArea, juce::Justification::centredLeft);

    const auto rowFont = makeUiFont (10.0f, juce::Font::bold);
    const auto* sample = findSample (pad);
    const auto missing =
        sample != nullptr && waveform.getPreviewModel().getStatus() == audio::WaveformPreviewModel::Status::Missing;

    g.setColour (theme.getColour (ThemeColourRole::secondaryText));
    drawSpacedTextLeft (g, "SOURCE", header.sourceLabelArea, rowFont, headerTracking);

    // The default also serves a pad with no source: it reads "Audio Sample" too, but in the
    // empty-pad colour, because present stays false.
    juce::String sourceText = missing ? "MISSING ASSET" : "Audio Sample";
    auto present = sample != nullptr && ! missing;

    if (pad->sourceKind() == domain::PadTrackSourceKind::instrumentPlugin)
        sourceText = "VST Instrument";
    else if (pad->sourceKind() == domain::PadTrackSourceKind::midiInstrument)
        sourceText = "Midi Instrument";

    present = present || playsInstrument (*pad);

    g.setColour (theme.getColour (present ? ThemeColourRole::accent : ThemeColourRole::padEmptyText));
    drawSpacedTextLeft (g, sourceText, header.sourceTextArea, rowFont, headerTracking);
    sourceTextBounds = header.sourceTextArea;
    // Cleared before the early returns below, so a double click can't open the tempo editor where
    // no tempo is drawn.
    bpmValueBounds = {};

    if (sample == nullptr || missing || ! sample->analysis.has_value())
        return;

    const auto bpmText = formatBpm (sample->analysis->bpm);
    const auto keyText = padKeyText (*sample->analysis);
    // The trailing space in "BPM " is measured with the label and makes the gap before the number.
    const auto placed = placePadTempoAndKey (header, {spacedTextWidth (rowFont, "SOURCE", headerTracking),
                                                      spacedTextWidth (rowFont, sourceText, headerTracking),
                                                      spacedTextWidth (rowFont, "BPM ", headerTracking),
                                                      spacedTextWidth (rowFont, bpmText, headerTracking),
                                                      spacedTextWidth (rowFont, keyText, headerTracking)});

    if (! placed.shown)
        return;

    g.setColour (theme.getColour (ThemeColourRole::secondaryText));
    drawSpacedTextLeft (g, "BPM ", placed.bpmLabelArea, rowFont, headerTracking);
    drawSpacedTextLeft (g, bpmText, placed.bpmValueArea, rowFont, headerTracking);
    drawSpacedTextLeft (g, keyText, placed.keyArea, rowFont, headerTracking);
    // The clickable rectangle comes from the layout separately from the one the number is drawn
    // in.
    bpmValueBounds = placed.bpmValueBounds;
}

PadDetailsHeaderLayout PadDetailsComponent::headerLayout() const
{
    auto header = computePadDetailsHeader (getLocalBounds());

    // In the wide layout the action column (BROWSE first) starts at the panel's top: the
    // header's texts end where the main area does, never under those buttons.
    const auto kind = selectedPadKind();
    const auto mainRight =
        getLocalBounds().getX() + computePadDetailsLayout (getLocalBounds(), wideLayout, kind).mainWidth;

    // Pulls the right edges in to the main area without letting a width go negative: an area from
    // 10 to 300 ends at 220 if the main area does, and shrinks to nothing at 10 if that ends at 5.
    for (auto* area : {&header.titleArea, &header.sourceLabelArea, &header.sourceTextArea})
        area->setRight (std::max (area->getX(), std::min (area->getRight(), mainRight)));

    // Follows the narrowed title, so placePadTempoAndKey, which receives this header, isn't given
    // a wider line than there is.
    header.textWidth = std::min (header.textWidth, header.titleArea.getWidth());
    return header;
}

FittedLine PadDetailsComponent::getShownTitle() const
{
    const auto* pad = session.findSelectedPadTrack();

    if (pad == nullptr)
        return {};

    // A long pad name shrinks, then ends with an ellipsis before the header's buttons.
    constexpr float smallestTitleFraction = 0.76f;
    const auto header = headerLayout();
    return fitTextToWidth (makeUiFont (header.titleFontSize, juce::Font::bold),
                           "PAD " + padNumberText (*pad) + " - " + juce::String (pad->name()),
                           static_cast<float> (header.titleArea.getWidth()), smallestTitleFraction);
}

// Drawn after the children, so the message lies over the waveform and buttons. It is paint and not
// a component, so clicks still reach what is underneath.
void PadDetailsComponent::paintOverChildren (juce::Graphics& g)
{
    const auto text = getShownStatusText();

    if (text.isEmpty())
        return;

    // One pixel less in both directions, kept centred, leaves half a pixel on each side: a width
    // of 200 becomes 199.
    const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (static_cast<float> (getWidth()) - 1.0f,
                                                                        static_cast<float> (getHeight()) - 1.0f);
    g.setColour (theme.getColour (ThemeColourRole::panelBackground).withAlpha (0.92f));
    g.fillRoundedRectangle (area, 7.0f);
    g.setColour (theme.getColour (ThemeColourRole::accent));
    drawSpacedText (g, text, getLocalBounds(), makeUiFont (13.0f, juce::Font::bold), headerTracking);
}

void PadDetailsComponent::mouseDown (const juce::MouseEvent& event)
{
    // Tests the area recorded by the last paint, and opens the menu at the pointer instead of at
    // the PAD TYPE button.
    if (event.mods.isPopupMenu() && sourceTextBounds.contains (event.getPosition()))
        showSourceTypeMenuAt (event.getPosition());
}

void PadDetailsComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    // An empty rectangle contains no point, so this does nothing while no tempo is shown.
    if (bpmValueBounds.contains (event.getPosition()))
        beginBpmEdit();
}

void PadDetailsComponent::visibilityChanged()
{
    // Covers the panel's own visibility; the workspace around it reports separately through
    // setWorkspaceVisible.
    updateTimerState();
}

} // namespace qo::ui
