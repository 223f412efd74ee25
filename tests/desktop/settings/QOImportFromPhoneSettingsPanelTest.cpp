/*
 * Drives the import panel in two ways: server states built by hand go straight into
 * applyServerState, and a real opening lets the server post its states through the message loop.
 * The fixture keeps the panel in a desktop window and collects each project it hands over in a
 * list. Colour counts in painted images stand in for reading the drawn text. The last test runs
 * the whole path from pairing through the user's decision to the imported project, with the phone
 * on a thread of its own.
 */
#include "desktop/settings/QOImportFromPhoneSettingsPanel.h"
#include "desktop/settings/ImportFromPhoneLayout.h"
#include "desktop/settings/PhoneTransferEnvironment.h"
#include "tests/fake-phone/FakePhoneTransfer.h"
#include "tests/link/support/LoopbackPorts.h"
#include "tests/link/support/PhonePackages.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <thread>

// The import-from-phone panel under Xvfb: hand-made states, painted into images, and the panel
// with its real transfer server on 127.0.0.1 driven by the fake phone in this process.

using namespace qo::desktop;
using qo::link::QOProjectTransferServerState;

namespace phone_panel_test
{
/** The application's transfer environment moved to 127.0.0.1 and ports of the test's own. */
qo::link::TransferServerEnvironment loopbackEnvironment()
{
    auto environment = qo::link::TransferServerEnvironment::narrowedToLoopback ({}, {});
    environment.project = makeProjectTransferServices();
    qo::link::TransferListener probe;
    // Port 0 lets the system pick a free port. The probe has to be closed again before the panel's
    // server can listen there, and equal first and last ports leave the server no other port to
    // move to.
    probe.listen (0, "127.0.0.1");
    environment.firstPort = environment.lastPort = probe.getPort();
    probe.close();
    environment.discovery.bindPort = qo::link::test::freeUdpPort();
    environment.discovery.destinationPort = qo::link::test::freeUdpPort();
    environment.computerName = [] { return juce::String ("Panel Desk"); };
    return environment;
}

// Holds a panel that has been built but not opened, so a test can apply states without a server
// running, or call openPanel to start one.
struct PhonePanelFixture : ::testing::Test
{
    PhonePanelFixture()
    {
        panel = std::make_unique<QOImportFromPhoneSettingsPanel> (theme, loopbackEnvironment());
        panel->onProjectImported = [this] (juce::File file) { handedOver.push_back (file); };
        window.setBounds (0, 0, 800, 700);
        // addChildComponent leaves the child hidden, unlike addAndMakeVisible. The panel therefore
        // becomes visible through its own opening, and the first test relies on that.
        window.addChildComponent (*panel);
        panel->setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~PhonePanelFixture() override
    {
        // The panel goes first, while the window, the theme and the handover list it refers to
        // still exist. Left to member destruction, the list would die before the panel, because it
        // is declared after it.
        panel.reset();
        window.removeFromDesktop();
    }

    // Paints the panel with its children into a transparent image of its own size. This works on a
    // hidden panel too, so tests can look at a state without opening it.
    juce::Image paintPanel()
    {
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        panel->paintEntireComponent (g, true);
        return image;
    }

    /** Pixels of `image` inside `area` close to `colour`. */
    static int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // The distance is the sum of the three channel differences, with alpha left out.
                // Differences of 10, 10 and 3 make 23 and count; 8, 8 and 8 make 24 and do not.
                // Blended edge pixels of text mostly fall outside, so tests compare with rough
                // lower bounds instead of exact counts.
                const auto distance = std::abs (pixel.getRed() - colour.getRed()) +
                                      std::abs (pixel.getGreen() - colour.getGreen()) +
                                      std::abs (pixel.getBlue() - colour.getBlue());
                count += distance < 24 ? 1 : 0;
            }

        return count;
    }

    // Runs the message loop while waiting, because the server's states reach the panel as posted
    // messages. A plain sleep on this thread would keep them from arriving.
    bool waitForShownState (const std::function<bool (const QOProjectTransferServerState&)>& matches)
    {
        return qo::test::runMessagesUntil ([&] { return matches (panel->getShownState()); });
    }

    // Declared before the panel, which is given the theme at construction, so the theme outlives
    // it.
    qo::ui::ThemeSettings theme;
    juce::Component window;
    std::unique_ptr<QOImportFromPhoneSettingsPanel> panel;
    std::vector<juce::File> handedOver;
};
} // namespace phone_panel_test

using phone_panel_test::PhonePanelFixture;

