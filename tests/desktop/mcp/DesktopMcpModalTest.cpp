/*
 * Drives the modal with McpServerState snapshots, given through show or setServerState, and with
 * simulated clicks and keys. What the user asks for leaves the modal through the clipboard writer,
 * onEnabledChanged and onRegenerateToken, which the fixture records. The tests then play the
 * controller and hand back the next snapshot. Texts and button states are read through getters,
 * while colours are checked by counting pixels in a rendered image.
 */
#include "desktop/mcp/DesktopMcpModal.h"

#include "tests/support/ColourMatch.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{

namespace desktop_mcp_modal_test
{
    using Role = ui::ThemeColourRole;

    // Shared by the states and the expected texts, so both change together.
    const juce::String token = "9f2c41d07b3a5e68c1d2e3f4a5b6c7d8e9f00112233445566778899aabbccdd";

    // Switched on and listening. A state with the first flag true and the second false is the one
    // shown as "PORT UNAVAILABLE".
    McpServerState runningOn (int port)
    {
        return {true, true, port, token};
    }

    /** A window-sized modal whose copies land in `clipboard` and whose requests are recorded. */
    struct DesktopMcpModalTest : ::testing::Test
    {
        // The callbacks write into members declared after the modal. These are already built when
        // this body runs, and the callbacks only record, so a click changes no server state by
        // itself.
        DesktopMcpModalTest()
        {
            // Colours no other role of the modal shares, so counted pixels tell the roles apart.
            theme.setColour (Role::accent, juce::Colour (0xffff00ff));
            theme.setColour (Role::secondaryText, juce::Colour (0xff00ffff));
            theme.setColour (Role::inactiveControlBorder, juce::Colour (0xff00ff00));
            modal.setBounds (0, 0, 1280, 720);
            modal.setClipboardWriter ([this] (const juce::String& text) { clipboard.add (text); });
            modal.onEnabledChanged = [this] (bool on) { enabledRequests.push_back (on); };
            modal.onRegenerateToken = [this] { ++regenerateRequests; };
        }

        // Renders the whole modal and counts the pixels in area, given in modal coordinates, that
        // match the role's colour within a tolerance of 2. It works on a modal that was never
        // shown, which the short-modal test relies on.
        int pixelsOf (Role role, juce::Rectangle<int> area)
        {
            const auto image = modal.createComponentSnapshot (modal.getLocalBounds());
            const auto colour = theme.getColour (role);
            int count = 0;
            // The right and bottom edges of a juce::Rectangle lie just outside it, hence the
            // strict comparisons.
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += qo::test::nearColour (image.getPixelAt (x, y), colour, 2) ? 1 : 0;
            return count;
        }

        ui::ThemeSettings theme;
        // Declared after theme, which it is built from, so it is also destroyed first.
        DesktopMcpModal modal{theme};
        juce::StringArray clipboard;
        std::vector<bool> enabledRequests;
        int regenerateRequests = 0;
    };
} // namespace desktop_mcp_modal_test

using namespace desktop_mcp_modal_test;

// No state has been set yet, so this pins the defaults: a dash stands for a missing value, and the
// copy and regenerate buttons cannot be used.
TEST_F (DesktopMcpModalTest, StartsHiddenShowingAServerThatIsOff)
{
    EXPECT_FALSE (modal.isVisible());
    EXPECT_TRUE (modal.getWantsKeyboardFocus());
    EXPECT_EQ (modal.getEndpointEditor().getText(), "-");
    EXPECT_EQ (modal.getTokenEditor().getText(), "-");
    EXPECT_TRUE (modal.getEndpointEditor().isReadOnly());
    EXPECT_TRUE (modal.getTokenEditor().isReadOnly());
    EXPECT_FALSE (modal.getCopyClaudeButton().isEnabled());
    EXPECT_FALSE (modal.getCopyCodexButton().isEnabled());
    EXPECT_FALSE (modal.getRegenerateButton().isEnabled());
    EXPECT_TRUE (modal.getOffButton().isActive());
    EXPECT_FALSE (modal.getOnButton().isActive());
    EXPECT_EQ (modal.getCloseButton().getName(), "Close MCP modal");
    EXPECT_TRUE (modal.getFeedbackText().isEmpty());
}

