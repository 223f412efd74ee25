/*
 * Carries a chosen effect from the insert chooser into a mixer chain and on to its editor. The
 * chooser's callbacks lead to an add or a replace method, which runs the session change as a
 * project edit step, reads the resulting insert back from the chain and opens its editor. Internal
 * effects go to the shared editor modal, while plug-ins are first primed in the plug-in host and
 * then get a window of their own. The flows share the session, the edit transactions and a flag
 * that marks a plug-in insert change in progress. Pointers into a chain are used briefly, and an
 * id or a copy is taken before an editor opens.
 */
#include "desktop/controller/DesktopPlayerComponentImpl.h"

#include "desktop/controller/DesktopPluginSlotKeys.h"
#include "desktop/controller/InsertLoadNames.h"
#include "desktop/mixer/InsertEffectNames.h"
#include "desktop/undo/ProjectEditStep.h"
#include "domain/InsertEffectCatalogue.h"
#include "project/Utf8Text.h"

// The controller's insert flows: an internal effect or a plug-in added to a channel's chain, an
// insert replaced by either, and the editor of an insert opened. Each add and each replace is
// one undo step, committed before a plug-in is primed or an editor opens, so a plug-in that
// fails to load leaves the insert and its step for the user to remove or undo. Message thread.
namespace qo::desktop
{

using project::toJuceString;

namespace
{
    juce::String typeLabel (domain::InsertEffectType type)
    {
        return toJuceString (domain::insertEffectTypeLabel (type));
    }

    // The leading space lets the text be appended straight to a log line that already names the
    // effect.
    juce::String loaded (const ExternalPluginLoadResult& result)
    {
        return " loaded=" + juce::String (result.loaded ? "1" : "0") + " message=" + toJuceString (result.message);
    }

