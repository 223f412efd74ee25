/*
 * Shows the import panel and runs the transfer server while it is open. Opening starts the server
 * and notes its session; closing or destroying the panel stops it. Server states arrive as posted
 * copies on the message thread, where `applyServerState` keeps the latest one for painting,
 * switches the decision buttons and reports a finished import once per opening. Accepting and
 * rejecting go straight to the server, and their effect returns as a new state. Paint and resize
 * use the same layout function, so the child buttons match the painted box.
 */
#include "desktop/settings/QOImportFromPhoneSettingsPanel.h"

#include "desktop/settings/ImportFromPhoneLayout.h"
#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{
namespace
{
    // Cuts a strip off the top of `area` and shrinks it. When the space runs out the strips become
    // shorter and then empty, so later rows vanish instead of spilling over the buttons.
    juce::Rectangle<int> take (juce::Rectangle<int>& area, int height)
    {
        return area.removeFromTop (std::min (height, area.getHeight()));
    }
} // namespace

QOImportFromPhoneSettingsPanel::QOImportFromPhoneSettingsPanel (ui::ThemeSettings& themeToUse,
                                                                link::TransferServerEnvironment environment)
    : theme (themeToUse)
    , server (std::move (environment))
    , pageSelector (themeToUse, {"AUTO", "MANUAL"})
    , importButton (themeToUse, "IMPORT")
    , rejectButton (themeToUse, "REJECT")
    , closeButton (themeToUse)
{
    // Without this the panel could not take the keyboard focus, and Escape would not reach
    // `keyPressed`.
    setWantsKeyboardFocus (true);
    setVisible (false);
    theme.addListener (this);

    for (auto* child :
         std::initializer_list<juce::Component*>{&pageSelector, &importButton, &rejectButton, &closeButton})
        addAndMakeVisible (child);

    importButton.setTracking (1.0f);
    rejectButton.setTracking (1.0f);
    // There is nothing to decide yet; `applyServerState` enables both when the server waits for an
    // answer.
    importButton.setEnabled (false);
    rejectButton.setEnabled (false);

    pageSelector.onPageSelected = [this] (int index) { showPage (index); };
    importButton.onClick = [this] { server.acceptImport(); };
    rejectButton.onClick = [this] { server.rejectImport(); };
    closeButton.onClick = [this] { closePanel(); };

    // The server thread only posts copies; the message thread applies them if the panel lives.
    const juce::Component::SafePointer<QOImportFromPhoneSettingsPanel> safe (this);
    server.onStateChanged = [safe] (link::QOProjectTransferServerState state)
    {
        juce::MessageManager::callAsync (
            [safe, state = std::move (state)]
            {
                if (safe != nullptr)
                    safe->applyServerState (state);
            });
    };
}

QOImportFromPhoneSettingsPanel::~QOImportFromPhoneSettingsPanel()
{
    // The server is stopped while all members still exist. The theme must then drop its pointer to
    // this listener before the panel is gone.
    server.stop();
    theme.removeListener (this);
}

void QOImportFromPhoneSettingsPanel::openPanel()
{
    // Allows one import notice for this opening; without the reset a second import in the same
    // panel would go unreported.
    importNotified = false;
    showPage (0);
    setVisible (true);
    toFront (false);

    // JUCE gives focus only to a component that is really on screen, and a visible panel inside a
    // hidden parent is not.
    if (isShowing())
        grabKeyboardFocus();

    // The session id is read after the start, so that it names the new session. States posted
    // meanwhile wait in the message queue until this method returns, and so are compared with the
    // new id.
    server.start();
    openedSessionId = server.getState().sessionId;
    repaint();
}

void QOImportFromPhoneSettingsPanel::closePanel()
{
    server.stop();
    setVisible (false);
}

void QOImportFromPhoneSettingsPanel::showPage (int index)
{
    // An index out of range is clamped to the nearest page: -1 gives AUTO (0), 5 gives MANUAL (1).
    viewMode = juce::jlimit (0, 1, index);
    pageSelector.selectedIndex = viewMode;
    pageSelector.updateButtonStates();
    resized();
    repaint();
}