TEST_F (DesktopMcpModalTest, EachServerStateShowsItsLinesFieldsAndButtons)
{
    struct Case
    {
        McpServerState state;
        const char* status;
        const char* detail;
        const char* endpoint;
        const char* tokenText;
        // Needs a running server and a token: a command without either would not connect.
        bool canCopy;
        // Follows the enabled flag alone; neither a port nor a token is required.
        bool canRegenerate;
    };

    const auto enabledDetail = "Localhost only, bearer token required.";
    const auto disabledDetail = "Server is disabled in app settings.";
    // The rows remove one thing at a time: the token, the port, the enabled flag, then everything.
    // The raw token pointers stay valid because they lead into the constant above, which outlives
    // the table.
    const Case cases[] = {
        {runningOn (55124), "RUNNING ON 127.0.0.1:55124", enabledDetail, "http://127.0.0.1:55124/mcp",
         token.toRawUTF8(), true, true},
        {{true, true, 55125, {}},
         "RUNNING ON 127.0.0.1:55125",
         enabledDetail,
         "http://127.0.0.1:55125/mcp",
         "-",
         false,
         true},
        {{true, false, 0, token}, "OFF - PORT UNAVAILABLE", enabledDetail, "-", token.toRawUTF8(), false, true},
        {{false, false, 0, token}, "OFF", disabledDetail, "-", token.toRawUTF8(), false, false},
        {{}, "OFF", disabledDetail, "-", "-", false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // All rows run on the same modal, so each state must replace what the previous one left.
        // The second row, for example, has to turn the token field back into a dash.
        modal.setServerState (c.state);

        EXPECT_EQ (modal.getStatusText(), c.status);
        EXPECT_EQ (modal.getStatusDetailText(), c.detail);
        EXPECT_EQ (modal.getEndpointEditor().getText(), c.endpoint);
        EXPECT_EQ (modal.getTokenEditor().getText(), c.tokenText);
        EXPECT_EQ (modal.getCopyClaudeButton().isEnabled(), c.canCopy);
        EXPECT_EQ (modal.getCopyCodexButton().isEnabled(), c.canCopy);
        EXPECT_EQ (modal.getRegenerateButton().isEnabled(), c.canRegenerate);
        EXPECT_EQ (modal.getOnButton().isActive(), c.state.enabled);
        EXPECT_EQ (modal.getOffButton().isActive(), ! c.state.enabled);
    }
}

TEST_F (DesktopMcpModalTest, CopyClaudePutsTheOneLineSetUpCommandOnTheClipboard)
{
    modal.show (runningOn (55124));
    qo::test::click (modal.getCopyClaudeButton());

    // Stops here if nothing was copied, before the first entry is read.
    ASSERT_EQ (clipboard.size(), 1);
    EXPECT_EQ (clipboard[0], "claude mcp add --transport http vi-vidiza http://127.0.0.1:55124/mcp --header "
                             "\"Authorization: Bearer " +
                                 token + "\"");
    EXPECT_EQ (modal.getFeedbackText(), "CLAUDE COMMAND COPIED");
}

TEST_F (DesktopMcpModalTest, CopyCodexPutsThreeTomlLinesWithTheHttpHeadersKey)
{
    modal.show (runningOn (55125));
    qo::test::click (modal.getCopyCodexButton());

    ASSERT_EQ (clipboard.size(), 1);
    // Splitting also accepts carriage returns as line ends, so their absence is checked separately
    // below.
    const auto lines = juce::StringArray::fromLines (clipboard[0]);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "[mcp_servers.vi-vidiza]");
    EXPECT_EQ (lines[1], "url = \"http://127.0.0.1:55125/mcp\"");
    EXPECT_EQ (lines[2], "http_headers = { Authorization = \"Bearer " + token + "\" }");
    EXPECT_FALSE (clipboard[0].containsChar ('\r'));
    EXPECT_EQ (modal.getFeedbackText(), "CODEX TOML COPIED");
}

TEST_F (DesktopMcpModalTest, ACopyArrivingWhileTheServerIsOffCopiesNothingAndSaysSo)
{
    // Enabled but not listening, so there is no address to copy.
    modal.show ({true, false, 0, token});

    // Disabled buttons ignore hand-made clicks; a click already on its way still reaches onClick.
    qo::test::click (modal.getCopyClaudeButton());
    EXPECT_TRUE (modal.getFeedbackText().isEmpty());

    for (auto* button : {&modal.getCopyClaudeButton(), &modal.getCopyCodexButton()})
    {
        // The server goes away between the opening and the click, so the handler has to look at
        // the latest state and not at the one the modal was opened with.
        modal.show (runningOn (55124));
        modal.setServerState ({true, false, 0, token});
        button->onClick();
        EXPECT_EQ (modal.getFeedbackText(), "SERVER IS OFF");
    }

    // Covers all attempts above: neither the ignored click nor the two direct calls wrote
    // anything.
    EXPECT_TRUE (clipboard.isEmpty());
}

