/*
 * Checks the windows in which inserts are edited: how long they live, how they write to the
 * session and which undo steps they leave. Edits of an insert are bracketed by begin and commit
 * callbacks, which the fixture records as text, while pinning a window is an undoable action
 * performed in a real history. Knob drags are written by a delayed call that the fixture holds
 * back until runDelayed(), so the tests decide when a batch ends and need no waiting.
 */
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/mixer/MixerTestProject.h"
#include "tests/support/UiEvents.h"

#include <gtest/gtest.h>

namespace qo::desktop
{
namespace
{
    using Type = domain::InsertEffectType;
    using Target = runtime::MixerInsertTarget;

    /** A session with inserts on group 1, a modal whose undo steps land in a history and whose
        33 ms commits run when the test says. */
    struct DesktopInsertEffectEditorModalEditorFixture
    {
        DesktopInsertEffectEditorModalEditorFixture()
        {
            modal.beginProjectEdit = [this] (juce::String name) { edits.push_back ("begin " + name); };
            modal.commitProjectEdit = [this] { edits.push_back ("commit"); };
            modal.cancelProjectEdit = [this] { edits.push_back ("cancel"); };
            modal.performUndoableAction = [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
            { history.perform (std::move (action), name, true); };
            modal.togglePlayback = [this] { return ++playToggles > 0; };
            // Takes the place of the timer: the delay is ignored and the call kept, so nothing is
            // written behind the test's back.
            modal.setDelayedCall ([this] (int, std::function<void()> call) { delayed.push_back (std::move (call)); });
        }

        // Adds the insert straight to the session, so no step reaches the history or the edit
        // list. The new insert is the last of its chain, where its id is read.
        std::string addInsert (Type type)
        {
            session.addInsertEffect (group, type);
            return session.findInsertChain (group)->back().id;
        }

        void runDelayed()
        {
            // The calls are moved out before they run. One that schedules another then adds to the
            // emptied list, not to the one being walked, and the new call waits for the next run.
            auto calls = std::move (delayed);
            delayed.clear();

            for (auto& call : calls)
                call();
        }

        // Looks the insert up in the session's chain on every call, so a test sees the stored
        // state and not a copy. A missing id throws and so fails the test.
        const domain::InsertEffectState& insert (const std::string& id)
        {
            for (const auto& entry : *session.findInsertChain (group))
                if (entry.id == id)
                    return entry;

            throw std::runtime_error ("no insert");
        }

        ui::ThemeSettings theme;
        runtime::ProjectSession session{test::makeMixerTestProject()};
        DesktopUndoHistory history;
        DesktopInsertEffectEditorModal modal{theme, session};
        Target group = Target::forGroup (1);
        std::vector<juce::String> edits;
        std::vector<std::function<void()>> delayed;
        int playToggles = 0;
    };

    TEST (DesktopInsertEffectEditorModal, OpeningAnotherInsertDestroysTheUnpinnedWindowNotThePinnedOne)
    {
        DesktopInsertEffectEditorModalEditorFixture f;
        const auto a = f.addInsert (Type::comp);
        const auto b = f.addInsert (Type::reverb);

        f.modal.showForInsert (f.group, "GROUP", a);
        // Showing the same insert a second time must reuse its window, so the count stays at one.
        f.modal.showForInsert (f.group, "GROUP", a);
        EXPECT_EQ (f.modal.getWindowCount(), 1);

        f.modal.showForInsert (f.group, "GROUP", b);
        EXPECT_EQ (f.modal.getWindowCount(), 1);
        EXPECT_EQ (f.modal.findWindow (a), nullptr);

        auto* windowB = f.modal.findWindow (b);
        ASSERT_NE (windowB, nullptr);
        test::click (windowB->getContent().getPinToggle());
        EXPECT_TRUE (windowB->isPinned());
        EXPECT_TRUE (windowB->isAlwaysOnTop());

        f.modal.showForInsert (f.group, "GROUP", a);
        EXPECT_EQ (f.modal.getWindowCount(), 2);
        // The same pointer means that the pinned window itself survived and was not closed and
        // built again.
        EXPECT_EQ (f.modal.findWindow (b), windowB);

        // Closing a pinned window unpins it without a step; it stays for the next show.
        const auto steps = f.history.getUndoStepNames().size();
        windowB->closeButtonPressed();
        EXPECT_FALSE (windowB->isPinned());
        EXPECT_FALSE (windowB->isVisible());
        EXPECT_EQ (f.history.getUndoStepNames().size(), steps);
    }

    TEST (DesktopInsertEffectEditorModal, PinIsOneUndoStepThatDoesNothingOnceTheWindowIsGone)
    {
        DesktopInsertEffectEditorModalEditorFixture f;
        const auto comp = f.addInsert (Type::comp);
        const auto other = f.addInsert (Type::delay);
        f.modal.showForInsert (f.group, "GROUP", comp);
        auto* window = f.modal.findWindow (comp);
        ASSERT_NE (window, nullptr);

        test::click (window->getContent().getPinToggle());
        ASSERT_EQ (f.history.getUndoStepNames().size(), 1u);
        EXPECT_EQ (f.history.getUndoStepNames().back(), "Change PIN to ON for Comp insert");

        EXPECT_TRUE (f.history.undo());
        EXPECT_FALSE (window->isPinned());
        EXPECT_TRUE (f.history.redo());
        EXPECT_TRUE (window->isPinned());

        // Unpinned by undo, the window goes when another editor opens; the step then changes
        // nothing and answers false, so the history is dropped as for any step that fails.
        f.history.undo();
        f.modal.showForInsert (f.group, "GROUP", other);
        EXPECT_EQ (f.modal.findWindow (comp), nullptr);
        // The step must look for its window again when it runs, since the one it was made for no
        // longer exists.
        f.history.redo();
        EXPECT_EQ (f.modal.findWindow (comp), nullptr);
        EXPECT_TRUE (f.history.getUndoStepNames().empty());
        EXPECT_FALSE (f.history.canRedo());
    }