TEST_F (PhonePanelFixture, ImportAndRejectAreEnabledOnlyWhileADecisionIsAwaited)
{
    EXPECT_FALSE (panel->isVisible());
    EXPECT_FALSE (panel->getImportButton().isEnabled());
    EXPECT_FALSE (panel->getRejectButton().isEnabled());

    QOProjectTransferServerState waiting;
    waiting.awaitingDecision = true;
    panel->applyServerState (waiting);
    EXPECT_TRUE (panel->getImportButton().isEnabled());
    EXPECT_TRUE (panel->getRejectButton().isEnabled());

    // A default state has no decision pending, so applying it must take the enabling back.
    panel->applyServerState ({});
    EXPECT_FALSE (panel->getImportButton().isEnabled());
    EXPECT_FALSE (panel->getRejectButton().isEnabled());

    // The same size as the window the fixture sets up; another size here would compare against a
    // different layout.
    const auto layout = computeImportFromPhoneLayout (800, 700);
    EXPECT_EQ (panel->getImportButton().getBounds(), layout.importButton);
    EXPECT_EQ (panel->getRejectButton().getBounds(), layout.rejectButton);
    EXPECT_EQ (panel->getCloseButton().getBounds(), layout.closeButton);
}

TEST_F (PhonePanelFixture, TheFooterShowsTheErrorInAccentElseTheDiscoveryDetail)
{
    const auto layout = computeImportFromPhoneLayout (800, 700);
    const auto accent = theme.getColour (qo::ui::ThemeColourRole::accent);
    // Everything below the last progress row of an idle state: the footer's place.
    const auto footerArea = layout.pageArea.withTrimmedTop (128 + 12 + 88 + 12 + 6 * 27);

    // The pairing code is drawn in accent as well, but near the top of the page. The footer area
    // starts 128 + 12 + 88 + 12 + 162 = 402 pixels down, so the code cannot add to the accent
    // count there.
    QOProjectTransferServerState state;
    state.pairingCode = "123456";
    state.discoveryDetail = "Use manual IP and port if this desktop is not listed.";
    panel->applyServerState (state);
    const auto detail = paintPanel();
    EXPECT_EQ (pixelsNear (detail, footerArea, accent), 0);
    EXPECT_GT (pixelsNear (detail, footerArea, theme.getColour (qo::ui::ThemeColourRole::secondaryText)), 20);

    // The discovery detail stays in the state, which shows that an error takes its place when both
    // are present.
    state.errorMessage = "Not enough disk space.";
    panel->applyServerState (state);
    EXPECT_GT (pixelsNear (paintPanel(), footerArea, accent), 20);
}

TEST_F (PhonePanelFixture, TheCodeShowsInAccentAndTheManualPageAddsItsHints)
{
    const auto layout = computeImportFromPhoneLayout (800, 700);
    const auto accent = theme.getColour (qo::ui::ThemeColourRole::accent);
    // The code's band within the top 128 pixels: 28 are cut from the top and the next 58 are kept,
    // so it covers offsets 28 to 85.
    const auto codeRow = layout.pageArea.withHeight (128).withTrimmedTop (28).withHeight (58);
    QOProjectTransferServerState state;
    state.pairingCode = "123456";
    panel->applyServerState (state);

    EXPECT_GT (pixelsNear (paintPanel(), codeRow.reduced (16, 0), accent), 100);

    // The selector's second child is the manual page, reported as view mode 1. The hints are then
    // looked for in the top 42 pixels of the page area.
    qo::test::click (*panel->getPageSelector().getChildComponent (1));
    EXPECT_EQ (panel->getViewMode(), 1);
    const auto hints = layout.pageArea.withHeight (42);
    EXPECT_GT (pixelsNear (paintPanel(), hints, theme.getColour (qo::ui::ThemeColourRole::secondaryText)), 50);
}

TEST_F (PhonePanelFixture, AFinishedImportIsHandedOverOncePerOpening)
{
    // The panel has not been opened yet, and a state with the default session id is accepted.
    // Completion and path are set in two steps to show that both are needed for a handover.
    QOProjectTransferServerState complete;
    complete.importComplete = true;
    panel->applyServerState (complete);
    EXPECT_TRUE (handedOver.empty()) << "a complete import without a path hands nothing over";

    complete.importedPath = "/library/Phone Song.qostudio";
    panel->applyServerState (complete);
    panel->applyServerState (complete);
    ASSERT_EQ (handedOver.size(), 1u);
    EXPECT_EQ (handedOver.front(), juce::File ("/library/Phone Song.qostudio"));

    // Opening again allows one more handover, even of the same path. The state has to carry the id
    // of the new session, because states of another session are dropped.
    panel->openPanel();
    complete.sessionId = panel->getServer().getState().sessionId;
    panel->applyServerState (complete);
    EXPECT_EQ (handedOver.size(), 2u);
    panel->closePanel();

    // What the server published of that opening arrives after the next opening: it is dropped.
    panel->openPanel();
    // The state still holds the id of the opening that was just closed, so neither its path nor
    // its status text may reach the panel.
    complete.transferStatus = "of the earlier opening";
    panel->applyServerState (complete);
    EXPECT_EQ (handedOver.size(), 2u);
    EXPECT_NE (panel->getShownState().transferStatus, "of the earlier opening");
    panel->closePanel();
}

