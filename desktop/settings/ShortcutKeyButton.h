#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** A shortcut text as the SHORTCUTS page shows it: "NONE" for an empty one, `accent`, bold 12
    when the area is wider than 115 px (else 10.5), fitted into the area less 6 px at each
    side. */
void drawShortcutKeyText (juce::Graphics& g, const ui::ThemeSettings& theme, const juce::String& text,
                          juce::Rectangle<int> area);

/** The key button of one command on the SHORTCUTS page: its shortcut text, with a tinted
    rounded field only while hovered or pressed; a click opens the shortcut editor. Message
    thread only; the theme outlives it. */
class ShortcutKeyButton final : public juce::Button, private ui::ThemeListener
{
public:
    explicit ShortcutKeyButton (ui::ThemeSettings& theme);
    ~ShortcutKeyButton() override;

    /** Text, accessible title and description. */
    void setShortcutText (const juce::String& text);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;

    JUCE_DECLARE_NON_COPYABLE (ShortcutKeyButton)
};

} // namespace qo::desktop
