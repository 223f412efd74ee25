/*
 * Shows the effect chooser and turns a press on an entry into one callback. Painting does the main
 * work: it lays out the sections, filters both lists by the search text, and records the entry
 * rectangles and content heights that the mouse handlers then use. State changes therefore mostly
 * set a field and repaint. showForTarget must come first, as it sets the channel and the insert to
 * replace; a choice copies these, hides the chooser and only then calls out.
 */
#include "desktop/mixer/DesktopInsertEffectChooserModal.h"

#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "domain/InsertEffectState.h"
#include "runtime/ProjectSession.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    juce::String labelOf (domain::InsertEffectType type)
    {
        const auto text = domain::insertEffectTypeLabel (type);
        // The length is passed along, so the label's bytes need no terminating null.
        return juce::String::fromUTF8 (text.data(), (int)text.size());
    }

    // The search text must already be in lower case, as paint passes it, because only the label is
    // lowered here. An empty search keeps the whole catalogue in its own order.
    std::vector<domain::InsertEffectType> filteredInternalTypes (const juce::String& search)
    {
        std::vector<domain::InsertEffectType> types;

        for (const auto type : domain::availableInsertEffectTypes())
            if (search.isEmpty() || labelOf (type).toLowerCase().contains (search))
                types.push_back (type);

        return types;
    }
} // namespace

