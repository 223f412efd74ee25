#pragma once

#include "desktop/settings/SettingsUnderlineButton.h"
#include "domain/MidiMapping.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** Where a mapping row of the MIDI page puts its texts and buttons (local coordinates). */
struct SettingsMidiMappingRowLayout
{
    juce::Rectangle<int> textColumn, firstLine, secondLine, changeButton, removeButton;
};

/** Text column from x 12, w - 130 wide, from y 8, h - 16 high: the first line its top 22 px,
    the second the next 18; buttons in a column min(92, inner width) wide at the right of the
    bounds inset 10 x 7: CHANGE its top 22 px, 4 px, REMOVE the next 22 (each cut to what is
    left). Pure. */
SettingsMidiMappingRowLayout computeSettingsMidiMappingRowLayout (int width, int height);

/**
    One mapping of the MIDI page's list: "TARGET / PARAMETER" over the MIDI
    source ("CC CH 1 #7"), CHANGE (learn it anew) and REMOVE at the right. It
    keeps its own copy of the mapping, so a row never points into a list that
    changed. Message thread only; the theme outlives it.
*/
class SettingsMidiMappingRow final : public juce::Component, private ui::ThemeListener
{
public:
    static constexpr int rowHeight = 60;
    static constexpr int minimumWidth = 420;

    SettingsMidiMappingRow (ui::ThemeSettings& theme, domain::MidiMapping mapping);
    ~SettingsMidiMappingRow() override;

    std::function<void (domain::MidiMappedParameter)> onChange, onRemove;

    const domain::MidiMapping& getMapping() const noexcept { return mapping; }
    SettingsUnderlineButton& getChangeButton() noexcept { return changeButton; }
    SettingsUnderlineButton& getRemoveButton() noexcept { return removeButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    domain::MidiMapping mapping;
    SettingsUnderlineButton changeButton, removeButton;
};

} // namespace qo::desktop
