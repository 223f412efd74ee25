/*
 * Shows menu items as child buttons, in rows or as a grid of colour swatches, and reports clicks
 * and hovers by item id. setItems rebuilds the buttons, and measuring, lookup and layout all read
 * the items back from them. The layout only fills the bounds it is given, so an owner first asks
 * for the preferred width and height and then sizes the component. Measuring and painting share
 * one font and the same insets, which have to stay in step for labels to fit.
 */
#include "ui/widgets/DropdownMenuComponent.h"

#include "ui/text/FittedText.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

#include <cmath>

namespace qo::ui
{
namespace
{
    constexpr float menuFontHeight = 12.0f;
    // Tracking 1.0 widens spaced labels by 1.06, as the menu measures them.
    constexpr float spacedTracking = 1.0f;
    constexpr int textInset = 14;
    constexpr int submenuArrowWidth = 16;
    constexpr int submenuArrowSpacing = 6;
    // Must equal the arrow's width plus its spacing, 16 + 6: painting takes those two off the
    // label's area, and getPreferredWidth adds this sum.
    constexpr int submenuWidthAllowance = 22;
    constexpr int swatchInset = 5;

    void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float radius)
    {
        if (radius > 0.0f)
            g.fillRoundedRectangle (area, radius);
        else
            g.fillRect (area);
    }

    void outlineRounded (juce::Graphics& g, juce::Rectangle<float> area, float radius, float thickness)
    {
        if (radius > 0.0f)
            g.drawRoundedRectangle (area, radius, thickness);
        else
            g.drawRect (area, thickness);
    }
} // namespace

// Used both to measure labels and to draw them; a different font in either place would make the
// measured width wrong.
juce::Font makeDropdownMenuFont()
{
    return makeUiFont (menuFontHeight, juce::Font::bold);
}

//==============================================================================
DropdownMenuComponent::ItemButton::ItemButton (ThemeSettings& themeToUse, const DropdownMenuItem& itemToShow,
                                               std::function<void()> onHighlight)
    : juce::Button (itemToShow.text)
    , theme (themeToUse)
    , item (itemToShow)
    , highlight (std::move (onHighlight))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A disabled juce::Button does not fire onClick, so a disabled item cannot be selected.
    setEnabled (item.enabled);
}

DropdownMenuComponent::ItemButton::~ItemButton() = default;

void DropdownMenuComponent::ItemButton::mouseEnter (const juce::MouseEvent& event)
{
    // The base class tracks the hover state that later reaches paintButton as isMouseOver.
    juce::Button::mouseEnter (event);

    // The highlight may open a submenu, which never replaces this list's own buttons.
    if (highlight)
        highlight();
}

void DropdownMenuComponent::ItemButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto accent = theme.getColour (ThemeColourRole::accent);
    auto fill = theme.getColour (ThemeColourRole::modalBackground);

    // The tints build on each other. Hovered and pressed together give 1 - 0.88 * 0.78, about 31%
    // accent; a selected item in that state reaches about 44%.
    if (item.selected)
        fill = fill.interpolatedWith (accent, 0.18f);

    if (item.enabled && isMouseOver)
        fill = fill.interpolatedWith (accent, 0.12f);

    if (item.enabled && isButtonDown)
        fill = fill.interpolatedWith (accent, 0.22f);

    g.setColour (fill);
    g.fillRect (getLocalBounds());

    if (item.showsSwatch)
        paintSwatch (g, isMouseOver);
    else
        paintLabel (g);
}

void DropdownMenuComponent::ItemButton::paintSwatch (juce::Graphics& g, bool isMouseOver)
{
    // The 5 px inset leaves room for the selection ring, whose outer edge lies about 2.2 px
    // outside the swatch and so stays within the button.
    const auto swatch = getLocalBounds().reduced (swatchInset).toFloat();
    const auto emphasised = item.selected || isMouseOver;
    const auto primary = theme.getColour (ThemeColourRole::primaryText);

    g.setColour (item.swatchColour);
    g.fillRoundedRectangle (swatch, 3.0f);

    g.setColour (primary.withAlpha (emphasised ? 0.94f : 0.42f));
    g.drawRoundedRectangle (swatch.getX() + 0.5f, swatch.getY() + 0.5f, swatch.getWidth() - 1.0f,
                            swatch.getHeight() - 1.0f, 3.0f, emphasised ? 1.7f : 0.9f);

    if (item.selected)
    {
        g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.9f));
        g.drawRoundedRectangle (swatch.getX() - 1.5f, swatch.getY() - 1.5f, swatch.getWidth() + 3.0f,
                                swatch.getHeight() + 3.0f, 4.0f, 1.4f);
    }
}

