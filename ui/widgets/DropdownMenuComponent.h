#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qo::ui
{

/**
    One list of a dropdown menu: a rounded panel with one button per item,
    either as rows (28 or 40 pixels by the row density) or, when any item is
    a colour swatch, as a grid of four 34-pixel swatch cells per row.

    `DropdownMenuOverlay` owns two of them (the main list and the submenu)
    and is the usual way to show one; a list only reports clicks and hovers
    through the callbacks given to `setItems` and measures itself for the
    overlay's placement. Message thread only.
*/
class DropdownMenuComponent : public juce::Component, private ThemeListener
{
public:
    /** The button of one item: its name is the item text, it is enabled as the item says. */
    class ItemButton : public juce::Button
    {
    public:
        ItemButton (ThemeSettings& theme, const DropdownMenuItem& item, std::function<void()> onHighlight);
        ~ItemButton() override;

        const DropdownMenuItem& getItem() const noexcept { return item; }

        /** The button's own hover handling, then the highlight function. */
        void mouseEnter (const juce::MouseEvent& event) override;

    private:
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
        void paintSwatch (juce::Graphics& g, bool isMouseOver);
        void paintLabel (juce::Graphics& g);

        ThemeSettings& theme;
        DropdownMenuItem item;
        std::function<void()> highlight;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemButton)
    };

    using ItemCallback = std::function<void (int itemId)>;

    static constexpr int compactRowHeight = 28;
    static constexpr int regularRowHeight = 40;
    static constexpr int swatchCellSize = 34;
    static constexpr int swatchColumns = 4;
    static constexpr int swatchGridWidth = 144;
    /** The list's padding around its rows or cells. */
    static constexpr int padding = 4;

    explicit DropdownMenuComponent (ThemeSettings& theme);
    ~DropdownMenuComponent() override;

    /**
        Replaces both callbacks and all buttons, one per item in order; a click
        on a button reports its id to `onSelect`, hovering it to
        `onHighlight`. A callback may replace the items of this very list (a
        new menu chosen from the old one): the callback is copied before it
        runs, and JUCE's buttons survive being deleted inside their click.
    */
    void setItems (const std::vector<DropdownMenuItem>& items, ItemCallback onSelect, ItemCallback onHighlight);

    /** The width the list wants: its widest item plus padding (or the swatch grid), kept within
        minimum..maximum, the maximum first raised to the minimum. */
    int getPreferredWidth (int minimum, int maximum) const;
    int getPreferredHeight() const;

    /** Negative values count as 0 (square corners). */
    void setCornerRadius (float radius);
    float getCornerRadius() const noexcept { return cornerRadius; }

    /** 1 gives compact rows; other values regular rows. */
    void setRowDensity (int density);
    int getRowHeight() const noexcept;

    /** The bounds of the first button with that id, relative to the list; false when there is none. */
    bool getItemBounds (int itemId, juce::Rectangle<int>& bounds) const;
    /** False when no button has that id. */
    bool itemHasSubmenu (int itemId) const;

    int getNumItems() const noexcept { return static_cast<int> (buttons.size()); }
    /** nullptr outside 0..getNumItems() - 1. */
    ItemButton* getItemButton (int index) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override;
    bool hasSwatches() const noexcept;
    const ItemButton* findButton (int itemId) const noexcept;

    ThemeSettings& theme;
    ItemCallback selectCallback;
    ItemCallback highlightCallback;
    std::vector<std::unique_ptr<ItemButton>> buttons;
    float cornerRadius = 6.0f;
    int rowDensity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropdownMenuComponent)
};

/** The menu font: the interface face at 12 points, bold. */
juce::Font makeDropdownMenuFont();

} // namespace qo::ui
