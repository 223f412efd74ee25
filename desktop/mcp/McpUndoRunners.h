// How one AI tool edit becomes exactly one step of the user's undo history.
//
// A project edit step keeps a snapshot of the whole project from before the
// edit; a sequencer edit step keeps the engine's serialized sequencer state.
// The two runners differ in what a refusal halfway leaves behind:
//
//     return runProjectEdit (hooks, "Change TEMPO", [&] {
//         if (! session.setTempo (engine, bpm))
//             throw mcp::ToolError ("Tempo change was rejected");
//         return makeJsonObject ({{"ok", true}, ...});
//     });
//
// - `runProjectEdit`: a throw puts the project back as it was and records
//   nothing, so a tool edit of several session operations lands whole or not
//   at all.
// - `runSequencerEdit`: a throw still closes the step, which the controller
//   records only when the sequencer state changed; what changed before the
//   refusal stays and is one undo step.
//
// When no step opens (the hook is missing, the user holds a pending step of
// the same kind, or an undo or redo runs) the edit runs without a step of its
// own: its change becomes part of whatever the user is doing.
//
// `hooks` is any record with the controller's step hooks as callable members
// that may be empty (the tool service's host hooks, or a recording fake in
// tests): `beginProjectEdit` / `beginSequencerEdit` bool(juce::String),
// `commitProjectEdit`, `cancelProjectEdit`, `revertProjectEdit`,
// `commitSequencerEdit` void(). Message thread, like every tool handler.
#pragma once

#include <juce_core/juce_core.h>

#include <type_traits>
#include <utility>

namespace qo::desktop
{

namespace undo_runner_detail
{
    /** Runs the edit, inside a step when `opened`: `close` after it succeeded, `closeAfterThrow`
        before its exception continues. */
    template <typename Edit, typename Close, typename CloseAfterThrow>
    std::invoke_result_t<Edit> runInsideStep (bool opened, Edit&& edit, const Close& close,
                                              const CloseAfterThrow& closeAfterThrow)
    {
        if (! opened)
            return std::forward<Edit> (edit)();

        try
        {
            auto result = std::forward<Edit> (edit)();
            close();
            return result;
        }
        catch (...)
        {
            closeAfterThrow();
            throw;
        }
    }
} // namespace undo_runner_detail

template <typename StepHooks, typename Edit>
std::invoke_result_t<Edit> runProjectEdit (const StepHooks& hooks, const juce::String& stepName, Edit&& edit)
{
    return undo_runner_detail::runInsideStep (
        hooks.beginProjectEdit && hooks.beginProjectEdit (stepName), std::forward<Edit> (edit),
        [&hooks]
        {
            if (hooks.commitProjectEdit)
                hooks.commitProjectEdit();
        },
        [&hooks]
        {
            // The best way back the host offers: restore the project, else drop the step
            // keeping the changes, else at least close it so nothing stays pending.
            if (hooks.revertProjectEdit)
                hooks.revertProjectEdit();
            else if (hooks.cancelProjectEdit)
                hooks.cancelProjectEdit();
            else if (hooks.commitProjectEdit)
                hooks.commitProjectEdit();
        });
}

template <typename StepHooks, typename Edit>
std::invoke_result_t<Edit> runSequencerEdit (const StepHooks& hooks, const juce::String& stepName, Edit&& edit)
{
    // Recorded only when the state changed, so a throw closes the step too: a partial change
    // stays and can be undone.
    const auto commit = [&hooks]
    {
        if (hooks.commitSequencerEdit)
            hooks.commitSequencerEdit();
    };

    return undo_runner_detail::runInsideStep (hooks.beginSequencerEdit && hooks.beginSequencerEdit (stepName),
                                              std::forward<Edit> (edit), commit, commit);
}

} // namespace qo::desktop
