/*
 * Draws a filtered list of instrument plug-ins and hands the picked one to the pad or the track
 * callback. Painting does the central work: it recomputes the layout, fetches the matching choices
 * and records which rows were drawn where, and the mouse and wheel handlers then rely on what the
 * last paint left behind. The caller sets the target fields before show, since closing leaves them
 * as they were.
 */
#include "desktop/plugins/DesktopInstrumentPluginChooserModal.h"

#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

DesktopInstrumentPluginChooserModal::DesktopInstrumentPluginChooserModal (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , painter (themeToUse)
{
    setVisible (false);
    setWantsKeyboardFocus (true);
    searchField.setMultiLine (false);
    searchField.setReturnKeyStartsNewLine (false);
    searchField.setJustification (juce::Justification::centredLeft);
    searchField.setFont (ui::makeUiFont (13.0f, juce::Font::bold));
    // A new filter starts at the top, because the old offset may lie beyond a shorter list. Until
    // the repaint runs, the recorded rows still match what is on screen.
    searchField.onTextChange = [this]
    {
        scrollOffset = 0;
        repaint (layout.list);
    };
    searchField.onEscapeKey = [this] { dismiss(); };
    addAndMakeVisible (searchField);
    painter.styleSearchField (searchField);
    theme.addListener (this);
}

DesktopInstrumentPluginChooserModal::~DesktopInstrumentPluginChooserModal()
{
    theme.removeListener (this);
}

void DesktopInstrumentPluginChooserModal::themeChanged()
{
    painter.styleSearchField (searchField);
    repaint();
}

void DesktopInstrumentPluginChooserModal::show (const juce::String& newTitle)
{
    title = newTitle;
    choices.forget();
    searchField.clear();
    scrollOffset = 0;
    setVisible (true);
    toFront (true);
    updateLayout();

    // JUCE asserts when a component that is not showing asks for the focus, as happens while a
    // parent is hidden.
    if (searchField.isShowing())
        searchField.grabKeyboardFocus();

    repaint();
}

void DesktopInstrumentPluginChooserModal::dismiss()
{
    searchField.clear();
    setVisible (false);
}

void DesktopInstrumentPluginChooserModal::resized()
{
    updateLayout();
}

void DesktopInstrumentPluginChooserModal::updateLayout()
{
    layout = computePluginChooserLayout (getLocalBounds());
    searchField.setBounds (layout.search);

    auto list = layout.list;
    // Header and gap are capped by the height that is left: a list 300 high gives 34, 8 and a
    // viewport of 258, one 20 high gives a header of 20 and an empty viewport.
    sectionHeaderArea = list.removeFromTop (std::min (list.getHeight(), 34));
    list.removeFromTop (std::min (list.getHeight(), 8));
    listViewport = list;
}

void DesktopInstrumentPluginChooserModal::paint (juce::Graphics& g)
{
    updateLayout();
    painter.paintFrame (g, getLocalBounds(), layout, "INSTRUMENT BROWSER", title);

    rowHitAreas.clear();
    drawnChoices.clear();
    contentHeight = 0;

    const auto& listed = choices.matching (choicesProvider, choicesRevision, searchField.getText());

    contentHeight = pluginChooserContentHeight ((int)listed.size());
    painter.paintSectionHeader (g, sectionHeaderArea, "VST INSTRUMENTS", false, false);

    const auto hits = painter.paintList (
        g, listViewport, (int)listed.size(), [&listed] (int i) { return displayNameOf (listed[(size_t)i].plugin); },
        scrollOffset, false, "NO VST INSTRUMENTS");

    // Both vectors are filled in step, so entry i of one belongs to entry i of the other. In a
    // scrolled list the first entry may be listed[5], so a row number counts drawn rows, not
    // matches.
    for (const auto& hit : hits)
    {
        rowHitAreas.push_back (hit.area);
        drawnChoices.push_back (listed[(size_t)hit.index]);
    }
}

void DesktopInstrumentPluginChooserModal::choose (int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= (int)drawnChoices.size())
        return;

    // Copied before closing and calling out, because the callback may reopen or retarget this
    // chooser and so change these members.
    const auto choice = drawnChoices[(size_t)rowIndex];
    const auto pad = targetPad;
    const auto trackId = targetTrackId;
    const auto kind = targetKind;
    dismiss();

    // Kind 1 goes to the track callback and any other value to the pad callback. A track choice
    // without a callback is dropped, not sent to the pad.
    if (kind == 1)
    {
        if (onTrackInstrumentChosen != nullptr)
            onTrackInstrumentChosen (trackId, choice.plugin);
    }
    else if (onPadInstrumentChosen != nullptr)
    {
        onPadInstrumentChosen (pad, choice.plugin);
    }
}

void DesktopInstrumentPluginChooserModal::mouseDown (const juce::MouseEvent& event)
{
    updateLayout();
    const auto point = event.getPosition();

    if (! layout.panel.contains (point) || layout.close.contains (point))
    {
        dismiss();
        return;
    }

    for (size_t i = 0; i < rowHitAreas.size(); ++i)
    {
        if (rowHitAreas[i].contains (point))
        {
            choose ((int)i);
            return;
        }
    }
}

void DesktopInstrumentPluginChooserModal::mouseWheelMove (const juce::MouseEvent& event,
                                                          const juce::MouseWheelDetails& wheel)
{
    updateLayout();

    if (! listViewport.contains (event.getPosition()))
    {
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }

    scrollOffset =
        scrollPluginChooserList (scrollOffset, wheel.deltaX, wheel.deltaY, contentHeight, listViewport.getHeight());
    repaint();
}

bool DesktopInstrumentPluginChooserModal::keyPressed (const juce::KeyPress& key)
{
    // Reached when the search field has not taken the key itself; Escape with a modifier is left
    // to others.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && key.getModifiers().isAnyModifierKeyDown() == false)
    {
        dismiss();
        return true;
    }

    return false;
}

} // namespace qo::desktop
