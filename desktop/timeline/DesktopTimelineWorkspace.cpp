#include "desktop/timeline/DesktopTimelineWorkspace.h"

#include "runtime/ProjectSession.h"

namespace qo::desktop
{

DesktopTimelineWorkspace::DesktopTimelineWorkspace (ui::ThemeSettings& themeToUse,
                                                    runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , trackArea (themeToUse, sessionToUse, view)
{
    theme.addListener (this);
    addAndMakeVisible (trackArea);

    // Each forward skips a target the controller left empty.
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

void DesktopTimelineWorkspace::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    trackArea.setAuditionEngine (engine);
}

void DesktopTimelineWorkspace::layoutTrackArea (juce::Rectangle<int> bounds, int trackHeaderWidth)
{
    // A new width re-lays the overlays and repaints (setTrackHeaderWidth), a new size too
    // (resized); an unchanged pass costs nothing.
    trackArea.setTrackHeaderWidth (trackHeaderWidth);
    trackArea.setBounds (bounds);
}

void DesktopTimelineWorkspace::setPlayheadHeldAtStart (bool held)
{
    trackArea.setPlayheadHeldAtStart (held);
}

void DesktopTimelineWorkspace::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::timelineBackground));
    g.setColour (theme.getColour (ui::ThemeColourRole::timelineBorder));
    g.drawRect (getLocalBounds(), 1);
}

void DesktopTimelineWorkspace::themeChanged()
{
    repaint();
}

} // namespace qo::desktop
