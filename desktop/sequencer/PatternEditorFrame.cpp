/*
 * Holds what a pattern editing page needs around its grid: the current pattern, the sidebar's
 * steppers, the options menu, the pad column and the pattern card that can be dragged out. The
 * page stores only the pattern's id and looks the pattern up in the engine when needed. Edits go
 * through the session, then a refresh settles the current pattern again and rewrites the steppers.
 * Session notifications lead to the same refresh, which therefore has to cope with being called
 * from inside itself. Call finishConstruction once the page is built, and layoutFrame before
 * painting or mouse input.
 */
#include "desktop/sequencer/PatternEditorFrame.h"

#include "audio/engine/EngineTransport.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/EditorPageWiring.h"
#include "desktop/sequencer/PatternDragDescription.h"
#include "desktop/sequencer/PatternPreview.h"
#include "desktop/sequencer/PatternStepRules.h"
#include "desktop/sequencer/SequencerDisplayNames.h"
#include "desktop/sequencer/UiClockGestureTimer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    // Entry i becomes the caption of stepper i, so this order has to agree with the stepper index
    // constants.
    constexpr std::array<const char*, PatternEditorFrame::stepperCount> stepperCaptions{
        "PATTERN", "TEMPO", "BARS", "SIG", "TIMING", "SWING", "HUMANIZE", "PAD PROP"};

    // A nested refresh asks for another round; more than a few means two listeners keep
    // answering each other, and the page stops there with what it has.
    constexpr int maximumRefreshRounds = 4;

    // The TEMPO stepper moves in whole BPM within the engine's tempo range.
    constexpr int lowestStepperTempo = static_cast<int> (audio::EngineTransport::minTempoBpm);
    constexpr int highestStepperTempo = static_cast<int> (audio::EngineTransport::maxTempoBpm);
} // namespace

PatternEditorFrame::PatternEditorFrame (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                        ui::UiClockFactory clocks)
    : theme (themeToUse)
    , session (sessionToUse)
    , pads (themeToUse, sessionToUse, ui::PadsWorkspaceComponent::LayoutMode::desktop, false, clocks)
    , optionsButton (themeToUse, "...")
    , renameOverlay (themeToUse)
{
    // Both registrations are undone in the destructor; the theme and the session must outlive the
    // page.
    theme.addListener (this);
    session.addListener (this);

    // Only the pads page's pad column shows, through its holder.
    padsHolder.setInterceptsMouseClicks (false, true);
    padsHolder.addAndMakeVisible (pads);
    addAndMakeVisible (padsHolder);
    // The page shows the row bank of the requested pad before its own callback runs, because the
    // follow function is called first.
    forwardPadsPageRequests (pads, *this, session, [this] (const domain::PadTrackId& pad) { followPadRequest (pad); });

    optionsButton.onClick = [this] { showPatternOptions(); };
    addAndMakeVisible (optionsButton);

    for (size_t i = 0; i < steppers.size(); ++i)
    {
        // Each stepper owns a gesture timer with a clock of its own, so repeats on one do not
        // depend on another.
        steppers[i] = std::make_unique<ui::ValueStepperComponent> (
            theme, std::make_unique<UiClockGestureTimer> (ui::makeUiClock (clocks)));
        steppers[i]->setCaption (stepperCaptions[i]);
        addAndMakeVisible (*steppers[i]);
    }

    // These two stay hidden but are still wired and refreshed like the others, so their indexes
    // and values hold.
    steppers[tempoStepper]->setVisible (false);
    steppers[signatureStepper]->setVisible (false);
    wireValueSteppers();
}

PatternEditorFrame::~PatternEditorFrame()
{
    // An open menu is anchored to this page's options button, so it is dismissed before the button
    // is destroyed.
    if (menuOverlay != nullptr)
        menuOverlay->dismiss();

    session.removeListener (this);
    theme.removeListener (this);
}

void PatternEditorFrame::finishConstruction()
{
    // Adding the overlay this late puts it above the children added before. It stays invisible
    // until a rename shows it.
    addChildComponent (renameOverlay);
    refreshFromProject();
    repaint();
}