void QOImportFromPhoneSettingsPanel::applyServerState (const link::QOProjectTransferServerState& state)
{
    // A state posted by an earlier session can arrive after the panel was opened again; it must
    // not overwrite the new one. With an empty noted id, every state is accepted.
    if (openedSessionId.isNotEmpty() && state.sessionId != openedSessionId)
        return;

    serverState = state;
    importButton.setEnabled (state.awaitingDecision);
    rejectButton.setEnabled (state.awaitingDecision);
    repaint();

    if (! importNotified && state.importComplete && state.importedPath.isNotEmpty())
    {
        // Set before the callback, so that further states that still say complete, or one applied
        // while the callback runs, do not report the same import again.
        importNotified = true;

        if (onProjectImported != nullptr)
            onProjectImported (juce::File (state.importedPath));
    }
}

bool QOImportFromPhoneSettingsPanel::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        closePanel();
        return true;
    }

    // Other keys are left unhandled, so JUCE can offer them to the parent components.
    return false;
}

void QOImportFromPhoneSettingsPanel::resized()
{
    const auto layout = computeImportFromPhoneLayout (getWidth(), getHeight());
    closeButton.setBounds (layout.closeButton);
    pageSelector.setBounds (layout.pageSelector);
    importButton.setBounds (layout.importButton);
    rejectButton.setBounds (layout.rejectButton);
}

void QOImportFromPhoneSettingsPanel::paint (juce::Graphics& g)
{
    const auto layout = computeImportFromPhoneLayout (getWidth(), getHeight());
    g.fillAll (theme.getColour (ui::ThemeColourRole::appBackground).withAlpha (0.82f));

    const auto box = layout.box.toFloat();
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle (box, 8.0f, 1.0f);

    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    drawSettingsTextLeft (g, "IMPORT FROM APP", layout.titleRow, ui::makeUiFont (15.0f, juce::Font::bold));

    // Each block below takes its height off the top of `area`, so the order of the calls is the
    // order on screen. With the full 474 px, the AUTO page spends 128 + 12 + 88 + 12 on its cards
    // and gaps and 5 x 27 on status rows, leaving 99 for progress and footer.
    auto area = layout.pageArea;
    const bool autoPage = viewMode != 1;
    const auto cards = importFromPhoneCards (serverState, autoPage);

    if (! autoPage)
    {
        // The two 18 px lines use 36 of these 42 px; with the 8 px below, the hints push the
        // MANUAL cards down by 50. That page's cards are lower to make up for part of it.
        auto hints = take (area, 42);
        g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
        const auto hintFont = ui::makeUiFont (11.0f, juce::Font::bold);
        drawSettingsTextLeft (g, "Use this option for the Android app.", take (hints, 18), hintFont);
        drawSettingsTextLeft (g, "Also use it if automatic discovery is blocked by Wi-Fi, firewall, or VPN.",
                              take (hints, 18), hintFont);
        take (area, 8);
    }

    paintPairingCodeCard (g, take (area, autoPage ? 128 : 112),
                          autoPage ? "Enter this code in the app after choosing this desktop."
                                   : "Type this code in the app.");
    take (area, 12);

    auto cardRow = take (area, autoPage ? 88 : 92);
    // Two equal cards with 10 px between them: a row of 564 gives (564 - 10) / 2 = 277 each. With
    // an odd width the right card gets the extra pixel, as it takes whatever remains.
    const auto leftWidth = std::min (cardRow.getWidth(), (cardRow.getWidth() - 10) / 2);
    paintInfoCard (g, cardRow.removeFromLeft (leftWidth), cards[0].label, cards[0].value);
    cardRow.removeFromLeft (std::min (10, cardRow.getWidth()));
    paintInfoCard (g, cardRow, cards[1].label, cards[1].value);
    take (area, 12);

    // `paintInfoRow` takes `area` by reference and shortens it, so the progress rows and the
    // footer continue where these rows end.
    for (const auto& row : importFromPhoneStatusRows (serverState, autoPage))
        paintInfoRow (g, area, row.label, row.value);

    paintTransferProgress (g, area);

    const auto footer = importFromPhoneFooter (serverState);

    if (footer.text.isNotEmpty())
    {
        take (area, 8);
        // The accent colour marks an error; a discovery detail stays in the quieter secondary
        // colour.
        g.setColour (
            theme.getColour (footer.isError ? ui::ThemeColourRole::accent : ui::ThemeColourRole::secondaryText));
        drawSettingsTextLeft (g, footer.text, take (area, 42), ui::makeUiFont (11.0f));
    }
}

