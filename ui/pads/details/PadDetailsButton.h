#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{

/**
    The flat button of the pad details panel (BROWSE, PAD TYPE, the "..."
    options button and the action column): its text (or "...") letter-spaced
    and centred over a group-selector background with a thin line at the
    bottom, the font shrinking in half points down to 7 until the text fits.
    The text is also the tooltip. Message thread.
*/
class PadDetailsButton : public juce::Button, private ThemeListener
{
public:
    enum class Look : int
    {
        text = 0,
        /** Shows "..." whatever its text. */
        ellipsis = 1
    };

    PadDetailsButton (ThemeSettings& theme, const juce::String& buttonText, Look look = Look::text);
    ~PadDetailsButton() override;

    /** The font size the text is drawn in at the button's current width. */
    float fittedFontSize() const;

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void themeChanged() override;

    juce::String shownText() const;

    ThemeSettings& theme;
    Look look;
};

/** The look's fill: the group selector's background, lighter towards its selected text while
    highlighted (0.08) and again while down (0.14), both only when enabled. */
juce::Colour padDetailsButtonFill (const ThemeSettings& theme, bool enabled, bool highlighted, bool down);

} // namespace qo::ui
