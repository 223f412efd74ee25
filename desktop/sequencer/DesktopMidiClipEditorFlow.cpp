/*
 * Ties the clip editor to its surroundings: it builds the editor as a child of the player, routes
 * its gestures into sequencer edits and opens, places and closes it. Opening and closing both
 * change the editor's clip and visibility first and ask for a new layout afterwards. Placing then
 * decides visibility again from the pane and the held clip, so the clip id is the state that
 * matters.
 */
#include "desktop/sequencer/DesktopMidiClipEditorFlow.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/DesktopMidiClipEditor.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/workspace/DesktopWorkspaceWindowFlow.h"

namespace qo::desktop
{

// `context` is declared before `editor`, so it is already filled when the editor is built from it;
// `contextToUse` has been moved from by then.
DesktopMidiClipEditorFlow::DesktopMidiClipEditorFlow (Context contextToUse)
    : context (std::move (contextToUse))
    , editor (std::make_unique<DesktopMidiClipEditor> (context.theme, context.session))
{
    editor->setAuditionEngine (&context.engine);
    editor->onCloseRequested = [this] { closeMidiClipEditor (true); };
    editor->onBeginEdit = [this] (const juce::String& stepName)
    { context.editTransactions.beginSequencerEdit (stepName); };
    editor->onEndEdit = [this] { context.editTransactions.commitSequencerEdit(); };
    editor->onClipEdited = [this]
    {
        if (auto* page = context.findTimelineWorkspace())
            page->getTrackArea().repaint();
    };
    // One index above the host puts the editor directly in front of it, and `addChildComponent`
    // leaves it invisible until a clip opens.
    context.player.addChildComponent (*editor,
                                      context.player.getIndexOfChildComponent (&context.lowerWorkspaceHost) + 1);
}

// Defined here, where the editor's type is complete, because the header only forward-declares what
// the `unique_ptr` deletes.
DesktopMidiClipEditorFlow::~DesktopMidiClipEditorFlow() = default;

bool DesktopMidiClipEditorFlow::openMidiClipEditor (std::uint64_t midiClipId)
{
    // Checked before anything changes, so a refused request leaves the layout and any open clip as
    // they were.
    if (midiClipId == 0 || context.engine.getArrangement().findMidiClip (midiClipId) == nullptr)
        return false;

    // The editor takes the main window's lower pane: a detached or hidden workspace gives it
    // back first, as a layout change of its own and not an undo step.
    auto& window = context.workspaceWindow;

    if (window.isLowerWorkspaceHidden())
    {
        auto state = window.getWorkspaceWindowState();
        state.detached = false;
        state.collapsed = false;
        window.applyWorkspaceWindowState (state, true);
    }

    // The clip must be set before the relayout, since `placeMidiClipEditor` hides an editor that
    // holds none.
    editor->setMidiClip (midiClipId);
    editor->setVisible (true);
    context.relayout();
    editor->toFront (false);

    // JUCE expects a component to be showing before it grabs the focus.
    if (editor->isShowing())
        editor->grabKeyboardFocus();

    return true;
}

void DesktopMidiClipEditorFlow::closeMidiClipEditor (bool giveFocus)
{
    if (! isMidiClipEditorOpen())
        return;

    // Forgotten before the relayout, so that a placement during it reports false.
    editor->closeMidiClip();
    editor->setVisible (false);
    context.relayout();
    context.lowerWorkspaceHost.repaint();

    if (auto* page = context.findTimelineWorkspace())
    {
        page->repaint();

        if (giveFocus && page->isShowing())
            page->getTrackArea().grabKeyboardFocus();
    }
}

bool DesktopMidiClipEditorFlow::isMidiClipEditorOpen() const noexcept
{
    // A clip still held while the pane is hidden counts as not open, so closing leaves it in
    // place.
    return editor->hasMidiClip() && editor->isVisible();
}

bool DesktopMidiClipEditorFlow::placeMidiClipEditor (juce::Rectangle<int> lowerPane, bool lowerPaneVisible)
{
    editor->setBounds (lowerPane);
    const auto shown = lowerPaneVisible && editor->hasMidiClip();
    editor->setVisible (shown);
    return shown;
}

void DesktopMidiClipEditorFlow::refreshAfterUndoRedo()
{
    editor->refreshFromTimelineClip();
}

} // namespace qo::desktop