void QOImportFromPhoneSettingsPanel::paintPairingCodeCard (juce::Graphics& g, juce::Rectangle<int> area,
                                                           const juce::String& hint) const
{
    const auto card = area.toFloat().reduced (0.5f);
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground));
    g.fillRoundedRectangle (card, 7.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.62f));
    g.drawRoundedRectangle (card, 7.0f, 1.4f);

    // Decided by height, not by page: 112 on MANUAL is compact, 128 on AUTO is not, and an AUTO
    // card cut short by a small window becomes compact too. The hint gets the remainder: 112 - 10
    // - 18 - 48 = 36 px, or 128 - 10 - 18 - 58 = 42 px.
    const bool compact = area.getHeight() <= 120;
    auto inside = area.withTrimmedLeft (16).withTrimmedRight (16).withTrimmedTop (10);
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    drawSettingsText (g, "PAIRING CODE", take (inside, 18), ui::makeUiFont (11.0f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::accent));
    drawSettingsText (g, shownPairingCode (serverState), take (inside, compact ? 48 : 58),
                      ui::makeUiFont (compact ? 34.0f : 42.0f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    drawSettingsText (g, hint, inside, ui::makeUiFont (10.0f));
}

void QOImportFromPhoneSettingsPanel::paintInfoCard (juce::Graphics& g, juce::Rectangle<int> area,
                                                    const juce::String& label, const juce::String& value) const
{
    // The outline is 1 px wide and centred on its path, so the half pixel inset keeps it inside
    // `area`.
    const auto card = area.toFloat().reduced (0.5f);
    g.setColour (theme.getColour (ui::ThemeColourRole::elevatedPanelBackground));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBorder));
    g.drawRoundedRectangle (card, 6.0f, 1.0f);

    auto inside = area.withTrimmedLeft (12).withTrimmedRight (12).withTrimmedTop (9);
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    drawSettingsTextLeft (g, label, take (inside, 18), ui::makeUiFont (9.5f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    drawSettingsTextLeft (g, value, inside, ui::makeUiFont (13.0f, juce::Font::bold));
}

void QOImportFromPhoneSettingsPanel::paintInfoRow (juce::Graphics& g, juce::Rectangle<int>& area,
                                                   const juce::String& label, const juce::String& value) const
{
    auto row = take (area, 27);
    g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
    // The fixed label width lines up the values of all rows; in a 564 px row, 460 px remain for
    // the value.
    drawSettingsTextLeft (g, label, row.removeFromLeft (std::min (row.getWidth(), 104)),
                          ui::makeUiFont (10.5f, juce::Font::bold));
    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    drawSettingsTextLeft (g, value, row, ui::makeUiFont (12.0f, juce::Font::bold));
}

void QOImportFromPhoneSettingsPanel::paintTransferProgress (juce::Graphics& g, juce::Rectangle<int>& area) const
{
    for (const auto& row : importFromPhoneProgressRows (serverState))
    {
        // The gap is taken from the shared `area` before the row, so everything after it moves
        // down as well.
        if (row.gapBefore)
            take (area, 6);

        paintInfoRow (g, area, row.label, row.value);
    }
}

} // namespace qo::desktop