//==============================================================================
void PatternEditorFrame::setAuditionEngine (audio::PadAuditionEngine* engineToUse)
{
    // The engine is not owned and may be null; the pads page gets the same pointer before the
    // refresh, so both work on one engine.
    engine = engineToUse;
    pads.setAuditionEngine (engineToUse);
    refreshFromProject();
}

void PatternEditorFrame::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    // A menu left open in the old overlay would no longer be reachable from here. Setting the same
    // overlay again leaves its menu open.
    if (menuOverlay != nullptr && menuOverlay != overlay)
        menuOverlay->dismiss();

    menuOverlay = overlay;
    pads.setDropdownMenuOverlay (overlay);
}

void PatternEditorFrame::setPageActive (bool active)
{
    pageActive = active;

    // Only activation refreshes; a page being left keeps its last state.
    if (active)
        refreshFromProject();
}

bool PatternEditorFrame::isPresented() const
{
    // Either sign is enough: the flag set by the host, or the component really being on screen.
    return pageActive || isShowing();
}

void PatternEditorFrame::refreshFromProject()
{
    // A call from inside a running refresh only leaves a request, so the rounds below do not
    // recurse.
    if (refreshDepth > 0)
    {
        refreshAgain = true;
        return;
    }

    ++refreshDepth;

    for (int round = 0; round < maximumRefreshRounds; ++round)
    {
        // The request is cleared before the work starts, so one that arrives during this round is
        // kept for the next. If round 1 triggers a notification and round 2 does not, the loop
        // ends after two rounds.
        refreshAgain = false;
        resolveCurrentPattern();
        refreshValueSteppers();
        refreshPage();

        if (! refreshAgain)
            break;
    }

    --refreshDepth;
    repaint();
}

//==============================================================================
sequencer::Tick PatternEditorFrame::stepTicks() const
{
    const auto* pattern = currentPattern();
    // Without a pattern, callers still get a step they can lay out a grid with.
    return pattern != nullptr ? pattern->geometry().stepTicks : defaultStepTicks;
}

const sequencer::Pattern* PatternEditorFrame::currentPattern() const
{
    // The lookup is repeated on each call, so a pattern removed from the store reads as null and
    // no stale pointer is kept. Id 0 stands for no pattern.
    return engine != nullptr && currentPatternId != 0 ? engine->getPatternEngine().findPattern (currentPatternId)
                                                      : nullptr;
}

int PatternEditorFrame::selectedGroupIndex() const
{
    return patternGroupIndexForSelection (session.getSelectedGroupIndex());
}

int PatternEditorFrame::patternIndexInGroup() const
{
    // A pattern found here also proves that the engine is set. The result is -1 without a pattern,
    // which the selecting methods treat as the first place.
    return currentPattern() != nullptr ? engine->getPatternEngine().indexWithinGroup (currentPatternId) : -1;
}

void PatternEditorFrame::adoptPattern (std::uint64_t patternId)
{
    // Adopting the same pattern again does nothing, so currentPatternReplaced runs only on a real
    // change.
    if (patternId == currentPatternId)
        return;

    currentPatternId = patternId;
    currentPatternReplaced();
}

// Brings the current pattern in line with the selected group and returns true if it could stay. A
// pattern being played in that group comes first, then the present one if it belongs there, then
// the pattern at the same place in the new group. From index 2 in one group, the page looks for
// index 2 in the next.
bool PatternEditorFrame::resolveCurrentPattern()
{
    if (engine == nullptr)
        return true;

    const auto group = selectedGroupIndex();
    const auto& patterns = engine->getPatternEngine();
    const auto* playing = patterns.findPattern (engine->getActivePlaybackPatternId());

    // A playing pattern counts only while the playback target is a pattern and it lies in the
    // selected group; otherwise the page would jump to a group the user has not selected.
    if (session.getActivePlaybackTarget().isPattern() && playing != nullptr && playing->groupIndex == group)
    {
        const auto same = playing->patternId == currentPatternId;
        adoptPattern (playing->patternId);
        return same;
    }

    const auto* current = currentPattern();

    if (current != nullptr && current->groupIndex == group)
        return true;

    // A hidden page follows the group quietly: telling the session would lay the pattern into
    // the active sequence while the user works on another page.
    const auto chosen = isPresented() ? selectPatternAt (group, patternIndexInGroup(), false)
                                      : adoptPatternAt (group, patternIndexInGroup());

    // With nothing at that place the page is left without a pattern. A refresh does not create
    // one; that is left to edits and selection changes.
    if (! chosen)
        adoptPattern (0);

    return false;
}

