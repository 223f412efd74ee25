/*
 * Hosts the workspace pages in one pane, shows one at a time and hands each the shared engine,
 * overlay, resolver and preview tick. The setters store their value as well as passing it on, so a
 * page installed later receives the same state. Pages reach the controller through forwarders that
 * look up the host's callback record at call time. On the pads page two mixer strips stand over
 * the page; session events refresh them and a timer feeds their meters. A change of page, engine
 * or visibility must run through updatePageVisibility and updateMeterTimer, which derive
 * everything from the current state.
 */
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/workspace/DesktopPadsMixerStrips.h"
#include "desktop/workspace/LowerWorkspaceLayout.h"
#include "runtime/ProjectSession.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

namespace
{
    // Does no range check: a page value must pass isKnownPage before it is used as an index, as
    // installPage, getPage and showPage make sure.
    std::size_t indexOf (Page page)
    {
        return static_cast<std::size_t> (page);
    }
} // namespace

DesktopLowerWorkspaceHost::DesktopLowerWorkspaceHost (ui::ThemeSettings& themeToUse,
                                                      runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
{
    theme.addListener (this);
    session.addListener (this);
    // Created in the constructor body, when the members are initialised, because it is given the
    // host itself.
    padsMixerStrips = std::make_unique<DesktopPadsMixerStrips> (*this, theme, session);
}

DesktopLowerWorkspaceHost::~DesktopLowerWorkspaceHost()
{
    // The timer and both listener registrations end before any member is destroyed, so no tick or
    // session event can reach a half-destroyed host.
    stopTimer();
    session.removeListener (this);
    theme.removeListener (this);
}

void DesktopLowerWorkspaceHost::setHostCallbacks (const DesktopWorkspaceHostCallbacks& callbacks)
{
    // Copies into the existing record instead of replacing it, because the forwarders held by
    // connected pages refer to that very object. Passing the host's own record back in is a no-op.
    if (&callbacks != &hostCallbacks)
        hostCallbacks = callbacks;
}

DesktopWorkspaceHostCallbacks DesktopLowerWorkspaceHost::makeForwarders()
{
    // Each forwarder reads the host's record when called, so pages connected before the
    // controller hands its record over reach it all the same.
    DesktopWorkspaceHostCallbacks f;
    // Refers to the member, not to a local, so the captured reference stays valid after this
    // function returns. The forwarders must not be called once the host is gone.
    auto& c = hostCallbacks;

    f.onPadContextRequest = [&c] (const ui::PadContextRequest& r)
    {
        if (c.onPadContextRequest)
            c.onPadContextRequest (r);
    };
    f.onPadAuditionRequest = [&c] (const ui::PadAuditionRequest& r)
    {
        if (c.onPadAuditionRequest)
            c.onPadAuditionRequest (r);
    };
    f.onPadChopSliceTrigger = [&c] (const ui::PadChopSliceTriggerRequest& r)
    {
        if (c.onPadChopSliceTrigger)
            c.onPadChopSliceTrigger (r);
    };
    f.onLoadPadSampleRequest = [&c] (domain::PadTrackId p)
    {
        if (c.onLoadPadSampleRequest)
            c.onLoadPadSampleRequest (std::move (p));
    };
    f.onOpenPadInstrumentEditor = [&c] (domain::PadTrackId p)
    {
        if (c.onOpenPadInstrumentEditor)
            c.onOpenPadInstrumentEditor (std::move (p));
    };
    f.onPadStemSeparationRequest = [&c] (domain::PadTrackId p, ui::StemSeparationTarget t)
    {
        if (c.onPadStemSeparationRequest)
            c.onPadStemSeparationRequest (std::move (p), t);
    };
    // Without a handler the page gets a default-constructed result, since this call has to return
    // something.
    f.replacePadSample = [&c] (domain::PadTrackId p, const juce::File& file, juce::String name)
    {
        return c.replacePadSample ? c.replacePadSample (std::move (p), file, std::move (name))
                                  : runtime::PadSampleReplacementResult{};
    };
    f.setPadInstrumentPlugin = [&c] (domain::PadTrackId p, domain::ExternalPluginInsertState s)
    { return c.setPadInstrumentPlugin ? c.setPadInstrumentPlugin (std::move (p), std::move (s)) : false; };
    f.onPadWaveformEditBegin = [&c]
    {
        if (c.onPadWaveformEditBegin)
            c.onPadWaveformEditBegin();
    };
    f.onPadWaveformEditEnd = [&c]
    {
        if (c.onPadWaveformEditEnd)
            c.onPadWaveformEditEnd();
    };
    f.onAudioImportFailed = [&c] (juce::String m)
    {
        if (c.onAudioImportFailed)
            c.onAudioImportFailed (std::move (m));
    };
    f.beginSequencerEdit = [&c]
    {
        if (c.beginSequencerEdit)
            c.beginSequencerEdit();
    };
    f.beginNamedSequencerEdit = [&c] (juce::String name)
    {
        // Falls back to the unnamed begin when no named handler is set. The name is lost, but the
        // edit is still opened before its commit.
        if (c.beginNamedSequencerEdit)
            c.beginNamedSequencerEdit (std::move (name));
        else if (c.beginSequencerEdit)
            c.beginSequencerEdit();
    };
    f.commitSequencerEdit = [&c]
    {
        if (c.commitSequencerEdit)
            c.commitSequencerEdit();
    };
    f.showInsertEffectChooser = [&c] (runtime::MixerInsertTarget t, juce::String n)
    {
        if (c.showInsertEffectChooser)
            c.showInsertEffectChooser (std::move (t), std::move (n));
    };
    f.openInsertEffectEditor = [&c] (runtime::MixerInsertTarget t, juce::String n, std::string id)
    {
        if (c.openInsertEffectEditor)
            c.openInsertEffectEditor (std::move (t), std::move (n), std::move (id));
    };
    f.showReplaceInsertEffectChooser = [&c] (runtime::MixerInsertTarget t, juce::String n, std::string id)
    {
        if (c.showReplaceInsertEffectChooser)
            c.showReplaceInsertEffectChooser (std::move (t), std::move (n), std::move (id));
    };
    f.beginProjectEdit = [&c] (juce::String name)
    {
        if (c.beginProjectEdit)
            c.beginProjectEdit (std::move (name));
    };
    f.commitProjectEdit = [&c]
    {
        if (c.commitProjectEdit)
            c.commitProjectEdit();
    };
    f.cancelProjectEdit = [&c]
    {
        if (c.cancelProjectEdit)
            c.cancelProjectEdit();
    };
    f.performUndoableAction = [&c] (std::unique_ptr<juce::UndoableAction> a, juce::String name)
    {
        if (c.performUndoableAction)
            c.performUndoableAction (std::move (a), std::move (name));
    };
    f.focusAutomation = [&c] (DesktopAutomationFocusRequest r)
    {
        // A request of kind 0 or without a parameter id names no lane, so it is dropped here and
        // the controller never sees it.
        if (c.focusAutomation && r.kind != 0 && ! r.parameterId.empty())
            c.focusAutomation (std::move (r));
    };
    f.beginMidiLearn = [&c] (domain::MidiMappedParameter p)
    {
        // The validity test has to come before the move, which may leave p empty.
        if (c.beginMidiLearn && p.isValid())
            c.beginMidiLearn (std::move (p));
    };
    // With no handler the answer is false, so a page treats no drag as coming from the timeline.
    f.padTimelineDrops.isTimelineDrag = [&c] (const juce::var& description)
    { return c.padTimelineDrops.isTimelineDrag && c.padTimelineDrops.isTimelineDrag (description); };
    f.padTimelineDrops.render = [&c] (const juce::var& description, audio::PadAuditionEngine& engine)
    {
        return c.padTimelineDrops.render ? c.padTimelineDrops.render (description, engine)
                                         : ui::PadTimelineDropRenderer::Result{};
    };
    return f;
}

//==============================================================================
void DesktopLowerWorkspaceHost::installPage (Page page, std::unique_ptr<DesktopWorkspacePage> component)
{
    if (! isKnownPage (static_cast<int> (page)) || component == nullptr)
        return;

    auto& slot = pages[indexOf (page)];

    // The old page leaves the child list here, before the assignment below destroys it.
    if (slot != nullptr)
        removeChildComponent (slot.get());

    slot = std::move (component);
    // A new page has not been told that it is active. Without this reset, replacing the shown page
    // would leave the flag true, and updatePageVisibility would see no change and never notify the
    // replacement.
    pageActive[indexOf (page)] = false;
    // Behind the pads strips, which stand over the pads page's right column.
    addChildComponent (*slot, 0);
    // The page gets its callbacks and the stored state before it is made visible or active, so its
    // first activation finds them in place.
    slot->connectToHost (makeForwarders());
    slot->setAuditionEngine (auditionEngine);
    slot->setDropdownMenuOverlay (dropdownOverlay);
    slot->setAudioAssetResolver (audioAssetResolver);
    slot->setAutomationPreviewTick (automationPreviewTick);
    slot->setBounds (getLocalBounds());
    slot->setVisible (page == currentPage);
    updatePageVisibility();
}

bool DesktopLowerWorkspaceHost::hasPage (Page page) const noexcept
{
    return getPage (page) != nullptr;
}

// Returns null both for a value outside the known pages and for a known page that has not been
// installed; callers need not tell the two apart.
DesktopWorkspacePage* DesktopLowerWorkspaceHost::getPage (Page page) const noexcept
{
    return isKnownPage (static_cast<int> (page)) ? pages[indexOf (page)].get() : nullptr;
}

// Takes ownership of both strips and replaces the old ones, which leave the child list before they
// are destroyed. Either argument may be null, which leaves that side empty.
void DesktopLowerWorkspaceHost::installPadsMixerStrips (std::unique_ptr<juce::Component> group,
                                                        std::unique_ptr<juce::Component> pad)
{
    for (auto* old : {groupStrip.get(), padStrip.get()})
        if (old != nullptr)
            removeChildComponent (old);

    groupStrip = std::move (group);
    padStrip = std::move (pad);

    for (auto* strip : {groupStrip.get(), padStrip.get()})
        if (strip != nullptr)
            addChildComponent (*strip);

    // Called by hand because the host's own size has not changed, yet the new strips have no
    // bounds so far. The refresh after it also sets their visibility for the current page.
    resized();
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::adoptPadsMixerStrips (std::unique_ptr<juce::Component> group,
                                                      std::unique_ptr<juce::Component> pad,
                                                      std::function<void()> refresh,
                                                      std::function<void()> refreshMeters)
{
    // The callbacks are stored first because installPadsMixerStrips ends with a refresh that
    // already calls the first of them.
    onRefreshPadsMixerStrips = std::move (refresh);
    onRefreshPadsMixerMeters = std::move (refreshMeters);
    installPadsMixerStrips (std::move (group), std::move (pad));
}

// Returns false and keeps the current page when a known page is not installed. An unknown value is
// accepted: it hides all pages and lets paint() draw the placeholder card.
bool DesktopLowerWorkspaceHost::showPage (Page page)
{
    const auto value = static_cast<int> (page);

    if (isKnownPage (value) && pages[indexOf (page)] == nullptr)
        return false;

    if (page == currentPage)
    {
        // The current page may be an unknown value or not installed yet, in which case there is
        // nothing to refresh.
        if (auto* shown = getPage (page))
            shown->refreshOnReshow();

        return true;
    }

    // Set before the calls below, since the page activity, the meter timer and the strips are all
    // worked out from currentPage.
    currentPage = page;

    for (int i = 0; i < pageCount; ++i)
        if (auto& p = pages[static_cast<std::size_t> (i)])
            p->setVisible (i == value);

    updatePageVisibility();
    updateMeterTimer();
    refreshPadsMixerStrips();
    repaint();
    return true;
}

// Tells pages about changes only, by comparing the wanted state with the last one sent, so it can
// be called at any time. Notices go out in index order: moving from page 2 to page 0 activates
// page 0 before page 2 is deactivated.
void DesktopLowerWorkspaceHost::updatePageVisibility()
{
    for (int i = 0; i < pageCount; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        const auto active = static_cast<int> (currentPage) == i && isVisible();

        if (pages[index] != nullptr && active != pageActive[index])
        {
            pageActive[index] = active;
            pages[index]->setPageActive (active);
        }
    }
}

// Runs the timer only while there is an engine to read and the host is visible on the pads page. A
// running timer is left alone, because starting it again would restart its interval.
void DesktopLowerWorkspaceHost::updateMeterTimer()
{
    if (auditionEngine != nullptr && currentPage == Page::pads && isVisible())
    {
        if (! isTimerRunning())
            startTimerHz (meterTimerHz);
    }
    else
    {
        stopTimer();
    }
}

void DesktopLowerWorkspaceHost::timerCallback()
{
    // Repeats the conditions of updateMeterTimer, so a tick that comes after one of them has
    // changed does not touch a null engine.
    if (auditionEngine == nullptr || currentPage != Page::pads || ! isVisible())
        return;

    audio::EngineMeterSnapshot incoming;
    auditionEngine->getMeterSnapshot (incoming);
    // meterLevels carries over from tick to tick, so each new snapshot is blended with what the
    // meters showed before.
    smoothPadAndGroupMeters (meterLevels, incoming);
    refreshPadsMixerMeters();
}

void DesktopLowerWorkspaceHost::showStripsOnPads()
{
    for (auto* strip : {groupStrip.get(), padStrip.get()})
        if (strip != nullptr)
            strip->setVisible (currentPage == Page::pads);
}

void DesktopLowerWorkspaceHost::refreshPadsMixerStrips()
{
    // Visibility is settled before the early return, so the strips disappear on leaving the pads
    // page and stay correct during a mix commit. A content refresh skipped by that return is not
    // queued; the next event has to bring it.
    showStripsOnPads();

    if (currentPage != Page::pads || mixCommitInProgress)
        return;

    if (onRefreshPadsMixerStrips != nullptr)
        onRefreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::refreshPadsMixerMeters()
{
    if (currentPage != Page::pads || mixCommitInProgress)
        return;

    if (onRefreshPadsMixerMeters != nullptr)
        onRefreshPadsMixerMeters();
}

//==============================================================================
void DesktopLowerWorkspaceHost::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;

    for (auto& page : pages)
        if (page != nullptr)
            page->setAuditionEngine (engine);

    // Without an engine no further snapshot comes, so the last levels would otherwise stay in the
    // record and colour the first readings of the next engine.
    if (engine == nullptr)
        meterLevels = {};

    updatePageVisibility();
    updateMeterTimer();
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    dropdownOverlay = overlay;

    for (auto& page : pages)
        if (page != nullptr)
            page->setDropdownMenuOverlay (overlay);

    // Needs no null check: the constructor creates this object.
    padsMixerStrips->setDropdownMenuOverlay (overlay);
}

void DesktopLowerWorkspaceHost::setAudioAssetResolver (DesktopWorkspacePage::AudioAssetResolver resolver)
{
    audioAssetResolver = std::move (resolver);

    // Pages get the stored member, because the parameter has been moved from by now.
    for (auto& page : pages)
        if (page != nullptr)
            page->setAudioAssetResolver (audioAssetResolver);
}

void DesktopLowerWorkspaceHost::setAutomationPreviewTick (std::optional<std::int64_t> tick)
{
    // An unchanged tick, including none after none, stops here and spares the pages and strips a
    // refresh.
    if (tick == automationPreviewTick)
        return;

    automationPreviewTick = tick;

    for (auto& page : pages)
        if (page != nullptr)
            page->setAutomationPreviewTick (tick);

    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::setPlaceholderBounds (juce::Rectangle<int> bounds)
{
    // Only stored: neither a repaint nor a layout follows, so the new card area shows at the next
    // paint.
    placeholderBounds = bounds;
}

//==============================================================================
juce::Rectangle<int> DesktopLowerWorkspaceHost::placeholderCard() const
{
    if (placeholderBounds.getWidth() > 0 && placeholderBounds.getHeight() > 0)
        return placeholderBounds;

    // Used until bounds have been set. An 800 x 400 host gives a card at (24, 18) of 752 x 364; a
    // host narrower than 48 gets width 0 instead of a negative one.
    return {24, 18, std::max (0, getWidth() - 48), std::max (0, getHeight() - 36)};
}

void DesktopLowerWorkspaceHost::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (currentPage == Page::pads ? ui::ThemeColourRole::desktopLowerWorkspaceBackground
                                                          : ui::ThemeColourRole::appBackground));

    // For a known page the background is enough, as the page component covers the host. The rest
    // draws the card for an unknown page value.
    if (isKnownPage (static_cast<int> (currentPage)))
        return;

    const auto card = placeholderCard().toFloat();
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBackground));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBorder));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    const auto cardArea = placeholderCard();
    // Centres a fixed 560 x 140 text block in the card. For the card at (24, 18) of 752 x 364 the
    // block starts at x = 24 + 96 = 120 and y = 18 + 112 = 130. On a narrower card it sticks out
    // on both sides.
    const juce::Rectangle<int> block{cardArea.getX() + (cardArea.getWidth() - 560) / 2,
                                     cardArea.getY() + (cardArea.getHeight() - 140) / 2, 560, 140};
    const auto name = pageName (static_cast<int> (currentPage));

    struct Line
    {
        int y, height;
        juce::String text;
        ui::ThemeColourRole colour;
        float fontHeight;
    };

    // The first two numbers are the offset from the block's top and the height. The last line ends
    // at 106 + 34 = 140, exactly the block's height, so a further line needs a taller block.
    const Line lines[] = {
        {0, 26, "SELECTED PAGE", ui::ThemeColourRole::secondaryText, 11.0f},
        {26, 34, name, ui::ThemeColourRole::primaryText, 24.0f},
        {72, 34, name + " WORKSPACE", ui::ThemeColourRole::primaryText, 18.0f},
        {106, 34, "Not implemented yet.", ui::ThemeColourRole::secondaryText, 13.0f},
    };

    for (const auto& line : lines)
    {
        g.setColour (theme.getColour (line.colour));
        ui::drawSpacedText (g, line.text, {block.getX(), block.getY() + line.y, 560, line.height},
                            ui::makeUiFont (line.fontHeight, juce::Font::bold), 1.0f);
    }
}