void DropdownMenuComponent::ItemButton::paintLabel (juce::Graphics& g)
{
    if (item.selected)
    {
        g.setColour (theme.getColour (ThemeColourRole::accent));
        g.fillRect (0, 0, juce::jmin (3, getWidth()), getHeight());
    }

    const auto font = makeDropdownMenuFont();
    g.setColour (theme.getColour (item.enabled ? ThemeColourRole::primaryText : ThemeColourRole::secondaryText));
    g.setFont (font);

    // For a button 200 px wide the label gets 172 px from x 14, or 150 px once the submenu arrow
    // and its spacing are taken off. Very narrow buttons end at zero instead of a negative width.
    juce::Rectangle<int> textArea (textInset, 0, juce::jmax (0, getWidth() - 2 * textInset), getHeight());

    if (item.hasSubmenu)
    {
        // The arrow takes its strip first, so a long label is fitted into what is left and cannot
        // run under it.
        const auto arrowArea = textArea.removeFromRight (juce::jmin (submenuArrowWidth, textArea.getWidth()));
        drawTextLine (g, ">", arrowArea, juce::Justification::centredRight, false);
        textArea.removeFromRight (juce::jmin (submenuArrowSpacing, textArea.getWidth()));
    }

    // A label wider than the list can grow gets smaller type, then an ellipsis: never a silent cut.
    if (item.spacedText)
        drawSpacedLabelFitted (g, item.text, textArea, font, spacedTracking, 0.82f, juce::Justification::centredLeft);
    else
        drawTextLine (g, item.text, textArea, juce::Justification::centredLeft, true);
}

//==============================================================================
DropdownMenuComponent::DropdownMenuComponent (ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    // Paired with the removal in the destructor; the theme has to outlive this component.
    theme.addListener (this);
}

DropdownMenuComponent::~DropdownMenuComponent()
{
    theme.removeListener (this);
}

