#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{

/**
    The pads page's own button (modes, navigation, SHIFT): a filled cell with
    a bottom bar that grows when selected or drop-highlighted. `onPress` and
    `onRelease` run on mouse down and up before the button's own handling.
    While selected its accessible description is "Selected". Message thread.
*/
class PadsWorkspaceSelectorButton : public juce::Button, private ThemeListener
{
public:
    PadsWorkspaceSelectorButton (ThemeSettings& theme, const juce::String& label, int mode = -1);
    ~PadsWorkspaceSelectorButton() override;

    std::function<void()> onPress;
    std::function<void()> onRelease;

    void setLabel (const juce::String& label);
    void setSelected (bool selected);
    bool isSelected() const noexcept { return selected; }
    void setDropHighlighted (bool highlighted);
    bool isDropHighlighted() const noexcept { return dropHighlighted; }
    /** The pad mode a mode button selects; -1 for the others. */
    int getMode() const noexcept { return mode; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    const int mode;
    bool selected = false;
    bool dropHighlighted = false;
};

} // namespace qo::ui
