/*
 * Checks when parameter changes made from the plug-in's side become undo steps, how they are
 * grouped and named, and what undoing them does. The fixture installs a recorder on the host; a
 * test moves parameters, runs timer ticks, and then looks at the steps the recorder received.
 * Nothing is recorded at once: a tick has to notice the change and quiet ticks have to follow, so
 * a test must run enough of them before it looks. An insert must be prepared before its parameters
 * can be fetched.
 */
#include "desktop/plugins/ExternalPluginParameterUndoMonitor.h"
#include "tests/desktop/plugins/InProcessPluginHost.h"

#include <gtest/gtest.h>

// What a plug-in's own editor changes becomes undo steps: the host's ticks are run by hand, and
// the parameters are moved the way an editor moves them (gestures around host-notifying sets).
namespace qo::desktop::test
{
namespace
{
    // Owns the action, so a test can undo and perform it again after it was recorded.
    struct RecordedStep
    {
        std::unique_ptr<juce::UndoableAction> action;
        juce::String name;
    };

    // The base constructor has made the host by the time record() runs, and `steps` is destroyed
    // before the base resets that host.
    struct ParameterUndoHost : InProcessPluginHost
    {
        static constexpr int quietTicks = DesktopExternalPluginHost::Impl::quietFlushTicksBeforeRecording;

        ParameterUndoHost() { record(); }

        /** Sets the recorder that collects the host's steps (it performs them once, as the
            history does). */
        void record()
        {
            host->setParameterUndoRecorder (
                [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
                {
                    // The parameters already hold the new values here, so performing the step
                    // applies them once more.
                    EXPECT_TRUE (action->perform());
                    steps.push_back ({std::move (action), name});
                });
        }

        // `kind` must name a plug-in that is prepared and still loaded. The reference belongs to
        // that instance, so it may not be used once the host has released it.
        juce::AudioProcessorParameter& parameter (const juce::String& kind, int index)
        {
            auto* instance = ledger.findLive (kind);
            EXPECT_NE (instance, nullptr) << kind;
            return *instance->getParameters()[index];
        }

        /** A drag in the plug-in's editor: one gesture through the values. */
        void drag (juce::AudioProcessorParameter& target, std::initializer_list<float> values)
        {
            target.beginChangeGesture();

            for (auto value : values)
                target.setValueNotifyingHost (value);

            target.endChangeGesture();
        }

        void ticks (int count)
        {
            for (int i = 0; i < count; ++i)
                impl().runTimerTick();
        }

        std::vector<RecordedStep> steps;
    };

    TEST (ExternalPluginParameterUndo, AGestureDragIsOneStepSixQuietTicksAfterItsEnd)
    {
        ParameterUndoHost host;
        ASSERT_TRUE (host.prepare ("p", "Test Params"));
        auto& gain = host.parameter ("Test Params", 0);

        host.drag (gain, {0.9f, 0.7f, 0.4f});
        // One tick notices the finished gesture and `quietTicks` quiet ones must follow it; this
        // runs one tick fewer than that sum.
        host.ticks (1 + ParameterUndoHost::quietTicks - 1);
        EXPECT_TRUE (host.steps.empty());
        host.ticks (1);

        ASSERT_EQ (host.steps.size(), 1u);
        EXPECT_EQ (host.steps[0].name, "Change GAIN for TEST PARAMS insert");
        EXPECT_TRUE (host.steps[0].action->undo());
        // The step runs from the value before the drag, 1.0, to the last one, 0.4; the 0.9 and 0.7
        // in between leave no trace.
        EXPECT_FLOAT_EQ (gain.getValue(), 1.0f);
        EXPECT_TRUE (host.steps[0].action->perform());
        EXPECT_FLOAT_EQ (gain.getValue(), 0.4f);

        // The values the step applied are not changes of their own.
        host.ticks (40);
        EXPECT_EQ (host.steps.size(), 1u);
    }

    TEST (ExternalPluginParameterUndo, ChangesWithoutGesturesSettleAfterFourQuietPolls)
    {
        ParameterUndoHost host;
        ASSERT_TRUE (host.prepare ("p", "Test Params"));
        auto& gain = host.parameter ("Test Params", 0);

        gain.setValueNotifyingHost (0.5f);
        // No gesture end marks this change as finished, so `quietPollsToCommit` unchanged polls
        // are needed between the tick that notices it and the quiet ticks.
        host.ticks (1 + ExternalPluginParameterUndoMonitor::quietPollsToCommit + ParameterUndoHost::quietTicks - 1);
        EXPECT_TRUE (host.steps.empty());
        host.ticks (1);
        ASSERT_EQ (host.steps.size(), 1u);
        EXPECT_EQ (host.steps[0].name, "Change GAIN for TEST PARAMS insert");
    }

