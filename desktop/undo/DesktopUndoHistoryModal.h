#pragma once

#include "desktop/overlays/OverlayCloseButton.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "desktop/undo/UndoHistoryModalLayout.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The undo history over the whole window: the names of the steps that can
    be undone, newest first in rows of 34 px ("01" is the newest), a scroll
    bar when they do not fit, and "GO TO STEP", which undoes down to the
    selected row. It reads nothing itself: the controller hands it the names
    when it opens and whenever the history changes while it shows.

        modal.setBounds (controller.getLocalBounds());
        modal.showSteps (history.getUndoStepNamesNewestFirst());

    Message thread only; the theme outlives it.
*/
class DesktopUndoHistoryModal final : public juce::Component, private ui::ThemeListener
{
public:
    /** The "X" that hides the modal. */
    using HistoryCloseButton = OverlayCloseButton;

    explicit DesktopUndoHistoryModal (ui::ThemeSettings& theme);
    ~DesktopUndoHistoryModal() override;

    /** Called with the selected row's index by GO TO STEP. */
    std::function<void (int)> onGoToStep;

    /** New names (newest first): no selection, scrolled to the top, shown in front. */
    void showSteps (std::vector<juce::String> stepsNewestFirst);
    /** New names while showing: the selection stays while its row exists, the scroll offset
        stays within the new list. */
    void setSteps (std::vector<juce::String> stepsNewestFirst);

    const std::vector<juce::String>& getSteps() const noexcept { return steps; }
    std::optional<int> getSelectedRow() const noexcept { return selectedRow; }
    int getScrollOffset() const noexcept { return scrollOffset; }
    UndoHistoryModalLayout getLayout() const noexcept
    {
        return computeUndoHistoryModalLayout (getWidth(), getHeight());
    }

    SettingsUnderlineButton& getGoToStepButton() noexcept { return goToStepButton; }
    HistoryCloseButton& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    void themeChanged() override { repaint(); }
    void scrollThumbTo (int pointerY);
    void setScrollOffset (int offset);
    void paintRows (juce::Graphics& g, const UndoHistoryModalLayout& layout);
    int maximumScroll() const noexcept;

    ui::ThemeSettings& theme;
    SettingsUnderlineButton goToStepButton;
    HistoryCloseButton closeButton;
    std::vector<juce::String> steps;
    std::optional<int> selectedRow;
    int scrollOffset = 0;
    bool draggingThumb = false;
    int thumbGrabOffset = 0;

    JUCE_DECLARE_NON_COPYABLE (DesktopUndoHistoryModal)
};

} // namespace qo::desktop
