/*
 * Runs the tool service inside a real controller, both through its server switch and through the
 * hooks that tools call. A test may store the server setting first and then opens the player,
 * which reads the setting at start-up. The switch tests compare the state in memory with the
 * discovery file, the stored setting and the log. The hook tests call the functions directly and
 * check the JSON answers against the session, the settings and the undo history. The last test
 * goes through the header button and the modal instead.
 */
#include "desktop/chrome/DesktopHeader.h"
#include "desktop/mcp/DesktopMcpHostHooks.h"
#include "desktop/mcp/DesktopMcpServerSwitch.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "project/ProjectFolders.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/mcp/McpTestClient.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

// The controller's side of the AI tool service: the server started at start-up when the setting
// is on, the modal's switch and regeneration with their log lines, and the host hooks it fills.

namespace qo::desktop::test
{
namespace
{
    // Adds access to the server's files, hooks and log to the controller fixture. Tests choose how
    // to open the player, since the setting must be stored before that.
    struct ControllerMcp : ControllerFixture
    {
        // Clears away the projects that tests save by name, so they do not remain for the next
        // test.
        ~ControllerMcp() override { project::projectLibraryDirectory().deleteRecursively(); }

        // Writes the setting before open(), because the controller decides at start-up whether to
        // start the server.
        void openWithSetting (bool enabled)
        {
            properties.getUserSettings()->setValue (DesktopMcpServerSwitch::mcpServerEnabledKey, enabled);
            open();
        }

        // Exists only while the server runs, and holds the port and token a client needs to
        // connect.
        juce::File discoveryFile() const { return productFolder.getChildFile ("mcp-server.json"); }
        juce::var discovery() const { return juce::JSON::parse (discoveryFile().loadFileAsString()); }
        const DesktopMcpHostHooks& hooks() { return controller().getMcpService()->getHooks(); }

        /** The setting as the settings file on disk holds it. */
        juce::String storedSetting() const
        {
            // Opens the settings file anew, so the answer shows what was saved to disk and not
            // what the running player holds in memory. The fallback "absent" keeps a missing key
            // apart from a stored "0".
            juce::PropertiesFile stored (DesktopSettingsStore::makeOptions (productFolder));
            return stored.getValue (DesktopMcpServerSwitch::mcpServerEnabledKey, "absent");
        }

        // A fixture member, so it is already capturing when the test body opens the player and the
        // start-up lines are logged.
        qo::test::LogCapture log;
    };

    TEST_F (ControllerMcp, WithTheSettingAbsentNoServerStartsAndTheLogSaysSo)
    {
        open();

        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server disabled in app settings"), 1)
            << log.lines().joinIntoString ("\n");
        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server listening"), 0);
        ASSERT_NE (controller().getMcpService(), nullptr);
        // The state equals a default-constructed one, so no port or token has been set up either.
        EXPECT_EQ (controller().getMcpServerSwitch().getMcpServerState(), McpServerState{});
        EXPECT_FALSE (discoveryFile().exists());
    }

    TEST_F (ControllerMcp, WithTheSettingOnTheServerListensFromStartUp)
    {
        // The token and port in the discovery file must be those of the running server, or a
        // client reading the file could not connect.
        openWithSetting (true);

        const auto state = controller().getMcpServerSwitch().getMcpServerState();
        ASSERT_TRUE (state.enabled && state.running) << log.lines().joinIntoString ("\n");
        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server listening on 127.0.0.1:" + juce::String (state.port)),
                   1);
        EXPECT_EQ (static_cast<int> (discovery()["port"]), state.port);
        EXPECT_EQ (discovery()["token"].toString(), state.token);

        // Destroys the controller while the fixture lives on, so the file's removal can be checked
        // within the test.
        player.reset();
        EXPECT_FALSE (discoveryFile().exists()) << "closing the window stops the server";
    }