    TEST (ExternalPluginParameterUndo, APresetMovingTwoParametersIsOneStepAndTwoPluginsAreTwoInOrder)
    {
        ParameterUndoHost host;
        ASSERT_TRUE (host.prepare ("p", "Test Params", 0));
        auto& gain = host.parameter ("Test Params", 0);
        auto& preset = host.parameter ("Test Params", 1);

        preset.beginChangeGesture();
        gain.beginChangeGesture();
        preset.setValueNotifyingHost (1.0f);
        gain.setValueNotifyingHost (0.25f);
        gain.endChangeGesture();
        preset.endChangeGesture();
        host.ticks (40);

        ASSERT_EQ (host.steps.size(), 1u);
        // The preset has index 1, but its gesture opens first and its value moves first, and the
        // step takes its name. That name keeps its letter case, while the plug-in's is put in
        // capitals.
        EXPECT_EQ (host.steps[0].name, "Change preset for TEST PARAMS insert");
        EXPECT_TRUE (host.steps[0].action->undo());
        EXPECT_FLOAT_EQ (gain.getValue(), 1.0f);
        EXPECT_FLOAT_EQ (preset.getValue(), 0.0f);

        ASSERT_TRUE (host.prepare ("u", "Test Unnamed", 1));
        host.drag (host.parameter ("Test Unnamed", 0), {0.3f});
        // Lets the host notice this plug-in's change before the other one is touched. The steps
        // then come in the order of the edits, although the plug-in edited second sits at position
        // 0.
        host.ticks (1);
        host.drag (gain, {0.6f});
        host.ticks (40);

        ASSERT_EQ (host.steps.size(), 3u);
        // The fallback name counts parameters from 1, so index 0 gives PARAMETER 1.
        EXPECT_EQ (host.steps[1].name, "Change PARAMETER 1 for TEST UNNAMED insert");
        EXPECT_EQ (host.steps[2].name, "Change GAIN for TEST PARAMS insert");
    }

    TEST (ExternalPluginParameterUndo, AValueBackAtItsStartIsNoStepAndAnUndoneStepStaysRedoable)
    {
        ParameterUndoHost host;
        ASSERT_TRUE (host.prepare ("p", "Test Params"));
        auto& gain = host.parameter ("Test Params", 0);

        // The drag passes through 0.5 but ends at the 1.0 it began with, so there is no difference
        // to record.
        host.drag (gain, {0.5f, 1.0f});
        host.ticks (40);
        EXPECT_TRUE (host.steps.empty());

        juce::UndoManager history;
        host.host->setParameterUndoRecorder (
            [&history] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
            {
                // A transaction of its own for each step lets one undo() take back exactly that
                // step; perform() then takes over the released pointer.
                history.beginNewTransaction (name);
                history.perform (action.release());
            });
        host.drag (gain, {0.2f});
        host.ticks (40);
        ASSERT_TRUE (history.canUndo());
        ASSERT_TRUE (history.undo());
        EXPECT_FLOAT_EQ (gain.getValue(), 1.0f);

        host.ticks (30); // a second of the host's 30 Hz timer
        // UndoManager drops its redo steps when a new action is performed. Had the host taken the
        // undo's return to 1.0 for a fresh edit, redo would be gone and there would be something
        // to undo.
        EXPECT_TRUE (history.canRedo());
        EXPECT_FALSE (history.canUndo());
        ASSERT_TRUE (history.redo());
        EXPECT_FLOAT_EQ (gain.getValue(), 0.2f);
    }

    TEST (ExternalPluginParameterUndo, WithoutARecorderNothingIsPolledAndALaterOneStartsFromTheCommittedValue)
    {
        ParameterUndoHost host;
        // The fixture's constructor has already set a recorder, so it is taken away before the
        // plug-in is prepared.
        host.host->setParameterUndoRecorder ({});
        ASSERT_TRUE (host.prepare ("p", "Test Params"));
        auto& gain = host.parameter ("Test Params", 0);

        host.drag (gain, {0.5f});
        host.ticks (40);
        host.record();
        EXPECT_TRUE (host.steps.empty());

        host.drag (gain, {0.3f});
        host.ticks (40);
        ASSERT_EQ (host.steps.size(), 1u);
        EXPECT_TRUE (host.steps[0].action->undo());
        // The step goes back to 1.0, not to 0.5: the drag made without a recorder was not polled,
        // so the committed value is still the one from before it.
        EXPECT_FLOAT_EQ (gain.getValue(), 1.0f);
    }

    TEST (ExternalPluginParameterUndo, AStepOfAnUnloadedPluginFailsAndMakesNoStep)
    {
        ParameterUndoHost host;
        ASSERT_TRUE (host.prepare ("p", "Test Params"));
        host.drag (host.parameter ("Test Params", 0), {0.5f});
        host.ticks (40);
        ASSERT_EQ (host.steps.size(), 1u);

        host->releaseAll();
        // The step outlives the instance it was made for; once the plug-in is released, both
        // directions report failure.
        EXPECT_FALSE (host.steps[0].action->undo());
        EXPECT_FALSE (host.steps[0].action->perform());
        host.ticks (40);
        EXPECT_EQ (host.steps.size(), 1u);
    }
} // namespace
} // namespace qo::desktop::test