    /** The insert at `index` of the target's chain, its last for -1; null when there is none. */
    const domain::InsertEffectState* findInsertAt (const runtime::ProjectSession& session,
                                                   const runtime::MixerInsertTarget& target, int index)
    {
        const auto* chain = session.findInsertChain (target);

        // An empty chain has to leave here: below, size() - 1 is unsigned and would wrap round to
        // a huge position.
        if (chain == nullptr || chain->empty())
            return nullptr;

        // In a chain of three, -1 gives position 2, the last insert, and 3 fails the bound check
        // and gives null. The returned pointer is into the session's chain, so it must not be held
        // across a change to that chain.
        const auto position = index < 0 ? chain->size() - 1 : static_cast<std::size_t> (index);
        return position < chain->size() ? &(*chain)[position] : nullptr;
    }
} // namespace

// Keeps the flag's earlier value instead of assuming false, so scopes can nest: an inner scope
// puts back true and the outer one then puts back false.
DesktopPlayerComponent::Impl::InsertLoadScope::InsertLoadScope (Impl& ownerToMark)
    : owner (ownerToMark)
    , previous (ownerToMark.insertChangeInProgress)
{
    owner.insertChangeInProgress = true;
}

// Being a destructor, this also runs on the early returns of the plug-in flows, so a failed add or
// replace cannot leave the flag set.
DesktopPlayerComponent::Impl::InsertLoadScope::~InsertLoadScope()
{
    owner.insertChangeInProgress = previous;
}

// Connects the chooser's four outcomes to the add and replace methods. Target, insert id and
// plug-in state arrive by value, so the flow owns them for the whole call, even if the chooser
// changes its own fields meanwhile.
void DesktopPlayerComponent::Impl::wireInsertFlows()
{
    insertEffectChooser.onInternalEffectChosen =
        [this] (runtime::MixerInsertTarget target, domain::InsertEffectType type)
    { addInternalInsertEffect (target, type); };
    insertEffectChooser.onInternalEffectReplacementChosen =
        [this] (runtime::MixerInsertTarget target, std::string insertId, domain::InsertEffectType type)
    { replaceInsertWithInternalEffect (target, insertId, type); };
    insertEffectChooser.onPluginEffectChosen =
        [this] (runtime::MixerInsertTarget target, domain::ExternalPluginInsertState state)
    { addExternalPluginInsert (target, std::move (state)); };
    insertEffectChooser.onPluginEffectReplacementChosen =
        [this] (runtime::MixerInsertTarget target, std::string insertId, domain::ExternalPluginInsertState state)
    { replaceInsertWithExternalPlugin (target, insertId, std::move (state)); };
}

// Hands the workspace host its entries into these flows: two open the chooser, to add or to
// replace, and the third opens the editor of an existing insert by its id.
void DesktopPlayerComponent::Impl::fillInsertFlowCallbacks (DesktopWorkspaceHostCallbacks& callbacks)
{
    callbacks.showInsertEffectChooser = [this] (runtime::MixerInsertTarget target, juce::String title)
    { showInsertEffectChooser (target, title); };
    callbacks.showReplaceInsertEffectChooser =
        [this] (runtime::MixerInsertTarget target, juce::String title, std::string insertId)
    { showReplaceInsertEffectChooser (target, title, insertId); };
    callbacks.openInsertEffectEditor =
        [this] (runtime::MixerInsertTarget target, juce::String label, std::string effectId)
    { openInsertEffectEditor (target, label, effectId); };
}

// Gives the position of the first insert with this id, and -1 both when the target has no chain
// and when no insert matches. The replace flows note this position before the edit and use it
// afterwards to find the new insert.
int DesktopPlayerComponent::Impl::indexOfInsert (const runtime::MixerInsertTarget& target,
                                                 const std::string& effectId) const
{
    if (const auto* chain = session.findInsertChain (target))
        for (std::size_t i = 0; i < chain->size(); ++i)
            if ((*chain)[i].id == effectId)
                return static_cast<int> (i);

    return -1;
}

// Adds the effect through the session, then takes the last insert of the chain as the new one and
// opens its editor. When the session refuses, the flow ends after a log line and no editor opens.
void DesktopPlayerComponent::Impl::addInternalInsertEffect (const runtime::MixerInsertTarget& target,
                                                            domain::InsertEffectType type)
{
    const auto key = describeInsertTargetForLog (session, target);
    const auto label = typeLabel (type);
    writeInsertLoadLog ("internal choose target=" + key + " type=" + label);

    // The add is a step of its own: an undo of an older step then puts the insert back with
    // the rest of the project instead of losing it.
    if (! runProjectEditStep (editTransactions,
                              "Add " + label.toUpperCase() + " insert to " +
                                  describeInsertTargetForUndo (session, target),
                              [&] { return session.addInsertEffect (target, type); }))
    {
        writeInsertLoadLog ("internal add failed target=" + key + " type=" + label);
        return;
    }

    // The step reports just success or failure, so the new insert has to be looked up: -1 asks for
    // the end of the chain.
    const auto* added = findInsertAt (session, target, -1);

    if (added == nullptr)
    {
        writeInsertLoadLog ("internal add missing-chain target=" + key);
        return;
    }

    // A copy of the id, since the pointer and its string live in the chain and opening an editor
    // may lead to edits of that chain.
    const auto insertId = added->id;
    writeInsertLoadLog ("internal add done target=" + key + " effect=" + toJuceString (insertId));
    openInsertEffectEditor (target, insertTargetShortLabel (session, target), insertId);
}

// Swaps the insert in place for an internal effect. The old id finds the insert before the edit,
// and its position finds the replacement afterwards, so nothing here depends on the old id still
// being in the chain.
void DesktopPlayerComponent::Impl::replaceInsertWithInternalEffect (const runtime::MixerInsertTarget& target,
                                                                    const std::string& effectId,
                                                                    domain::InsertEffectType type)
{
    const auto index = indexOfInsert (target, effectId);
    const auto* old = findInsertEffect (session, target, effectId);

    // These cases end before a step is begun, so an insert that has gone meanwhile, or an effect
    // type that is not available, leaves the undo history untouched.
    if (index < 0 || old == nullptr || ! domain::isAvailableInsertEffectType (type))
        return;

    const auto key = describeInsertTargetForLog (session, target);
    const auto label = typeLabel (type);
    // Built before the edit runs, because `old` points into the chain that the replacement changes
    // and must not be read afterwards.
    const auto stepName = "Change " + insertDisplayName (*old).toUpperCase() + " insert to " + label.toUpperCase() +
                          " on " + describeInsertTargetForUndo (session, target);
    writeInsertLoadLog ("internal replace target=" + key + " effect=" + toJuceString (effectId) + " type=" + label);
    if (! runProjectEditStep (editTransactions, stepName,
                              [&] { return session.replaceInsert (target, effectId, type); }))
    {
        writeInsertLoadLog ("internal replace failed target=" + key + " effect=" + toJuceString (effectId) +
                            " type=" + label);
        return;
    }

    // The replacement is expected at the position the old insert had: if the old one was at index
    // 1 of three, index 1 is read again, not the end of the chain.
    const auto* replacement = findInsertAt (session, target, index);

    if (replacement == nullptr)
    {
        writeInsertLoadLog ("internal replace missing-chain target=" + key);
        return;
    }

    const auto newId = replacement->id;
    writeInsertLoadLog ("internal replace done target=" + key + " effect=" + toJuceString (newId));
    openInsertEffectEditor (target, insertTargetShortLabel (session, target), newId);
}

// Swaps the insert for a plug-in by the same position lookup as the internal replace, but goes on
// to priming and the plug-in window. An invalid plug-in state is turned away before a step is
// begun.
void DesktopPlayerComponent::Impl::replaceInsertWithExternalPlugin (const runtime::MixerInsertTarget& target,
                                                                    const std::string& effectId,
                                                                    domain::ExternalPluginInsertState state)
{
    const auto index = indexOfInsert (target, effectId);
    const auto* old = findInsertEffect (session, target, effectId);

    if (index < 0 || old == nullptr || ! state.isValid())
        return;

    const auto key = describeInsertTargetForLog (session, target);
    // Both names are needed now: the edit below changes the chain `old` points into and moves
    // `state` away.
    const auto stepName = "Change " + insertDisplayName (*old).toUpperCase() + " insert to " + pluginStepName (state) +
                          " on " + describeInsertTargetForUndo (session, target);
    writeInsertLoadLog ("external replace target=" + key + " effect=" + toJuceString (effectId) +
                        " plugin=" + describePluginForLog (state));
    // Lives until the method returns, so the flag covers the edit, the priming and the opening of
    // the window, not just the change to the chain.
    const InsertLoadScope loading (*this);

    // The edit moves `state` into the session call. From here on the plug-in's details have to
    // come from the insert in the chain, as the log line after the edit does.
    if (! runProjectEditStep (editTransactions, stepName,
                              [&]
                              { return session.replaceExternalPluginInsert (target, effectId, std::move (state)); }))
    {
        writeInsertLoadLog ("external replace failed target=" + key + " effect=" + toJuceString (effectId));
        return;
    }

    const auto* replaced = findInsertAt (session, target, index);

    if (replaced == nullptr)
    {
        writeInsertLoadLog ("external replace missing-chain target=" + key);
        return;
    }

    // A whole copy, not just the id: priming and the window need the plug-in state too, and a
    // bypass step recorded by the window may replace the chain.
    const auto replacement = *replaced;
    writeInsertLoadLog ("external replace done target=" + key + " effect=" + toJuceString (replacement.id) +
                        " plugin=" + describePluginForLog (replacement.plugin));
    primeAndOpenPluginInsert (target, replacement);
}

// Appends a plug-in to the chain. It makes no validity check of its own, unlike the replace, and
// relies on the session's answer: a refusal is logged and ends the flow before priming.
void DesktopPlayerComponent::Impl::addExternalPluginInsert (const runtime::MixerInsertTarget& target,
                                                            domain::ExternalPluginInsertState state)
{
    const auto key = describeInsertTargetForLog (session, target);
    writeInsertLoadLog ("external choose target=" + key + " plugin=" + describePluginForLog (state));

    // Made before the edit, whose lambda moves `state` away.
    const auto stepName =
        "Add " + pluginStepName (state) + " insert to " + describeInsertTargetForUndo (session, target);
    // Set before the edit and kept through priming and the opening of the window, as in the
    // replace flow.
    const InsertLoadScope loading (*this);

    if (! runProjectEditStep (editTransactions, stepName,
                              [&] { return session.addExternalPluginInsert (target, std::move (state)); }))
    {
        writeInsertLoadLog ("external add failed target=" + key);
        return;
    }

    const auto* added = findInsertAt (session, target, -1);

    if (added == nullptr)
    {
        writeInsertLoadLog ("external add missing-chain target=" + key);
        return;
    }

    // Copied for the same reason as in the replace flow: the calls below must not depend on a
    // pointer into the chain.
    const auto insert = *added;
    writeInsertLoadLog ("external add done target=" + key + " effect=" + toJuceString (insert.id) +
                        " plugin=" + describePluginForLog (insert.plugin));
    primeAndOpenPluginInsert (target, insert);
}

// Loads the plug-in in the host and, if that worked, opens its window. Either stage can fail, and
// a failure is shown to the user while the insert stays in the chain. It runs inside the caller's
// InsertLoadScope.
void DesktopPlayerComponent::Impl::primeAndOpenPluginInsert (const runtime::MixerInsertTarget& target,
                                                             const domain::InsertEffectState& insert)
{
    const auto effectText = toJuceString (insert.id);
    writeInsertLoadLog ("external prime begin effect=" + effectText);
    const auto primed = pluginHost.primeInsert (insert.id, insert.plugin);
    writeInsertLoadLog ("external prime done effect=" + effectText + loaded (primed));

    // A plug-in that did not load has no window to open, so the load message is shown once and the
    // second stage is skipped.
    if (! primed.loaded)
    {
        showPluginLoadProblem (insert, primed);
        return;
    }

    if (const auto opened = openExternalPluginWindow (target, insert); ! opened.loaded)
        showPluginLoadProblem (insert, opened);
}

// Chooses the editor by the kind of insert: a plug-in gets its host window, anything else the
// shared modal. An id that finds no insert also takes the modal path, with the id passed on as it
// came.
void DesktopPlayerComponent::Impl::openInsertEffectEditor (const runtime::MixerInsertTarget& target,
                                                           const juce::String& label, const std::string& effectId)
{
    if (const auto* insert = findInsertEffect (session, target, effectId);
        insert != nullptr && insert->isExternalPlugin())
    {
        // A copy: the bypass step the window may record replaces the chain the pointer is in.
        const auto copy = *insert;

        if (const auto result = openExternalPluginWindow (target, copy); ! result.loaded)
            showPluginLoadProblem (copy, result);

        return;
    }

    // The bounds are set on each opening, so the modal covers the component at its present size.
    insertEffectEditorModal->setBounds (getLocalBounds());
    insertEffectEditorModal->showForInsert (target, label, effectId);
}

// Opens the plug-in's window and returns the host's result without showing a problem itself; both
// callers do that. It also gives the window its handlers for bypass and for starting or stopping
// playback.
ExternalPluginLoadResult
DesktopPlayerComponent::Impl::openExternalPluginWindow (const runtime::MixerInsertTarget& target,
                                                        const domain::InsertEffectState& insert)
{
    const auto upperName = pluginStepName (insert.plugin);
    // Id and name are copied for the bypass handler, which may run long after this call, when
    // `insert` no longer exists. The handler finds the insert again by target and id.
    const auto insertId = insert.id;

    // One step per accepted switch; a refused one (the project's active insert limit) leaves
    // none and the window's switch as it was.
    auto onBypassChanged = [this, target, insertId, upperName] (bool bypassed)
    {
        // The step is opened before the session is changed and closed on both paths, by commit or
        // by cancel, so a refused switch cannot leave an edit open. The returned bool tells the
        // window whether the switch was accepted.
        beginProjectEdit ((bypassed ? "Bypass " : "Enable ") + upperName + " insert");

        if (session.setInsertBypassed (target, insertId, bypassed))
        {
            commitProjectEdit();
            return true;
        }

        cancelProjectEdit();
        return false;
    };

    const auto result =
        pluginHost.showEditorForInsert (insert.id, insert.plugin, insert.bypassed, std::move (onBypassChanged),
                                        [this] { return transportRecording->togglePlayback(); });

    writeInsertLoadLog ("external editor result effect=" + toJuceString (insert.id) + loaded (result));
    return result;
}

} // namespace qo::desktop
