/*
 * Keeps the editor windows of internal insert effects and runs what is inside them.
 * `showForInsert` looks the insert up in the session, drops the other unpinned windows, then
 * reuses or builds the window for that id. A window owns one content component, which works on its
 * own copy of the insert, picks the panel that handles the insert's type and feeds it stored and
 * automated values. The copy is read again on refreshes and on paint, and a missing insert leads
 * to a hidden window. Windows copy the callbacks when they are built, so the owner has to assign
 * them before the first show.
 */
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"

#include "desktop/mixer/InsertEffectNames.h"
#include "runtime/ProjectSession.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    using Type = domain::InsertEffectType;
    using Window = DesktopInsertEffectEditorModal::InternalEffectEditorWindow;

    // The result points into the chain the session returned, so callers test it or copy from it at
    // once and do not keep it. Null stands for a missing chain as well as for an unknown id.
    const domain::InsertEffectState* findInsert (const runtime::ProjectSession& session,
                                                 const runtime::MixerInsertTarget& target, const std::string& effectId)
    {
        if (const auto* chain = session.findInsertChain (target))
            for (const auto& insert : *chain)
                if (insert.id == effectId)
                    return &insert;

        return nullptr;
    }
} // namespace

//==============================================================================
DesktopInsertEffectEditorModal::DesktopInsertEffectEditorModal (ui::ThemeSettings& themeToUse,
                                                                runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
{
    setVisible (false);
    // Each window copies this function when it is built, so a replacement set later reaches only
    // windows created after it.
    delayedCall = [] (int milliseconds, std::function<void()> call)
    { juce::Timer::callAfterDelay (milliseconds, std::move (call)); };
}

DesktopInsertEffectEditorModal::~DesktopInsertEffectEditorModal()
{
    // The windows' contents commit pending edits through the callbacks while they go.
    windows.clear();
}

DesktopInsertEffectEditorModal::Callbacks DesktopInsertEffectEditorModal::makeCallbacks() const
{
    // The values are matched to the fields of `Callbacks` by position. Commit and cancel have the
    // same type, so swapping them would still compile.
    return {togglePlayback,        beginProjectEdit, commitProjectEdit, cancelProjectEdit,
            performUndoableAction, handleKeyPress,   focusAutomation,   beginMidiLearn};
}

Window* DesktopInsertEffectEditorModal::findWindow (const std::string& effectId) const
{
    for (const auto& window : windows)
        if (window != nullptr && window->getEffectId() == effectId)
            return window.get();

    return nullptr;
}

void DesktopInsertEffectEditorModal::showForInsert (const runtime::MixerInsertTarget& target, const juce::String& label,
                                                    const std::string& effectId)
{
    const auto* insert = findInsert (session, target, effectId);

    if (insert == nullptr || insert->isExternalPlugin())
        return;

    // Unpinned windows of other inserts go; the rest keep their order.
    std::vector<std::unique_ptr<InternalEffectEditorWindow>> leaving;

    // Moving a window out leaves a null slot, which the erase below removes. With A unpinned and B
    // pinned, opening C destroys A, keeps B and appends C.
    for (auto& window : windows)
        if (window->getEffectId() != effectId && ! window->isPinned())
            leaving.push_back (std::move (window));

    windows.erase (std::remove (windows.begin(), windows.end(), nullptr), windows.end());
    // The windows die only now, when the list has no null slots left, because their contents write
    // pending knob values to the session on the way out.
    leaving.clear();

    // Only the id is compared: a reused window keeps the target and label it was built with.
    if (auto* existing = findWindow (effectId))
    {
        existing->getContent().setPreviewTick (previewTick);
        existing->setVisible (true);
        existing->toFront (true);
        existing->getContent().grabKeyboardFocus();
        return;
    }

    auto window = std::make_unique<InternalEffectEditorWindow> (theme, session, target, label, effectId,
                                                                makeCallbacks(), delayedCall);
    // `setAutomationPreviewTick` reaches only windows already in the list, so a new one is given
    // the current tick here.
    window->getContent().setPreviewTick (previewTick);
    window->toFront (true);
    windows.push_back (std::move (window));
}

void DesktopInsertEffectEditorModal::setAutomationPreviewTick (std::optional<std::int64_t> tick)
{
    if (tick == previewTick)
        return;

    previewTick = tick;

    for (auto& window : windows)
        window->getContent().setPreviewTick (previewTick);
}

void DesktopInsertEffectEditorModal::refreshWindowsFromSession()
{
    for (auto& window : windows)
    {
        auto& content = window->getContent();

        if (content.refreshInsertFromSession())
        {
            // The refresh renews only the insert copy and the BYPASS switch; the panel has to be
            // configured again to take over the type and the knob values.
            content.configureActiveModal();
            content.repaint();
        }
        else
        {
            // Closing only hides the window, so the list does not change during this loop.
            window->closeButtonPressed();
        }

        window->repaint();
    }
}

//==============================================================================
Window::InternalEffectEditorWindow (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                    const runtime::MixerInsertTarget& target, const juce::String& label,
                                    const std::string& id, Callbacks callbacks, DelayedCall delayedCall)
    : juce::DocumentWindow (label, theme.getColour (ui::ThemeColourRole::appBackground), 0, true)
    , effectId (id)
    , handleKeyPress (callbacks.handleKeyPress)
{
    // The content draws its own header and handles dragging, so no title bar may take up space.
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    // The window's own `handleKeyPress` was copied in the initialiser list, before `callbacks` is
    // moved away here.
    content =
        new Content (theme, *this, session, target, label, effectId, std::move (callbacks), std::move (delayedCall));
    // The window owns the content from here on; `content` remains as a plain pointer for access.
    setContentOwned (content, true);
    setResizable (false, false);
    centreWithSize (windowWidth, windowHeight);
    setVisible (true);
    content->grabKeyboardFocus();
}

Window::~InternalEffectEditorWindow()
{
    // The content refers back to this window, so it is deleted while the members of this class
    // still exist. Left to the base class, it would go after them.
    clearContentComponent();
}

bool Window::setPinned (bool shouldBePinned)
{
    // The undo step of `togglePin` passes this answer on, so a state that already matches must not
    // count as a failure.
    if (pinned == shouldBePinned)
        return true;

    pinned = shouldBePinned;
    setAlwaysOnTop (pinned);

    // The switch is set here and not in the click handler, so undo, redo and closing keep it in
    // step too.
    if (content != nullptr)
        content->getPinToggle().setOn (pinned);

    return true;
}

bool Window::keyPressed (const juce::KeyPress& key)
{
    return handleKeyPress != nullptr && handleKeyPress (key);
}

void Window::closeButtonPressed()
{
    // Going through the content also removes the pin, which hiding alone would leave set.
    if (content != nullptr)
        content->closeWindow();
    else
        setVisible (false);
}

//==============================================================================
using Content = Window::Content;

Content::Content (ui::ThemeSettings& themeToUse, InternalEffectEditorWindow& owner, runtime::ProjectSession& s,
                  const runtime::MixerInsertTarget& t, const juce::String& l, const std::string& id, Callbacks c,
                  DelayedCall d)
    : theme (themeToUse)
    , window (owner)
    , session (s)
    , target (t)
    , label (l)
    , effectId (id)
    , closeButton (themeToUse)
    , bypassToggle (themeToUse, "BYPASS", "Bypass")
    , pinToggle (themeToUse, "PIN", "Pin window")
    , dropdownOverlay (themeToUse)
    , filterPanel (themeToUse)
    , equalizerPanel (themeToUse)
    , compressorPanel (themeToUse)
    , delayPanel (themeToUse)
    , vinylSimPanel (themeToUse)
    , reverbPanel (themeToUse)
    , modulationPanel (themeToUse)
    , callbacks (std::move (c))
    , delayedCall (std::move (d))
{
    setWantsKeyboardFocus (true);
    theme.addListener (this);

    closeButton.onClick = [this] { closeWindow(); };
    bypassToggle.onClick = [this] { toggleBypass(); };
    pinToggle.onClick = [this] { togglePin(); };
    pinToggle.setOn (window.isPinned());

    addAndMakeVisible (closeButton);
    addAndMakeVisible (bypassToggle);
    addAndMakeVisible (pinToggle);

    bindEffectModal (filterPanel);
    bindEffectModal (equalizerPanel);
    bindEffectModal (compressorPanel);
    bindEffectModal (delayPanel);
    bindEffectModal (vinylSimPanel);
    bindEffectModal (reverbPanel);
    bindEffectModal (modulationPanel);
    // Added after the panels so that it lies above them; it stays hidden until it is used.
    addChildComponent (dropdownOverlay);

    // This first layout runs with no active panel; `configureActiveModal` lays out again once one
    // is chosen.
    setSize (InternalEffectEditorWindow::windowWidth, InternalEffectEditorWindow::windowHeight);

    if (refreshInsertFromSession())
        configureActiveModal();
}

Content::~Content()
{
    // Values whose delayed call has not run yet are written straight to the session, without
    // beginning or committing an edit. The delayed call then finds its weak reference null.
    commitPendingParams();
    theme.removeListener (this);
}

// A template, so that one body sets the callbacks on each concrete panel type. The lambdas capture
// `this`, which holds because the panels are members of this content. A panel is added hidden and
// shown only by `configureActiveModal`.
template <typename Panel> void Content::bindEffectModal (Panel& panel)
{
    panel.setDropdownOverlay (&dropdownOverlay);
    panel.onEditGestureStarted = [this] (int index) { beginParameterGesture (index); };
    panel.onEditGestureEnded = [this] { endParameterGesture(); };
    panel.onValueChanged = [this] (int index, float value) { handleKnobValueChange (index, value); };
    panel.onEditAutomation = [this] (int index) { editParameterAutomation (index); };
    panel.isParameterAutomated = [this] (int index) { return isParameterAutomated (index); };
    panel.onRemoveAutomation = [this] (int index) { removeParameterAutomation (index); };
    panel.onMapMidi = [this] (int index) { mapParameterMidi (index); };
    panel.isMidiMappingAvailable = [this] { return callbacks.beginMidiLearn != nullptr; };
    addChildComponent (panel);
}

std::array<effects::InsertEffectKnobPanel*, Content::panelCount> Content::allPanels() noexcept
{
    // The loops that hide, lay out and recolour panels use this list, so a new panel has to be
    // added here and `panelCount` raised with it. A count larger than the list would leave null
    // pointers that those loops dereference.
    return {&filterPanel,   &equalizerPanel, &compressorPanel, &delayPanel,
            &vinylSimPanel, &reverbPanel,    &modulationPanel};
}

bool Content::refreshInsertFromSession()
{
    const auto* found = findInsert (session, target, effectId);

    if (found == nullptr)
        return false;

    // Knob values not yet written sit in `pendingValues`, so this overwrite does not lose them.
    // When the insert is gone, the old copy stays in place.
    insert = *found;
    bypassToggle.setOn (insert.bypassed);
    return true;
}

juce::String Content::effectName() const
{
    return insertShortName (insert);
}

juce::String Content::automationLabelPrefix() const
{
    return insertTargetDisplayName (target) + " - " + effectName();
}

void Content::configureActiveModal()
{
    // `configure` reads null as "no match yet", so the first panel that handles the type wins and
    // the later calls return at once.
    activePanel = nullptr;

    for (auto* panel : allPanels())
        panel->setVisible (false);

    // The lambda is generic because `handlesType` is called on the concrete panel class, which a
    // base pointer from `allPanels` does not give.
    const auto configure = [this] (auto& panel)
    {
        if (activePanel != nullptr || ! std::remove_reference_t<decltype (panel)>::handlesType (insert.type))
            return;

        activePanel = &panel;
        panel.setAutomationLabelPrefix (automationLabelPrefix());
        panel.configure (insert.type, insert.params);
        panel.syncValues (insert.params, automationValuesAtPreviewTick());
    };

    configure (filterPanel);
    configure (equalizerPanel);
    configure (compressorPanel);
    configure (delayPanel);
    configure (vinylSimPanel);
    configure (reverbPanel);
    configure (modulationPanel);

    // The layout depends on `activePanel`: it gives the chosen panel its area and the others empty
    // bounds.
    resized();

    // A type that no panel handles leaves the pointer null, and only the header and the heading
    // are seen.
    if (activePanel != nullptr)
    {
        refreshAutomationValues();
        activePanel->setVisible (true);
    }
}

void Content::setPreviewTick (std::optional<std::int64_t> tick)
{
    if (tick == previewTick)
        return;

    previewTick = tick;
    refreshAutomationValues();
}

void Content::refreshAutomationValues()
{
    if (activePanel == nullptr || insert.isExternalPlugin())
        return;

    // Stored values come from the local copy; only the automation is looked up in the session.
    activePanel->syncValues (insert.params, automationValuesAtPreviewTick());
}

std::array<std::optional<float>, 5> Content::automationValuesAtPreviewTick() const
{
    // An empty entry means no automated value for that knob. For a type with 3 parameters, entries
    // 3 and 4 stay empty whatever lanes exist.
    std::array<std::optional<float>, 5> values{};

    if (! previewTick.has_value() || ! insert.isInternalEffect())
        return values;

    const auto count = std::min<int> (domain::insertEffectParameterSpec (insert.type).parameterCount, 5);

    for (int i = 0; i < count; ++i)
    {
        const auto id = insertParameterAutomationId (insert, i);
        std::optional<double> value;

        // The target's kind decides which id and which session call apply; any other kind leaves
        // the value empty.
        switch (target.kind)
        {
        case runtime::MixerInsertTarget::pad:
            value = session.getPadTrackAutomationValue (target.padTrackId, id, *previewTick);
            break;
        case runtime::MixerInsertTarget::group:
            value = session.getGroupAutomationValue (target.groupId, id, *previewTick);
            break;
        case runtime::MixerInsertTarget::audioTrack:
            value = session.getAudioTrackAutomationValue (target.audioTrackId, id, *previewTick);
            break;
        default:
            break;
        }

        // Knob values run from 0 to 1, so an automated 1.2 is shown as 1.0.
        if (value.has_value())
            values[static_cast<std::size_t> (i)] = std::clamp (static_cast<float> (*value), 0.0f, 1.0f);
    }

    return values;
}

juce::String Content::categoryHeading (domain::InsertEffectType type)
{
    // There is no default label, so a compiler can warn when a type is added without a heading.
    // The four types that break share the general heading below.
    switch (type)
    {
    case Type::reverb:
        return "REVERB";
    case Type::delay:
    case Type::tapeDelay:
        return "DELAY";
    case Type::filterLowPass:
    case Type::filterBandPass:
    case Type::filterHighPass:
        return "FILTER";
    case Type::ringMod:
    case Type::flanger:
    case Type::phaser:
        return "MODULATION";
    case Type::comp:
    case Type::limit:
    case Type::drumCompressor:
        return "DYNAMICS";
    case Type::eqLow:
    case Type::eqMid:
    case Type::eqHigh:
        return "EQUALIZER";
    case Type::vinylSim:
        return "VINYL SIM";
    case Type::pitch:
    case Type::pitchFree:
    case Type::timeStretch:
    case Type::stutter:
        break;
    }

    return "INSERT EFFECT";
}

void Content::closeWindow()
{
    // The pin goes first: a hidden window that stayed pinned would be kept when another insert's
    // editor opens. This way of unpinning records no undo step.
    if (window.isPinned())
        window.setPinned (false);

    window.setVisible (false);
}

void Content::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto header = std::min (h, headerHeight);
    // `rest` is the free width between two 10-pixel margins, and the switches take their share
    // from the right. At 560 pixels PIN spans 474 to 550, then comes a gap of 6, and BYPASS spans
    // 364 to 468. The limits keep widths from going negative in a narrow window.
    auto rest = std::max (0, w - 20);

    closeButton.setBounds (x + 10, y + 6, std::min (rest, 28), std::max (0, header - 12));

    const auto pinWidth = std::min (rest, 76);
    pinToggle.setBounds (x + 10 + rest - pinWidth, y + 7, pinWidth, std::max (0, header - 14));
    rest -= pinWidth;
    rest -= std::min (rest, 6);
    const auto bypassWidth = std::min (rest, 104);
    bypassToggle.setBounds (x + 10 + rest - bypassWidth, y + 7, bypassWidth, std::max (0, header - 14));

    // At a width of 560 the title runs from 54 to 354, ending 10 pixels before BYPASS.
    titleArea = {x + 54, y, std::max (0, w - 260), header};

    // The 68 pixels are the 56 above the heading and a margin of 12 below the panel. At a height
    // of 372, 304 remain; the heading's gap takes 28, so the panel starts at 84 and is 276 high.
    const auto available = std::max (0, h - 68);
    const auto gap = std::min (available, 28);
    const juce::Rectangle<int> panelArea (x + 18, y + 56 + gap, std::max (0, w - 36), available - gap);

    for (auto* panel : allPanels())
        panel->setBounds (panel == activePanel ? panelArea : juce::Rectangle<int>());

    // The overlay covers the whole content, so a menu is not confined to the panel's area.
    dropdownOverlay.setBounds (bounds);
}