DesktopInsertEffectChooserModal::DesktopInsertEffectChooserModal (ui::ThemeSettings& themeToUse,
                                                                  runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , painter (themeToUse)
{
    setVisible (false);
    setWantsKeyboardFocus (true);
    searchEditor.setMultiLine (false);
    searchEditor.setReturnKeyStartsNewLine (false);
    searchEditor.setSelectAllWhenFocused (true);
    searchEditor.setJustification (juce::Justification::centredLeft);
    searchEditor.setFont (ui::makeUiFont (13.0f, juce::Font::bold));
    searchEditor.onTextChange = [this]
    {
        // A filtered list can be shorter than the old offset, so both start again at the top. The
        // filtering itself happens in the paint that this repaint causes.
        internalScroll = 0;
        pluginScroll = 0;
        repaint (layout.list);
    };
    // The search box has the keyboard focus while typing and sees Escape first; keyPressed covers
    // the case where the chooser itself has the focus.
    searchEditor.onEscapeKey = [this] { dismiss(); };
    addAndMakeVisible (searchEditor);
    painter.styleSearchField (searchEditor);
    theme.addListener (this);
}

DesktopInsertEffectChooserModal::~DesktopInsertEffectChooserModal()
{
    // The theme outlives the chooser and would otherwise keep a pointer to a destroyed listener.
    theme.removeListener (this);
}

void DesktopInsertEffectChooserModal::themeChanged()
{
    painter.styleSearchField (searchEditor);
    repaint();
}

void DesktopInsertEffectChooserModal::showForTarget (const runtime::MixerInsertTarget& newTarget,
                                                     const juce::String& newLabel, const std::string& insertId)
{
    target = newTarget;
    label = newLabel;
    replaceEffectId = insertId;
    // Drops the kept plug-in list, so the next paint asks the provider afresh.
    pluginChoices.forget();
    searchEditor.clear();
    internalExpanded = pluginExpanded = false;
    internalScroll = pluginScroll = 0;
    setVisible (true);
    toFront (true);
    updateLayout();

    // Only a component that is on screen can take the focus, so this has to follow setVisible, and
    // it is skipped when a parent is hidden.
    if (searchEditor.isShowing())
        searchEditor.grabKeyboardFocus();

    repaint();
}

void DesktopInsertEffectChooserModal::dismiss()
{
    searchEditor.clear();
    // Emptied here, which is why the choose methods copy the id before they dismiss.
    replaceEffectId.clear();
    setVisible (false);
}

void DesktopInsertEffectChooserModal::setInternalExpanded (bool expanded)
{
    internalExpanded = expanded;
    repaint();
}

void DesktopInsertEffectChooserModal::setPluginExpanded (bool expanded)
{
    pluginExpanded = expanded;
    repaint();
}

bool DesktopInsertEffectChooserModal::areEntriesEnabled() const
{
    if (session.getProject().countActiveInserts() < domain::maxActiveInsertEffects)
        return true;

    if (replaceEffectId.empty())
        return false;

    // At the limit, swapping an active insert leaves room for the new one, since the old one gives
    // up its place. A bypassed insert is not among the active ones and frees nothing. A channel
    // without a chain, or an id no longer in it, also disables the entries.
    if (const auto* chain = session.findInsertChain (target))
        for (const auto& insert : *chain)
            if (insert.id == replaceEffectId)
                return ! insert.bypassed;

    return false;
}

void DesktopInsertEffectChooserModal::resized()
{
    updateLayout();
}

void DesktopInsertEffectChooserModal::updateLayout()
{
    layout = computePluginChooserLayout (getLocalBounds());
    searchEditor.setBounds (layout.search);

    const auto list = layout.list;
    const auto x = list.getX();
    const auto w = list.getWidth();
    auto y = list.getY();
    auto remaining = list.getHeight();

    // Hands out the next strip of the list from the top down and returns where it starts. Callers
    // cap the amount at what remains, so a low panel gives empty rectangles and not negative
    // heights.
    const auto take = [&y, &remaining] (int amount)
    {
        const auto top = y;
        y += amount;
        remaining -= amount;
        return top;
    };

    const auto headerHeight = std::min (remaining, 34);
    internalHeader = {x, take (headerHeight), w, headerHeight};
    const auto d = remaining;
    internalViewport = {};

    if (internalExpanded)
    {
        take (std::min (d, 8));
        // The reserve keeps space for the plug-in header and the gaps, and with both sections open
        // the rest is halved. For a list 300 high, 266 is left after the first header: the
        // internal view gets (266 - 50) / 2 = 108, and after the gaps and the second header the
        // plug-in view gets the last 100.
        const auto height = std::min (d, pluginExpanded ? std::max (d - 50, 0) / 2 : std::max (d - 42, 0));
        internalViewport = {x, take (height), w, height};
    }

    take (std::min (remaining, 8));
    const auto pluginHeaderHeight = std::min (remaining, 34);
    pluginHeader = {x, take (pluginHeaderHeight), w, pluginHeaderHeight};
    pluginViewport = {};

    if (pluginExpanded)
    {
        take (std::min (remaining, 8));
        pluginViewport = {x, y, w, std::max (remaining, 0)};
    }
}

void DesktopInsertEffectChooserModal::paint (juce::Graphics& g)
{
    // The expansion setters only ask for a repaint, so the rectangles are brought up to date here
    // before they are drawn.
    updateLayout();
    painter.paintFrame (g, getLocalBounds(), layout, getTitleText(), label);

    const auto search = searchEditor.getText().trim().toLowerCase();
    const auto internal = filteredInternalTypes (search);
    const auto& plugins = pluginChoices.matching (pluginChoicesProvider, pluginChoicesRevision, search);

    // Recorded even for a closed section, so that the wheel handler has the heights of the lists
    // as last filtered.
    internalContentHeight = pluginChooserContentHeight ((int)internal.size());
    pluginContentHeight = pluginChooserContentHeight ((int)plugins.size());
    internalHits.clear();
    pluginHits.clear();
    const auto disabled = ! areEntriesEnabled();

    painter.paintSectionHeader (g, internalHeader, "INTERNAL", true, internalExpanded);

    if (internalExpanded)
        for (const auto& hit : painter.paintList (
                 g, internalViewport, (int)internal.size(),
                 [&internal] (int i) { return labelOf (internal[(size_t)i]); }, internalScroll, disabled,
                 "NO INTERNAL EFFECTS"))
            internalHits.emplace_back (hit.area, internal[(size_t)hit.index]);

    painter.paintSectionHeader (g, pluginHeader, "VST", true, pluginExpanded);

    if (pluginExpanded)
        for (const auto& hit : painter.paintList (
                 g, pluginViewport, (int)plugins.size(),
                 [&plugins] (int i) { return displayNameOf (plugins[(size_t)i].plugin); }, pluginScroll, disabled,
                 "NO VST EFFECTS"))
            pluginHits.emplace_back (hit.area, plugins[(size_t)hit.index]);
}

void DesktopInsertEffectChooserModal::chooseInternalEffectAt (int index)
{
    if (! areEntriesEnabled() || index < 0 || index >= (int)internalHits.size())
        return;

    const auto type = internalHits[(size_t)index].second;
    // Copied before dismiss, which empties the insert id; without the copy, a replacement would
    // turn into an added insert.
    const auto replaced = replaceEffectId;
    const auto chosenFor = target;
    dismiss();

    // The callback comes last, with the chooser already hidden, so it can open the chooser again.
    // If none is set, the chooser still closes and the choice is dropped.
    if (! replaced.empty())
    {
        if (onInternalEffectReplacementChosen != nullptr)
            onInternalEffectReplacementChosen (chosenFor, replaced, type);
    }
    else if (onInternalEffectChosen != nullptr)
    {
        onInternalEffectChosen (chosenFor, type);
    }
}

void DesktopInsertEffectChooserModal::choosePluginEffectAt (int index)
{
    if (! areEntriesEnabled() || index < 0 || index >= (int)pluginHits.size())
        return;

    // A copy as well, since a paint clears and refills pluginHits and would leave a reference
    // dangling.
    const auto plugin = pluginHits[(size_t)index].second.plugin;
    const auto replaced = replaceEffectId;
    const auto chosenFor = target;
    dismiss();

    if (! replaced.empty())
    {
        if (onPluginEffectReplacementChosen != nullptr)
            onPluginEffectReplacementChosen (chosenFor, replaced, plugin);
    }
    else if (onPluginEffectChosen != nullptr)
    {
        onPluginEffectChosen (chosenFor, plugin);
    }
}

void DesktopInsertEffectChooserModal::mouseDown (const juce::MouseEvent& event)
{
    updateLayout();
    const auto point = event.getPosition();

    // The chooser covers more than its panel, and a press beside the panel closes it just as the
    // close button does.
    if (! layout.panel.contains (point) || layout.close.contains (point))
    {
        dismiss();
        return;
    }

    if (internalHeader.contains (point))
    {
        setInternalExpanded (! internalExpanded);
        return;
    }

    if (pluginHeader.contains (point))
    {
        setPluginExpanded (! pluginExpanded);
        return;
    }

    // These rectangles come from the last paint. A press on a disabled entry reaches the choose
    // method, which returns before dismissing, so the chooser stays open.
    for (size_t i = 0; i < internalHits.size(); ++i)
        if (internalHits[i].first.contains (point))
            return chooseInternalEffectAt ((int)i);

    for (size_t i = 0; i < pluginHits.size(); ++i)
        if (pluginHits[i].first.contains (point))
            return choosePluginEffectAt ((int)i);
}

void DesktopInsertEffectChooserModal::mouseWheelMove (const juce::MouseEvent& event,
                                                      const juce::MouseWheelDetails& wheel)
{
    updateLayout();
    const auto point = event.getPosition();

    // Only the open section under the pointer scrolls, within the content height of the last
    // paint. Elsewhere the event goes to the base class, which passes it to the parent.
    if (internalExpanded && internalViewport.contains (point))
        internalScroll = scrollPluginChooserList (internalScroll, wheel.deltaX, wheel.deltaY, internalContentHeight,
                                                  internalViewport.getHeight());
    else if (pluginExpanded && pluginViewport.contains (point))
        pluginScroll = scrollPluginChooserList (pluginScroll, wheel.deltaX, wheel.deltaY, pluginContentHeight,
                                                pluginViewport.getHeight());
    else
        return juce::Component::mouseWheelMove (event, wheel);

    repaint();
}

bool DesktopInsertEffectChooserModal::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unused, so JUCE can offer them to the parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

} // namespace qo::desktop
