/*
 * Sends JSON to the tool handlers and checks the answer, the header or session, and the undo and
 * redo names against one another. Most project edits arrive through a handler, but a few tests
 * open a pending step or call runProjectEdit directly, so that a refusal falls at a chosen point.
 * The model generation shows whether the project was touched: an accepted tempo edit raises it by
 * one, while a metronome change or a refused edit leaves it alone.
 */
#include "desktop/chrome/DesktopHeader.h"
#include "desktop/mcp/DesktopMcpService.h"
#include "desktop/undo/DesktopUndoSteps.h"
#include "mcp/ToolDefinition.h"
#include "project/ProjectFolders.h"
#include "tests/desktop/controller/ControllerTestFixture.h"
#include "tests/desktop/mcp/McpToolArgumentsTestSupport.h"
#include "ui/sequencer/PianoRollComponent.h"

#include <gtest/gtest.h>

// The first editing tools on the real controller: each call goes through the service's own
// handler, lands in the header and the pages, and is the user's own undo step.

namespace qo::desktop::test
{
namespace
{
    using Steps = std::vector<juce::String>;

    struct ControllerMcpTools : ControllerFixture
    {
        ControllerMcpTools() { open(); }
        // Clears the project library after each test, so that a package saved by one cannot affect
        // the next. A derived destructor runs before the base fixture is destroyed.
        ~ControllerMcpTools() override { project::projectLibraryDirectory().deleteRecursively(); }

        // The pointer is needed only during the call. That is why callers may pass toRawUTF8() of
        // a temporary string, which lives until the end of the full expression.
        juce::var call (const juce::String& name, const char* arguments)
        {
            return qo::test::findTool (controller().getMcpService()->getTools(), name)
                .handler (qo::test::parseToolArguments (arguments));
        }

        /** The tool error a call is refused with, or "<accepted>" when it was not. */
        std::string refusal (const juce::String& name, const char* arguments)
        {
            return qo::test::toolRefusal ([&] { call (name, arguments); });
        }

        // Refreshes the header before handing it out, so the texts read by tempoText and
        // signatureText reflect the current project even straight after a tool call or an undo.
        DesktopHeader& header()
        {
            controller().getHeader().refreshValues();
            return controller().getHeader();
        }

        juce::String tempoText() { return header().getTempoStepper().getStepper().getValueText(); }
        juce::String signatureText() { return header().getSignatureStepper().getStepper().getValueText(); }
        const Steps& undoSteps() { return controller().getUndoHistory().getUndoStepNames(); }
        const Steps& redoSteps() { return controller().getUndoHistory().getRedoStepNames(); }
    };

    TEST_F (ControllerMcpTools, ATempoCallShowsInTheHeaderAndIsOneUndoableStep)
    {
        ASSERT_EQ (tempoText(), "120");
        const auto generation = session().getModelGeneration();

        const auto answer = call (
            "qo_set_tempo", ("{\"bpm\": 140, \"expectedGeneration\": " + juce::String (generation) + "}").toRawUTF8());

        EXPECT_DOUBLE_EQ (static_cast<double> (answer["tempoBpm"]), 140.0);
        EXPECT_EQ (static_cast<int> (answer["modelGeneration"]), generation + 1);
        EXPECT_EQ (tempoText(), "140");
        EXPECT_EQ (undoSteps(), Steps{"Change TEMPO"});

        // Undo moves the generation on instead of returning to the earlier number. The value
        // generation + 1, current right after the edit, is therefore already stale when the second
        // call sends it.
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (tempoText(), "120");
        EXPECT_DOUBLE_EQ (engine().getTempoBpm(), 120.0);
        EXPECT_TRUE (undoSteps().empty());
        EXPECT_EQ (redoSteps(), Steps{"Change TEMPO"});

        // The user edited in between: the old generation is refused and nothing changes.
        EXPECT_EQ (
            refusal ("qo_set_tempo",
                     ("{\"bpm\": 90, \"expectedGeneration\": " + juce::String (generation + 1) + "}").toRawUTF8()),
            qo::test::staleGenerationRefusal (session().getModelGeneration()));
        EXPECT_EQ (tempoText(), "120");
        EXPECT_EQ (redoSteps(), Steps{"Change TEMPO"});
    }

    TEST_F (ControllerMcpTools, ASignatureCallNamesTheStepFromTheOldAndNewSignature)
    {
        const auto answer = call ("qo_set_signature", R"({"numerator": 6, "denominator": 8})");

        EXPECT_EQ (answer["signature"].toString(), "6/8");
        EXPECT_EQ (signatureText(), "6/8");
        EXPECT_EQ (undoSteps(), Steps{"Change SIGNATURE 4/4 to 6/8"});

        EXPECT_EQ (refusal ("qo_set_signature", R"({"numerator": 2, "denominator": 4})"),
                   "signature must be 4/4, 3/4, 7/8, 5/4, or 6/8");
        // One undo is enough to reach 4/4 because the refused 2/4 call added no step of its own.
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (signatureText(), "4/4");
    }

