/*
 * Gives the modal's UI page its fixed geometry and keeps the theme preset buttons in step with the
 * theme. The compute functions are plain arithmetic, and the modal's methods apply their results
 * to the components. Rows and preset buttons are built first: layout and selection dereference the
 * preset buttons, and the content's height depends on the number of colour rows. A preset click
 * goes outwards to the host or the theme, while syncThemePresetButtons reads the palette back into
 * the buttons.
 */
#include "desktop/settings/SettingsUiPage.h"

#include "desktop/settings/SettingsModal.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

SettingsUiPageLayout computeSettingsUiPageLayout (juce::Rectangle<int> area)
{
    SettingsUiPageLayout layout;
    layout.resetColours = area.removeFromBottom (40);
    area.removeFromBottom (12);
    layout.viewport = area;
    return layout;
}

SettingsUiContentLayout computeSettingsUiContentLayout (int visibleWidth, int colourRowCount)
{
    SettingsUiContentLayout layout;
    // A narrower viewport still gets a 320 px content, so 300 visible px lay the children out 292
    // wide and part of the content lies outside the view.
    layout.width = std::max (320, visibleWidth);
    // A negative count is treated as none. Four rows give 576 px, the last one ending at 550,
    // which leaves 26 px under it.
    layout.height = 360 + 54 * std::max (0, colourRowCount);
    const auto childWidth = layout.width - 28;
    layout.feelHeader = {14, 0, childWidth, 24};

    for (size_t i = 0; i < layout.optionRows.size(); ++i)
        layout.optionRows[i] = {14, 34 + 54 * static_cast<int> (i), childWidth, 46};

    layout.themeHeader = {14, 256, childWidth, 24};
    layout.presetRow = {14, 290, childWidth, 34};
    return layout;
}

juce::Rectangle<int> settingsColourRowBounds (int index, int contentWidth) noexcept
{
    // The 54 px step is a 46 px row and an 8 px gap. It has to agree with the step in the content
    // height, or the last rows fall outside the content.
    return {14, 342 + 54 * index, contentWidth - 28, 46};
}

std::array<juce::Rectangle<int>, 4> computeThemePresetButtonBounds (juce::Rectangle<int> row)
{
    std::array<juce::Rectangle<int>, 4> bounds;
    // The 24 is three gaps of 8. A 292 px row gives buttons 67 wide, 75 px apart from one left
    // edge to the next; a row under 24 px gives zero width, not a negative one.
    const auto width = std::max (0, (row.getWidth() - 24) / 4);

    for (size_t i = 0; i < bounds.size(); ++i)
        bounds[i] = {row.getX() + static_cast<int> (i) * (width + 8), row.getY(), width, row.getHeight()};

    return bounds;
}

//==============================================================================
// The modal's UI page: the feel switches, the theme presets, one row per editable colour role
// (each opens the colour editor) and RESET MODERN COLORS (the reset question).

void SettingsModal::layOutUiPage (juce::Rectangle<int> area)
{
    const auto layout = computeSettingsUiPageLayout (area);
    resetColoursButton.setBounds (layout.resetColours);
    uiViewport.setBounds (layout.viewport);

    // The visible width is read from the viewport, so the viewport needs its new bounds before
    // this call.
    const auto content =
        computeSettingsUiContentLayout (uiViewport.getMaximumVisibleWidth(), static_cast<int> (colourRows.size()));
    feelHeader.setBounds (content.feelHeader);
    // Paired by index with optionRows, so the order here decides which switch gets which place.
    SettingsToggleRow* const rows[] = {&invertPadsRow, &lodOnMovementRow, &lodOnAudioClipEditRow, &lodOnPlayRow};

    for (size_t i = 0; i < content.optionRows.size(); ++i)
        rows[i]->setBounds (content.optionRows[i]);

    themeHeader.setBounds (content.themeHeader);
    layoutThemePresetButtons (content.presetRow);

    for (size_t i = 0; i < colourRows.size(); ++i)
        colourRows[i]->setBounds (settingsColourRowBounds (static_cast<int> (i), content.width));

    uiContent.setSize (content.width, content.height);
}

// Appends without clearing, so a second call would add a second set of rows. The vector owns the
// rows, and moving the pointer leaves the row itself where the content's child list expects it.
void SettingsModal::buildColourRows()
{
    for (const auto role : editableThemeColourRoles())
    {
        auto row = std::make_unique<ColorRow> (theme, role);
        row->onClick = [this, role] { colourEditor->openForRole (role); };
        uiContent.addAndMakeVisible (*row);
        colourRows.push_back (std::move (row));
    }
}

void SettingsModal::buildThemePresetButtons()
{
    // The button's index is also the preset's enum value, for its caption here and for the choice
    // made on a click.
    for (int i = 0; i < static_cast<int> (themePresetButtons.size()); ++i)
    {
        auto button = std::make_unique<SettingsUnderlineButton> (
            theme, ui::themePalettePresetDisplayName (static_cast<ui::ThemePalettePreset> (i)));
        button->setTracking (1.0f);
        button->onClick = [this, i] { chooseThemePreset (i); };
        uiContent.addAndMakeVisible (*button);
        themePresetButtons[static_cast<size_t> (i)] = std::move (button);
    }
}

void SettingsModal::layoutThemePresetButtons (juce::Rectangle<int> area)
{
    const auto bounds = computeThemePresetButtonBounds (area);

    for (size_t i = 0; i < themePresetButtons.size(); ++i)
        themePresetButtons[i]->setBounds (bounds[i]);
}

void SettingsModal::showThemePresetSelection (const std::array<bool, 4>& selected)
{
    for (size_t i = 0; i < themePresetButtons.size(); ++i)
        themePresetButtons[i]->setActive (selected[i]);
}

// The buttons show the choice before anyone is told. With a host handler the method ends there:
// applying the palette is left to the host, and onThemeChanged is not called from here.
void SettingsModal::chooseThemePreset (int presetIndex)
{
    themePresetIndex = presetIndex;
    showThemePresetSelection (themePresetButtonSelection (presetIndex));
    const auto preset = static_cast<ui::ThemePalettePreset> (presetIndex);

    if (host.onThemePresetChosen != nullptr)
    {
        host.onThemePresetChosen (preset);
        return;
    }

    theme.applyPreset (preset);

    if (onThemeChanged != nullptr)
        onThemeChanged();
}

// The first preset equal to the current palette wins. When none matches, as after a colour was
// edited, themePresetIndex keeps its last value and the buttons are shown for that one.
void SettingsModal::syncThemePresetButtons()
{
    for (int i = 0; i < 4; ++i)
        if (ui::ThemePalette::fromPreset (static_cast<ui::ThemePalettePreset> (i)) == theme.getPalette())
        {
            themePresetIndex = i;
            break;
        }

    showThemePresetSelection (themePresetButtonSelection (themePresetIndex));
}

// Covers the three LOD switches and leaves the pads switch alone. As setOn does not report,
// showing stored values does not come back as a user's change.
void SettingsModal::setWaveformLodSwitches (const TimelineWaveformLodSwitches& switches)
{
    lodOnMovementRow.setOn (switches.onMovement);
    lodOnAudioClipEditRow.setOn (switches.onAudioClipEdit);
    lodOnPlayRow.setOn (switches.onPlay);
}

} // namespace qo::desktop
