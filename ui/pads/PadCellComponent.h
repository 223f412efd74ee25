#pragma once

#include "domain/PadTrack.h"
#include "ui/text/FittedText.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qo::ui
{

/**
    One of the pad grid's sixteen buttons. It paints one pad (its number,
    name and whether it holds a source) or, in the grid's performance modes,
    a label, with its selection, hover and press states, the grid's drag
    marks, an owner-set highlight and a playing indication, all in theme
    colours.

    The cell knows nothing of modes, the session or requests: the grid sets
    what it shows and receives its mouse events through the three callbacks
    (each called after the button's own handling). The bound pad points into
    the project the session owns; the cell reads it only while painting and
    in `setPadTrack`, and the grid rebinds every cell after each project, pad
    or selection change, so a cell never keeps a pad across a project change.

    Message thread only.
*/
class PadCellComponent : public juce::Button, private ThemeListener
{
public:
    explicit PadCellComponent (ThemeSettings& theme);
    ~PadCellComponent() override;

    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (const juce::MouseEvent&)> onMouseDrag;
    std::function<void (const juce::MouseEvent&)> onMouseUp;

    /**
        Binds a pad, or none. A pad also sets the accessible title "Pad 01,
        KICK, Loaded" ("Empty" without a source); none keeps the last title.
        Always repaints.
    */
    void setPadTrack (const domain::PadTrack* padTrack);
    /** Also sets the accessible description "Selected" (or none). */
    void setSelected (bool selected);
    void setDragSource (bool dragSource);
    void setDropTarget (bool dropTarget);
    void setHighlighted (bool highlighted);
    void setPlaying (bool playing);
    /** Texts in the empty-pad colour. */
    void setUnavailable (bool unavailable);
    /** A non-empty label replaces both the pad number and the pad name. */
    void setLabel (const juce::String& label);
    /** 0 large, 1 medium, 2 small (`padCellSizeClassForWidth`). */
    void setSizeClass (int sizeClass);

    const domain::PadTrack* getPadTrack() const noexcept { return padTrack; }
    bool isPadSelected() const noexcept { return selected; }
    bool isDragSource() const noexcept { return dragSource; }
    bool isDropTarget() const noexcept { return dropTarget; }
    bool isPadHighlighted() const noexcept { return highlighted; }
    bool isPlaying() const noexcept { return playing; }
    bool isUnavailable() const noexcept { return unavailable; }
    const juce::String& getLabel() const noexcept { return label; }
    int getSizeClass() const noexcept { return sizeClass; }

    /** Where the cell draws its two texts and what they read there: the number line (the
        label or the pad number) and the centred name (the label or the pad name; not shown in
        a small cell narrower than 46 pixels). Each shrinks to 0.76 of its font's height and
        then ends with an ellipsis, never inside a number. A label too wide for the number line
        even so is a value that must not lose its end ("C3 SU…" would be both SUS2 and SUS4): it
        breaks at a space onto two lines and is drawn once, centred in the cell's text area, as
        the number text; the name line is then not drawn. */
    struct ShownTexts
    {
        juce::Rectangle<int> numberArea;
        FittedLabel number;
        juce::Justification numberJustification = juce::Justification::centredLeft;
        bool nameShown = false;
        juce::Rectangle<int> nameArea;
        FittedLabel name;
    };

    ShownTexts getShownTexts() const;

    /** The fill colour for the states, as painted. */
    juce::Colour fillColour (bool hovered, bool down) const noexcept;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void themeChanged() override;
    void paintTexts (juce::Graphics& g) const;

    ThemeSettings& theme;
    const domain::PadTrack* padTrack = nullptr;
    bool selected = false;
    bool dragSource = false;
    bool dropTarget = false;
    bool highlighted = false;
    bool playing = false;
    juce::String label;
    bool unavailable = false;
    int sizeClass = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadCellComponent)
};

} // namespace qo::ui
