#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::desktop
{

/**
    The bold "X" at the right end of a modal's title row: primary text, halfway
    to the accent under the mouse, the accent while pressed, with a pointing
    hand and no background. It repaints when the theme changes. Message thread.

    A button too small for the 18 px "X" either shortens it with an ellipsis
    (the history and tool server modals) or shrinks the font to 0.76 of its
    height, widened by 1.06 as the LIVE page's texts are (its effect chooser).
*/
class OverlayCloseButton final : public juce::Button, private ui::ThemeListener
{
public:
    enum class LabelFit
    {
        ellipsis,
        shrink
    };

    OverlayCloseButton (ui::ThemeSettings& theme, const juce::String& name, LabelFit fit = LabelFit::ellipsis);
    ~OverlayCloseButton() override;

    LabelFit getLabelFit() const noexcept { return labelFit; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    LabelFit labelFit;

    JUCE_DECLARE_NON_COPYABLE (OverlayCloseButton)
};

} // namespace qo::desktop