    // Moves between two delayed calls are gathered into one write, and releasing the knob writes
    // the rest at once. However many writes a drag makes, it stays between one begin and one
    // commit.
    TEST (DesktopInsertEffectEditorModal, AKnobDragWritesCoalescedAndIsOneNamedStep)
    {
        DesktopInsertEffectEditorModalEditorFixture f;
        const auto comp = f.addInsert (Type::comp);
        f.modal.showForInsert (f.group, "GROUP A", comp);
        auto& content = f.modal.findWindow (comp)->getContent();
        ASSERT_NE (content.getActivePanel(), nullptr);
        auto& knob = content.getActivePanel()->getKnob (0);

        test::pressAt (knob, {48, 90});
        // Going up 12 px adds 0.1, so 90 to 78 gives 0.1, to 66 gives 0.2 and to 54 gives 0.3.
        test::dragAt (knob, {48, 90}, {48, 78}); // 0.1
        test::dragAt (knob, {48, 90}, {48, 66}); // 0.2, same 33 ms batch
        EXPECT_TRUE (content.isCommitScheduled());
        ASSERT_EQ (f.delayed.size(), 1u);
        // Nothing is stored before the delayed call runs. It then writes 0.2, the latest value,
        // and the 0.1 before it is never stored.
        EXPECT_FLOAT_EQ (f.insert (comp).params[0], 0.0f);

        f.runDelayed();
        EXPECT_FLOAT_EQ (f.insert (comp).params[0], 0.2f);
        test::dragAt (knob, {48, 90}, {48, 54});
        // The release must not wait for the second batch's call: the session has 0.3 right after
        // it, although that call is still held back.
        test::releaseAt (knob, {48, 54}, juce::ModifierKeys::leftButtonModifier, juce::Point<float> (48, 90));
        EXPECT_NEAR (f.insert (comp).params[0], 0.3f, 1e-5);

        const std::vector<juce::String> expected{"begin Change THRESHOLD for Comp insert", "commit"};
        EXPECT_EQ (f.edits, expected);
        f.runDelayed(); // the late timer of the second batch finds nothing to write
        EXPECT_EQ (f.edits, expected);
    }

    TEST (DesktopInsertEffectEditorModal, KeysPlayAndHideAndTheFourUnofferedTypesHaveTheGenericHeading)
    {
        DesktopInsertEffectEditorModalEditorFixture f;
        const auto id = f.addInsert (Type::comp);

        f.modal.showForInsert (f.group, "GROUP", id);
        auto* window = f.modal.findWindow (id);
        ASSERT_NE (window, nullptr);
        auto& content = window->getContent();
        EXPECT_NE (content.getActivePanel(), nullptr);
        EXPECT_EQ (content.getTitleArea(), juce::Rectangle<int> (54, 0, 300, 44));

        // No chain holds the four types the chooser never offers (the session refuses them), so
        // no window of theirs can open; should one, it reads "INSERT EFFECT" over no knobs.
        for (const auto type : {Type::pitch, Type::pitchFree, Type::timeStretch, Type::stutter})
            EXPECT_EQ (content.categoryHeading (type), "INSERT EFFECT");

        EXPECT_EQ (content.categoryHeading (Type::comp), "DYNAMICS");

        EXPECT_TRUE (content.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        // Space reaches the playback callback exactly once, and returning true marks the key as
        // handled, so it goes no further.
        EXPECT_EQ (f.playToggles, 1);
        EXPECT_TRUE (content.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (window->isVisible());
    }

    TEST (DesktopInsertEffectEditorModal, BypassIsAStepAndARemovedInsertHidesItsWindowOnRefresh)
    {
        DesktopInsertEffectEditorModalEditorFixture f;
        const auto comp = f.addInsert (Type::comp);
        f.modal.showForInsert (f.group, "GROUP", comp);
        auto* window = f.modal.findWindow (comp);
        auto& content = window->getContent();

        test::click (content.getBypassToggle());
        EXPECT_TRUE (f.insert (comp).bypassed);
        EXPECT_TRUE (content.getBypassToggle().isOn());
        EXPECT_EQ (f.edits.front(), "begin Bypass Comp insert");

        // The chain is emptied in the session directly, as an edit elsewhere would do it. The
        // explicit refresh then makes the modal compare its windows with the chains.
        ASSERT_TRUE (f.session.setInsertChain (f.group, {}));
        f.modal.refreshWindowsFromSession();
        // The window is hidden and not destroyed, so the pointer may still be asked.
        EXPECT_FALSE (window->isVisible());
    }
} // namespace
} // namespace qo::desktop
