#include "desktop/browser/DesktopBrowserFolderDragPreview.h"

#include "desktop/browser/BrowserRowPainting.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

DesktopBrowserFolderDragPreview::DesktopBrowserFolderDragPreview (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
    theme.addListener (this);
}

DesktopBrowserFolderDragPreview::~DesktopBrowserFolderDragPreview()
{
    theme.removeListener (this);
}

void DesktopBrowserFolderDragPreview::setLabel (const juce::String& text)
{
    if (label != text)
    {
        label = text;
        repaint();
    }
}

void DesktopBrowserFolderDragPreview::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto body = juce::Rectangle<float> (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    const auto edge = theme.getColour (ui::ThemeColourRole::groupSelectorSelectedText);

    g.setColour (theme.getColour (ui::ThemeColourRole::appBackground).withAlpha (0.62f));
    g.fillRoundedRectangle (body.translated (0.0f, 2.0f), 3.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorBackground));
    g.fillRoundedRectangle (body, 3.0f);

    g.setColour (edge.withAlpha (0.75f));
    g.drawRoundedRectangle (body, 3.0f, 1.0f);
    g.fillRect (juce::Rectangle<float> (0.0f, h - 2.0f, w, 2.0f));

    drawBrowserFolderIcon (g, browserRowIconBox (getLocalBounds()), edge);

    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorText));
    ui::drawSpacedTextLeft (g, label, {40, 0, std::max (0, getWidth() - 44), getHeight()},
                            ui::makeUiFont (11.0f, juce::Font::bold), 1.0f);
}

} // namespace qo::desktop