// Changes only the page's own state and does not notify the session. Returns false, leaving the
// current pattern alone, when the group is out of range or has no pattern at that place.
bool PatternEditorFrame::adoptPatternAt (int groupIndex, int index)
{
    if (engine == nullptr || groupIndex < 0 || groupIndex >= sequencer::groupCount)
        return false;

    const auto patternId = engine->getPatternEngine().patternIdInGroupAt (groupIndex, std::max (0, index));

    if (patternId == 0)
        return false;

    adoptPattern (patternId);
    return true;
}

// Makes the pattern at a place in a group current for both page and session. If there is none and
// `create` is set, a new one is made; a failure returns false before anything is adopted.
bool PatternEditorFrame::selectPatternAt (int groupIndex, int index, bool create)
{
    if (engine == nullptr || groupIndex < 0 || groupIndex >= sequencer::groupCount)
        return false;

    const auto place = std::max (0, index);
    auto patternId = engine->getPatternEngine().patternIdInGroupAt (groupIndex, place);

    if (patternId == 0)
    {
        // Places count from 0 and names from 1, so a pattern created for place 2 gets the default
        // name for 3.
        if (! create || ! session.createPattern (*engine, sequencer::defaultPatternName (place + 1), patternId))
            return false;

        const auto* made = engine->getPatternEngine().findPattern (patternId);

        // The new pattern may have been put in another group than the one asked for, so it is
        // moved when the two differ.
        if (made != nullptr && made->groupIndex != groupIndex)
            session.setPatternGroup (*engine, patternId, groupIndex);
    }

    // The page takes the pattern before telling the session, so the refresh its notification
    // brings finds it current and asks nothing more.
    adoptPattern (patternId);

    // When a pattern is the playback target, playback has to move along with the selection;
    // otherwise only the selection is told.
    if (session.getActivePlaybackTarget().isPattern())
        session.setPlaybackPattern (*engine, patternId);
    else
        session.selectPattern (*engine, patternId);

    return true;
}

// Gives edits a pattern to work on, creating one in the selected group if needed. A current
// pattern from another group does not count, so an edit cannot land outside the selected group.
bool PatternEditorFrame::ensureGroupPattern()
{
    if (engine == nullptr)
        return false;

    const auto* current = currentPattern();
    const auto group = selectedGroupIndex();

    if (current != nullptr && current->groupIndex == group)
        return true;

    return selectPatternAt (group, patternIndexInGroup(), true);
}

juce::String PatternEditorFrame::patternNumberText() const
{
    // An id whose pattern no longer exists is passed on as 0, so the text does not refer to a
    // stale id.
    return desktop::patternNumberText (engine, currentPattern() != nullptr ? currentPatternId : 0);
}

juce::String PatternEditorFrame::patternTitleText() const
{
    return pagePatternDisplayName (engine, currentPattern() != nullptr ? currentPatternId : 0);
}

//==============================================================================
void PatternEditorFrame::setRowOffset (int offset)
{
    // Only two offsets exist, one for each bank of eight rows: 5 becomes 0 and 12 becomes 8.
    rowOffset = offset < 8 ? 0 : 8;
}

void PatternEditorFrame::followPadRequest (const domain::PadTrackId& pad)
{
    if (pad.pad() == 0)
        return;

    // Pad numbers start at 1 here, so pad 8 still belongs to the first bank and pad 9 opens the
    // second.
    setRowOffset (pad.pad() <= 8 ? 0 : 8);
}