    TEST_F (ControllerMcpTools, AToolEditDuringTheUsersPendingStepBecomesPartOfIt)
    {
        // The edit stays open until commitProjectEdit, and the tempo call in between joins it
        // instead of making a step. The outer name is the one recorded, and a single undo reverts
        // both changes: tempo 150 to 120 and level -6 to 0.
        controller().getEditTransactions().beginProjectEdit ("Change VOLUME for GROUP A");
        ASSERT_TRUE (setGroupLevel (-6.0));
        call ("qo_set_tempo", R"({"bpm": 150})");
        controller().getEditTransactions().commitProjectEdit();

        EXPECT_EQ (undoSteps(), Steps{"Change VOLUME for GROUP A"});
        ASSERT_TRUE (controller().getUndoSteps().undo());
        EXPECT_EQ (tempoText(), "120");
        EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
    }

    TEST_F (ControllerMcpTools, AnEditRefusedAtItsSecondOperationPutsTheProjectBackWithoutAStep)
    {
        // Gives the rollback a state that differs from the defaults. Going back to a fresh project
        // would show 120 instead of 100 and lose this step from the history.
        call ("qo_set_tempo", R"({"bpm": 100})");
        auto& service = *controller().getMcpService();

        // The exception has to pass through runProjectEdit to the caller after the rollback. The
        // lambda spells out its return type because its body has no return statement and would
        // otherwise be deduced as void.
        EXPECT_THROW (service.runProjectEdit ("Change LEVEL and TEMPO",
                                              [&]() -> juce::var
                                              {
                                                  // Confirms that the first operation really took
                                                  // effect. Without that, the level of 0 checked
                                                  // afterwards would prove nothing about the rollback.
                                                  EXPECT_TRUE (setGroupLevel (-6.0));
                                                  throw mcp::ToolError ("Tempo change was rejected");
                                              }),
                      mcp::ToolError);

        EXPECT_DOUBLE_EQ (groupLevel(), 0.0);
        EXPECT_EQ (tempoText(), "100");
        EXPECT_EQ (undoSteps(), Steps{"Change TEMPO"});
        EXPECT_FALSE (controller().getEditTransactions().isProjectEditOpen());
    }

    TEST_F (ControllerMcpTools, AnEditRefusedAtItsFirstOperationLeavesTheProjectAndTheHistoryAsTheyWere)
    {
        auto& service = *controller().getMcpService();
        // Shared by both halves of the test: once on an untouched project, and once with a step on
        // each side of the history.
        const auto refuseAtOnce = [&]
        {
            EXPECT_THROW (service.runProjectEdit ("Change SIGNATURE 4/4 to 2/4",
                                                  [&]() -> juce::var
                                                  {
                                                      // The session turns down 2/4 by returning false, so
                                                      // the throw comes before anything has changed and
                                                      // there is nothing to put back.
                                                      if (! session().setTimeSignature (engine(), 2, 4))
                                                          throw mcp::ToolError ("Signature change was rejected");

                                                      return {};
                                                  }),
                          mcp::ToolError);
            EXPECT_FALSE (controller().getEditTransactions().isProjectEditOpen());
        };

        // An untouched project stays saved.
        ASSERT_FALSE (session().hasUnsavedChanges());
        const auto untouched = session().getModelGeneration();
        refuseAtOnce();
        // Closing the refused edit must not count as a change itself, or an untouched project
        // would gain a new generation and be reported as unsaved.
        EXPECT_EQ (session().getModelGeneration(), untouched);
        EXPECT_FALSE (session().hasUnsavedChanges());
        EXPECT_TRUE (undoSteps().empty());

        // A step to undo and one to redo both stay, and still work.
        call ("qo_set_tempo", R"({"bpm": 100})");
        call ("qo_set_tempo", R"({"bpm": 110})");
        // The tempo went from 120 to 100 to 110 and is now back at 100, which leaves one step to
        // undo and one to redo, both with the same name.
        ASSERT_TRUE (controller().getUndoSteps().undo());
        const auto generation = session().getModelGeneration();
        refuseAtOnce();
        EXPECT_EQ (session().getModelGeneration(), generation);
        EXPECT_EQ (undoSteps(), Steps{"Change TEMPO"});
        EXPECT_EQ (redoSteps(), Steps{"Change TEMPO"});
        EXPECT_EQ (tempoText(), "100");
        // Matching names do not prove that a step still works, so the redo is carried out and has
        // to reach 110 again.
        ASSERT_TRUE (controller().getUndoSteps().redo());
        EXPECT_EQ (tempoText(), "110");
    }