    TEST_F (ControllerMcp, TheSwitchStopsAndRestartsWithTheSameTokenAndIgnoresItsCurrentValue)
    {
        openWithSetting (true);
        const auto token = controller().getMcpServerSwitch().getMcpServerState().token;
        // Collects each state the switch reports; the number of entries shows whether a call
        // caused a notification.
        std::vector<McpServerState> shown;
        controller().getMcpServerSwitch().onMcpServerStateChanged = [&shown] (const McpServerState& state)
        { shown.push_back (state); };

        controller().getMcpServerSwitch().setMcpServerEnabled (false);
        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server disabled"), 1);
        EXPECT_FALSE (discoveryFile().exists());
        // The properties file stores a bool as the text "0" or "1".
        EXPECT_EQ (storedSetting(), "0");
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_FALSE (shown.back().enabled || shown.back().running);
        EXPECT_EQ (shown.back().endpointUrl(), "");

        controller().getMcpServerSwitch().setMcpServerEnabled (true);
        // The port is read again after the restart and is not compared with the earlier one; only
        // the token has to stay the same.
        const auto state = controller().getMcpServerSwitch().getMcpServerState();
        ASSERT_TRUE (state.running);
        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server enabled on 127.0.0.1:" + juce::String (state.port)), 1);
        EXPECT_EQ (state.token, token);
        EXPECT_EQ (discovery()["token"].toString(), token);
        EXPECT_EQ (storedSetting(), "1");
        ASSERT_EQ (shown.size(), 2u);
        EXPECT_EQ (shown.back(), state);

        // Setting the current value must return before logging or notifying, so both counts stay
        // where they were.
        const auto linesBefore = log.lines().size();
        controller().getMcpServerSwitch().setMcpServerEnabled (true);
        EXPECT_EQ (log.lines().size(), linesBefore) << "the current value writes no line";
        EXPECT_EQ (shown.size(), 2u);
    }

    TEST_F (ControllerMcp, RegeneratingWhileRunningPublishesANewTokenAndRefusesTheOld)
    {
        openWithSetting (true);
        const auto before = controller().getMcpServerSwitch().getMcpServerState();

        controller().getMcpServerSwitch().regenerateMcpToken();
        const auto after = controller().getMcpServerSwitch().getMcpServerState();

        ASSERT_TRUE (after.running);
        EXPECT_NE (after.token, before.token);
        EXPECT_EQ (discovery()["token"].toString(), after.token);
        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server token regenerated"), 1);
        // The line for a server that is off begins with the same words and would satisfy the check
        // above too. This one makes sure that the running case was logged.
        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server token regenerated while server is off"), 0);

        // A real request with the old token shows that the running server itself has changed over,
        // not just the published state and file.
        const auto refused =
            mcp::test::sendRequest (after.port, {"POST",
                                                 "/mcp",
                                                 R"({"jsonrpc": "2.0", "id": 1, "method": "ping"})",
                                                 {{"Authorization", mcp::test::bearer (before.token)}}});
        EXPECT_EQ (refused.status, 401);
        EXPECT_EQ (static_cast<int> (refused.json()["error"]["code"]), -32001);
    }

    // A new token is made and kept even though nothing listens, ready for when the server is
    // switched on.
    TEST_F (ControllerMcp, RegeneratingWithTheSettingOffStartsNothing)
    {
        open();
        controller().getMcpServerSwitch().regenerateMcpToken();

        const auto state = controller().getMcpServerSwitch().getMcpServerState();
        EXPECT_FALSE (state.running);
        EXPECT_EQ (state.token.length(), 64);
        EXPECT_EQ (log.countStartingWith ("QO Studio MCP server token regenerated while server is off"), 1);
        EXPECT_FALSE (discoveryFile().exists());
    }

    // Goes through the three ways an edit can end. Revert restores the level and records nothing,
    // commit records one step, and cancel keeps the change without recording it.
    TEST_F (ControllerMcp, AToolProjectEditCommitsOneStepOrRevertsToWhatItFound)
    {
        open();
        auto& history = controller().getUndoHistory();

        ASSERT_TRUE (hooks().beginProjectEdit ("Change LEVEL for GROUP A"));
        // A second begin is refused while an edit is open, and the first edit goes on under its
        // own name.
        EXPECT_FALSE (hooks().beginProjectEdit ("Another")) << "one step at a time";
        ASSERT_TRUE (setGroupLevel (-6.0));
        hooks().revertProjectEdit();
        EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
        EXPECT_TRUE (history.getUndoStepNames().empty());

        ASSERT_TRUE (hooks().beginProjectEdit ("Change LEVEL for GROUP A"));
        ASSERT_TRUE (setGroupLevel (-6.0));
        hooks().commitProjectEdit();
        EXPECT_EQ (history.getUndoStepNames(), std::vector<juce::String>{"Change LEVEL for GROUP A"});

        ASSERT_TRUE (hooks().beginProjectEdit ("Change LEVEL for GROUP A"));
        ASSERT_TRUE (setGroupLevel (-12.0));
        hooks().cancelProjectEdit();
        EXPECT_DOUBLE_EQ (groupLevel(), -12.0) << "a cancel keeps the change, unrecorded";
        // The single step left is the one committed earlier, so after a cancel the history does
        // not know of the level -12.
        EXPECT_EQ (history.getUndoStepNames().size(), 1u);
    }

