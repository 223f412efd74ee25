#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

/**
    A button of the STEPS page's function row (and of the piano page's
    toolbar): its caption on a group selector coloured face with a bar along
    the bottom, thick and bright while selected. Message thread only.
*/
class DesktopStepsFunctionButton final : public juce::Button, private ui::ThemeListener
{
public:
    DesktopStepsFunctionButton (ui::ThemeSettings& theme, const juce::String& caption);
    ~DesktopStepsFunctionButton() override;

    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }

private:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopStepsFunctionButton)
};

} // namespace qo::desktop
