#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::desktop
{

/**
    A horizontal bar that is dragged up and down: the main window's splitter
    between the song timeline and the lower workspace. A drag proposes the
    bar's new top edge in its parent's coordinates (where it was pressed plus
    the distance dragged); the owner decides where it really goes. Hover
    lights it. Message thread only; the theme outlives it.
*/
class HorizontalWorkspaceSplitter : public juce::Component, private ui::ThemeListener
{
public:
    explicit HorizontalWorkspaceSplitter (ui::ThemeSettings& theme);
    ~HorizontalWorkspaceSplitter() override;

    std::function<void (int proposedTop)> onDrag;

    bool isHovered() const noexcept { return hover; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    int dragStartY = 0;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE (HorizontalWorkspaceSplitter)
};

} // namespace qo::desktop
