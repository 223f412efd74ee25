#pragma once

#include "desktop/plugins/PluginChoiceLists.h"
#include "desktop/plugins/PluginChoiceSearch.h"
#include "desktop/plugins/PluginChooserDrawing.h"
#include "domain/PadTrackId.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qo::ui
{
class ThemeSettings;
}

/*
    INSTRUMENT BROWSER: the overlay in which an instrument plug-in is picked
    for a pad or for an instrument track, under "VST INSTRUMENTS", filtered by
    a search field (display name, maker or format), scrolled with the wheel.
    It closes on a choice, Escape, the "X" or a press outside its panel, each
    emptying the search. The list is asked for when it opens and again when
    `choicesRevision` changes (at every paint without one), so a scan's
    result shows while it is open; a keystroke filters the kept list and
    repaints only the list. The controller owns one, lays it
    over the player, writes the target before `show` and receives the choice.
    Message thread only; the theme outlives it.
*/
namespace qo::desktop
{

class DesktopInstrumentPluginChooserModal final : public juce::Component, private ui::ThemeListener
{
public:
    explicit DesktopInstrumentPluginChooserModal (ui::ThemeSettings& theme);
    ~DesktopInstrumentPluginChooserModal() override;

    std::function<std::vector<ExternalPluginChoice>()> choicesProvider;
    /** The host's revision of its choices (`getPluginChoicesRevision`). */
    std::function<std::uint64_t()> choicesRevision;
    std::function<void (domain::PadTrackId, domain::ExternalPluginInsertState)> onPadInstrumentChosen;
    std::function<void (std::uint64_t, domain::ExternalPluginInsertState)> onTrackInstrumentChosen;

    /** 0 a pad, 1 an instrument track. */
    int targetKind = 0;
    domain::PadTrackId targetPad{std::string()};
    std::uint64_t targetTrackId = 0;

    void show (const juce::String& title);
    /** A row of the last paint; nothing for an index out of range. */
    void choose (int rowIndex);
    void dismiss();

    juce::TextEditor& getSearchField() noexcept { return searchField; }
    int getScrollOffset() const noexcept { return scrollOffset; }
    int getContentHeight() const noexcept { return contentHeight; }
    const std::vector<juce::Rectangle<int>>& getRowHitAreas() const noexcept { return rowHitAreas; }
    const std::vector<ExternalPluginChoice>& getDrawnChoices() const noexcept { return drawnChoices; }
    const juce::String& getTitle() const noexcept { return title; }
    /** The section header and list as last laid out: what a change of the search repaints. */
    juce::Rectangle<int> getListArea() const noexcept { return layout.list; }
    /** The list's viewport as last laid out. */
    juce::Rectangle<int> getListViewport() const noexcept { return listViewport; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override;
    void updateLayout();

    ui::ThemeSettings& theme;
    PluginChooserPainter painter;
    juce::String title;
    PluginChooserLayout layout;
    juce::Rectangle<int> sectionHeaderArea, listViewport;
    std::vector<juce::Rectangle<int>> rowHitAreas;
    std::vector<ExternalPluginChoice> drawnChoices;
    PluginChoiceSearch choices;
    juce::TextEditor searchField;
    int scrollOffset = 0;
    int contentHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (DesktopInstrumentPluginChooserModal)
};

} // namespace qo::desktop