void PatternEditorFrame::selectionChanged (runtime::ProjectSession&)
{
    // Runs before the pattern can change, while the page still holds its old one.
    selectionChanging();

    // A selected group without a pattern at the same place gets a new one here, because `create`
    // is true. This is limited to a presented page with a pattern as playback target, and is held
    // back during a project operation so that nothing is added in the middle of it.
    if (engine != nullptr && isPresented() && ! session.isProjectOperationInProgress() &&
        session.getActivePlaybackTarget().isPattern())
    {
        const auto* current = currentPattern();

        if (current == nullptr || current->groupIndex != selectedGroupIndex())
            selectPatternAt (selectedGroupIndex(), patternIndexInGroup(), true);
    }

    const auto& selectedPad = session.getSelectedPadTrackId();

    // The pad's group counts from 1 and the page's from 0, so a pad of group 3 matches index 2.
    // Pads of other groups do not move the rows.
    if (followsSessionPadSelection() && selectedPad.pad() != 0 &&
        static_cast<int> (selectedPad.group()) == selectedGroupIndex() + 1)
        followPadRequest (selectedPad);

    refreshFromProject();
}

//==============================================================================
void PatternEditorFrame::wireValueSteppers()
{
    // The two callbacks bracket the steps of one gesture, so a host can treat a held button as a
    // single edit. Either may be empty.
    for (auto& stepper : steppers)
    {
        stepper->onStepGestureStarted = [this]
        {
            if (beginSequencerEdit)
                beginSequencerEdit();
        };
        stepper->onStepGestureEnded = [this]
        {
            if (commitSequencerEdit)
                commitSequencerEdit();
        };
    }

    steppers[patternStepper]->onStep = [this] (int delta)
    {
        stepPattern (delta);
        refreshFromProject();
    };
    steppers[tempoStepper]->onStep = [this] (int delta)
    {
        // The tempo is rounded before the step is added, so 120.4 goes to 121 and not to 121.4.
        if (engine != nullptr)
            session.setTempo (*engine, std::clamp (juce::roundToInt (engine->getTempoBpm()) + delta, lowestStepperTempo,
                                                   highestStepperTempo));

        refreshFromProject();
    };
    steppers[barsStepper]->onStep = [this] (int delta)
    {
        editPattern (
            [this, delta] (std::uint64_t id)
            {
                // The pattern is read inside the edit, after editPattern has made sure there is
                // one, so the pointer is valid and belongs to the id passed in.
                const auto* pattern = currentPattern();
                // The lower limit comes from the pattern's own geometry and is not always 1 bar,
                // so it is read again for each step.
                const auto minimum = pattern->geometry().minimumBars;
                session.setPatternBars (*engine, id,
                                        std::clamp (pattern->bars + delta, minimum, sequencer::maxPatternBars));
            });
    };
    steppers[signatureStepper]->onStep = [this] (int delta)
    {
        editPattern (
            [this, delta] (std::uint64_t id)
            {
                const auto* pattern = currentPattern();
                const auto [numerator, denominator] =
                    steppedPatternSignature (pattern->signatureNumerator, pattern->signatureDenominator, delta);
                session.setPatternSignature (*engine, id, numerator, denominator);
            });
    };
    steppers[timingStepper]->onStep = [this] (int delta)
    {
        editPattern (
            [this, delta] (std::uint64_t id)
            { session.setPatternQuantize (*engine, id, steppedPatternTiming (currentPattern()->timing, delta)); });
    };
    steppers[swingStepper]->onStep = [this] (int delta)
    {
        // Swing runs from 50 to 75; a step past either end stays at that end.
        editPattern (
            [this, delta] (std::uint64_t id)
            { session.setPatternSwing (*engine, id, std::clamp (currentPattern()->swingPercent + delta, 50, 75)); });
    };
    steppers[humanizeStepper]->onStep = [this] (int delta)
    {
        editPattern (
            [this, delta] (std::uint64_t id) {
                session.setPatternHumanize (*engine, id, std::clamp (currentPattern()->humanizePercent + delta, 0, 99));
            });
    };
    steppers[padProbabilityStepper]->onStep = [this] (int delta)
    {
        editPattern (
            [this, delta] (std::uint64_t id)
            {
                const auto pad = targetGlobalPadIndex();
                // A pad without a phrase counts as 0, so the first step up asks for 1, matching
                // the value the stepper shows.
                const auto* phrase = engine->getPatternEngine().findPadPhrase (id, pad);
                const auto now = phrase != nullptr ? static_cast<int> (phrase->probabilityPercent) : 0;
                session.setPadPhraseProbability (*engine, id, pad, std::clamp (now + delta, 0, 99));
            });
    };
}

