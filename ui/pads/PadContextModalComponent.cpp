/*
 * Shows three texts about a pad on a panel over a dimmed backdrop until the user dismisses it.
 * showPad stores the texts, reveals the component and moves the keyboard focus to the close
 * button; the button, a mouse release outside the panel and Escape all end in close(). Painting,
 * hit testing and button placement each compute the layout from the current size, so they agree
 * without a cached rectangle. The modal and its button both stay registered with the theme from
 * constructor to destructor, so the ThemeSettings must outlive them.
 */
#include "ui/pads/PadContextModalComponent.h"

#include "ui/pads/PadsWorkspaceLayout.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/widgets/OutlinedButtonPainting.h"

namespace qo::ui
{
namespace
{
    constexpr float captionTracking = 1.0f; // horizontal scale 1.06
}

PadContextModalComponent::CloseButton::CloseButton (ThemeSettings& themeToUse)
    : juce::Button ("Close pad details")
    , theme (themeToUse)
{
    setTitle ("Close pad details");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

PadContextModalComponent::CloseButton::~CloseButton()
{
    theme.removeListener (this);
}

void PadContextModalComponent::CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.getColour (ThemeColourRole::accent);
    paintOutlinedButtonBody (g, getLocalBounds(), theme.getColour (ThemeColourRole::selectedControlBackground), accent,
                             accent, highlighted, down);
    g.setColour (theme.getColour (ThemeColourRole::selectedControlText));
    drawSpacedText (g, "CLOSE", getLocalBounds().reduced (10, 0), makeUiFont (12.0f, juce::Font::bold),
                    captionTracking);
}

PadContextModalComponent::PadContextModalComponent (ThemeSettings& themeToUse)
    : theme (themeToUse)
    , closeButton (themeToUse)
{
    theme.addListener (this);
    // JUCE offers a key the focused child does not use to its parents, so Escape reaches
    // keyPressed while the close button holds the focus.
    setWantsKeyboardFocus (true);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);
    setVisible (false);
}

PadContextModalComponent::~PadContextModalComponent()
{
    theme.removeListener (this);
}

void PadContextModalComponent::showPad (const juce::String& pad, const juce::String& group, const juce::String& state)
{
    padText = pad;
    groupText = group;
    stateText = state;
    setVisible (true);
    // False leaves the focus alone here, because the close button takes it next.
    toFront (false);

    // JUCE gives keyboard focus only to a component that is actually showing, which fails while a
    // parent is hidden.
    if (closeButton.isShowing())
        closeButton.grabKeyboardFocus();

    // When the modal is already open, setVisible changes nothing, so new texts need this repaint
    // to appear.
    repaint();
}

void PadContextModalComponent::close()
{
    setVisible (false);

    if (onClose)
        onClose();
}

void PadContextModalComponent::mouseUp (const juce::MouseEvent& event)
{
    // The release position decides, so a press on the panel that is dragged out and let go over
    // the backdrop closes it too. Clicks on the button go to the button, not here.
    if (! computePadContextModalLayout (getWidth(), getHeight()).panel.contains (event.getPosition()))
        close();
}

bool PadContextModalComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    // Returning true afterwards marks Escape as used, so it does not travel on to the parent
    // components.
    close();
    return true;
}

void PadContextModalComponent::resized()
{
    closeButton.setBounds (computePadContextModalLayout (getWidth(), getHeight()).closeButton);
}

void PadContextModalComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ThemeColourRole::appBackground).withAlpha (0.82f));

    const auto panel = computePadContextModalLayout (getWidth(), getHeight()).panel;
    g.setColour (theme.getColour (ThemeColourRole::headerBackground));
    g.fillRoundedRectangle (panel.toFloat(), 8.0f);
    g.setColour (theme.getColour (ThemeColourRole::modalBorder));
    g.drawRoundedRectangle (panel.toFloat(), 8.0f, 1.0f);

    // Insets of 20 at each side and 18 at top and bottom; the limits at 0 keep a very small panel
    // from giving a negative size.
    auto column = juce::Rectangle<int> (panel.getX() + 20, panel.getY() + 18, std::max (0, panel.getWidth() - 40),
                                        std::max (0, panel.getHeight() - 36));

    // Rows from top to bottom, 164 pixels high in total. A size of 0 marks a spacer that takes
    // height but draws no text.
    const struct
    {
        juce::String text;
        ThemeColourRole role;
        float size;
        int height;
    } rows[]{{"PAD", ThemeColourRole::accent, 11.0f, 22},
             {"PAD " + padText, ThemeColourRole::primaryText, 26.0f, 38},
             {{}, ThemeColourRole::primaryText, 0.0f, 8},
             {"GROUP", ThemeColourRole::secondaryText, 11.0f, 20},
             {groupText, ThemeColourRole::primaryText, 14.0f, 24},
             {{}, ThemeColourRole::primaryText, 0.0f, 8},
             {"STATE", ThemeColourRole::secondaryText, 11.0f, 20},
             {stateText, ThemeColourRole::primaryText, 14.0f, 24}};

    for (const auto& row : rows)
    {
        // Once the column is used up, the remaining rows get a height of 0 instead of running past
        // the panel.
        const auto area = column.removeFromTop (std::min (row.height, column.getHeight()));

        // The spacer has already taken its height from the column above, so the skip must come
        // after removeFromTop.
        if (row.size <= 0.0f)
            continue;

        g.setColour (theme.getColour (row.role));
        drawSpacedTextLeft (g, row.text, area, makeUiFont (row.size, juce::Font::bold), captionTracking);
    }
}

} // namespace qo::ui
