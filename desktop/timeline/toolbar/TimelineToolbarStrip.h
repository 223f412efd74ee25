#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "desktop/timeline/toolbar/TimelineToolbarLayout.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace qo::desktop
{

/**
    The 42 px strip at the top of the SONG page: the six edit tool buttons
    (SELECT, CUT, ERASE, LISTEN, BEND, DRAW) on the left, which set the shared
    view state's tool, and on the right the song grid and the zoom, each a
    label between a "-" and a "+" painted button. The strip changes only the
    tool; zoom and grid go out through the callbacks the page and the
    controller install (each skipped while empty). A click is judged on
    release, where it is released.

    Message thread only; the theme and the view state outlive it.
*/
class TimelineToolbarStrip final : public juce::Component, private ui::ThemeListener
{
public:
    TimelineToolbarStrip (ui::ThemeSettings& theme, TimelineViewState& view);
    ~TimelineToolbarStrip() override;

    std::function<void()> onZoomIn;
    std::function<void()> onZoomOut;
    std::function<void (TimelineEditTool tool)> onEditToolChanged;
    /** The arrangement's grid name; "1/16" while empty. */
    std::function<juce::String()> getSongGridLabel;
    std::function<void (int delta)> onShiftSongGrid;
    /** Whether the grid can step that way; both ways while empty. */
    std::function<bool (int delta)> canShiftSongGrid;

    /** What a click on a tool's button does: nothing for the current tool, else the tool is
        stored, the buttons synced, the strip repainted and `onEditToolChanged` called. */
    void selectTool (TimelineEditTool tool);
    /** Each button's selected state from the view's tool; only changed buttons repaint. */
    void syncToolButtons();

    SettingsUnderlineButton& getToolButton (int index) noexcept { return *buttons[static_cast<std::size_t> (index)]; }
    const TimelineToolbarLayout& getLayout() const noexcept { return layout; }
    /** The alpha the grid's "-" (delta -1) or "+" (+1) text is drawn with: 1 enabled, 0.34 not. */
    float gridButtonTextAlpha (int delta) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void themeChanged() override;
    void drawSmallButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool enabled) const;

    ui::ThemeSettings& theme;
    TimelineViewState& view;
    std::array<std::unique_ptr<SettingsUnderlineButton>, 6> buttons;
    TimelineToolbarLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineToolbarStrip)
};

} // namespace qo::desktop
