/*
 * Lays out a row of knobs with their name labels and passes each knob's callbacks on to the
 * panel's own, adding the knob's index. All slots are built once in the constructor;
 * configureKnobs then decides how many show and gives them names, defaults, formatters and values
 * for an effect type. After that syncValues feeds in new values, leaving alone a knob the user is
 * moving. Until configureKnobs has run no knob counts as visible, so layout and sync have nothing
 * to place or move.
 */
#include "desktop/effects/InsertEffectKnobPanel.h"

#include "project/Utf8Text.h"

#include "ui/text/UiFont.h"

#include <algorithm>

namespace qo::desktop::effects
{

// Splits the width into equal columns with 10 pixels between them. For 400 x 130 and four knobs a
// column is (400 - 40 + 10) / 4 = 92 wide, the dial is min(108, 92) = 92, and knob 1 lies at x =
// 102, y = 10 with its label at y = 112. The dial stays within 56 to 104, so in a column narrower
// than 56 it is still centred but reaches over both sides.
KnobPanelPlace knobPanelPlace (juce::Rectangle<int> bounds, int count, int index)
{
    if (index < 0 || index >= count)
        return {};

    const auto n = std::max (1, count);
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto column = std::max (1, (w - 10 * n + 10) / n);
    const auto dial = std::clamp (std::min (h - 22, column), 56, 104);
    const auto labelHeight = std::min (h, 18);
    const auto columnX = x + index * (column + 10);
    const auto knobHeight = std::min (h - labelHeight, dial);

    KnobPanelPlace place;
    place.label = {columnX, y + h - labelHeight, column, labelHeight};
    place.knob = {columnX + (column - dial) / 2, y + (h - labelHeight - knobHeight) / 2, dial, knobHeight};
    return place;
}

InsertEffectKnobPanel::InsertEffectKnobPanel (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    for (int i = 0; i < knobCount; ++i)
    {
        auto& label = labels[static_cast<std::size_t> (i)];
        label.setJustificationType (juce::Justification::centred);
        label.setFont (ui::makeUiFont (12.0f, juce::Font::bold));
        addAndMakeVisible (label);

        auto& knob = knobs[static_cast<std::size_t> (i)];
        knob = std::make_unique<InsertEffectHardwareKnob> (theme);
        knob->setDropdownOverlay (dropdownOverlay);
        // The forwarding lambdas look up the panel's callback when they run, so the owner can set
        // or replace it after construction. The panel owns the knobs, so `this` outlives them.
        knob->onEditGestureStarted = [this, i]
        {
            if (onEditGestureStarted != nullptr)
                onEditGestureStarted (i);
        };
        knob->onEditGestureEnded = [this]
        {
            if (onEditGestureEnded != nullptr)
                onEditGestureEnded();
        };
        knob->onValueChanged = [this, i] (float v)
        {
            if (onValueChanged != nullptr)
                onValueChanged (i, v);
        };
        knob->onEditAutomation = [this, i]
        {
            if (onEditAutomation != nullptr)
                onEditAutomation (i);
        };
        knob->isParameterAutomated = [this, i] { return isParameterAutomated != nullptr && isParameterAutomated (i); };
        knob->onRemoveAutomation = [this, i]
        {
            if (onRemoveAutomation != nullptr)
                onRemoveAutomation (i);
        };
        knob->isMidiMappingAvailable = [this] { return isMidiMappingAvailable != nullptr && isMidiMappingAvailable(); };
        knob->onMapMidi = [this, i]
        {
            if (onMapMidi != nullptr)
                onMapMidi (i);
        };
        addAndMakeVisible (*knob);
    }

    refreshLabelColours();
}

InsertEffectKnobPanel::~InsertEffectKnobPanel() = default;

void InsertEffectKnobPanel::setDropdownOverlay (ui::DropdownMenuOverlay* overlay)
{
    dropdownOverlay = overlay;

    for (auto& knob : knobs)
        knob->setDropdownOverlay (overlay);
}

// Each knob keeps its own copy of the formatter, so the argument need not outlive the call, but it
// must be callable, as painting calls it unchecked. Unlike syncValues, this also sets a knob that
// is in a gesture.
void InsertEffectKnobPanel::configureKnobs (domain::InsertEffectType type, const std::array<float, knobCount>& values,
                                            const Formatter& formatter)
{
    const auto parameters = domain::insertEffectParameterSpec (type);
    visibleKnobCount = std::clamp (static_cast<int> (parameters.parameterCount), 1, knobCount);

    for (int i = 0; i < knobCount; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        auto& knob = *knobs[index];
        auto& label = labels[index];
        const auto shown = i < visibleKnobCount;
        knob.setVisible (shown);
        label.setVisible (shown);

        if (! shown)
        {
            // Clearing the label takes the automation menu away from a hidden knob.
            knob.setAutomationLabel ({});
            continue;
        }

        const auto name = project::toJuceString (parameters.parameters[index].name).toUpperCase();
        label.setText (name, juce::dontSendNotification);
        knob.setAutomationLabel (automationLabelPrefix.isNotEmpty() ? automationLabelPrefix + " - " + name
                                                                    : juce::String());
        knob.valueFormatter = [formatter, type, i] (float v) { return formatter (type, i, v); };
        knob.setDefaultValue (parameters.parameters[index].defaultValue);
        knob.setValue (std::clamp (values[index], 0.0f, 1.0f));
    }

    refreshLabelColours();
    // The number of columns may have changed while the bounds did not, so the layout is run by
    // hand.
    resized();
}

void InsertEffectKnobPanel::syncValues (const std::array<float, knobCount>& values,
                                        const std::array<std::optional<float>, knobCount>& automated)
{
    for (int i = 0; i < std::min (visibleKnobCount, knobCount); ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        auto& knob = *knobs[index];

        // An automated value wins over the parameter's own: 0.8 over 0.3 shows 0.8.
        if (! knob.isInGesture())
            knob.setValue (std::clamp (automated[index].value_or (values[index]), 0.0f, 1.0f));
    }
}

// The labels store the colour they are given, so a new theme reaches them only through another
// call here. The knobs read the theme as they paint and need only the repaint.
void InsertEffectKnobPanel::refreshLabelColours()
{
    for (auto& label : labels)
        label.setColour (juce::Label::textColourId, theme.getColour (ui::ThemeColourRole::secondaryText));

    repaint();
}

void InsertEffectKnobPanel::resized()
{
    for (int i = 0; i < knobCount; ++i)
    {
        const auto place = knobPanelPlace (getLocalBounds(), visibleKnobCount, i);
        knobs[static_cast<std::size_t> (i)]->setBounds (place.knob);
        labels[static_cast<std::size_t> (i)].setBounds (place.label);
    }
}

} // namespace qo::desktop::effects
