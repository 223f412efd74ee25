/*
 * Lays out, paints and switches a row of page tabs. A click marks the tab through selectTab and
 * then calls the owner's callback; the layout comes from a pure function whose rectangles resized
 * applies one per button. The selected index is the one source for the marks, and
 * updateButtonStates copies it to the buttons, so a change to it shows only after that call.
 */
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/GroupSelectorButtonFill.h"

#include <algorithm>

namespace qo::ui
{

std::vector<juce::Rectangle<int>> computeSettingsPageTabs (int width, int height, int count)
{
    std::vector<juce::Rectangle<int>> tabs;

    if (count <= 0)
        return tabs;

    const auto gap = width < 360 ? 4 : 8;
    const auto shared = std::max (0, width - (count - 1) * gap);
    auto x = 0;

    for (int i = 0; i < count; ++i)
    {
        // Width 401 with 3 tabs has 8 px gaps and 385 px to share, giving 129, 128 and 128.
        const auto wanted = shared / count + (i < shared % count ? 1 : 0);
        const auto tabWidth = std::max (0, std::min (wanted, width - x));
        tabs.emplace_back (x, 0, tabWidth, std::max (0, height));
        // Stops at the right edge when the gaps alone overfill the row: width 10 with 5 tabs gives
        // empty tabs at 0, 4, 8, 10 and 10.
        x = std::min (width, x + tabWidth + gap);
    }

    return tabs;
}

//==============================================================================
SettingsPageSelectorComponent::PageButton::PageButton (ThemeSettings& themeToUse, const juce::String& label)
    : juce::Button (label)
    , theme (&themeToUse)
{
    setButtonText (label);
    setTitle (label);
    setDescription (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Repaints even when the flag stays the same, so updateButtonStates compares first.
void SettingsPageSelectorComponent::PageButton::setSelectedTab (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    setDescription (selected ? juce::String ("Selected") : getButtonText());
    repaint();
}

void SettingsPageSelectorComponent::PageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto selectedText = theme->getColour (ThemeColourRole::groupSelectorSelectedText);
    const auto bounds = getLocalBounds();
    g.setColour (groupSelectorButtonFill (*theme, highlighted, down));
    g.fillRect (bounds);

    const auto barHeight = std::min (selected ? 3 : 1, bounds.getHeight());
    g.setColour (selectedText.withMultipliedAlpha (selected ? 1.0f : 0.16f));
    g.fillRect (bounds.withTop (bounds.getBottom() - barHeight));

    const auto textArea = bounds.reduced (2, 0);
    juce::Graphics::ScopedSaveState state (g);
    // Keeps a long label out of the 2 px side margins; the saved state undoes the clip on return.
    g.reduceClipRegion (textArea);
    g.setColour (selected ? selectedText : theme->getColour (ThemeColourRole::groupSelectorText));
    g.setFont (makeUiFont (getWidth() > 67 ? 11.0f : 10.0f, juce::Font::bold).withHorizontalScale (1.06f));
    drawTextLine (g, getButtonText(), textArea, juce::Justification::centred, false);
}

//==============================================================================
SettingsPageSelectorComponent::SettingsPageSelectorComponent (ThemeSettings& themeToUse,
                                                              std::vector<juce::String> labelsToUse)
    : theme (themeToUse)
    , labels (std::move (labelsToUse))
{
    theme.addListener (this);
    rebuildButtons();
}

SettingsPageSelectorComponent::~SettingsPageSelectorComponent()
{
    theme.removeListener (this);
}

void SettingsPageSelectorComponent::rebuildButtons()
{
    // Deleting a button also removes it from this component, as a JUCE component leaves its parent
    // when destroyed.
    buttons.clear();

    for (int i = 0; i < static_cast<int> (labels.size()); ++i)
    {
        auto button = std::make_unique<PageButton> (theme, labels[static_cast<size_t> (i)]);
        button->onClick = [this, i] { selectTab (i); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // New buttons start unselected, so the kept selectedIndex has to be applied to them again.
    updateButtonStates();
    resized();
}

void SettingsPageSelectorComponent::updateButtonStates()
{
    for (int i = 0; i < static_cast<int> (buttons.size()); ++i)
        if (auto& button = *buttons[static_cast<size_t> (i)]; button.isSelectedTab() != (i == selectedIndex))
            button.setSelectedTab (i == selectedIndex);
}

void SettingsPageSelectorComponent::selectTab (int index)
{
    if (! labels.empty())
    {
        // Marks are settled before the callback, so the owner already reads the new selectedIndex
        // there.
        selectedIndex = std::clamp (index, 0, static_cast<int> (labels.size()) - 1);
        updateButtonStates();
    }

    if (onPageSelected != nullptr)
        onPageSelected (index);
}

void SettingsPageSelectorComponent::resized()
{
    const auto tabs = computeSettingsPageTabs (getWidth(), getHeight(), static_cast<int> (buttons.size()));

    // There is one rectangle per button, so tabs[i] exists.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (tabs[i]);
}

void SettingsPageSelectorComponent::themeChanged()
{
    repaint();

    for (auto& button : buttons)
        button->repaint();
}

} // namespace qo::ui
