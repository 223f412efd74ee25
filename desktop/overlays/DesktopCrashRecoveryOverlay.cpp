/*
 * Shows a modal-looking prompt after a crash, with a report id, a session marker, an optional
 * status line and five buttons. `show` stores the texts and the four actions, makes the overlay
 * visible and asks for keyboard focus; `dismiss` hides it and drops the actions. Focus may not be
 * obtainable at once, so the request is kept as a flag, with a desktop focus listener registered
 * while it is set, until it succeeds or the overlay is hidden. Painting and button placement both
 * derive from the same layout function.
 */
#include "desktop/overlays/DesktopCrashRecoveryOverlay.h"

#include "desktop/overlays/CrashRecoveryOverlayLayout.h"
#include "desktop/overlays/OverlayPanel.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{
namespace
{
    constexpr float horizontalScale = 1.06f;

    /** One line in the font widened by 1.06, left-aligned and vertically centred, no ellipsis. */
    void drawStretchedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Font font)
    {
        // The font is a by-value copy, so widening it does not affect the caller's.
        font.setHorizontalScale (horizontalScale);
        g.setFont (font);
        ui::drawTextLine (g, text, area, juce::Justification::centredLeft, false);
    }
} // namespace

DesktopCrashRecoveryOverlay::DesktopCrashRecoveryOverlay (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    theme.addListener (this);

    // The order has to agree with the button indices used for the click handlers below and with
    // the layout, which gives the last place the remaining width.
    const char* const labels[] = {"EXPORT SUPPORT BUNDLE", "OPEN LOGS", "COPY REPORT ID", "START SAFE MODE",
                                  "CONTINUE"};

    for (size_t index = 0; index < buttons.size(); ++index)
    {
        buttons[index] = std::make_unique<SettingsUnderlineButton> (theme, labels[index]);
        buttons[index]->setTracking (1.0f);
        addAndMakeVisible (*buttons[index]);
    }

    // Each click reads the action current then: after `dismiss` there is none.
    const auto run = [] (const std::function<void()>& action)
    {
        // An action may be empty, either because none was passed to `show` or because `dismiss`
        // cleared it, and calling an empty std::function throws.
        if (action != nullptr)
            action();
    };
    buttons[exportButton]->onClick = [this, run] { run (onExportSupportBundle); };
    buttons[openLogsButton]->onClick = [this, run] { run (onOpenLogs); };
    buttons[copyReportIdButton]->onClick = [this, run] { run (onCopyReportId); };
    // The action may dismiss the prompt, which drops the action while it runs: run a copy.
    buttons[safeModeButton]->onClick = [this, run]
    {
        const auto action = onStartSafeMode;
        run (action);
    };
    buttons[continueButton]->onClick = [this] { dismiss(); };

    setWantsKeyboardFocus (true);
    // Stays hidden until `show` supplies the texts and actions.
    setVisible (false);
}

DesktopCrashRecoveryOverlay::~DesktopCrashRecoveryOverlay()
{
    // Takes the overlay off the desktop's focus listeners if a request is still waiting; otherwise
    // the desktop would keep a pointer to a destroyed object.
    setKeyboardFocusPending (false);
    theme.removeListener (this);
}

void DesktopCrashRecoveryOverlay::show (const juce::String& newReportId, const juce::String& newSessionMarkerText,
                                        std::function<void()> exportAction, std::function<void()> openLogsAction,
                                        std::function<void()> copyReportIdAction, std::function<void()> safeModeAction)
{
    // A second `show` replaces everything from the first, including the status line, so a status
    // has to be set after this call to be seen.
    reportId = newReportId;
    sessionMarkerText = newSessionMarkerText;
    statusText = {};
    onExportSupportBundle = std::move (exportAction);
    onOpenLogs = std::move (openLogsAction);
    onCopyReportId = std::move (copyReportIdAction);
    onStartSafeMode = std::move (safeModeAction);

    // During the controller's construction the player is in no window yet: the request waits
    // for the hierarchy change that puts it on screen.
    setKeyboardFocusPending (true);
    setVisible (true);
    toFront (false);
    // Has to come after setVisible: on a hidden overlay this call would cancel the request just
    // made.
    tryGrabPendingKeyboardFocus();

    // Called directly because showing the overlay does not change its size, so no resize would
    // follow by itself.
    resized();
    repaint();
}

// Can be called again when already hidden without further effect. Clearing the actions also
// releases whatever their captures hold.
void DesktopCrashRecoveryOverlay::dismiss()
{
    setKeyboardFocusPending (false);
    setVisible (false);
    onExportSupportBundle = nullptr;
    onOpenLogs = nullptr;
    onCopyReportId = nullptr;
    onStartSafeMode = nullptr;
}

void DesktopCrashRecoveryOverlay::setStatusText (const juce::String& text)
{
    statusText = text;
    // The strip's place is always reserved in the layout, so a new text needs a repaint but no new
    // layout.
    repaint();
}

bool DesktopCrashRecoveryOverlay::isOnScreen()
{
    // isShowing requires visible parents and a window that is not minimised; isOnDesktop covers
    // the overlay being a window of its own. JUCE expects one of the two before a component grabs
    // focus.
    return isShowing() || isOnDesktop();
}