void Content::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;

    if (! refreshInsertFromSession())
    {
        // The insert left the project: the window hides (after this paint).
        juce::Component::SafePointer<Content> safeThis (this);
        // The content may be deleted before the message runs, in which case the safe pointer is
        // null and nothing happens.
        juce::MessageManager::callAsync (
            [safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->window.closeButtonPressed();
            });
        return;
    }

    const auto bounds = getLocalBounds();
    const auto header = std::min (bounds.getHeight(), headerHeight);
    g.fillAll (theme.getColour (Role::appBackground));
    g.setColour (theme.getColour (Role::desktopTransportFooterBackground));
    g.fillRect (bounds.withHeight (header));
    g.setColour (theme.getColour (Role::desktopTransportFooterBorder));
    // The border is the last pixel row of the header, and it vanishes when the header has no
    // height.
    g.fillRect (bounds.getX(), bounds.getY() + header - 1, bounds.getWidth(), std::min (1, header));

    g.setColour (theme.getColour (Role::primaryText));
    ui::drawSpacedText (g, effectName(), titleArea, ui::makeUiFont (15.5f, juce::Font::bold), 1.0f);

    // The heading sits in the gap that `resized` leaves above the panel: rows 56 to 74, with the
    // panel from 84. The offsets 18, 56 and 68 appear in both methods and have to change together.
    const juce::Rectangle<int> headingArea (bounds.getX() + 18, bounds.getY() + 56,
                                            std::max (0, bounds.getWidth() - 36),
                                            std::min (18, std::max (0, bounds.getHeight() - 68)));
    g.setColour (theme.getColour (Role::accent));
    ui::drawSpacedTextLeft (g, categoryHeading (insert.type), headingArea, ui::makeUiFont (10.5f, juce::Font::bold),
                            1.0f);
}

