/*
 * Shows one MIDI mapping as two lines of text with two buttons beside them. One pure layout
 * function serves both `resized`, which places the buttons, and `paint`, which places the texts,
 * so the two cannot disagree. A click passes the parameter of the row's own mapping to the owner's
 * callback; the row itself changes nothing.
 */
#include "desktop/settings/SettingsMidiMappingRow.h"

#include "desktop/chrome/MidiMonitorText.h"
#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

SettingsMidiMappingRowLayout computeSettingsMidiMappingRowLayout (int width, int height)
{
    SettingsMidiMappingRowLayout layout;
    // At 420 x 60 the content is 44 high: the text column is 290 wide from x 12, the first line
    // runs from y 8 to 30 and the second from 30 to 48.
    const auto contentHeight = std::max (0, height - 16);
    layout.textColumn = {12, 8, std::max (0, width - 130), contentHeight};
    const auto firstHeight = std::min (22, contentHeight);
    layout.firstLine = layout.textColumn.withHeight (firstHeight);
    layout.secondLine = {layout.textColumn.getX(), 8 + firstHeight, layout.textColumn.getWidth(),
                         std::min (18, contentHeight - firstHeight)};

    // At 420 x 60 the inset leaves 400 x 46, so the buttons start at x 318, 16 px right of the
    // text. CHANGE runs from y 7 to 29 and REMOVE from 33 to 55. Sizes below zero are raised to 0
    // first, and each cut is limited to what is left.
    auto inner = juce::Rectangle<int> (0, 0, std::max (0, width), std::max (0, height)).reduced (10, 7);
    auto column = inner.removeFromRight (std::min (92, inner.getWidth()));
    layout.changeButton = column.removeFromTop (std::min (22, column.getHeight()));
    column.removeFromTop (std::min (4, column.getHeight()));
    layout.removeButton = column.removeFromTop (std::min (22, column.getHeight()));
    return layout;
}

SettingsMidiMappingRow::SettingsMidiMappingRow (ui::ThemeSettings& themeToUse, domain::MidiMapping mappingToShow)
    : theme (themeToUse)
    , mapping (std::move (mappingToShow))
    , changeButton (themeToUse, "CHANGE")
    , removeButton (themeToUse, "REMOVE")
{
    theme.addListener (this);

    for (auto* button : {&changeButton, &removeButton})
    {
        button->setTracking (1.0f);
        addAndMakeVisible (*button);
    }

    changeButton.onClick = [this]
    {
        // The callback is looked up at the click, so the owner may set it after construction;
        // until then a click does nothing. The parameter goes out by value, so the receiver gets
        // its own copy.
        if (onChange != nullptr)
            onChange (mapping.parameter);
    };
    removeButton.onClick = [this]
    {
        if (onRemove != nullptr)
            onRemove (mapping.parameter);
    };
}

SettingsMidiMappingRow::~SettingsMidiMappingRow()
{
    theme.removeListener (this);
}

void SettingsMidiMappingRow::resized()
{
    const auto layout = computeSettingsMidiMappingRowLayout (getWidth(), getHeight());
    changeButton.setBounds (layout.changeButton);
    removeButton.setBounds (layout.removeButton);
}

void SettingsMidiMappingRow::paint (juce::Graphics& g)
{
    g.setColour (theme.getColour (ui::ThemeColourRole::panelBorder).withAlpha (0.72f));
    // A 1 px line at the bottom edge parts this row from the next, since rows are stacked without
    // a gap.
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    const auto layout = computeSettingsMidiMappingRowLayout (getWidth(), getHeight());
    const auto& parameter = mapping.parameter;
    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    // Upper case is applied to the drawn text only; the mapping keeps its labels as they were
    // given.
    drawSettingsTextLeft (g,
                          juce::String (parameter.targetLabel).toUpperCase() + " / " +
                              juce::String (parameter.parameterLabel).toUpperCase(),
                          layout.firstLine, ui::makeUiFont (12.0f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    drawSettingsTextLeft (g, describeMidiMappingSource (mapping.source), layout.secondLine,
                          ui::makeUiFont (10.5f, juce::Font::bold));
}

} // namespace qo::desktop