// Replaces all items and both callbacks. The old buttons are destroyed here, and juce components
// detach from their parent when they go.
void DropdownMenuComponent::setItems (const std::vector<DropdownMenuItem>& items, ItemCallback onSelect,
                                      ItemCallback onHighlight)
{
    selectCallback = std::move (onSelect);
    highlightCallback = std::move (onHighlight);
    buttons.clear();
    buttons.reserve (items.size());

    for (const auto& item : items)
    {
        // Copied so that the lambdas do not refer to the caller's list, which may be gone by the
        // time they run.
        const auto id = item.id;

        // Copies of the callbacks run, so a callback that replaces this list's
        // items (and with them these lambdas) is not cut off mid-call.
        auto button = std::make_unique<ItemButton> (theme, item,
                                                    [this, id]
                                                    {
                                                        if (auto callback = highlightCallback)
                                                            callback (id);
                                                    });

        button->onClick = [this, id]
        {
            if (auto callback = selectCallback)
                callback (id);
        };

        // Adding a child does not transfer ownership in JUCE; the buttons vector keeps it alive.
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // New items do not change the component's bounds, so JUCE would not call this by itself and
    // the new buttons would stay without a size.
    resized();
    repaint();
}

// One swatch item is enough to switch the whole list to the grid, in measuring as well as in
// layout.
bool DropdownMenuComponent::hasSwatches() const noexcept
{
    for (const auto& button : buttons)
        if (button->getItem().showsSwatch)
            return true;

    return false;
}

int DropdownMenuComponent::getRowHeight() const noexcept
{
    // Only 1 means compact; every other density gives regular rows.
    return rowDensity == 1 ? compactRowHeight : regularRowHeight;
}

int DropdownMenuComponent::getPreferredHeight() const
{
    const auto count = static_cast<int> (buttons.size());

    // Rounds the number of grid rows up: with 4 columns, say, 9 items need (9 + 3) / 4 = 3 rows.
    // An empty list is just its padding.
    if (hasSwatches())
        return swatchCellSize * ((count + swatchColumns - 1) / swatchColumns) + 2 * padding;

    return getRowHeight() * count + 2 * padding;
}

int DropdownMenuComponent::getPreferredWidth (int minimum, int maximum) const
{
    // Keeps the limits in order when maximum is below minimum: 150 and 100 give exactly 150.
    const auto upper = juce::jmax (minimum, maximum);

    if (hasSwatches())
        return juce::jlimit (minimum, upper, swatchGridWidth);

    const auto font = makeDropdownMenuFont();
    int widest = 0;

    for (const auto& button : buttons)
    {
        const auto& item = button->getItem();
        auto width = item.spacedText ? juce::roundToInt (spacedTextWidth (font, item.text, spacedTracking))
                                     : static_cast<int> (std::ceil (font.getStringWidthFloat (item.text)));

        if (item.hasSubmenu)
            width += submenuWidthAllowance;

        widest = juce::jmax (widest, width);
    }

    // The label's room is the button's width less both text insets, and each button is inset
    // from the list's sides: the widest label gets all of its width.
    return juce::jlimit (minimum, upper, widest + 2 * textInset + 2 * padding);
}

void DropdownMenuComponent::setCornerRadius (float radius)
{
    // A negative radius becomes 0, which the fill and outline helpers draw as a plain rectangle.
    cornerRadius = juce::jmax (0.0f, radius);
    repaint();
}

// Lays the rows out again within the current bounds. The preferred height changes with the
// density, so the owner has to measure and resize for all rows to fit.
void DropdownMenuComponent::setRowDensity (int density)
{
    if (density == rowDensity)
        return;

    rowDensity = density;
    resized();
    repaint();
}

// Returns the first match, so with duplicate ids the later items cannot be reached through it.
const DropdownMenuComponent::ItemButton* DropdownMenuComponent::findButton (int itemId) const noexcept
{
    for (const auto& button : buttons)
        if (button->getItem().id == itemId)
            return button.get();

    return nullptr;
}

// The bounds are relative to this list, and are left untouched when the id is unknown.
bool DropdownMenuComponent::getItemBounds (int itemId, juce::Rectangle<int>& bounds) const
{
    if (const auto* button = findButton (itemId))
    {
        bounds = button->getBounds();
        return true;
    }

    return false;
}

bool DropdownMenuComponent::itemHasSubmenu (int itemId) const
{
    const auto* button = findButton (itemId);
    return button != nullptr && button->getItem().hasSubmenu;
}

// Takes a position in the list, not an item id; a negative or too large index gives nullptr.
DropdownMenuComponent::ItemButton* DropdownMenuComponent::getItemButton (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumItems()) ? buttons[static_cast<size_t> (index)].get() : nullptr;
}

void DropdownMenuComponent::resized()
{
    if (hasSwatches())
    {
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const auto index = static_cast<int> (i);
            // Fills the grid row by row: with 4 columns, index 5 lands in the second column of the
            // second row.
            buttons[i]->setBounds (padding + (index % swatchColumns) * swatchCellSize,
                                   padding + (index / swatchColumns) * swatchCellSize, swatchCellSize, swatchCellSize);
        }

        return;
    }

    const auto width = juce::jmax (0, getWidth() - 2 * padding);
    const auto bottom = getHeight() - padding;
    auto y = padding;

    for (auto& button : buttons)
    {
        // Rows that do not fit are cut at the bottom padding. With 100 px of room and rows of 40
        // px the heights are 40, 40, 20 and then 0 for the rest.
        const auto height = juce::jlimit (0, getRowHeight(), bottom - y);
        button->setBounds (padding, y, width, height);
        y += height;
    }
}

void DropdownMenuComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Inset by half a pixel so that the 1 px border is sharp and stays inside the component; the
    // lower limit of 0 covers a list that has no size yet.
    const juce::Rectangle<float> panel (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                        juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                        juce::jmax (0.0f, bounds.getHeight() - 1.0f));

    // The shadow is drawn first, 2 px lower, and the panel then covers most of it.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    fillRounded (g, bounds.translated (0.0f, 2.0f), cornerRadius);

    g.setColour (theme.getColour (ThemeColourRole::modalBackground));
    fillRounded (g, panel, cornerRadius);

    g.setColour (theme.getColour (ThemeColourRole::modalBorder));
    outlineRounded (g, panel, cornerRadius, 1.0f);
}

void DropdownMenuComponent::themeChanged()
{
    // Colours are looked up while painting and no size depends on them, so a repaint is enough; it
    // covers the child buttons too.
    repaint();
}

} // namespace qo::ui
