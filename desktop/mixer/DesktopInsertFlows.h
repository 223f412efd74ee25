#pragma once

#include "desktop/plugins/ExternalPluginLoadResult.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;
class DesktopExternalPluginHost;
class DesktopInsertEffectChooserModal;
class DesktopInsertEffectEditorModal;

/**
    A channel's insert chain changed from the choosers, strips and pages: an internal effect or
    a plug-in added to the chain, an insert replaced by either, and the editor of an insert
    opened. Each add and each replace is one undo step, committed before a plug-in is primed or
    an editor opens, so a plug-in that fails to load leaves the insert and its step for the user
    to remove or undo; each writes its "QO Studio insert load: " lines, and a plug-in's failure
    shows the problem overlay and is never thrown.

    Message thread only. Everything in the context outlives it.
*/
class DesktopInsertFlows
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        DesktopEditTransactions& editTransactions;
        DesktopExternalPluginHost& pluginHost;
        /** Its choices come back here. */
        DesktopInsertEffectChooserModal& chooser;
        /** Set while a plug-in insert is added or replaced: the mixer-changed resync then
            prepares no instruments. */
        bool& insertChangeInProgress;
        /** The internal effect window (made after this); the area it covers. */
        std::function<DesktopInsertEffectEditorModal&()> effectEditor;
        std::function<juce::Rectangle<int>()> playerBounds;
        /** The problem overlay for an insert's plug-in that failed to load or open. */
        std::function<void (const domain::InsertEffectState&, const ExternalPluginLoadResult&)> showPluginLoadProblem;
        /** Space in a plug-in's window: the transport's play/stop toggle. */
        std::function<bool()> togglePlayback;
    };

    explicit DesktopInsertFlows (Context context);

    /** Adds the type at the end of the target's chain as the step "Add COMP insert to GROUP A",
        then opens its editor labelled with the target's short label. */
    void addInternalInsertEffect (const runtime::MixerInsertTarget& target, domain::InsertEffectType type);
    /** The insert replaced in place by a new one of the type, as the step "Change COMP insert to
        DELAY on GROUP A"; nothing at all for an id not in the chain or a type not offered. */
    void replaceInsertWithInternalEffect (const runtime::MixerInsertTarget& target, const std::string& effectId,
                                          domain::InsertEffectType type);
    /** The same with a plug-in, then primed and its window opened. */
    void replaceInsertWithExternalPlugin (const runtime::MixerInsertTarget& target, const std::string& effectId,
                                          domain::ExternalPluginInsertState state);
    /** The plug-in added at the end of the chain as the step "Add <NAME> insert to GROUP A",
        committed before it is primed: a plug-in that fails to load keeps its insert and step. */
    void addExternalPluginInsert (const runtime::MixerInsertTarget& target, domain::ExternalPluginInsertState state);
    /** The insert's position in the target's chain; -1 without the chain or the id. */
    int indexOfInsert (const runtime::MixerInsertTarget& target, const std::string& effectId) const;
    /** Opens an insert's editor: a plug-in's own window (the problem overlay when it fails),
        else the internal effect window, which ignores an id not in the chain. */
    void openInsertEffectEditor (const runtime::MixerInsertTarget& target, const juce::String& label,
                                 const std::string& effectId);
    /** A plug-in insert's window, its BYPASS an undo step and Space the play/stop toggle; the
        result logged and returned. */
    ExternalPluginLoadResult openExternalPluginWindow (const runtime::MixerInsertTarget& target,
                                                       const domain::InsertEffectState& insert);

private:
    /** Sets the insert-change flag for its lifetime and puts the previous value back. */
    struct InsertLoadScope
    {
        explicit InsertLoadScope (bool& flag);
        ~InsertLoadScope();
        bool& flag;
        const bool previous;
    };

    /** Primes a new plug-in insert and opens its window; the problem overlay when either fails. */
    void primeAndOpenPluginInsert (const runtime::MixerInsertTarget& target, const domain::InsertEffectState& insert);

    Context context;
};

} // namespace qo::desktop
