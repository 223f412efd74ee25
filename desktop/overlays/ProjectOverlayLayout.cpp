/*
 * Computes the rectangles of the project overlays and of a library row from nothing but the given
 * size or bounds. The three overlay layouts start from the same centred panel and place their
 * parts relative to it; the row works inwards from its right edge. Widths are clamped at 0, so a
 * tiny window gives empty parts, not negative ones.
 */
#include "desktop/overlays/ProjectOverlayLayout.h"

#include <algorithm>

namespace qo::desktop
{

juce::Rectangle<int> centredOverlayPanel (juce::Rectangle<int> bounds, int maximumWidth, int height) noexcept
{
    // Keeps 18 px free on each side: bounds 400 wide with a maximum of 520 give 364. The height is
    // not clamped, so a 220 high panel in 200 high bounds starts 10 px above them.
    const auto width = std::max (0, std::min (bounds.getWidth() - 36, maximumWidth));
    return {bounds.getX() + (bounds.getWidth() - width) / 2, bounds.getY() + (bounds.getHeight() - height) / 2, width,
            height};
}

DecisionOverlayLayout computeDecisionOverlayLayout (juce::Rectangle<int> bounds) noexcept
{
    DecisionOverlayLayout layout;
    layout.panel = centredOverlayPanel (bounds, 520, 220);

    const auto contentLeft = layout.panel.getX() + 28;
    const auto contentWidth = std::max (layout.panel.getWidth() - 56, 0);
    // The 24 is the two gaps of 12. A 520 panel has 464 of content, where a third would be 146, so
    // the cap gives 132; the row is then 420 wide and starts 22 px into the content.
    const auto buttonWidth = std::max (0, std::min ((contentWidth - 24) / 3, 132));
    const auto rowWidth = buttonWidth * 3 + 24;
    auto x = contentLeft + (contentWidth - rowWidth) / 2;
    const auto y = layout.panel.getY() + 156;

    // The array order is the order on screen, left to right.
    for (auto* button : {&layout.cancel, &layout.discard, &layout.save})
    {
        *button = {x, y, buttonWidth, 40};
        x += buttonWidth + 12;
    }

    layout.title = {contentLeft, layout.panel.getY() + 24, contentWidth, 34};
    layout.message = {contentLeft, layout.panel.getY() + 68, contentWidth, 70};
    return layout;
}

NameOverlayLayout computeNameOverlayLayout (juce::Rectangle<int> bounds) noexcept
{
    NameOverlayLayout layout;
    layout.panel = centredOverlayPanel (bounds, 460, 206);

    const auto contentLeft = layout.panel.getX() + 28;
    const auto contentWidth = std::max (layout.panel.getWidth() - 56, 0);
    const auto top = layout.panel.getY();
    const auto saveWidth = std::min (contentWidth, 124);
    // SAVE takes its width first and CANCEL gets what is left after the gap: content of 200 gives
    // 124 and 66, content of 100 gives 100 and 0.
    const auto cancelWidth = std::max (0, std::min (contentWidth - saveWidth - 10, 104));

    layout.title = {contentLeft, top + 22, contentWidth, 34};
    layout.label = {contentLeft, top + 66, contentWidth, 20};
    layout.editor = {contentLeft, top + 86, contentWidth, 38};
    layout.save = {contentLeft + contentWidth - saveWidth, top + 144, saveWidth, 40};
    layout.cancel = {layout.save.getX() - 10 - cancelWidth, top + 144, cancelWidth, 40};
    return layout;
}

ProjectListRowLayout computeProjectListRowLayout (int width, int height) noexcept
{
    ProjectListRowLayout layout;
    const auto buttonHeight = std::max (0, height - 16);
    const auto removeWidth = std::max (0, std::min (width - 16, 72));
    layout.remove = {width - 8 - removeWidth, 8, removeWidth, buttonHeight};

    const auto rest = layout.remove.getX();
    // REMOVE is placed first, and LOAD may only use the space to its left. In a row 400 wide
    // REMOVE starts at 320 and LOAD at 250.
    const auto loadWidth = std::max (0, std::min (rest - 8, 62));
    layout.load = {layout.remove.getX() - 8 - loadWidth, 8, loadWidth, buttonHeight};

    // Sets aside 150 px for the buttons out of the width less 24: a 400 wide row leaves 226, so
    // the text ends at 238, 12 px before LOAD. At 174 or less no text width remains.
    const auto textWidth = std::max (0, std::max (width - 24, 0) - std::min (std::max (width - 24, 0), 150));
    const auto nameHeight = std::max (0, std::min (height - 14, 21));
    layout.name = {12, 7, textWidth, nameHeight};
    layout.time = {12, 7 + nameHeight, textWidth, std::max (0, height - 7 - nameHeight)};
    return layout;
}

DeleteConfirmLayout computeDeleteConfirmLayout (juce::Rectangle<int> bounds) noexcept
{
    DeleteConfirmLayout layout;
    layout.panel = centredOverlayPanel (bounds, 420, 178);

    const auto inner = std::max (layout.panel.getWidth() - 32, 0);
    const auto cancelWidth = std::max (0, (inner - 10) / 2);
    const auto left = layout.panel.getX() + 16;
    const auto top = layout.panel.getY();
    const auto textWidth = std::max (layout.panel.getWidth() - 36, 0);

    layout.cancel = {left, top + 124, cancelWidth, 38};
    // Takes the remainder instead of repeating the halved width, so an odd pixel is not lost: an
    // inner width of 387 gives CANCEL 188 and DELETE 189.
    layout.deleteButton = {left + cancelWidth + 10, top + 124, std::max (0, inner - cancelWidth - 10), 38};
    layout.title = {layout.panel.getX() + 18, top + 14, textWidth, 30};
    layout.message = {layout.panel.getX() + 18, top + 44, textWidth, 72};
    return layout;
}

} // namespace qo::desktop
