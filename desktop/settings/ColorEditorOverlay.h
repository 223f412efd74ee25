#pragma once

#include "desktop/settings/SettingsModalPanels.h"
#include "desktop/settings/SettingsUnderlineButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The colour editor over an area of W x H: the panel min(W - 32, 520) x min(H - 32, 560)
    centred, its title in the top min(panel height, 42) px less 16 px at each side; inside the
    panel less 14 px, DONE at the top right (92 x 40 at most) and the colour selector 4 px
    below DONE's row, full width, down to 4 px above the bottom. Pure. */
struct ColourEditorLayout
{
    juce::Rectangle<int> panel, title, done, selector;
};

ColourEditorLayout computeColourEditorLayout (int width, int height);

/**
    The colour editor of the UI page: a colour picker (colour space, sliders,
    the colour at the top and alpha) for one role of the theme. Every movement
    in the picker is written straight into the theme, so the whole interface
    recolours while the user picks, and `onColourChanged` (the modal's
    `onThemeChanged`, which stores the palette) is called after each; there is
    no cancel and no undo step. Opening it writes nothing; DONE, or the modal
    closing, ends the editing, and a picker change still queued then is
    ignored.

    Message thread only; the theme outlives it.
*/
class ColorEditorOverlay final : public SettingsColourEditorPanel, private juce::ChangeListener
{
public:
    ColorEditorOverlay (ui::ThemeSettings& theme, std::function<void()> onColourChanged);
    ~ColorEditorOverlay() override;

    bool isAvailable() const override { return true; }
    /** The picker set to the role's colour without notification, then shown in front. */
    void openForRole (ui::ThemeColourRole role) override;
    /** Ends the editing and hides. */
    void closePanel() override;

    bool isOpen() const noexcept { return open; }
    ui::ThemeColourRole getRole() const noexcept { return role; }
    juce::ColourSelector& getSelector() noexcept { return selector; }
    SettingsUnderlineButton& getDoneButton() noexcept { return doneButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void applySelectorColours();

    ui::ThemeSettings& theme;
    std::function<void()> onColourChanged;
    ui::ThemeColourRole role = ui::ThemeColourRole::accent;
    bool updating = false;
    bool open = false;
    juce::ColourSelector selector;
    SettingsUnderlineButton doneButton;

    JUCE_DECLARE_NON_COPYABLE (ColorEditorOverlay)
};

} // namespace qo::desktop
