#pragma once

#include "desktop/plugins/PluginChoiceLists.h"
#include "desktop/plugins/PluginChoiceSearch.h"
#include "desktop/plugins/PluginChooserDrawing.h"
#include "domain/InsertEffectCatalogue.h"
#include "runtime/MixerInsertTarget.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class ThemeSettings;
}

/*
    ADD INSERT / CHANGE INSERT: the popup in which the effect for a new
    insert of a channel, or for one that replaces an insert, is picked from
    two collapsible sections, INTERNAL (the 16 offered effect types) and VST
    (the plug-in host's effects, asked for when it opens and again when
    their revision changes, at every paint without one), under one search
    box; a keystroke filters the kept list and repaints only the lists. A choice hides it and leaves through one of four
   callbacks; the chooser itself changes nothing in the project. At 32 active inserts every entry is disabled, unless it
   replaces an insert that is itself active.

    The controller owns one for the window's life and lays it over the player.
    Message thread only; the theme and the session outlive it.
*/
namespace qo::desktop
{

class DesktopInsertEffectChooserModal final : public juce::Component, private ui::ThemeListener
{
public:
    DesktopInsertEffectChooserModal (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopInsertEffectChooserModal() override;

    std::function<void (runtime::MixerInsertTarget, domain::InsertEffectType)> onInternalEffectChosen;
    std::function<void (runtime::MixerInsertTarget, std::string, domain::InsertEffectType)>
        onInternalEffectReplacementChosen;
    std::function<std::vector<ExternalPluginChoice>()> pluginChoicesProvider;
    /** The host's revision of its choices (`getPluginChoicesRevision`). */
    std::function<std::uint64_t()> pluginChoicesRevision;
    std::function<void (runtime::MixerInsertTarget, domain::ExternalPluginInsertState)> onPluginEffectChosen;
    std::function<void (runtime::MixerInsertTarget, std::string, domain::ExternalPluginInsertState)>
        onPluginEffectReplacementChosen;

    /** An empty insert id adds, any other replaces that insert. Both sections collapsed, both
        lists at the top, the search empty and focused. */
    void showForTarget (const runtime::MixerInsertTarget& target, const juce::String& label,
                        const std::string& insertId);
    /** Hides, emptying the search and the insert id. */
    void dismiss();

    /** Entries of the last paint; ignored while entries are disabled or out of range. */
    void chooseInternalEffectAt (int index);
    void choosePluginEffectAt (int index);
    /** Fewer than 32 active inserts, or replacing an active insert. */
    bool areEntriesEnabled() const;

    void setInternalExpanded (bool expanded);
    void setPluginExpanded (bool expanded);

    juce::TextEditor& getSearchEditor() noexcept { return searchEditor; }
    const std::vector<std::pair<juce::Rectangle<int>, domain::InsertEffectType>>& getInternalHits() const noexcept
    {
        return internalHits;
    }
    const std::vector<std::pair<juce::Rectangle<int>, ExternalPluginChoice>>& getPluginHits() const noexcept
    {
        return pluginHits;
    }
    juce::String getTitleText() const { return replaceEffectId.empty() ? "ADD INSERT" : "CHANGE INSERT"; }
    /** Both sections as last laid out: what a change of the search repaints. */
    juce::Rectangle<int> getListArea() const noexcept { return layout.list; }
    juce::Rectangle<int> getInternalHeader() const noexcept { return internalHeader; }
    juce::Rectangle<int> getPluginHeader() const noexcept { return pluginHeader; }
    juce::Rectangle<int> getInternalViewport() const noexcept { return internalViewport; }
    juce::Rectangle<int> getPluginViewport() const noexcept { return pluginViewport; }
    int getInternalScroll() const noexcept { return internalScroll; }
    int getPluginScroll() const noexcept { return pluginScroll; }
    int getPluginContentHeight() const noexcept { return pluginContentHeight; }
    /** Whether the last paint drew a scroll bar beside the plug-in list. */
    bool hasPluginScrollBar() const noexcept
    {
        return pluginViewport.getHeight() > 0 && pluginViewport.getHeight() < pluginContentHeight;
    }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override;
    /** The panel, the search box and the sections' rectangles for the current expansion. */
    void updateLayout();

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    PluginChooserPainter painter;

    runtime::MixerInsertTarget target;
    juce::String label;
    std::string replaceEffectId;
    juce::TextEditor searchEditor;
    bool internalExpanded = false;
    bool pluginExpanded = false;
    int internalScroll = 0;
    int pluginScroll = 0;
    int internalContentHeight = 0;
    int pluginContentHeight = 0;

    PluginChooserLayout layout;
    juce::Rectangle<int> internalHeader, pluginHeader, internalViewport, pluginViewport;
    std::vector<std::pair<juce::Rectangle<int>, domain::InsertEffectType>> internalHits;
    std::vector<std::pair<juce::Rectangle<int>, ExternalPluginChoice>> pluginHits;
    PluginChoiceSearch pluginChoices;

    JUCE_DECLARE_NON_COPYABLE (DesktopInsertEffectChooserModal)
};

} // namespace qo::desktop