    TEST_F (ControllerMcp, TheLoadHookRefusesInOrderThenLoadsLikeTheMenuWithAnEmptyHistory)
    {
        open();
        // Three group levels mark three states: -6 in the package Loaded, -12 in Previous, and -3
        // as the unsaved change on top of Previous. The level alone then tells which state is
        // current.
        ASSERT_TRUE (setGroupLevel (-6.0));
        ASSERT_TRUE (session().saveProjectAs ("Loaded", &engine()).succeeded);
        const auto loadedPackage = session().getProjectLocation();
        ASSERT_TRUE (setGroupLevel (-12.0));
        ASSERT_TRUE (session().saveProjectAs ("Previous", &engine()).succeeded);
        const auto previousPackage = session().getProjectLocation();
        ASSERT_TRUE (setGroupLevel (-3.0));
        ASSERT_TRUE (session().hasUnsavedChanges());

        struct Case
        {
            juce::File file;
            bool allowDiscard;
            const char* error;
        };
        // The first two rows allow discarding, so only the path can refuse them. The third has a
        // good path but does not allow it, so the unsaved change refuses it.
        const Case refusals[] = {
            {{}, true, "Project path is empty."},
            {root.getChildFile ("missing.qostudio"), true, "Project path does not exist."},
            {loadedPackage, false,
             "Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway."},
        };

        for (const auto& refusal : refusals)
        {
            const auto answer = hooks().loadProject (refusal.file, refusal.allowDiscard);
            EXPECT_FALSE (static_cast<bool> (answer["ok"]));
            EXPECT_EQ (answer["error"].toString(), refusal.error);
        }
        EXPECT_DOUBLE_EQ (groupLevel(), -3.0) << "nothing was loaded";
        EXPECT_TRUE (session().hasUnsavedChanges());

        // An open edit blocks the load even when discarding is allowed. It is cancelled afterwards
        // without a change, which leaves the level at -3 and lets the next load through.
        controller().getEditTransactions().beginProjectEdit ("Change LEVEL for GROUP A");
        EXPECT_EQ (hooks().loadProject (loadedPackage, true)["error"].toString(),
                   "Project load is unavailable while another undo gesture is active.");
        controller().getEditTransactions().cancelProjectEdit();

        const auto loaded = hooks().loadProject (loadedPackage, true);
        ASSERT_TRUE (static_cast<bool> (loaded["ok"])) << juce::JSON::toString (loaded);
        EXPECT_EQ (loaded["sourcePath"].toString(), loadedPackage.getFullPathName());
        EXPECT_EQ (loaded["projectLocation"].toString(), loadedPackage.getFullPathName());
        EXPECT_EQ (loaded["projectName"].toString(), "Loaded");
        // The answer carries the generation after the load, so a client can go on from it without
        // asking again.
        EXPECT_EQ (static_cast<int> (loaded["modelGeneration"]), session().getModelGeneration());
        EXPECT_DOUBLE_EQ (groupLevel(), -6.0);
        EXPECT_TRUE (controller().getUndoHistory().getUndoStepNames().empty()) << "a history of its own";

        // Nothing brings the replaced project into the loaded package: a save writes what was loaded.
        controller().getUndoSteps().undo();
        // The load emptied the history, so this undo has nothing to take back and the level stays
        // at -6.
        EXPECT_DOUBLE_EQ (groupLevel(), -6.0);
        // Once saved, the project has no unsaved changes, so the following loads pass without the
        // discard flag.
        ASSERT_TRUE (session().saveProject (&engine()).succeeded);
        ASSERT_TRUE (static_cast<bool> (hooks().loadProject (previousPackage, false)["ok"]));
        // The level is -12 and not -3: the change that was discarded by the load did not reach the
        // Previous package.
        EXPECT_DOUBLE_EQ (groupLevel(), -12.0) << "the replaced project's package is untouched";
        ASSERT_TRUE (static_cast<bool> (hooks().loadProject (loadedPackage, false)["ok"]));
        EXPECT_DOUBLE_EQ (groupLevel(), -6.0);
    }

