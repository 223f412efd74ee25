#pragma once

#include "desktop/settings/SettingsModalPanels.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The reset question over an area of W x H: the panel min(W - 36, 380) x 164 centred; the
    question in (x + 16, y, w - 32, 58), the explanation in (x + 18, y + 52, w - 36, 56); the
    38 px button row at y + 110 inside the panel less 16 px at each side, CANCEL taking the
    left min(iw, (iw - 10) / 2) px and RESET the rest after 10 px. Pure. */
struct ConfirmOverlayLayout
{
    juce::Rectangle<int> panel, question, explanation, cancel, reset;
};

ConfirmOverlayLayout computeConfirmOverlayLayout (int width, int height);

/**
    "RESET MODERN COLORS?": the question RESET MODERN COLORS opens over the
    UI page. CANCEL hides it and changes nothing; RESET runs `onConfirm` (the
    modal's: the default palette, then `onThemeChanged`, which stores it) and
    hides it. Message thread only; the theme outlives it.
*/
class ConfirmOverlay final : public SettingsModalPanel, private ui::ThemeListener
{
public:
    static constexpr const char* question = "RESET MODERN COLORS?";
    static constexpr const char* explanation = "All custom UI colors will return to defaults.";

    ConfirmOverlay (ui::ThemeSettings& theme, std::function<void()> onConfirm);
    ~ConfirmOverlay() override;

    bool isAvailable() const override { return true; }

    SettingsUnderlineButton& getCancelButton() noexcept { return cancelButton; }
    SettingsUnderlineButton& getResetButton() noexcept { return resetButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    SettingsUnderlineButton cancelButton, resetButton;
    std::function<void()> onConfirm;

    JUCE_DECLARE_NON_COPYABLE (ConfirmOverlay)
};

} // namespace qo::desktop
