/*
 * Turns a choice made in the insert chooser, or a direct call, into a change of a mixer target's
 * insert chain, then opens the editor of the insert that results. The add and replace methods
 * share one order: build the log and step texts, run the session change as an undo step, look the
 * insert up again in the changed chain, and open its editor. Plug-in inserts are primed in the
 * host before their window opens, while internal effects go to the shared effect window. Progress
 * goes to the insert load log and a plug-in's failure to the context's problem callback.
 */
#include "desktop/mixer/DesktopInsertFlows.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/InsertLoadNames.h"
#include "desktop/mixer/DesktopInsertEffectChooserModal.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/mixer/InsertEffectNames.h"
#include "desktop/plugins/DesktopExternalPluginHost.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/ProjectEditStep.h"
#include "domain/InsertEffectCatalogue.h"
#include "project/Utf8Text.h"
#include "runtime/ProjectSession.h"

namespace qo::desktop
{

using project::toJuceString;

namespace
{
    juce::String typeLabel (domain::InsertEffectType type)
    {
        return toJuceString (domain::insertEffectTypeLabel (type));
    }

    // The tail shared by the prime and editor log lines: a load that worked with an empty message
    // ends in " loaded=1 message=".
    juce::String loadOutcomeText (const ExternalPluginLoadResult& result)
    {
        return " loaded=" + juce::String (result.loaded ? "1" : "0") + " message=" + toJuceString (result.message);
    }