TEST_F (PhonePanelFixture, EscapeStopsTheServerAndHidesThePanelOtherKeysPassOn)
{
    panel->openPanel();
    ASSERT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getViewMode(), 0);
    // The server starts in the background, so the test waits until a shown state reports it
    // running with a real port.
    ASSERT_TRUE (waitForShownState ([] (const auto& s) { return s.running && s.port > 0; }));
    EXPECT_EQ (panel->getShownState().pairingCode.length(), 6);

    // False means the panel did not consume the key, which leaves it to other handlers.
    EXPECT_FALSE (qo::test::pressKey (*panel, juce::KeyPress ('a')));
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->getServer().getState().running);

    EXPECT_TRUE (qo::test::pressKey (*panel, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel->isVisible());
    // Read from the server itself, since the panel's shown copy could lag behind.
    EXPECT_FALSE (panel->getServer().getState().running);
    EXPECT_EQ (panel->getServer().getState().serverStatus, "Server stopped");
}

TEST_F (PhonePanelFixture, AStatePostedAfterThePanelDiedChangesNothing)
{
    QOProjectTransferServerState complete;
    complete.importComplete = true;
    complete.importedPath = "/library/Late.qostudio";
    // What the server thread does: the copy is posted, the panel goes before it arrives.
    panel->getServer().onStateChanged (complete);
    // Destroying the panel here leaves the posted copy in the queue. The fixture's destructor
    // resets the pointer a second time, which does nothing on an empty one.
    panel.reset();
    // The message must really be delivered before the check. Without draining, the list would be
    // empty just because nothing had run yet.
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_TRUE (handedOver.empty());
}

TEST_F (PhonePanelFixture, APhoneThatPairsWaitsForImportAndItsProjectIsHandedOver)
{
    panel->openPanel();
    ASSERT_TRUE (waitForShownState ([] (const auto& s) { return s.running && s.port > 0; }));
    // A copy taken on this thread, so the phone thread gets its port and pairing code without
    // touching the panel.
    const auto shown = panel->getShownState();
    const auto package = qo::link::test::makeProjectArchive ("Panel Song");
    ASSERT_FALSE (package.empty());

    // Written by the phone thread and read here after join, which orders the accesses without a
    // lock. They stay empty when the phone gives up early.
    std::optional<qo::fakephone::Reply> prepared, committed;
    // The phone needs its own thread because its network calls wait for replies, while this thread
    // has to run messages and click Import for the transfer to move on.
    std::thread phone (
        [&]
        {
            qo::fakephone::Connection connection ("127.0.0.1", shown.port, 5000);
            qo::fakephone::FakePhoneSession session;

            if (! session.pair (connection, shown.pairingCode).ready)
                return;

            qo::fakephone::FakePhoneTransfer transfer (connection, session);
            qo::fakephone::PackageManifest manifest;
            manifest.projectName = "Panel Song";
            prepared = transfer.prepare (manifest, package);

            // Chunks follow an accepted prepare, and the commit follows chunks that all went
            // through. A failure at either step leaves committed empty, which the check after the
            // join reports.
            if (prepared.has_value() && prepared->flag ("accepted") && transfer.sendChunks (manifest, package, 0, true))
                committed = transfer.commit (manifest, package);
        });

    // From here to the join the checks are EXPECT, not ASSERT. An early return would destroy a
    // joinable std::thread, and that terminates the whole test program.
    const bool awaiting = waitForShownState ([] (const auto& s) { return s.awaitingDecision; });
    EXPECT_TRUE (awaiting);
    EXPECT_EQ (panel->getShownState().manifest.projectName, "Panel Song");
    EXPECT_EQ (panel->getShownState().clientDeviceName, "Fake Phone");

    if (awaiting)
        qo::test::click (panel->getImportButton());

    EXPECT_TRUE (qo::test::runMessagesUntil ([&] { return ! handedOver.empty(); }));
    phone.join();

    ASSERT_TRUE (committed.has_value());
    EXPECT_TRUE (committed->flag ("ok"));
    ASSERT_EQ (handedOver.size(), 1u);
    EXPECT_EQ (handedOver.front().getFileName(), "Panel Song.qostudio");
    // The imported project is a folder whose name ends in .qostudio, not a single file.
    EXPECT_TRUE (handedOver.front().isDirectory());
    EXPECT_FALSE (panel->getImportButton().isEnabled());
}
