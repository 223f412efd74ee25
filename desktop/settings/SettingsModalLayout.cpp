/*
 * Carves the modal's rectangles by cutting strips off a shrinking remainder, so the order of the
 * cuts is the order on screen. The frame function leaves its last remainder to the active page. Of
 * the two row helpers, one shortens the caller's own area, while the other cuts a copy and returns
 * the rest.
 */
#include "desktop/settings/SettingsModalLayout.h"

#include "ui/layout/UiLayout.h"

#include <algorithm>

namespace qo::desktop
{

SettingsModalFrameLayout computeSettingsModalFrameLayout (juce::Rectangle<int> bounds)
{
    SettingsModalFrameLayout layout;
    layout.panel = ui::computeSettingsModalLayout (bounds).panelArea;

    const juce::Rectangle<int> inner (layout.panel.getX() + 16, layout.panel.getY() + 16,
                                      std::max (0, layout.panel.getWidth() - 32),
                                      std::max (0, layout.panel.getHeight() - 32));
    layout.inner = inner;

    const auto closeWidth = std::min (inner.getWidth(), 40);
    const auto closeHeight = std::min (inner.getHeight(), 40);
    layout.closeButton = {inner.getRight() - closeWidth, inner.getY(), closeWidth, closeHeight};
    layout.title = {inner.getX(), inner.getY(), inner.getWidth() - closeWidth, closeHeight};

    // Each cut is limited to the height left, so a short panel gives empty strips, not negative
    // ones; an inner height of 568 leaves 568 - 40 - 10 - 32 - 12 = 474 for the page.
    auto rest = inner;
    rest.removeFromTop (closeHeight);
    rest.removeFromTop (10);
    layout.pageSelector = rest.removeFromTop (32);
    rest.removeFromTop (12);
    layout.page = rest;
    return layout;
}

SettingsTitleRow takeSettingsTitleRow (juce::Rectangle<int>& area, int height, int buttonWidth, int gap)
{
    auto row = area.removeFromTop (height);
    SettingsTitleRow titleRow;
    titleRow.button = row.removeFromRight (buttonWidth);
    row.removeFromRight (gap);
    titleRow.title = row;
    return titleRow;
}

juce::Rectangle<int> takeSettingsButtonsFromLeft (juce::Rectangle<int> row, int width, int gap,
                                                  std::initializer_list<juce::Rectangle<int>*> buttons)
{
    // With width 100, gap 10 and a 250 px row, three buttons get 100, 100 and 30.
    for (auto* button : buttons)
    {
        *button = row.removeFromLeft (std::max (0, std::min (width, row.getWidth())));
        row.removeFromLeft (gap);
    }

    return row;
}

} // namespace qo::desktop