void DesktopLowerWorkspaceHost::resized()
{
    // Hidden pages are sized too, so showPage can reveal one without laying it out.
    for (auto& page : pages)
        if (page != nullptr)
            page->setBounds (getLocalBounds());

    const auto strips = computePadsMixerStripLayout (getLocalBounds());

    if (groupStrip != nullptr)
        groupStrip->setBounds (strips.groupStrip);

    if (padStrip != nullptr)
        padStrip->setBounds (strips.padStrip);
}

void DesktopLowerWorkspaceHost::visibilityChanged()
{
    // Hiding the host deactivates its current page and stops the meters; showing it again reverses
    // both.
    updatePageVisibility();
    updateMeterTimer();
}

//==============================================================================
void DesktopLowerWorkspaceHost::themeChanged()
{
    for (auto* strip : {groupStrip.get(), padStrip.get()})
        if (strip != nullptr)
            strip->repaint();

    repaint();
}

void DesktopLowerWorkspaceHost::selectionChanged (runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
    resized();
}

void DesktopLowerWorkspaceHost::padTrackChanged (runtime::ProjectSession&, domain::PadTrackId)
{
    // The pad's id is not looked at: a change to any pad refreshes the strips. Off the pads page,
    // this and the similar handlers below cost little, since refreshPadsMixerStrips returns early.
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::projectChanged (runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::mixerChanged (runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
}

void DesktopLowerWorkspaceHost::mixStateChanged (runtime::ProjectSession&)
{
    refreshPadsMixerStrips();
}

// Does nothing on purpose of the strips' state: a changed insert parameter triggers no refresh
// here.
void DesktopLowerWorkspaceHost::insertParameterChanged (runtime::ProjectSession&, runtime::MixerInsertTarget,
                                                        const std::string&, int)
{
}

} // namespace qo::desktop
