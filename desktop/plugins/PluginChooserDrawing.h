#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qo::ui
{
class ThemeSettings;
}

/*
    What the insert chooser and the instrument chooser share: the panel
    layout, the header band, section headers, and the scrolling list of
    40 px rows (34 px rows, 6 px apart) with its background, empty text and
    thin scroll bar. Only the rows that overlap the viewport are visited,
    however long the list: a keystroke in a chooser of thousands of
    plug-ins paints a screenful. Message thread (painting); the layout and
    the scroll arithmetic are pure.
*/
namespace qo::desktop
{

struct PluginChooserLayout
{
    juce::Rectangle<int> panel, search, list, close, heading, label;
};

/** Panel min(W - 48, 640) x min(H - 48, 720) centred (empty when the bounds are below 48);
    search at (24, 78) inside it, max(0, ph - 156) capped at 38 high; the list below after a
    gap of up to 14, ending 78 px above the panel's bottom; the close button the last 44 px of
    the 46 px header band from (24, 18); the header's small line its top 16 px, the label the
    rest. Pure. */
PluginChooserLayout computePluginChooserLayout (juce::Rectangle<int> bounds) noexcept;

/** max(count, 1) x 40 - 6. */
int pluginChooserContentHeight (int count) noexcept;

/** The offset after a wheel move: offset + round(-deltaY x 72 - deltaX x 48) (halves to even),
    clamped to 0..max(content - viewport, 0). */
int scrollPluginChooserList (int offset, float deltaX, float deltaY, int contentHeight, int viewportHeight) noexcept;

/** The visible part of row `index` and the index. */
struct PluginChooserHit
{
    juce::Rectangle<int> area;
    int index = 0;
};

class PluginChooserPainter
{
public:
    explicit PluginChooserPainter (const ui::ThemeSettings& themeToUse)
        : theme (themeToUse)
    {
    }

    /** The dimmed page, the panel, the small accent line, the large label and the "X". */
    void paintFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const PluginChooserLayout& layout,
                     const juce::String& heading, const juce::String& label) const;

    /** A rounded header with its title; with a triangle (pointing down when expanded) when
        `collapsible`. */
    void paintSectionHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, bool collapsible,
                             bool expanded) const;

    /** The list in the viewport: background, then the empty text or the visible rows (text of
        row i from `textAt`, upper-cased), then the scroll bar. `scroll` is clamped first.
        Returns the visible rows cut to the viewport. */
    std::vector<PluginChooserHit> paintList (juce::Graphics& g, juce::Rectangle<int> viewport, int count,
                                             const std::function<juce::String (int)>& textAt, int& scroll,
                                             bool disabled, const juce::String& emptyText) const;

    /** The search field's colours from the theme. */
    void styleSearchField (juce::TextEditor& field) const;

private:
    const ui::ThemeSettings& theme;
};

} // namespace qo::desktop
