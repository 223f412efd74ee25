#pragma once

#include "desktop/sequencer/DesktopStepsFunctionButton.h"
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/sequencer/PianoRollToolbarLayout.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qo::desktop
{

/**
    The row of buttons over a piano roll. On the PIANO page: the five tools,
    "ZOOM" (cycles the roll's zoom) and the pad-range button ("1-8"/"9-16").
    In the MIDI clip editor: "BACK", the five tools, and zoom and grid
    steppers drawn at the right ("-", value, "+"), whose clicks it reports as
    steps. It holds no model: the owner mirrors the roll's tool, zoom text
    and pad range into it (`setTool`, `setLabel`) and acts on its callbacks.
    Message thread only; empty callbacks are skipped.
*/
class DesktopPianoRollToolbar final : public juce::Component, private ui::ThemeListener
{
public:
    using Variant = ui::sequencer::PianoRollToolbarVariant;
    using Tool = ui::sequencer::PianoRollComponent::Tool;

    enum ButtonId
    {
        backButton = 0,
        drawButton,
        eraseButton,
        selectButton,
        moveButton,
        lengthButton,
        zoomButton,
        padRangeButton
    };

    enum LabelIndex
    {
        zoomButtonLabel = 0,
        padRangeLabel,
        zoomValueLabel,
        snapValueLabel
    };

    DesktopPianoRollToolbar (ui::ThemeSettings& theme, Variant variant);
    ~DesktopPianoRollToolbar() override;

    std::function<void (Tool)> onToolSelected;
    std::function<void()> onZoomClicked;
    std::function<void()> onPadRangeClicked;
    std::function<void()> onBackClicked;
    std::function<void (int)> onZoomStep;
    std::function<void (int)> onSnapStep;
    /** Whether a snap step in that direction is possible; treated as true while empty. */
    std::function<bool (int)> canSnapStep;

    /** The tool the tool buttons mark. */
    void setTool (Tool tool);
    Tool getTool() const noexcept { return tool; }
    void setLabel (LabelIndex index, const juce::String& text);
    const juce::String& getLabel (LabelIndex index) const { return labels.at (static_cast<size_t> (index)); }
    /** Marks the active tool and gives the zoom and pad-range buttons their labels; a button
        repaints only when its mark changes. */
    void syncButtons();

    Variant getVariant() const noexcept { return variant; }
    /** The button of that id, null when the variant has none. */
    DesktopStepsFunctionButton* findButton (ButtonId id) const;
    const ui::sequencer::PianoRollToolbarLayout& getLayout() const noexcept { return layout; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void addButton (ButtonId id, const juce::String& label);
    void buttonClicked (ButtonId id);
    bool snapStepAllowed (int delta) const;
    void paintStepperButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& sign,
                             bool enabled) const;
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    Variant variant;
    Tool tool = Tool::draw;
    std::vector<std::pair<ButtonId, std::unique_ptr<DesktopStepsFunctionButton>>> buttons;
    std::array<juce::String, 4> labels{"ZOOM", "1-8", "1x", "1/16"};
    ui::sequencer::PianoRollToolbarLayout layout;

    JUCE_DECLARE_NON_COPYABLE (DesktopPianoRollToolbar)
};

} // namespace qo::desktop
