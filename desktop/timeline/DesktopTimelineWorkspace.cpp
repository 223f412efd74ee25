/*
 * Joins the toolbar, ruler and track area into one SONG timeline page and routes events between
 * them. The three are built around the same view object, so a zoom or scroll made in one is shown
 * by repainting the others. Events the page can't settle itself, such as edit steps, selection and
 * opening editors, are passed up through its own callbacks. Ruler actions are wired separately and
 * mostly act on the track area, which also supplies the audition engine for seeking and loop
 * changes.
 */
#include "desktop/timeline/DesktopTimelineWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

DesktopTimelineWorkspace::DesktopTimelineWorkspace (ui::ThemeSettings& themeToUse,
                                                    runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , toolbar (themeToUse, view)
    , ruler (themeToUse, view)
    , trackArea (themeToUse, sessionToUse, view)
{
    // Paired with removeListener in the destructor, so the theme must outlive this page.
    theme.addListener (this);
    addAndMakeVisible (toolbar);
    addAndMakeVisible (ruler);
    addAndMakeVisible (trackArea);

    toolbar.onZoomIn = [this] { trackArea.zoomAroundCentre (1.32f); };
    toolbar.onZoomOut = [this] { trackArea.zoomAroundCentre (0.78f); };
    toolbar.onEditToolChanged = [this] (TimelineEditTool) { trackArea.handleEditToolChanged(); };
    // Repaints just the two siblings; the track area reports the change and is not repainted from
    // here.
    trackArea.onViewChanged = [this]
    {
        ruler.repaint();
        toolbar.repaint();
    };
    trackArea.onRulerRepaintRequest = [this] { ruler.repaint(); };
    wireRuler();
    // The clip menu's EXTRACT runs on the area itself: its overlay shows the run over the lanes.
    trackArea.onStartAudioClipToMidiExtraction = [this] (const std::set<std::uint64_t>& audioClipIds, int mode)
    {
        // The mode comes in as a plain int and is cast without a range check, so the sender must
        // pass a value of the enum.
        trackArea.startAudioClipToMidiExtraction (audioClipIds,
                                                  static_cast<runtime::TimelineAudioMidiExtractionMode> (mode));
    };

    // Each forward skips a target the controller left empty.
    trackArea.onAudioImportFailed = [this] (const juce::String& message)
    {
        // The member is read when the event fires, not when it is wired, so the owner can set or
        // replace its callbacks after construction. The forwards below work the same way.
        if (onAudioImportFailed != nullptr)
            onAudioImportFailed (message);
    };
    trackArea.onOpenInstrumentTrackEditor = [this] (std::uint64_t trackId)
    {
        if (onOpenInstrumentTrackEditor != nullptr)
            onOpenInstrumentTrackEditor (trackId);
    };
    trackArea.onOpenMidiClipEditor = [this] (std::uint64_t midiClipId)
    {
        if (onOpenMidiClipEditor != nullptr)
            onOpenMidiClipEditor (midiClipId);
    };
    trackArea.onBeginSequencerEdit = [this] (const juce::String& stepName)
    {
        if (onBeginSequencerEdit != nullptr)
            onBeginSequencerEdit (stepName);
    };
    trackArea.onCommitSequencerEdit = [this]
    {
        if (onCommitSequencerEdit != nullptr)
            onCommitSequencerEdit();
    };
    trackArea.onBeginProjectEdit = [this] (const juce::String& stepName)
    {
        if (onBeginProjectEdit != nullptr)
            onBeginProjectEdit (stepName);
    };
    trackArea.onCommitProjectEdit = [this]
    {
        if (onCommitProjectEdit != nullptr)
            onCommitProjectEdit();
    };
    trackArea.onCancelProjectEdit = [this]
    {
        if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();
    };
    trackArea.onSelectionChanged = [this]
    {
        if (onSelectionChanged != nullptr)
            onSelectionChanged();
    };
    trackArea.onArmedTracksChanged = [this]
    {
        if (onArmedTracksChanged != nullptr)
            onArmedTracksChanged();
    };
    trackArea.onArmedInstrumentChanged = [this]
    {
        if (onArmedInstrumentChanged != nullptr)
            onArmedInstrumentChanged();
    };
}

DesktopTimelineWorkspace::~DesktopTimelineWorkspace()
{
    theme.removeListener (this);
}

void DesktopTimelineWorkspace::wireRuler()
{
    ruler.onSeek = [this] (sequencer::Tick tick) { seekFromRuler (tick); };
    ruler.onLoopRangeChanged = [this]
    {
        // The loop range is already changed when this runs; committing hands it to the engine.
        // Without an engine the page is still repainted. The undo step is not opened here but
        // through the begin and commit forwards below.
        if (auto* engine = trackArea.getAuditionEngine())
            session.commitSequencerEdit (*engine, false);

        trackArea.repaint();
        ruler.repaint();
    };
    ruler.onBeginSequencerEdit = [this] (const juce::String& stepName)
    {
        if (onBeginSequencerEdit != nullptr)
            onBeginSequencerEdit (stepName);
    };
    ruler.onCommitSequencerEdit = [this]
    {
        if (onCommitSequencerEdit != nullptr)
            onCommitSequencerEdit();
    };
    ruler.onAddAudioTrack = [this] (domain::AudioTrackChannelMode mode) { trackArea.addAudioTrack (mode); };
    ruler.onAddInstrumentTrack = [this] { trackArea.addInstrumentTrack(); };
    ruler.onShowAutomationChanged = [this] (bool)
    {
        // Interactions in progress are dropped before the repaint, so none carries on across the
        // switch of the automation display.
        trackArea.cancelInteractions();
        trackArea.repaint();
        toolbar.repaint();
    };
    ruler.onClearMutes = [this]
    {
        // 1 stands for mutes and 2 for solos, here and in the two queries below. The ruler is
        // repainted only when at least one track changed, since its own state depends on those
        // queries.
        if (trackArea.clearAllMutesOrSolos (1) > 0)
            ruler.repaint();
    };
    ruler.onClearSolos = [this]
    {
        if (trackArea.clearAllMutesOrSolos (2) > 0)
            ruler.repaint();
    };
    ruler.isAnyTrackMuted = [this] { return trackArea.hasAnyMuteOrSolo (1); };
    ruler.isAnyTrackSoloed = [this] { return trackArea.hasAnyMuteOrSolo (2); };
}

void DesktopTimelineWorkspace::seekFromRuler (sequencer::Tick tick)
{
    // The engine moves first, because the playhead overlay synced below follows it once it is no
    // longer held at the start. Without an engine the rest still runs, including onSeek.
    if (auto* engine = trackArea.getAuditionEngine())
        engine->locateToTick (tick);

    // The playhead follows the engine again from where the ruler put it.
    trackArea.setPlayheadHeldAtStart (false);
    // The overlay takes seconds, while both clocks give milliseconds: 12500 becomes 12.5. The
    // track area's own clock is preferred when set, so the sync uses its time base.
    trackArea.syncSongPlayheadOverlay (
        (trackArea.clock != nullptr ? trackArea.clock() : juce::Time::getMillisecondCounterHiRes()) / 1000.0);
    trackArea.repaint();
    ruler.repaint();

    if (onSeek != nullptr)
        onSeek (tick);

    // Painted again because onSeek may have changed what the page shows.
    trackArea.repaint();
    ruler.repaint();
}

void DesktopTimelineWorkspace::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    // Both children must get the same pointer, since the handlers above take the engine from the
    // track area for events that start in the ruler. Null is allowed for by those handlers.
    ruler.setAuditionEngine (engine);
    trackArea.setAuditionEngine (engine);
}