void Content::mouseMove (const juce::MouseEvent& event)
{
    // The move cursor marks the same area in which `mouseDown` starts a drag.
    setMouseCursor (event.y < headerHeight ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                           : juce::MouseCursor::NormalCursor);
}

void Content::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void Content::mouseDown (const juce::MouseEvent& event)
{
    if (event.y >= headerHeight)
        return;

    window.toFront (true);
    draggingWindow = true;
    // The dragger moves the window and not this content, so the event is converted to the window's
    // coordinates, here and in `mouseDrag`.
    dragger.startDraggingComponent (&window, event.getEventRelativeTo (&window));
}

void Content::mouseDrag (const juce::MouseEvent& event)
{
    // A press below the header leaves the flag false, so the dragger is not used without a start.
    if (draggingWindow)
        dragger.dragComponent (&window, event.getEventRelativeTo (&window), nullptr);
}

void Content::mouseUp (const juce::MouseEvent& event)
{
    draggingWindow = false;
    // The cursor is chosen afresh for the place where the button was released.
    mouseMove (event);
}

bool Content::keyPressed (const juce::KeyPress& key)
{
    // Space goes to playback alone: even when that answers false, `handleKeyPress` is not tried
    // from here.
    if (key == juce::KeyPress::spaceKey)
        return callbacks.togglePlayback != nullptr && callbacks.togglePlayback();

    if (key == juce::KeyPress::escapeKey)
    {
        closeWindow();
        return true;
    }

    return callbacks.handleKeyPress != nullptr && callbacks.handleKeyPress (key);
}

void Content::themeChanged()
{
    // The panels refresh their label colours themselves; the repaint covers the colours that
    // `paint` reads from the theme each time.
    for (auto* panel : allPanels())
        panel->refreshLabelColours();

    repaint();
}

} // namespace qo::desktop
