/*
 * Builds two parallel rows of page buttons and keeps one selected page for each row. A click and
 * setSelectedPages both store the page and let refreshSelection mark the buttons; only the click
 * goes on to call the owner. Positions come from the shared layout function, fed with the bounds
 * and the owner's gap.
 */
#include "desktop/chrome/DesktopWorkspaceFooter.h"

#include "desktop/chrome/WorkspaceFooterLayout.h"
#include "desktop/chrome/WorkspacePageGlyphs.h"

namespace qo::desktop
{

namespace
{
    WorkspaceTileLook footerTileLook (int width)
    {
        // Icon and text change size at different widths: a tile 49 wide already has the 18 icon
        // but still the 7.0 text, which becomes 7.8 at 50.
        const auto iconSide = width < 48 ? 16.0f : (width < 62 ? 18.0f : 20.0f);
        const auto fontHeight = width < 50 ? 7.0f : (width < 62 ? 7.8f : 8.6f);
        return {iconSide, fontHeight, 34};
    }
} // namespace

//==============================================================================
DesktopWorkspaceFooter::DesktopWorkspaceFooter (ui::ThemeSettings& themeToUse,
                                                std::function<void (Page)> leftPageSelected,
                                                std::function<void (Page)> rightPageSelected)
    : theme (themeToUse)
    , onLeftPageSelected (std::move (leftPageSelected))
    , onRightPageSelected (std::move (rightPageSelected))
{
    theme.addListener (this);

    for (int value = 0; value < pageCount; ++value)
    {
        // Buttons are added in page order, so a button's index equals its page value;
        // getLeftButton and getRightButton rely on that.
        const auto page = static_cast<Page> (value);
        auto& left = *leftButtons.emplace_back (std::make_unique<PageButton> (theme, page, footerTileLook));
        auto& right = *rightButtons.emplace_back (std::make_unique<PageButton> (theme, page, footerTileLook));
        left.onClick = [this, page]
        {
            // The page is stored and marked before the callback, so an owner that reads
            // getSelectedLeft inside it gets the page just clicked.
            selectedLeft = page;
            refreshSelection();

            if (onLeftPageSelected != nullptr)
                onLeftPageSelected (page);
        };
        right.onClick = [this, page]
        {
            selectedRight = page;
            refreshSelection();

            if (onRightPageSelected != nullptr)
                onRightPageSelected (page);
        };
        addAndMakeVisible (left);
        addAndMakeVisible (right);
    }

    refreshSelection();
}

DesktopWorkspaceFooter::~DesktopWorkspaceFooter()
{
    theme.removeListener (this);
}

// The predicate is asked during this call and not kept, so a later change in its answers needs
// another call. A selected page that gets hidden stays selected.
void DesktopWorkspaceFooter::setPageAvailability (const std::function<bool (Page)>& isAvailable)
{
    for (auto* row : {&leftButtons, &rightButtons})
        for (auto& button : *row)
            button->setVisible (isAvailable == nullptr || isAvailable (button->getPage()));
}

void DesktopWorkspaceFooter::setSelectedPages (Page left, Page right)
{
    selectedLeft = left;
    selectedRight = right;
    refreshSelection();
}

void DesktopWorkspaceFooter::refreshSelection()
{
    for (auto& button : leftButtons)
        button->setSelected (button->getPage() == selectedLeft);

    for (auto& button : rightButtons)
        button->setSelected (button->getPage() == selectedRight);
}

void DesktopWorkspaceFooter::setTransportGap (juce::Rectangle<int> gap)
{
    transportGap = gap;
    // JUCE calls resized for a change of size, which a new gap is not, so the buttons are laid out
    // by hand.
    resized();
}

void DesktopWorkspaceFooter::paint (juce::Graphics& g)
{
    paintWorkspaceBarBackground (g, theme, getLocalBounds());
}

void DesktopWorkspaceFooter::resized()
{
    const auto layout = computeWorkspaceFooterLayout (getLocalBounds(), transportGap);

    for (size_t i = 0; i < leftButtons.size(); ++i)
    {
        leftButtons[i]->setBounds (layout.leftButtons[i]);
        rightButtons[i]->setBounds (layout.rightButtons[i]);
    }
}

} // namespace qo::desktop