// Runs the edit on a pattern of the selected group, creating it first if necessary. The refresh
// follows even when no edit was possible, so the steppers show what is stored and not what was
// asked for.
void PatternEditorFrame::editPattern (const std::function<void (std::uint64_t)>& edit)
{
    if (ensureGroupPattern() && currentPattern() != nullptr)
        edit (currentPatternId);

    refreshFromProject();
}

void PatternEditorFrame::stepPattern (int delta)
{
    if (engine == nullptr)
        return;

    const auto group = selectedGroupIndex();
    const auto count = engine->getPatternEngine().patternCountInGroup (group);

    // In an empty group a step in either direction creates the first pattern.
    if (count == 0)
    {
        selectPatternAt (group, 0, true);
        return;
    }

    const auto index = patternIndexInGroup();
    // With three patterns and the last one current, index 2 plus 1 gives 3, which is past the end,
    // so a pattern is created at place 3. A larger step also creates just one, directly after the
    // last. Steps down stop at 0.
    const auto target = std::max (0, index >= 0 ? index + delta : delta);

    if (target < count)
        selectPatternAt (group, target, false);
    else if (delta > 0)
        selectPatternAt (group, count, true);
}

void PatternEditorFrame::refreshValueSteppers()
{
    const auto* pattern = currentPattern();
    const auto hasEngine = engine != nullptr;
    const auto set = [this] (int index, const juce::String& text, bool down, bool up)
    {
        auto& stepper = *steppers[static_cast<size_t> (index)];
        stepper.setValueText (text);
        stepper.setDecrementEnabled (down);
        stepper.setIncrementEnabled (up);
    };

    // The increment needs only an engine and has no upper limit, since a step past the last
    // pattern creates a new one.
    set (patternStepper, patternNumberText(), patternIndexInGroup() > 0, hasEngine);

    // The fallbacks here and below (120, 2 bars, 4/4, 1/16, 50 and 0) give the steppers a readable
    // value while there is no engine or pattern.
    const auto tempo = hasEngine ? juce::roundToInt (engine->getTempoBpm()) : 120;
    set (tempoStepper, juce::String (tempo), tempo > lowestStepperTempo, tempo < highestStepperTempo);

    const auto bars = pattern != nullptr ? static_cast<int> (pattern->bars) : 2;
    const auto minimumBars = pattern != nullptr ? pattern->geometry().minimumBars : 1;
    // Without a pattern the increment stays enabled, because the step itself creates the pattern
    // it edits.
    set (barsStepper, juce::String (bars), bars > minimumBars, pattern == nullptr || bars <= 7);

    set (signatureStepper,
         pattern != nullptr
             ? juce::String (pattern->signatureNumerator) + "/" + juce::String (pattern->signatureDenominator)
             : juce::String ("4/4"),
         hasEngine, hasEngine);

    const auto timing =
        pattern != nullptr ? juce::String (std::string (sequencer::quantizeName (pattern->timing))) : juce::String();
    set (timingStepper, timing.isNotEmpty() ? timing : juce::String ("1/16"), hasEngine, hasEngine);

    const auto swing = pattern != nullptr ? static_cast<int> (pattern->swingPercent) : 50;
    // The limit matches the clamp in the swing step: 74 can still go up to 75, and at 75 the
    // button is disabled.
    set (swingStepper, juce::String (swing), swing > 50, swing <= 74);

    const auto humanize = pattern != nullptr ? static_cast<int> (pattern->humanizePercent) : 0;
    set (humanizeStepper, juce::String (humanize), humanize > 0, humanize <= 98);

    // A pattern that was found implies an engine, so the engine can be used here without a check
    // of its own.
    const auto* phrase = pattern != nullptr
                             ? engine->getPatternEngine().findPadPhrase (currentPatternId, targetGlobalPadIndex())
                             : nullptr;
    const auto probability = phrase != nullptr ? static_cast<int> (phrase->probabilityPercent) : 0;
    set (padProbabilityStepper, juce::String (probability), probability > 0, probability <= 98);
}

