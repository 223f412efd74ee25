#pragma once

#include "desktop/chrome/WorkspacePageGlyphs.h"
#include "desktop/workspace/Page.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::desktop
{

/** A page's icon tile with its name under it, lit while selected: the page buttons of the
    mode bar and of the workspace footer, which differ only in their look at a width. Text,
    accessibility title and description are the page's name. Message thread only. */
class WorkspacePageButton final : public juce::Button, private ui::ThemeListener
{
public:
    using LookForWidth = WorkspaceTileLook (*) (int width);

    WorkspacePageButton (ui::ThemeSettings& theme, Page page, LookForWidth look);
    ~WorkspacePageButton() override;

    Page getPage() const noexcept { return page; }
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

private:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    Page page;
    LookForWidth look;
    bool selected = false;
};

} // namespace qo::desktop