void DesktopCrashRecoveryOverlay::setKeyboardFocusPending (bool pending)
{
    // Keeps the listener registration in step with the flag: it is added and removed only when the
    // flag changes.
    if (pending == keyboardFocusPending)
        return;

    keyboardFocusPending = pending;

    if (pending)
        juce::Desktop::getInstance().addFocusChangeListener (this);
    else
        juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void DesktopCrashRecoveryOverlay::tryGrabPendingKeyboardFocus()
{
    if (! keyboardFocusPending)
        return;

    // A hidden overlay gives its request up for good, so it cannot pull focus away later; the next
    // `show` makes a new one.
    if (! isVisible())
    {
        setKeyboardFocusPending (false);
        return;
    }

    // Unlike the hidden case, the request stays pending here, because the overlay may still be put
    // on screen.
    if (! isOnScreen())
        return;

    grabKeyboardFocus();

    // Passing true also accepts focus on a child, so one of the buttons holding it ends the
    // request. If the grab failed, for instance because the window is not active, the flag stays
    // set for another attempt.
    if (hasKeyboardFocus (true))
        setKeyboardFocusPending (false);
}

void DesktopCrashRecoveryOverlay::resized()
{
    const auto row = computeCrashRecoveryOverlayLayout (getLocalBounds()).buttonRow;
    const auto places = layoutCrashRecoveryButtons (row);

    for (size_t index = 0; index < buttons.size(); ++index)
        buttons[index]->setBounds (places[index]);
}

bool DesktopCrashRecoveryOverlay::keyPressed (const juce::KeyPress& key)
{
    // The comparison with a key code matches only without modifiers, so Shift+Return is not taken.
    // Returning false lets the key travel on to the parent; Escape and a plain Return act like
    // CONTINUE.
    if (key != juce::KeyPress::escapeKey && key != juce::KeyPress::returnKey)
        return false;

    dismiss();
    return true;
}

void DesktopCrashRecoveryOverlay::paint (juce::Graphics& g)
{
    using Role = ui::ThemeColourRole;
    // Computed from the same bounds as in `resized`, so the drawn parts line up with the buttons
    // without a stored layout.
    const auto layout = computeCrashRecoveryOverlayLayout (getLocalBounds());
    // Rows keep the full width of the content column, so the title's edges stand for the column's.
    const auto columnX = layout.title.getX();
    const auto columnWidth = layout.title.getWidth();

    paintOverlayBackdrop (g, theme, getLocalBounds(), layout.panel, 0.86f);

    g.setColour (theme.getColour (Role::primaryText));
    drawStretchedLine (g, "QO Studio closed unexpectedly", layout.title, ui::makeUiFont (22.0f, juce::Font::bold));

    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawWrappedText (g,
                         "QO Studio closed unexpectedly during the previous session. Diagnostics were saved and can "
                         "be sent to support.",
                         layout.message, ui::makeUiFont (13.2f, juce::Font::bold), 1.0f, 1.18f);

    const auto box = layout.reportBox.toFloat();
    g.setColour (theme.getColour (Role::appBackground).withAlpha (0.34f));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (theme.getColour (Role::panelBorder).withAlpha (0.72f));
    // Moving the outline in by half a pixel keeps its 0.8 stroke inside the filled box, from 0.1
    // to 0.9 within the edge. The size is clamped because a small overlay can leave the box empty.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, std::max (box.getWidth() - 1.0f, 0.0f),
                            std::max (box.getHeight() - 1.0f, 0.0f), 4.0f, 0.8f);

    const auto rows = computeCrashRecoveryReportRows (layout.reportBox);
    g.setColour (theme.getColour (Role::accent));
    drawStretchedLine (g, "REPORT ID", rows.reportLabel, ui::makeUiFont (10.8f, juce::Font::bold));
    g.setColour (theme.getColour (Role::primaryText).withAlpha (0.96f));
    drawStretchedLine (g, reportId, rows.reportId, ui::makeUiFont (14.2f, juce::Font::bold));
    g.setColour (theme.getColour (Role::accent).withAlpha (0.82f));
    drawStretchedLine (g, "SESSION MARKER", rows.markerLabel, ui::makeUiFont (10.2f, juce::Font::bold));
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawWrappedText (g, sessionMarkerText, rows.markerText, ui::makeUiFont (10.5f), 1.0f, 1.18f);

    // Without a status the strip is left blank and the parts around it stay where they are.
    if (statusText.isNotEmpty())
    {
        g.setColour (theme.getColour (Role::accent).withAlpha (0.1f));
        g.fillRoundedRectangle (layout.statusStrip.toFloat(), 3.0f);
        g.setColour (theme.getColour (Role::accent));
        // Leaves 12 free at both ends of the strip: a column of 752 gives the text 728.
        ui::drawSpacedTextLeft (g, statusText,
                                layout.statusStrip.withTrimmedLeft (12).withWidth (std::max (columnWidth - 24, 0)),
                                ui::makeUiFont (12.0f, juce::Font::bold), 1.0f);
    }

    g.setColour (theme.getColour (Role::panelBorder).withAlpha (0.58f));
    g.drawHorizontalLine (layout.separatorY, (float)columnX, (float)(columnX + columnWidth));
}

} // namespace qo::desktop