//==============================================================================
void PatternEditorFrame::showPatternOptions()
{
    // Called before the overlay check, so the page hears of the button even when no menu can open.
    patternOptionStarting (0);

    if (menuOverlay == nullptr)
        return;

    // The choice can arrive after the page is gone; the safe pointer is null by then and the
    // choice is dropped.
    showEditorOptionsMenu (*menuOverlay, optionsButton, spacesOptionLabels(),
                           [safe = juce::Component::SafePointer (this)] (int id)
                           {
                               if (safe != nullptr)
                                   safe->handlePatternOption (id);
                           });
}

void PatternEditorFrame::handlePatternOption (int optionId)
{
    // Unknown ids are turned away first, because the next check may create a pattern as a side
    // effect.
    if (optionId != renameOption && optionId != duplicateOption && optionId != doubleOption && optionId != clearOption)
        return;

    if (engine == nullptr || ! ensureGroupPattern() || currentPattern() == nullptr)
        return;

    // Renaming leaves early: the new name arrives later through the overlay, whose callback does
    // its own refresh, so the start and done hooks do not run for it.
    if (optionId == renameOption)
    {
        renameCurrentPattern();
        return;
    }

    patternOptionStarting (optionId);
    auto done = false;

    if (optionId == duplicateOption)
    {
        std::uint64_t copy = 0;
        done = session.duplicatePattern (*engine, currentPatternId, copy);

        if (done)
        {
            // As in selectPatternAt, the page takes the copy before the session is told, so a
            // refresh caused by the notification already finds it current.
            adoptPattern (copy);

            if (session.getActivePlaybackTarget().isPattern())
                session.setPlaybackPattern (*engine, copy);
            else
                session.selectPattern (*engine, copy);
        }
    }
    else if (optionId == doubleOption)
    {
        done = session.doublePattern (*engine, currentPatternId);
    }
    else
    {
        done = session.clearPattern (*engine, currentPatternId);
    }

    // A failed operation skips both the done hook and the refresh.
    if (! done)
        return;

    patternOptionDone (optionId);
    refreshFromProject();
}

void PatternEditorFrame::renameCurrentPattern()
{
    // A name of only spaces counts as empty, and the editor then starts with the displayed title.
    const auto name = juce::String (currentPattern()->name).trim();
    renameOverlay.setBounds (getLocalBounds());
    // The id is captured when the overlay opens, so the new name goes to that pattern even if the
    // page has moved to another one by the time it is confirmed.
    renameOverlay.show (name.isNotEmpty() ? name : patternTitleText(),
                        [safe = juce::Component::SafePointer (this), id = currentPatternId] (juce::String newName)
                        {
                            if (safe == nullptr)
                                return;

                            if (safe->engine != nullptr)
                                safe->session.renamePattern (*safe->engine, id, newName.toStdString());

                            safe->refreshFromProject();
                        });
}

//==============================================================================
void PatternEditorFrame::layoutFrame (const PatternEditorRegions& regions)
{
    // The pads page lays itself out in the page's whole bounds; its holder shows only its pad
    // column.
    padsHolder.setBounds (regions.padColumn);
    // Subtracting the column's position makes the pads page's coordinates match this page's: with
    // the column at (10, 50), the pads page sits at (-10, -50) inside its holder, which clips the
    // rest.
    pads.setBounds (getLocalBounds() - regions.padColumn.getPosition());

    // The layout is kept because painting, hit testing and the drag image all read the card's
    // position from it.
    sidebarLayout = layoutPatternSidebar (regions.sidebar);
    optionsButton.setBounds (sidebarLayout.optionsButton);

    for (size_t i = 0; i < steppers.size(); ++i)
        steppers[i]->setBounds (sidebarLayout.steppers[i]);

    renameOverlay.setBounds (getLocalBounds());
}