TEST_F (DesktopMcpModalTest, SwitchingOffWhileOpenShowsTheDisabledLinesAtOnce)
{
    modal.show (runningOn (55124));
    qo::test::click (modal.getOffButton());
    // The click produces one request for off. The texts are checked only after the answering
    // snapshot.
    ASSERT_EQ (enabledRequests, std::vector<bool>{false});

    // The controller answers with a fresh snapshot of the stopped server.
    modal.setServerState ({false, false, 55124, token});

    EXPECT_EQ (modal.getStatusText(), "OFF");
    EXPECT_EQ (modal.getStatusDetailText(), "Server is disabled in app settings.");
    // The snapshot still carries port 55124, yet no address is shown: a port counts only while the
    // server runs.
    EXPECT_EQ (modal.getEndpointEditor().getText(), "-");
    EXPECT_FALSE (modal.getCopyClaudeButton().isEnabled());
    EXPECT_FALSE (modal.getRegenerateButton().isEnabled());
    EXPECT_TRUE (modal.getOffButton().isActive());
    EXPECT_TRUE (modal.isVisible());

    // The status line leaves the accent for the secondary text.
    const auto statusLine = modal.getLayout().statusLine;
    // The fixture's colours make this possible: no accent pixel may remain, and the secondary
    // colour must appear. Smoothed glyph edges blend with the background, so the second check asks
    // for more than 20 pixels and not for an exact count.
    EXPECT_EQ (pixelsOf (Role::accent, statusLine), 0);
    EXPECT_GT (pixelsOf (Role::secondaryText, statusLine), 20);
}

TEST_F (DesktopMcpModalTest, OnAndOffAskOnlyForAChange)
{
    struct Case
    {
        bool enabled;
        bool clickOn;
        // The requests this one click should send, empty when the clicked side is already active.
        std::vector<bool> expected;
    };

    // With the server off, On sends {true} and Off sends nothing; with it on, the two are
    // reversed.
    const Case cases[] = {
        {false, true, {true}},
        {false, false, {}},
        {true, false, {false}},
        {true, true, {}},
    };

    for (const auto& c : cases)
    {
        // Cleared before the state is set, so a request sent by setServerState itself would fail
        // the row too.
        enabledRequests.clear();
        modal.setServerState ({c.enabled, c.enabled, c.enabled ? 55124 : 0, token});
        qo::test::click (c.clickOn ? modal.getOnButton() : modal.getOffButton());
        EXPECT_EQ (enabledRequests, c.expected) << "enabled " << c.enabled << " clicked on " << c.clickOn;
    }
}

TEST_F (DesktopMcpModalTest, RegenerateAsksOnlyWhileTheServerIsEnabled)
{
    // The default state is off, so this click must not arrive.
    modal.show ({});
    qo::test::click (modal.getRegenerateButton());
    EXPECT_EQ (regenerateRequests, 0);

    // Enabled with neither port nor token, the least that still allows a new token to be
    // requested.
    modal.setServerState ({true, false, 0, {}});
    qo::test::click (modal.getRegenerateButton());
    // Exactly one, which also confirms that the earlier click was not delivered late.
    EXPECT_EQ (regenerateRequests, 1);
    EXPECT_TRUE (enabledRequests.empty());
}