    // Metronome values are settings and not part of the project: the change is undoable, yet the
    // generation stays the same in both the answer and the session.
    TEST_F (ControllerMcpTools, AMetronomeCallIsASettingStepAndARefusedOneAppliesNothing)
    {
        const auto generation = session().getModelGeneration();

        const auto answer = call ("qo_set_metronome", R"({"type": "play_rec", "barAccent": 1.7})");

        EXPECT_EQ (answer["type"].toString(), "PLAY + REC");
        // An accent above the range is limited and not refused: 1.7 comes back as 1.0.
        EXPECT_FLOAT_EQ (static_cast<float> (answer["barAccent"]), 1.0f);
        EXPECT_EQ (static_cast<int> (answer["modelGeneration"]), generation);
        EXPECT_EQ (session().getModelGeneration(), generation);
        EXPECT_EQ (undoSteps(), Steps{"Change METRONOME settings"});

        const auto before = controller().getSettingChanges().getMetronomeSettings();
        // The accent of 0.5 is valid by itself, but the unknown division refuses the whole call,
        // so neither value may be applied.
        EXPECT_EQ (refusal ("qo_set_metronome", R"({"division": "1/2", "barAccent": 0.5})"),
                   "division must be one of 1/4, 1/8, 1/16");
        EXPECT_TRUE (metronomeSettingsEqual (controller().getSettingChanges().getMetronomeSettings(), before));
        EXPECT_EQ (undoSteps().size(), 1u);
    }

    TEST_F (ControllerMcpTools, ALoadWithUnsavedChangesIsRefusedInItsAnswerAndLoadsWithTheFlag)
    {
        // The package is saved at the starting tempo of 120, and the change to 90 after it exists
        // in memory alone. The tempo shown later therefore tells which of the two states is
        // loaded.
        ASSERT_TRUE (session().saveProjectAs ("Tool Package", &engine()).succeeded);
        const auto package = session().getProjectLocation().getFullPathName();
        call ("qo_set_tempo", R"({"bpm": 90})");
        ASSERT_TRUE (session().hasUnsavedChanges());
        // Writing the path as JSON adds the quotes and escapes characters such as backslashes, so
        // it can be joined into the arguments as it is.
        const auto path = juce::JSON::toString (package);

        // This refusal is an ordinary answer with ok set to false and not a thrown tool error, so
        // it is read through call and not through refusal.
        const auto refused = call ("qo_load_project", ("{\"path\": " + path + "}").toRawUTF8());

        EXPECT_EQ (juce::JSON::toString (refused, true),
                   R"({"ok": false, "error": "Current project has unsaved changes. Pass allowDiscardUnsaved=true )"
                   R"(to load anyway."})");
        EXPECT_TRUE (session().hasUnsavedChanges());
        EXPECT_EQ (tempoText(), "90");

        const auto loaded =
            call ("qo_load_project", ("{\"path\": " + path + ", \"allowDiscardUnsaved\": true}").toRawUTF8());

        EXPECT_TRUE (static_cast<bool> (loaded["ok"])) << juce::JSON::toString (loaded);
        EXPECT_EQ (loaded["projectLocation"].toString(), package);
        // 120 comes from the package and replaces the unsaved 90. The tempo step belonged to the
        // discarded project, so the undo list has to be empty too.
        EXPECT_EQ (tempoText(), "120");
        EXPECT_TRUE (undoSteps().empty());
        EXPECT_FALSE (session().hasUnsavedChanges());
    }

    TEST_F (ControllerMcpTools, PlayWhilePlayingLeavesTheTransportRunning)
    {
        using State = runtime::ProjectSession::TransportState;

        const auto first = call ("qo_transport", R"({"action": "play"})");
        // A handler that toggled playback would stop the transport on this second call.
        const auto second = call ("qo_transport", R"({"action": "play"})");

        EXPECT_EQ (session().getTransportState(), State::playing);
        EXPECT_EQ (first["transport"]["status"].toString(), "playing");
        EXPECT_EQ (second["transport"]["status"].toString(), "playing");
        // Action names are case-sensitive, so "Play" is unknown although "play" works.
        EXPECT_EQ (refusal ("qo_transport", R"({"action": "Play"})"), "Unknown action: Play");

        call ("qo_transport", R"({"action": "stop"})");
        EXPECT_EQ (session().getTransportState(), State::stopped);
    }

    TEST_F (ControllerMcpTools, TheProjectStateCarriesTheMetronome)
    {
        call ("qo_set_metronome", R"({"division": "1/8"})");

        const auto state = call ("qo_get_project_state", "{}");

        // The device and import settings besides the metronome: the controller offers all three.
        EXPECT_EQ (state.getDynamicObject()->getProperties().size(), 27);
        EXPECT_EQ (state["metronome"]["division"].toString(), "1/8");
        // Compared as JSON text because two juce::var values holding objects are equal only when
        // they point to the same object.
        EXPECT_EQ (juce::JSON::toString (state["metronome"]),
                   juce::JSON::toString (controller().getMcpService()->getHooks().getMetronomeState()));
    }

} // namespace
} // namespace qo::desktop::test
