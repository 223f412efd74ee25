/*
 * Paints the browser's icons, tag pills and drag cards, each call working only from its arguments.
 * The icon functions take their proportions from the box they are given, so the same drawing fits
 * a row or a card. Both card functions go through one helper, which paints the frame, calls back
 * for the icon and then adds the text.
 */
#include "desktop/browser/BrowserRowPainting.h"

#include "desktop/browser/BrowserWorkspaceLayout.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <functional>

namespace qo::desktop
{

// Only the row's size counts; its position is ignored, so the result is in the row's own
// coordinates. A row 200 px wide and 40 high gives 16 x 24 at (9, 8); below 18 px of width or 16
// of height that side becomes 0.
juce::Rectangle<float> browserRowIconBox (juce::Rectangle<int> row)
{
    const auto strip = std::min (34, row.getWidth());
    return juce::Rectangle<int> (9, 8, std::max (0, strip - 18), std::max (0, row.getHeight() - 16)).toFloat();
}

void drawBrowserFolderIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    const auto x = box.getX();
    const auto y = box.getY();
    const auto w = box.getWidth();
    const auto h = box.getHeight();
    const auto tabHeight = 0.34f * h;

    juce::Path path;
    path.addRoundedRectangle (x, y, 0.56f * w, tabHeight, 1.5f);
    // The body starts at three quarters of the tab's height, so the two overlap without a gap.
    // Both lie in one path filled in one go, so the faint fill does not get darker where they
    // overlap.
    path.addRoundedRectangle (x, y + 0.75f * tabHeight, w, h - 0.5f * tabHeight, 2.0f);

    g.setColour (colour.withAlpha (0.18f));
    g.fillPath (path);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.4f));
}

void drawBrowserNoteIcon (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    const auto x = box.getX();
    const auto y = box.getY();
    const auto w = box.getWidth();
    const auto h = box.getHeight();

    juce::Path stroke;
    stroke.startNewSubPath (x + 0.7f * w, y + 0.14f * h);
    stroke.lineTo (x + 0.7f * w, y + 0.75f * h);
    stroke.startNewSubPath (x + 0.7f * w, y + 0.14f * h);
    stroke.lineTo (x + 0.34f * w, y + 0.25f * h);
    stroke.lineTo (x + 0.34f * w, y + 0.84f * h);

    g.setColour (colour);
    g.strokePath (stroke, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (x + 0.04f * w, y + 0.66f * h, 0.36f * w, 0.26f * h);
}

void drawBrowserInstrumentIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto body = area.reduced (0.04f * area.getWidth(), 0.14f * area.getHeight());

    g.setColour (colour.withAlpha (0.16f));
    g.fillRoundedRectangle (body, 2.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (body, 2.0f, 1.3f);

    const auto key = body.getWidth() / 5.0f;

    for (int i = 1; i <= 4; ++i)
        g.fillRect (juce::Rectangle<float> (body.getX() + static_cast<float> (i) * key, body.getCentreY(), 1.0f,
                                            body.getBottom() - body.getCentreY()));

    for (const auto m : {1, 2, 4})
    {
        const auto width = 0.46f * key;
        g.fillRoundedRectangle (body.getX() + static_cast<float> (m) * key - width / 2.0f, body.getY(), width,
                                0.46f * body.getHeight(), 1.0f);
    }
}

void drawBrowserRowTags (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& tags,
                         juce::Colour colour)
{
    const auto pills = browserRowPillRects (area, tags);
    const auto font = ui::makeUiFont (9.0f, juce::Font::bold);

    for (std::size_t i = 0; i < pills.size(); ++i)
    {
        const auto& pill = pills[i];
        // The pills run from right to left, so the first pill takes the last tag and the tags
        // still read in order: with three tags, pill 0 shows tags[2].
        const auto& tag = tags[tags.size() - 1 - static_cast<int> (i)];

        g.setColour (colour.withAlpha (0.16f));
        g.fillRoundedRectangle (pill, 4.0f);
        g.setColour (colour.withAlpha (0.78f));
        g.drawRoundedRectangle (pill, 4.0f, 1.0f);
        ui::drawSpacedText (g, tag, pill.toNearestInt().reduced (5, 0), font, 1.0f);
    }
}

namespace
{
    juce::Image makeDragCard (const ui::ThemeSettings& theme, const juce::String& text,
                              const std::function<void (juce::Graphics&, juce::Colour)>& drawIcon)
    {
        // Cleared to transparent, so what lies behind the drag shows around the rounded frame.
        juce::Image image (juce::Image::ARGB, 196, 42, true);
        juce::Graphics g (image);
        const auto accent = theme.getColour (ui::ThemeColourRole::accent);
        const auto primary = theme.getColour (ui::ThemeColourRole::primaryText);

        g.setColour (accent.withAlpha (0.2f));
        g.fillRoundedRectangle ({1.0f, 1.0f, 194.0f, 40.0f}, 3.0f);
        g.setColour (accent.withAlpha (0.92f));
        g.drawRoundedRectangle ({1.5f, 1.5f, 193.0f, 39.0f}, 3.0f, 1.2f);
        drawIcon (g, primary);

        g.setColour (primary);
        ui::drawSpacedTextLeft (g, text, {40, 0, 150, 42}, ui::makeUiFont (10.5f, juce::Font::bold), 1.0f);
        return image;
    }
} // namespace

juce::Image makeBrowserInstrumentDragImage (const ui::ThemeSettings& theme, const juce::String& displayName)
{
    return makeDragCard (theme, displayName,
                         [] (juce::Graphics& g, juce::Colour colour) {
                             // Leaves 11 px free above and below in the 42 px card; the icon ends
                             // at x = 25, clear of the text that starts at 40.
                             drawBrowserInstrumentIcon (g, {9.0f, 11.0f, 16.0f, 20.0f}, colour);
                         });
}

juce::Image makeBrowserAudioFileDragImage (const ui::ThemeSettings& theme, const juce::String& fileName)
{
    return makeDragCard (theme, fileName,
                         [] (juce::Graphics& g, juce::Colour colour) {
                             drawBrowserNoteIcon (g, {9.0f, 11.0f, 16.0f, 20.0f}, colour);
                         });
}

} // namespace qo::desktop