TEST_F (DesktopMcpModalTest, EscapeAndTheCloseButtonHideItAndTheNextOpeningHasNoFeedback)
{
    // Both ways of closing run on the same modal. The second round begins with it still open from
    // the end of the first, so show is also called on a visible modal.
    for (const auto closeWithEscape : {true, false})
    {
        modal.show (runningOn (55124));
        qo::test::click (modal.getCopyClaudeButton());
        ASSERT_FALSE (modal.getFeedbackText().isEmpty());
        // A copy, used again after closing and reopening to look at the same place.
        const auto feedbackLine = modal.getLayout().feedbackLine;
        EXPECT_GT (pixelsOf (Role::accent, feedbackLine), 20);

        // A true result means the modal consumed the key, so Escape does not travel on to the
        // window.
        if (closeWithEscape)
            EXPECT_TRUE (qo::test::pressKey (modal, juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            qo::test::click (modal.getCloseButton());

        EXPECT_FALSE (modal.isVisible());
        // The feedback is already gone on hiding, not just at the next opening.
        EXPECT_TRUE (modal.getFeedbackText().isEmpty());

        modal.show (runningOn (55124));
        EXPECT_TRUE (modal.isVisible());
        // Checks the drawing as well as the text, on the line that was accent coloured before
        // closing.
        EXPECT_EQ (pixelsOf (Role::accent, feedbackLine), 0);
    }

    // Other keys go on to the window; the read-only fields leave Escape to the modal.
    EXPECT_FALSE (qo::test::pressKey (modal, juce::KeyPress ('a')));
    EXPECT_FALSE (qo::test::pressKey (modal.getTokenEditor(), juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (modal.isVisible());
}

TEST_F (DesktopMcpModalTest, ClicksOnTheBackdropAndThePanelKeepItOpen)
{
    modal.show (runningOn (55124));
    const auto layout = modal.getLayout();

    // Three places that are no button: the backdrop near the corner, the middle of the panel, and
    // a point 4 pixels inside the frame of the status card.
    qo::test::clickAt (modal, {5.0f, 5.0f});
    qo::test::clickAt (modal, layout.panel.getCentre().toFloat());
    qo::test::clickAt (modal, layout.status.frame.getTopLeft().toFloat() + juce::Point<float> (4.0f, 4.0f));

    EXPECT_TRUE (modal.isVisible());
    EXPECT_TRUE (enabledRequests.empty());
    EXPECT_TRUE (clipboard.isEmpty());
    // The modal itself is hit on the backdrop, so such clicks do not fall through to whatever lies
    // behind it.
    EXPECT_EQ (modal.getComponentAt (5, 5), &modal);
}

TEST_F (DesktopMcpModalTest, TheChildrenFollowTheLayoutAndAShortModalDropsTheTokenCard)
{
    // Much smaller than the fixture's 1280 by 720, so the layout has to give up the token card.
    modal.setBounds (0, 0, 500, 400);
    const auto layout = modal.getLayout();

    EXPECT_EQ (modal.getOnButton().getBounds(), layout.onButton);
    EXPECT_EQ (modal.getOffButton().getBounds(), layout.offButton);
    EXPECT_EQ (modal.getCopyClaudeButton().getBounds(), layout.copyClaudeButton);
    EXPECT_EQ (modal.getCopyCodexButton().getBounds(), layout.copyCodexButton);
    EXPECT_EQ (modal.getEndpointEditor().getBounds(), layout.url.field);
    EXPECT_EQ (modal.getCloseButton().getBounds(), layout.closeButton);
    // Dropped means laid out with no height; the test does not ask for the children to be
    // invisible.
    EXPECT_EQ (modal.getTokenEditor().getHeight(), 0);
    EXPECT_EQ (modal.getRegenerateButton().getHeight(), 0);

    // Nothing of a card frame is drawn below the connect card.
    modal.setServerState (runningOn (55124));
    // A fixed strip, x 46 to 453 and y 361 to 380, that fits only the 500 by 400 size set above.
    // Change both together.
    const juce::Rectangle<int> belowConnect{46, 361, 408, 20};
    EXPECT_EQ (pixelsOf (Role::inactiveControlBorder, belowConnect), 0);
    // The counterpart to the zero above: the bottom two rows of the connect frame do contain the
    // border colour, so the empty strip is not just a colour that is never drawn.
    EXPECT_GT (pixelsOf (Role::inactiveControlBorder,
                         layout.connect.frame.withTrimmedTop (layout.connect.frame.getHeight() - 2)),
               100);
}

TEST_F (DesktopMcpModalTest, AThemeChangeRecoloursTheFieldTexts)
{
    // A running state puts text into both fields, which the pixel count below needs.
    modal.setServerState (runningOn (55124));
    // Changed after the modal was built, so the new colour has to reach editors that already
    // exist.
    theme.setColour (Role::primaryText, juce::Colours::orange);

    for (auto* field : {&modal.getEndpointEditor(), &modal.getTokenEditor()})
    {
        EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), juce::Colours::orange);
        EXPECT_EQ (field->findColour (juce::TextEditor::highlightedTextColourId), juce::Colours::orange);
        // A transparent background lets the modal's own drawing show behind the text.
        EXPECT_EQ (field->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 0);
    }

    const auto fieldArea = modal.getEndpointEditor().getBounds();
    // Only the field is rendered, so the image starts at its top left corner and the loops run
    // from 0, unlike in pixelsOf.
    const auto image = modal.createComponentSnapshot (fieldArea);
    int orange = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            orange += qo::test::nearColour (image.getPixelAt (x, y), juce::Colours::orange, 2) ? 1 : 0;
    // A juce::TextEditor keeps the colour of text already inserted when its colour ids change, so
    // findColour alone would not show that the visible text was recoloured.
    EXPECT_GT (orange, 20);
}

} // namespace qo::desktop::test