    /** The insert at `index` of the target's chain, its last for -1; null when there is none. */
    const domain::InsertEffectState* findInsertAt (const runtime::ProjectSession& session,
                                                   const runtime::MixerInsertTarget& target, int index)
    {
        // The result points into the session's chain, so callers copy what they need before the
        // chain can change again.
        const auto* chain = session.findInsertChain (target);

        if (chain == nullptr || chain->empty())
            return nullptr;

        // Any negative index means the last insert. With three inserts, -1 gives position 2, 1
        // stays 1, and 3 fails the bounds check below and yields null.
        const auto position = index < 0 ? chain->size() - 1 : static_cast<std::size_t> (index);
        return position < chain->size() ? &(*chain)[position] : nullptr;
    }
} // namespace

DesktopInsertFlows::InsertLoadScope::InsertLoadScope (bool& flagToSet)
    : flag (flagToSet)
    , previous (flagToSet)
{
    // The initialiser list has already stored the earlier value. If the flag began false, a nested
    // scope stores true and puts true back, and only the outermost one returns it to false.
    flag = true;
}

DesktopInsertFlows::InsertLoadScope::~InsertLoadScope()
{
    // Runs on each way out of the method holding the scope, the early returns after a failed step
    // included.
    flag = previous;
}

// Connects the chooser's four callbacks to the add and replace methods. The lambdas hold this, so
// the object has to stay alive and at its address for as long as the chooser can report a choice.
DesktopInsertFlows::DesktopInsertFlows (Context contextToUse)
    : context (std::move (contextToUse))
{
    auto& chooser = context.chooser;
    chooser.onInternalEffectChosen = [this] (runtime::MixerInsertTarget target, domain::InsertEffectType type)
    { addInternalInsertEffect (target, type); };
    chooser.onInternalEffectReplacementChosen =
        [this] (runtime::MixerInsertTarget target, std::string insertId, domain::InsertEffectType type)
    { replaceInsertWithInternalEffect (target, insertId, type); };
    chooser.onPluginEffectChosen = [this] (runtime::MixerInsertTarget target, domain::ExternalPluginInsertState state)
    { addExternalPluginInsert (target, std::move (state)); };
    chooser.onPluginEffectReplacementChosen =
        [this] (runtime::MixerInsertTarget target, std::string insertId, domain::ExternalPluginInsertState state)
    { replaceInsertWithExternalPlugin (target, insertId, std::move (state)); };
}

// Walks the chain and returns the first match. The replace methods call it before their change,
// because afterwards the position is what leads them to the new insert.
int DesktopInsertFlows::indexOfInsert (const runtime::MixerInsertTarget& target, const std::string& effectId) const
{
    if (const auto* chain = context.session.findInsertChain (target))
        for (std::size_t i = 0; i < chain->size(); ++i)
            if ((*chain)[i].id == effectId)
                return static_cast<int> (i);

    return -1;
}

void DesktopInsertFlows::addInternalInsertEffect (const runtime::MixerInsertTarget& target,
                                                  domain::InsertEffectType type)
{
    const auto key = describeInsertTargetForLog (context.session, target);
    const auto label = typeLabel (type);
    writeInsertLoadLog ("internal choose target=" + key + " type=" + label);

    // The add is a step of its own: an undo of an older step then puts the insert back with
    // the rest of the project instead of losing it.
    if (! runProjectEditStep (context.editTransactions,
                              "Add " + label.toUpperCase() + " insert to " +
                                  describeInsertTargetForUndo (context.session, target),
                              [&] { return context.session.addInsertEffect (target, type); }))
    {
        writeInsertLoadLog ("internal add failed target=" + key + " type=" + label);
        return;
    }

    // The step reports only success or failure, so the new insert is found by its place: an add
    // appends, which makes it the last one.
    const auto* added = findInsertAt (context.session, target, -1);

    if (added == nullptr)
    {
        writeInsertLoadLog ("internal add missing-chain target=" + key);
        return;
    }

    // Copied out of the chain, so the id stays good whatever the calls below do to the chain.
    const auto insertId = added->id;
    writeInsertLoadLog ("internal add done target=" + key + " effect=" + toJuceString (insertId));
    openInsertEffectEditor (target, insertTargetShortLabel (context.session, target), insertId);
}

void DesktopInsertFlows::replaceInsertWithInternalEffect (const runtime::MixerInsertTarget& target,
                                                          const std::string& effectId, domain::InsertEffectType type)
{
    // Both lookups come before the step: the index finds the replacement afterwards, and old names
    // the outgoing insert while it is still in the chain.
    const auto index = indexOfInsert (target, effectId);
    const auto* old = findInsertEffect (context.session, target, effectId);

    // Placed ahead of the log and the undo step, so a stale id or an unavailable type leaves no
    // trace in either.
    if (index < 0 || old == nullptr || ! domain::isAvailableInsertEffectType (type))
        return;

    const auto key = describeInsertTargetForLog (context.session, target);
    const auto label = typeLabel (type);
    const auto stepName = "Change " + insertDisplayName (*old).toUpperCase() + " insert to " + label.toUpperCase() +
                          " on " + describeInsertTargetForUndo (context.session, target);
    writeInsertLoadLog ("internal replace target=" + key + " effect=" + toJuceString (effectId) + " type=" + label);
    if (! runProjectEditStep (context.editTransactions, stepName,
                              [&] { return context.session.replaceInsert (target, effectId, type); }))
    {
        writeInsertLoadLog ("internal replace failed target=" + key + " effect=" + toJuceString (effectId) +
                            " type=" + label);
        return;
    }

    // Looked up by position and not by effectId, since the replacement keeps the place but its id
    // is read afresh. The second of three inserts is at index 1 before and after.
    const auto* replacement = findInsertAt (context.session, target, index);

    if (replacement == nullptr)
    {
        writeInsertLoadLog ("internal replace missing-chain target=" + key);
        return;
    }

    const auto newId = replacement->id;
    writeInsertLoadLog ("internal replace done target=" + key + " effect=" + toJuceString (newId));
    openInsertEffectEditor (target, insertTargetShortLabel (context.session, target), newId);
}

void DesktopInsertFlows::replaceInsertWithExternalPlugin (const runtime::MixerInsertTarget& target,
                                                          const std::string& effectId,
                                                          domain::ExternalPluginInsertState state)
{
    const auto index = indexOfInsert (target, effectId);
    const auto* old = findInsertEffect (context.session, target, effectId);

    // The same early exit as for an internal effect, with the plug-in state's own validity test in
    // place of the type's.
    if (index < 0 || old == nullptr || ! state.isValid())
        return;

    const auto key = describeInsertTargetForLog (context.session, target);
    // This text and the log line below read state and old, so they have to be made before the
    // step, which moves state away and replaces the insert.
    const auto stepName = "Change " + insertDisplayName (*old).toUpperCase() + " insert to " + pluginStepName (state) +
                          " on " + describeInsertTargetForUndo (context.session, target);
    writeInsertLoadLog ("external replace target=" + key + " effect=" + toJuceString (effectId) +
                        " plugin=" + describePluginForLog (state));
    // Held to the end of the method, so the flag covers the chain change, the priming and the
    // opening of the window. Set any later, the change itself would run without it.
    const InsertLoadScope loading (context.insertChangeInProgress);

    // The lambda moves state into the session, so it is good for one run, and state must not be
    // read after this call. The log line further down uses the stored insert's plug-in instead.
    if (! runProjectEditStep (
            context.editTransactions, stepName,
            [&] { return context.session.replaceExternalPluginInsert (target, effectId, std::move (state)); }))
    {
        writeInsertLoadLog ("external replace failed target=" + key + " effect=" + toJuceString (effectId));
        return;
    }

    const auto* replaced = findInsertAt (context.session, target, index);

    if (replaced == nullptr)
    {
        writeInsertLoadLog ("external replace missing-chain target=" + key);
        return;
    }

    // A full copy, because priming and the window need both the id and the plug-in state, and a
    // bypass step recorded from the window replaces the chain that replaced points into.
    const auto replacement = *replaced;
    writeInsertLoadLog ("external replace done target=" + key + " effect=" + toJuceString (replacement.id) +
                        " plugin=" + describePluginForLog (replacement.plugin));
    primeAndOpenPluginInsert (target, replacement);
}

void DesktopInsertFlows::addExternalPluginInsert (const runtime::MixerInsertTarget& target,
                                                  domain::ExternalPluginInsertState state)
{
    const auto key = describeInsertTargetForLog (context.session, target);
    writeInsertLoadLog ("external choose target=" + key + " plugin=" + describePluginForLog (state));

    // Built while state is still whole, as the step below moves it into the session.
    const auto stepName =
        "Add " + pluginStepName (state) + " insert to " + describeInsertTargetForUndo (context.session, target);
    // Stays set through priming and opening too, not only for the add.
    const InsertLoadScope loading (context.insertChangeInProgress);

    if (! runProjectEditStep (context.editTransactions, stepName,
                              [&] { return context.session.addExternalPluginInsert (target, std::move (state)); }))
    {
        writeInsertLoadLog ("external add failed target=" + key);
        return;
    }

    // The plug-in was appended, so -1 picks it: in a chain that held two inserts, it is at
    // position 2.
    const auto* added = findInsertAt (context.session, target, -1);

    if (added == nullptr)
    {
        writeInsertLoadLog ("external add missing-chain target=" + key);
        return;
    }

    // Copied for the same reason as in the replace: the steps that follow must not lean on a
    // pointer into the chain.
    const auto insert = *added;
    writeInsertLoadLog ("external add done target=" + key + " effect=" + toJuceString (insert.id) +
                        " plugin=" + describePluginForLog (insert.plugin));
    primeAndOpenPluginInsert (target, insert);
}

// Works in two stages on the caller's copy of the insert. The window is tried only after the
// plug-in has loaded, so one call reports at most one problem. The undo step is already committed,
// and neither failure takes the insert out again.
void DesktopInsertFlows::primeAndOpenPluginInsert (const runtime::MixerInsertTarget& target,
                                                   const domain::InsertEffectState& insert)
{
    const auto effectText = toJuceString (insert.id);
    writeInsertLoadLog ("external prime begin effect=" + effectText);
    const auto primed = context.pluginHost.primeInsert (insert.id, insert.plugin);
    writeInsertLoadLog ("external prime done effect=" + effectText + loadOutcomeText (primed));

    if (! primed.loaded)
    {
        context.showPluginLoadProblem (insert, primed);
        return;
    }

    if (const auto opened = openExternalPluginWindow (target, insert); ! opened.loaded)
        context.showPluginLoadProblem (insert, opened);
}

// Chooses the editor by the kind of insert. The label is used only for the internal effect window;
// the plug-in path ignores it.
void DesktopInsertFlows::openInsertEffectEditor (const runtime::MixerInsertTarget& target, const juce::String& label,
                                                 const std::string& effectId)
{
    if (const auto* insert = findInsertEffect (context.session, target, effectId);
        insert != nullptr && insert->isExternalPlugin())
    {
        // A copy: the bypass step the window may record replaces the chain the pointer is in.
        const auto copy = *insert;

        if (const auto result = openExternalPluginWindow (target, copy); ! result.loaded)
            context.showPluginLoadProblem (copy, result);

        return;
    }

    auto& editor = context.effectEditor();
    // Set on each opening, so the window covers the player area as it is now and not as it was
    // last time.
    editor.setBounds (context.playerBounds());
    editor.showForInsert (target, label, effectId);
}

ExternalPluginLoadResult DesktopInsertFlows::openExternalPluginWindow (const runtime::MixerInsertTarget& target,
                                                                       const domain::InsertEffectState& insert)
{
    // Copies for the callback below, which can run long after this method has returned and its
    // insert reference has ended.
    const auto upperName = pluginStepName (insert.plugin);
    const auto insertId = insert.id;

    // One step per accepted switch; a refused one (the project's active insert limit) leaves
    // none and the window's switch as it was.
    auto onBypassChanged = [this, target, insertId, upperName] (bool bypassed)
    {
        // The step has to be open before the session changes. With a plug-in name of COMP,
        // switching bypass on gives "Bypass COMP insert" and switching it off gives "Enable COMP
        // insert".
        context.editTransactions.beginProjectEdit ((bypassed ? "Bypass " : "Enable ") + upperName + " insert");

        if (context.session.setInsertBypassed (target, insertId, bypassed))
        {
            context.editTransactions.commitProjectEdit();
            return true;
        }

        // Closes the step begun above when the session refuses the switch; without it the step
        // would stay open and could take in later edits.
        context.editTransactions.cancelProjectEdit();
        return false;
    };

    const auto result = context.pluginHost.showEditorForInsert (insert.id, insert.plugin, insert.bypassed,
                                                                std::move (onBypassChanged), context.togglePlayback);

    // Logged here so that the first opening after priming and a later one through
    // openInsertEffectEditor() leave the same line.
    writeInsertLoadLog ("external editor result effect=" + toJuceString (insert.id) + loadOutcomeText (result));
    return result;
}

} // namespace qo::desktop
