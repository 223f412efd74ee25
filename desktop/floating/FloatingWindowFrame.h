#pragma once

#include "desktop/floating/FloatingHeaderCloseButton.h"
#include "ui/theme/ThemeColourRole.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/** The header of a floating window at a W x H size (negative sizes taken as 0): the top
    min(H, 44) px, the Close cross at (10, 6), min(W - 20, 28) wide and 12 px shorter than the
    header, and the title (54, 0, W - 108) as high as the header. Pure. */
struct FloatingHeaderLayout
{
    juce::Rectangle<int> header, closeButton, title;
};

FloatingHeaderLayout computeFloatingHeaderLayout (int width, int height);

/** `bounds` no larger than `area`, moved left or up until it ends inside it, then right or
    down until it starts inside it; unchanged for an empty area. Pure. */
juce::Rectangle<int> keepWithinArea (juce::Rectangle<int> bounds, juce::Rectangle<int> area);

/**
    What the small windows floating over the player (KEYBOARD, METRONOME)
    share: the header with its title and Close cross, moving the window by
    its header, and keeping it inside the owner's area.

    The owner writes its own local bounds as the area before it shows the
    window and on every resize of its own; the window is never moved while a
    header drag runs, the next keep-within-area pulls it back. A window built
    on it calls `beginHeaderDrag`, `continueHeaderDrag` and `endHeaderDrag`
    from its mouse handlers, `layOutHeader` from `resized` and `paintFrame`
    first in `paint`, and says what Close does in `closeFromHeader`.

    Message thread only; the theme outlives it.
*/
class FloatingWindowFrame : public juce::Component
{
public:
    using HeaderCloseButton = FloatingHeaderCloseButton;

    static constexpr int headerHeight = 44;

    ~FloatingWindowFrame() override;

    /** The owner's local bounds: where the window must stay. */
    void setArea (juce::Rectangle<int> area) { ownerArea = area; }
    juce::Rectangle<int> getArea() const noexcept { return ownerArea; }
    /** At most the area's size, moved to lie inside it; nothing for an empty area. */
    void keepWithinArea();

    HeaderCloseButton& getCloseButton() noexcept { return closeButton; }
    const juce::String& getTitle() const noexcept { return title; }
    bool isDraggingHeader() const noexcept { return draggingHeader; }

protected:
    FloatingWindowFrame (ui::ThemeSettings& theme, const juce::String& title);

    /** `firstSize` centred in the area when the window has no size yet, then kept inside. */
    void placeInArea (juce::Point<int> firstSize);

    /** A press above y = 44 brings the window to the front with the focus and starts moving
        it; true then, and the press is the header's alone. */
    bool beginHeaderDrag (const juce::MouseEvent& event);
    /** Moves the window with the pointer while a header drag runs (no constrainer). */
    void continueHeaderDrag (const juce::MouseEvent& event);
    void endHeaderDrag() noexcept { draggingHeader = false; }

    /** Places the Close cross and the title; call from `resized`. */
    void layOutHeader();

    /** The bounds filled with `body` (corners 5); the header made 5 px taller with only its
        top corners rounded in `desktopTransportFooterBackground`, a 1 px line at its bottom in
        `desktopTransportFooterBorder`; the outline (1 px, corners 5, on the bounds moved by
        0.5 px and 1 px smaller) in `outline`; the title in `primaryText`, bold 14.5 pt,
        letter-spaced. */
    void paintFrame (juce::Graphics& g, ui::ThemeColourRole body, ui::ThemeColourRole outline);

    /** Close was clicked while the window shows. */
    virtual void closeFromHeader() = 0;

    ui::ThemeSettings& theme;

private:
    HeaderCloseButton closeButton;
    juce::ComponentDragger dragger;
    juce::Rectangle<int> ownerArea, titleArea;
    juce::String title;
    bool draggingHeader = false;

    JUCE_DECLARE_NON_COPYABLE (FloatingWindowFrame)
};

} // namespace qo::desktop
