#pragma once

#include "desktop/live/DesktopLiveWorkspace.h"

namespace qo::desktop
{

/** LATCH and RESET: a flat button with its label and a bar along the bottom edge, lit while
    `active` (LATCH shows the latch there; RESET is never lit). Takes no keyboard focus. */
class DesktopLiveWorkspace::CommandButton final : public juce::Button
{
public:
    CommandButton (const juce::String& label, ui::ThemeSettings& theme);

    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

private:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    ui::ThemeSettings& theme;
    bool active = false;
};

} // namespace qo::desktop
