/*
 * Covers its parent with a card that follows a separation job from start to result. A busy flag
 * decides what the single button and clicks outside the card do: during a job the button asks for
 * cancellation, afterwards either one closes the overlay. The job's owner drives it by starting
 * it, sending progress and then reporting the result. Cancelling only sends a request; the card
 * stays open and busy until a result is shown or the overlay is dismissed.
 */
#include "desktop/stems/DesktopAiStemSeparationOverlay.h"

#include "desktop/stems/StemSeparationOverlayLayout.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

DesktopAiStemSeparationOverlay::DesktopAiStemSeparationOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , button (themeToUse, "CANCEL")
{
    theme.addListener (this);
    addAndMakeVisible (button);
    // Clicks beside the card land here as well, so they do not reach the components behind the
    // overlay.
    setInterceptsMouseClicks (true, true);
    button.onClick = [this] { buttonClicked(); };
    setVisible (false);
}

DesktopAiStemSeparationOverlay::~DesktopAiStemSeparationOverlay()
{
    theme.removeListener (this);
}

// Resets everything a previous job may have left, including the failed colours and a button
// disabled by cancelling.
void DesktopAiStemSeparationOverlay::showRunning (const juce::String& newTitle, const juce::String& newMessage)
{
    title = newTitle;
    message = newMessage;
    progress = 0.0;
    busy = true;
    failed = false;
    button.setButtonText ("CANCEL");
    button.setEnabled (true);
    setVisible (true);
    toFront (false);
    repaint();
}

// An error leaves the progress where it was, so the bar shows how far the job got; success fills
// it. The title is kept, and a hidden overlay is not shown again.
void DesktopAiStemSeparationOverlay::showResult (const juce::String& newMessage, bool isError)
{
    message = newMessage;

    if (! isError)
        progress = 1.0;

    busy = false;
    failed = isError;
    button.setButtonText ("CLOSE");
    button.setEnabled (true);
    repaint();
}

// An empty message or a negative progress keeps the previous value, so either can be updated
// alone. A progress of 1.5 is stored as 1.0.
void DesktopAiStemSeparationOverlay::setProgress (const juce::String& newMessage, double newProgress)
{
    if (newMessage.isNotEmpty())
        message = newMessage;

    if (newProgress >= 0.0)
        progress = std::min (newProgress, 1.0);

    // Only the message and the bar can have changed, so the rest of the card is not repainted.
    repaint (getProgressArea());
}

juce::Rectangle<int> DesktopAiStemSeparationOverlay::getProgressArea() const
{
    const auto layout = computeStemSeparationOverlayLayout (getWidth(), getHeight());
    return layout.message.getUnion (layout.bar);
}

void DesktopAiStemSeparationOverlay::dismiss()
{
    setVisible (false);
    busy = false;
    failed = false;
}

void DesktopAiStemSeparationOverlay::buttonClicked()
{
    if (! busy)
    {
        dismiss();
        return;
    }

    // Disabled so that one job is asked to cancel only once; showing a result or starting a new
    // job enables it again.
    button.setEnabled (false);
    message = "Cancelling LALAL.AI separation...";
    repaint();

    // Called last, so that a callback which shows the result at once is not overwritten by the
    // cancelling message.
    if (onCancel)
        onCancel();
}

void DesktopAiStemSeparationOverlay::mouseDown (const juce::MouseEvent& event)
{
    // A running job cannot be dismissed by a stray click; it has to be cancelled by the button.
    if (busy)
        return;

    const auto card = computeStemSeparationOverlayLayout (getWidth(), getHeight()).card;
    const auto position = event.getEventRelativeTo (this).getPosition();

    if (! card.contains (position))
        dismiss();
}

void DesktopAiStemSeparationOverlay::resized()
{
    button.setBounds (computeStemSeparationOverlayLayout (getWidth(), getHeight()).button);
}

void DesktopAiStemSeparationOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    const auto layout = computeStemSeparationOverlayLayout (getWidth(), getHeight());
    const auto card = layout.card.toFloat();

    g.fillAll (juce::Colours::black.withAlpha (0.26f));
    g.setColour (theme.getColour (Role::modalBackground));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (theme.getColour (failed ? Role::accent : Role::modalBorder));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    // The clip keeps a long title inside its area, and the saved state is restored so that the
    // message and bar are not clipped by it.
    if (! layout.title.isEmpty())
    {
        g.saveState();
        g.reduceClipRegion (layout.title);
        g.setColour (theme.getColour (Role::primaryText));
        g.setFont (ui::makeUiFont (14.0f, juce::Font::bold).withHorizontalScale (1.06f));
        ui::drawTextLine (g, "LALAL.AI " + (title.isNotEmpty() ? title : juce::String ("STEMS")), layout.title,
                          juce::Justification::centredLeft, false);
        g.restoreState();
    }

    g.setColour (theme.getColour (failed ? Role::accent : Role::secondaryText));
    ui::drawWrappedText (g, message, layout.message, ui::makeUiFont (11.0f), 1.0f, 1.18f);

    if (layout.bar.isEmpty())
        return;

    const auto bar = layout.bar.toFloat();
    g.setColour (theme.getColour (Role::inactiveControlBackground));
    g.fillRoundedRectangle (bar, 4.0f);

    if (progress < 0.0)
        return;

    // The fill is inset by 1 px on each side: a bar 202 px wide at progress 0.5 gets a fill of 0.5
    // * 200 = 100 px. The lower bound of 0 covers bars narrower than 2 px.
    const auto fillWidth =
        static_cast<float> (std::clamp (progress, 0.0, 1.0)) * std::max (0.0f, bar.getWidth() - 2.0f);
    g.setColour (theme.getColour (failed ? Role::accent : Role::groupSelectorSelectedText));
    g.fillRoundedRectangle ({bar.getX() + 1.0f, bar.getY() + 1.0f, fillWidth, std::max (0.0f, bar.getHeight() - 2.0f)},
                            3.0f);
}

} // namespace qo::desktop
