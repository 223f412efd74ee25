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

    auto rest = inner;
    rest.removeFromTop (closeHeight);
    rest.removeFromTop (10);
    layout.pageSelector = rest.removeFromTop (32);
    rest.removeFromTop (12);
    layout.page = rest;
    return layout;
}

} // namespace qo::desktop