    // A refusal and a failure differ here: this file exists, so the load is really attempted and
    // fails while reading it.
    TEST_F (ControllerMcp, AFailedToolLoadShowsTheProblemAndKeepsTheProjectAndItsHistory)
    {
        open();
        // Leaves one step in the history first, so the test can tell a kept history from one that
        // was emptied.
        controller().getEditTransactions().beginProjectEdit ("Change LEVEL for GROUP A");
        ASSERT_TRUE (setGroupLevel (-6.0));
        controller().getEditTransactions().commitProjectEdit();
        const auto notAProject = root.getChildFile ("notes.txt");
        ASSERT_TRUE (notAProject.replaceWithText ("not a project"));

        const auto answer = hooks().loadProject (notAProject, true);

        EXPECT_FALSE (static_cast<bool> (answer["ok"]));
        // Only asks that some text is there, since the wording depends on how the reading fails.
        EXPECT_TRUE (answer["error"].toString().isNotEmpty()) << juce::JSON::toString (answer);
        EXPECT_TRUE (controller().getProblemOverlay().isVisible());
        EXPECT_DOUBLE_EQ (groupLevel(), -6.0);
        EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(),
                   std::vector<juce::String>{"Change LEVEL for GROUP A"});
    }

    // Follows the transport state through the hooks. Pausing ends in the stopped state, as stop
    // and panic do.
    TEST_F (ControllerMcp, TransportHooksPressTheFooterButtons)
    {
        open();
        using State = runtime::ProjectSession::TransportState;

        hooks().transportPlay();
        EXPECT_EQ (session().getTransportState(), State::playing);
        hooks().transportPlay();
        EXPECT_EQ (session().getTransportState(), State::playing) << "play while playing changes nothing";

        hooks().transportPause();
        EXPECT_EQ (session().getTransportState(), State::stopped);

        // Play gives a different result depending on the state before it: from stopped it plays,
        // from armed it records.
        hooks().transportRecordArm();
        EXPECT_EQ (session().getTransportState(), State::recordArmed);
        hooks().transportPlay();
        EXPECT_EQ (session().getTransportState(), State::recording);
        hooks().transportStop();
        EXPECT_EQ (session().getTransportState(), State::stopped);

        hooks().transportPlay();
        hooks().transportPanic();
        EXPECT_EQ (session().getTransportState(), State::stopped);
    }

    // Joins the property names in the order they were added, so a comparison also fixes their
    // order. The value must be an object, since its dynamic object is used without a check.
    juce::String keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        for (const auto& property : object.getDynamicObject()->getProperties())
            keys.add (property.name.toString());
        return keys.joinIntoString (",");
    }

    // The settings come back as the texts the user sees, while the last flag depends on both the
    // type and the transport.
    TEST_F (ControllerMcp, TheMetronomeStateShowsTheSettingsAsTextsAndWhetherItSoundsNow)
    {
        open();
        const auto state = hooks().getMetronomeState();

        EXPECT_EQ (keysOf (state), "ok,division,type,countIn,barAccent,quarterAccent,eighthAccent,sixteenthAccent,"
                                   "enabledForCurrentTransport,modelGeneration");
        EXPECT_TRUE (static_cast<bool> (state["ok"]));
        EXPECT_EQ (state["division"].toString(), "1/4");
        EXPECT_EQ (state["type"].toString(), "REC");
        EXPECT_EQ (state["countIn"].toString(), "4 BEATS");
        EXPECT_FLOAT_EQ (static_cast<float> (state["quarterAccent"]), 0.82f);
        EXPECT_EQ (static_cast<int> (state["modelGeneration"]), session().getModelGeneration());

        // PLAY sounds while playing only.
        ASSERT_TRUE (
            static_cast<bool> (hooks().setMetronomeSettings (juce::JSON::parse (R"({"type": "play"})"))["ok"]));
        // With the type PLAY the metronome is silent while stopped and sounds once playback
        // begins, though the settings are the same in both answers.
        EXPECT_FALSE (static_cast<bool> (hooks().getMetronomeState()["enabledForCurrentTransport"]));
        hooks().transportPlay();
        EXPECT_TRUE (static_cast<bool> (hooks().getMetronomeState()["enabledForCurrentTransport"]));
    }

    TEST_F (ControllerMcp, ARefusedMetronomeChoiceAppliesNothingAndTheFirstRefusedFieldWins)
    {
        open();
        // Settings and generation are kept from before the loop, so each refused row is compared
        // with the untouched start.
        const auto before = controller().getSettingChanges().getMetronomeSettings();
        const auto generation = session().getModelGeneration();

        struct Case
        {
            const char* arguments;
            const char* error;
        };
        // The checks run in a fixed order, division, type, countIn, whatever the order in the
        // JSON. In the fourth row countIn is written first but type is reported. The last row also
        // shows that "eighth" and "No-Metronome" are accepted spellings, since only countIn is
        // refused. The second row has a valid accent that must not be applied.
        const Case refusals[] = {
            {R"([1, 2])", "Arguments must be an object"},
            {R"({"division": "1/2", "barAccent": 0.5})", "division must be one of 1/4, 1/8, 1/16"},
            {R"({"division": 8, "type": "loud"})", "division must be one of 1/4, 1/8, 1/16"},
            {R"({"countIn": "3", "type": "loud", "division": "1/8"})",
             "type must be one of REC, PLAY, PLAY + REC, NO METRONOME"},
            {R"({"division": "eighth", "type": "No-Metronome", "countIn": "3 bars"})",
             "countIn must be one of 4 BEATS, 8 BEATS, NO COUNT IN"},
        };

        for (const auto& refusal : refusals)
        {
            const auto answer = hooks().setMetronomeSettings (juce::JSON::parse (refusal.arguments));
            // A refusal answers with these three keys only and leaves the settings out.
            EXPECT_EQ (keysOf (answer), "ok,error,modelGeneration") << refusal.arguments;
            EXPECT_FALSE (static_cast<bool> (answer["ok"]));
            EXPECT_EQ (answer["error"].toString(), refusal.error) << refusal.arguments;
            EXPECT_EQ (static_cast<int> (answer["modelGeneration"]), generation);
            EXPECT_TRUE (metronomeSettingsEqual (controller().getSettingChanges().getMetronomeSettings(), before))
                << refusal.arguments;
        }
        EXPECT_TRUE (controller().getUndoHistory().getUndoStepNames().empty());
    }

    // Covers how loosely written arguments are read, and that all of them together make a single
    // undo step.
    TEST_F (ControllerMcp, MetronomeArgumentsBecomeOneSettingStepWithLevelsReadAsJsonValues)
    {
        open();
        const auto generation = session().getModelGeneration();
        const auto before = controller().getSettingChanges().getMetronomeSettings();

        // Names are matched without regard to case, outer spaces or the kind of separator. Two
        // bars become 8 beats. Levels are held within 0 to 1, so 1.7 gives 1 and -0.2 gives 0,
        // while the text "0.25" and the value true are read as 0.25 and 1.
        const auto answer = hooks().setMetronomeSettings (juce::JSON::parse (
            R"({"type": "play_rec", "division": " Sixteenth_Note ", "countIn": "2 bars", "barAccent": 1.7,)"
            R"( "quarterAccent": -0.2, "eighthAccent": "0.25", "sixteenthAccent": true})"));

        EXPECT_EQ (answer["type"].toString(), "PLAY + REC");
        EXPECT_EQ (answer["division"].toString(), "1/16");
        EXPECT_EQ (answer["countIn"].toString(), "8 BEATS");
        EXPECT_FLOAT_EQ (static_cast<float> (answer["barAccent"]), 1.0f);
        EXPECT_FLOAT_EQ (static_cast<float> (answer["quarterAccent"]), 0.0f);
        EXPECT_FLOAT_EQ (static_cast<float> (answer["eighthAccent"]), 0.25f);
        EXPECT_FLOAT_EQ (static_cast<float> (answer["sixteenthAccent"]), 1.0f);
        // The metronome belongs to the settings, not the project, so the generation stays although
        // the undo history gains a step.
        EXPECT_EQ (static_cast<int> (answer["modelGeneration"]), generation) << "no project data changed";
        EXPECT_EQ (controller().getSettingChanges().getMetronomeSettings().countIn, 8);
        EXPECT_EQ (controller().getUndoHistory().getUndoStepNames(),
                   std::vector<juce::String>{"Change METRONOME settings"});

        // The same values again, or none at all, record nothing.
        hooks().setMetronomeSettings (juce::JSON::parse (R"({"type": "PLAY + REC", "barAccent": 1})"));
        // expectedGeneration is not a metronome setting, so this call asks for no change.
        hooks().setMetronomeSettings (juce::JSON::parse (R"({"expectedGeneration": 3})"));
        EXPECT_EQ (controller().getUndoHistory().getUndoStepNames().size(), 1u);

        // One undo brings back the whole earlier set, the three choices and the four levels alike.
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_TRUE (metronomeSettingsEqual (controller().getSettingChanges().getMetronomeSettings(), before));
    }

    // The hooks return the window state after the change, and each successful one adds a named
    // step to the user's history.
    TEST_F (ControllerMcp, WorkspaceHooksAnswerTheWindowStateAndRecordTheirSteps)
    {
        open();

        // The pane called "Left" is the top one, and capital letters are accepted. The answer
        // gives the page as "song" while the step's name says POOL.
        const auto changed = hooks().setWorkspacePanePage ("Left", "Pool");
        EXPECT_EQ (changed["topPage"].toString(), "song");
        EXPECT_EQ (controller().getUndoHistory().getUndoStepNames().back(), "Change TOP WORKSPACE to POOL");

        // "mixer" comes with a pane that does not exist, so the call is refused as a whole.
        const auto refused = hooks().setWorkspacePanePage ("middle", "mixer");
        EXPECT_FALSE (static_cast<bool> (refused["ok"]));
        EXPECT_EQ (refused["error"].toString(), "Unknown workspace pane or page");

        const auto state = hooks().getWorkspaceWindowState();
        EXPECT_EQ (keysOf (state), "ok,modelGeneration,detached,attached,collapsed,embeddedPage,topPage,"
                                   "bottomPage,splitRatio,detachedWindowVisible,detachedBounds");
        EXPECT_TRUE (static_cast<bool> (state["attached"]));
        EXPECT_FALSE (static_cast<bool> (state["detached"]));

        // The ratio is limited, not refused: 0.9 becomes 0.75, the upper bound, and the step is
        // still recorded.
        const auto split = hooks().setWorkspaceSplitRatio (0.9f);
        EXPECT_FLOAT_EQ (static_cast<float> (split["splitRatio"]), 0.75f) << "held within 0.25..0.75";
        EXPECT_EQ (controller().getUndoHistory().getUndoStepNames().back(), "Change detached workspace split");

        // The workspace is open at first, so a single toggle must collapse it.
        EXPECT_TRUE (static_cast<bool> (hooks().toggleWorkspace()["collapsed"]));
        EXPECT_EQ (controller().getUndoHistory().getUndoStepNames().back(), "Toggle workspace visibility");
    }

    // Follows the path a user takes, from the header button to the modal and its off button, and
    // checks that the modal and the switch agree before and after.
    TEST_F (ControllerMcp, TheHeaderButtonOpensTheModalOverThePlayerAndItsOffStopsTheServerShownAtOnce)
    {
        openWithSetting (true);
        auto& modal = controller().getMcpModal();
        ASSERT_TRUE (controller().getHeader().getMcpButton().isVisible());

        qo::test::click (controller().getHeader().getMcpButton());

        ASSERT_TRUE (modal.isVisible());
        EXPECT_EQ (modal.getBounds(), controller().getLocalBounds());
        // The modal holds a state of its own, so it has to be brought up to date when it opens and
        // again when the switch changes.
        EXPECT_EQ (modal.getServerState(), controller().getMcpServerSwitch().getMcpServerState());
        EXPECT_EQ (modal.getEndpointEditor().getText(),
                   controller().getMcpServerSwitch().getMcpServerState().endpointUrl());

        qo::test::click (modal.getOffButton());

        EXPECT_FALSE (controller().getMcpServerSwitch().getMcpServerState().running);
        EXPECT_FALSE (discoveryFile().exists());
        // No timer or message loop runs between the click and these checks, so the modal must be
        // updated within the click itself.
        EXPECT_FALSE (modal.getServerState().enabled);
        // With the server off the endpoint address is empty. The modal shows a dash in its place
        // and disables copying.
        EXPECT_EQ (modal.getEndpointEditor().getText(), "-");
        EXPECT_FALSE (modal.getCopyClaudeButton().isEnabled());
    }

} // namespace
} // namespace qo::desktop::test