void DesktopTimelineWorkspace::layoutRuler (juce::Rectangle<int> bounds, int trackHeaderWidth)
{
    // Set before the bounds, because setBounds calls resized at once when the size changes and the
    // layout should then see the new width. The track area needs the same width for its lanes to
    // line up with the ruler.
    ruler.setTrackHeaderWidth (trackHeaderWidth);
    ruler.setBounds (bounds);
}

void DesktopTimelineWorkspace::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    ruler.setDropdownMenuOverlay (overlay);
    trackArea.setDropdownMenuOverlay (overlay);
}

void DesktopTimelineWorkspace::layoutTrackArea (juce::Rectangle<int> bounds, int trackHeaderWidth)
{
    // A new width re-lays the overlays and repaints (setTrackHeaderWidth), a new size too
    // (resized); an unchanged pass costs nothing.
    trackArea.setTrackHeaderWidth (trackHeaderWidth);
    // Comes after the header width for the same reason as in layoutRuler.
    trackArea.setBounds (bounds);
}

void DesktopTimelineWorkspace::layoutToolbar (juce::Rectangle<int> bounds)
{
    toolbar.setBounds (bounds);
}

void DesktopTimelineWorkspace::setSongGridCallbacks (std::function<juce::String()> label,
                                                     std::function<void (int)> shift,
                                                     std::function<bool (int)> canShift)
{
    // The three are replaced together, and the repaint makes the toolbar show the new label
    // without waiting for another event.
    toolbar.getSongGridLabel = std::move (label);
    toolbar.onShiftSongGrid = std::move (shift);
    toolbar.canShiftSongGrid = std::move (canShift);
    toolbar.repaint();
}

void DesktopTimelineWorkspace::setPlayheadHeldAtStart (bool held)
{
    // The hold lasts until it is cleared here or by a seek from the ruler.
    trackArea.setPlayheadHeldAtStart (held);
}

void DesktopTimelineWorkspace::paint (juce::Graphics& g)
{
    // Painted beneath the children, so the fill and the one pixel border show only where they
    // leave the page uncovered.
    g.fillAll (theme.getColour (ui::ThemeColourRole::timelineBackground));
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBorder));
    g.drawRect (getLocalBounds(), 1);
}

void DesktopTimelineWorkspace::themeChanged()
{
    // Colours are read from the theme in paint and not kept, so a repaint is enough to pick up a
    // change.
    repaint();
}

} // namespace qo::desktop
