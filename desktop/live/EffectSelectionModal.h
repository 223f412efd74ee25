#pragma once

#include "desktop/live/DesktopLiveWorkspace.h"
#include "desktop/live/LiveEffectTable.h"
#include "desktop/overlays/OverlayCloseButton.h"

#include <functional>
#include <memory>
#include <vector>

namespace qo::desktop
{

/**
    The chooser of the effect a LIVE pad drives: over the dimmed window
    content, a panel titled "PAD n EFFECT" with a close button and a scrolling
    list of every effect with its two parameter names, the pad's current
    effect marked "SELECTED".

    Choosing a row reports (pad, effect) through `onEffectSelected` (even the
    effect already chosen) and closes; the close button and a press outside
    the panel close without reporting. Closing hides the chooser and takes it
    off the component it was shown on; the page that created it keeps owning
    it. Message thread only.
*/
class DesktopLiveWorkspace::EffectSelectionModal final : public juce::Component
{
public:
    /** One effect of the list. */
    class EffectRow final : public juce::Button
    {
    public:
        EffectRow (ui::ThemeSettings& theme, const LiveEffectEntry& entry, bool selected);

        const LiveEffectEntry& getEntry() const noexcept { return entry; }
        bool isSelectedEffect() const noexcept { return selected; }
        /** "X: " + the X label + "   Y: " + the Y label. */
        juce::String getLabelsText() const;
        /** "SELECTED" on the current effect's row, else empty. */
        juce::String getBadgeText() const;

    private:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        ui::ThemeSettings& theme;
        LiveEffectEntry entry;
        bool selected;
    };

    /** The viewport's content: nothing but the rows (owned here, not by the viewport). */
    class RowsComponent final : public juce::Component
    {
    };

    explicit EffectSelectionModal (ui::ThemeSettings& theme);
    ~EffectSelectionModal() override;

    std::function<void (int padIndex, audio::live::LiveEffectType type)> onEffectSelected;

    /** The pad and effect the next rows are built for. */
    void setSelection (int padIndex, int selectedValue);
    int getPadIndex() const noexcept { return padIndex; }
    int getSelectedValue() const noexcept { return selectedValue; }

    /** Recreates one row per effect, marking the selected one, and lays them out. */
    void rebuildRows();
    /** Scrolls the selected row near the middle of the list. */
    void scrollToSelection();
    /** Hides and leaves the component it is shown on. */
    void close();

    /** "PAD " + (pad index + 1) + " EFFECT". */
    juce::String getTitle() const;
    const std::vector<std::unique_ptr<EffectRow>>& getRows() const noexcept { return rows; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    ModalCloseButton& getCloseButton() noexcept { return *closeButton; }
    juce::Rectangle<int> getPanel() const noexcept { return panel; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    ui::ThemeSettings& theme;
    juce::Viewport viewport;
    RowsComponent rowsComponent;
    std::unique_ptr<ModalCloseButton> closeButton;
    std::vector<std::unique_ptr<EffectRow>> rows;
    int padIndex = 0;
    int selectedValue = 0;
    juce::Rectangle<int> panel;
    juce::Rectangle<int> title;
};

} // namespace qo::desktop
