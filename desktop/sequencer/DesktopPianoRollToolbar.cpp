/*
 * Builds a row of buttons chosen by variant and, for the clip editor, paints zoom and grid
 * steppers that are plain rectangles instead of child components. Clicks leave through callbacks
 * and change nothing here; the owner answers with `setTool` and `setLabel`, then `syncButtons` to
 * carry the tool mark and captions to the buttons. `resized` computes the one layout that painting
 * and hit testing share, so what is drawn and what reacts stay aligned.
 */
#include "desktop/sequencer/DesktopPianoRollToolbar.h"

#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

namespace qo::desktop
{

namespace
{
    // Indexed by `ButtonId`, so the order must follow that enum. The last two are only starting
    // captions, replaced from `labels` by `syncButtons`.
    constexpr std::array<const char*, 8> buttonCaptions{"BACK", "DRAW",   "ERASE", "SELECT",
                                                        "MOVE", "LENGTH", "ZOOM",  "1-8"};

    bool isToolButton (DesktopPianoRollToolbar::ButtonId id) noexcept
    {
        // A range test, which relies on the five tools being contiguous in `ButtonId`.
        return id >= DesktopPianoRollToolbar::drawButton && id <= DesktopPianoRollToolbar::lengthButton;
    }
} // namespace

DesktopPianoRollToolbar::DesktopPianoRollToolbar (ui::ThemeSettings& themeToUse, Variant variantToUse)
    : theme (themeToUse)
    , variant (variantToUse)
{
    setName ("Piano Roll Toolbar");
    theme.addListener (this);

    const auto clipEditor = variant == Variant::clipEditor;

    for (int id = backButton; id <= padRangeButton; ++id)
    {
        const auto button = static_cast<ButtonId> (id);
        // The tools are in both cases; BACK belongs to the clip editor, zoom and pad range to the
        // other. The clip editor thus gets ids 0 to 5, six buttons, and the other ids 1 to 7,
        // seven buttons.
        const auto present = isToolButton (button) || (button == backButton ? clipEditor : ! clipEditor);

        if (present)
            addButton (button, buttonCaptions[static_cast<size_t> (id)]);
    }

    // Gives the new buttons their first tool mark and captions before the owner has set anything.
    syncButtons();
}

DesktopPianoRollToolbar::~DesktopPianoRollToolbar()
{
    // The theme outlives the toolbar and would otherwise keep notifying a destroyed listener.
    theme.removeListener (this);
}

void DesktopPianoRollToolbar::addButton (ButtonId id, const juce::String& label)
{
    auto button = std::make_unique<DesktopStepsFunctionButton> (theme, label);
    button->onClick = [this, id] { buttonClicked (id); };
    addAndMakeVisible (*button);
    buttons.emplace_back (id, std::move (button));
}

DesktopStepsFunctionButton* DesktopPianoRollToolbar::findButton (ButtonId id) const
{
    for (const auto& [buttonId, button] : buttons)
        if (buttonId == id)
            return button.get();

    return nullptr;
}

void DesktopPianoRollToolbar::buttonClicked (ButtonId id)
{
    if (isToolButton (id))
    {
        // The offset from `drawButton` is the tool's value: `selectButton` is 3, so it gives tool
        // 2. `Tool` must therefore keep the order of the button ids, starting at 0.
        if (onToolSelected)
            onToolSelected (static_cast<Tool> (id - drawButton));
    }
    else if (id == zoomButton)
    {
        if (onZoomClicked)
            onZoomClicked();
    }
    else if (id == padRangeButton)
    {
        if (onPadRangeClicked)
            onPadRangeClicked();
    }
    else if (onBackClicked)
    {
        onBackClicked();
    }
}

void DesktopPianoRollToolbar::setTool (Tool newTool)
{
    // Only stored; the highlight moves at the next `syncButtons`.
    tool = newTool;
}

void DesktopPianoRollToolbar::setLabel (LabelIndex index, const juce::String& text)
{
    auto& label = labels.at (static_cast<size_t> (index));

    if (label == text)
        return;

    label = text;

    // Only the two value labels, 2 and 3, are painted by the toolbar itself. The first two are
    // button captions and wait for `syncButtons`.
    if (index >= zoomValueLabel)
        repaint();
}

void DesktopPianoRollToolbar::syncButtons()
{
    for (const auto& [id, button] : buttons)
    {
        // The reverse of the mapping in `buttonClicked`; the range test keeps BACK, zoom and pad
        // range from ever being marked.
        button->setHighlighted (isToolButton (id) && static_cast<int> (tool) == id - drawButton);

        if (id == zoomButton)
            button->setButtonText (labels[zoomButtonLabel]);
        else if (id == padRangeButton)
            button->setButtonText (labels[padRangeLabel]);
    }
}

bool DesktopPianoRollToolbar::snapStepAllowed (int delta) const
{
    return ! canSnapStep || canSnapStep (delta);
}

//==============================================================================
void DesktopPianoRollToolbar::resized()
{
    // The button count goes into the layout, and rectangles are matched by position, so the order
    // of creation is the order of placement.
    layout =
        ui::sequencer::computePianoRollToolbarLayout (getLocalBounds(), variant, static_cast<int> (buttons.size()));

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].second->setBounds (layout.buttons[i]);
}

