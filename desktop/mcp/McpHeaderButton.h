#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The header's "MCP AI Server" button, which opens the tool server's modal:
    a small network icon (a hub joined to three nodes over a frame, a plus on
    the hub) in `navigationInactiveIcon`, halfway to `accent` under the mouse
    and `accent` while pressed. What a click does is the owner's `onClick`.

    Message thread only; the theme outlives the button.
*/
class McpHeaderButton final : public juce::Button, private ui::ThemeListener
{
public:
    static constexpr const char* buttonName = "MCP AI Server";
    /** Space kept clear around the icon on every side. */
    static constexpr int iconInset = 9;

    explicit McpHeaderButton (ui::ThemeSettings& theme);
    ~McpHeaderButton() override;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    void themeChanged() override { repaint(); }
    /** The icon's colour for the button's state. */
    juce::Colour iconColour (bool isMouseOver, bool isButtonDown) const;

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE (McpHeaderButton)
};

} // namespace qo::desktop