bool PatternEditorFrame::hasPatternEvents() const
{
    const auto* pattern = currentPattern();
    // Phrases may exist without events, so the events themselves are checked and not just the
    // number of phrases.
    return pattern != nullptr && std::any_of (pattern->padPhrases.begin(), pattern->padPhrases.end(),
                                              [] (const auto& phrase) { return ! phrase.events.empty(); });
}

void PatternEditorFrame::paintFrame (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::desktopLowerWorkspaceBackground));

    const auto card = sidebarLayout.card;
    const juce::Rectangle<int> area{card.getX() + 2, card.getY() + 10, std::max (0, card.getWidth() - 4),
                                    std::max (0, card.getHeight() - 20)};
    const auto preview = patternCardPreviewArea (card);

    // With the margins above, the card must be wider than 52 px and higher than 56 px before a
    // preview is drawn. The event check also guarantees that the pattern dereferenced below
    // exists.
    if (area.getWidth() > 48 && area.getHeight() > 36 && preview.getHeight() > 20 && hasPatternEvents())
    {
        const auto& pattern = *currentPattern();
        drawPatternPreview (g, preview, patternTitleText(), pattern.bars, pattern.signatureNumerator,
                            pattern.signatureDenominator, pattern.groupIndex, collectPatternPreviewNotes (pattern),
                            theme, false);
    }

    if (! sidebarLayout.title.isEmpty())
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspacePrimaryText));
        ui::drawSpacedTextLeft (g, patternTitleText(), sidebarLayout.title, ui::makeUiFont (14.0f, juce::Font::bold),
                                1.0f);
    }
}

//==============================================================================
void PatternEditorFrame::mouseDown (const juce::MouseEvent& event)
{
    draggingPattern = false;
    dragStart = event.getPosition();
    // A drag can start only from the preview, and only with events to carry, since a description
    // without notes is refused by its reader.
    dragArmed = patternCardPreviewArea (sidebarLayout.card).contains (event.getPosition()) && hasPatternEvents();
}

void PatternEditorFrame::mouseDrag (const juce::MouseEvent& event)
{
    // The pointer must move more than 4 px, so a slightly shaky click does not start a drag. Once
    // one is running, further moves are ignored.
    if (! dragArmed || draggingPattern || event.getPosition().getDistanceFrom (dragStart) <= 4)
        return;

    startPatternDrag (event);
}

void PatternEditorFrame::mouseUp (const juce::MouseEvent&)
{
    dragArmed = false;
    draggingPattern = false;
}

void PatternEditorFrame::startPatternDrag (const juce::MouseEvent& event)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    const auto* pattern = currentPattern();

    // Leaving here keeps `draggingPattern` false, so a later move of the same press tries again.
    if (container == nullptr || pattern == nullptr)
        return;

    const auto imageArea = patternCardDragImageArea (sidebarLayout.card);

    if (imageArea.isEmpty())
        return;

    // The image starts out transparent, so whatever the preview does not paint lets the target
    // show through. The graphics context ends with its block, before the image is handed to the
    // container.
    juce::Image image (juce::Image::ARGB, imageArea.getWidth(), imageArea.getHeight(), true);
    {
        juce::Graphics g (image);
        drawPatternPreview (g, image.getBounds(), patternTitleText(), pattern->bars, pattern->signatureNumerator,
                            pattern->signatureDenominator, pattern->groupIndex, collectPatternPreviewNotes (*pattern),
                            theme, true);
    }

    // The offset runs from the pointer to the image's corner, so the image appears exactly over
    // the card: a corner at (20, 30) and a pointer at (50, 45) give (-30, -15).
    const auto offset = imageArea.getPosition() - event.getPosition();
    draggingPattern = true;
    // The drag stays within the application's own windows, as the external window option is off.
    // The description is built now, so later changes to the pattern do not reach it.
    container->startDragging (createPagePatternDragDescription (engine, currentPatternId), this,
                              juce::ScaledImage (image, 1.0), false, &offset, &event.source);
}

} // namespace qo::desktop