void DesktopPianoRollToolbar::mouseUp (const juce::MouseEvent& event)
{
    if (variant != Variant::clipEditor)
        return;

    const auto position = event.getPosition();
    const auto step = [] (const std::function<void (int)>& callback, int delta)
    {
        if (callback)
            callback (delta);
    };

    // The release position decides. Zoom steps are always passed on, leaving the limits to the
    // owner, while a grid step is reported only if `canSnapStep` allows it.
    if (layout.zoomMinus.contains (position))
        step (onZoomStep, -1);
    else if (layout.zoomPlus.contains (position))
        step (onZoomStep, 1);
    else if (layout.snapMinus.contains (position) && snapStepAllowed (-1))
        step (onSnapStep, -1);
    else if (layout.snapPlus.contains (position) && snapStepAllowed (1))
        step (onSnapStep, 1);
}

void DesktopPianoRollToolbar::paint (juce::Graphics& g)
{
    if (variant != Variant::clipEditor)
        return;

    using Role = ui::ThemeColourRole;
    g.fillAll (theme.getColour (Role::timelineToolbarBackground));
    g.setColour (theme.getColour (Role::timelineToolbarBorder));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    const auto font = ui::makeUiFont (10.0f, juce::Font::bold);
    const auto valueColour = theme.getColour (Role::secondaryText).withAlpha (0.72f);

    g.setColour (valueColour);
    ui::drawSpacedText (g, labels[snapValueLabel], layout.snapValue, font, 1.0f);
    paintStepperButton (g, layout.snapMinus, "-", snapStepAllowed (-1));
    paintStepperButton (g, layout.snapPlus, "+", snapStepAllowed (1));

    // Set again because `paintStepperButton` leaves its own colour in the graphics context.
    g.setColour (valueColour);
    ui::drawSpacedText (g, labels[zoomValueLabel], layout.zoomValue, font, 1.0f);
    paintStepperButton (g, layout.zoomMinus, "-", true);
    paintStepperButton (g, layout.zoomPlus, "+", true);
}

void DesktopPianoRollToolbar::paintStepperButton (juce::Graphics& g, juce::Rectangle<int> area,
                                                  const juce::String& sign, bool enabled) const
{
    using Role = ui::ThemeColourRole;

    if (area.isEmpty())
        return;

    g.setColour (theme.getColour (Role::groupSelectorBackground));
    g.fillRect (area);
    g.setColour (theme.getColour (Role::groupSelectorSelectedText).withAlpha (0.16f));
    g.fillRect (area.getX(), area.getBottom() - 1, area.getWidth(), 1);

    // Insets the sign by 2 pixels at each side and keeps it off the bottom line: a 20 by 18 area
    // gives 16 by 17. The `max` stops tiny areas from going negative.
    const auto signArea = area.translated (2, 0)
                              .withWidth (std::max (0, area.getWidth() - 4))
                              .withHeight (std::max (0, area.getHeight() - 1));
    // Restores the clip region on return; without it the next stepper would be drawn inside this
    // one's sign area.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (signArea);
    g.setColour (theme.getColour (Role::groupSelectorText).withAlpha (enabled ? 1.0f : 0.34f));
    g.setFont (ui::makeUiFont (15.0f, juce::Font::bold).withHorizontalScale (1.06f));
    ui::drawTextLine (g, sign, signArea, juce::Justification::centred, false);
}

} // namespace qo::desktop
