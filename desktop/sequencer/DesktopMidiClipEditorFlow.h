#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

class DesktopEditTransactions;
class DesktopMidiClipEditor;
class DesktopTimelineWorkspace;
class DesktopWorkspaceWindowFlow;

/**
    The song's MIDI clip editor on the main window's lower pane: a hidden child of the player
    right above the lower workspace host, shown in the host's place while a clip is open. Its
    gestures are sequencer undo steps; an undo or redo reloads it.

    Message thread only; what the context references outlives the flow.
*/
class DesktopMidiClipEditorFlow
{
public:
    struct Context
    {
        ui::ThemeSettings& theme;
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopEditTransactions& editTransactions;
        DesktopWorkspaceWindowFlow& workspaceWindow;
        /** The player the editor is a child of, and the host it lies right above. */
        juce::Component& player;
        juce::Component& lowerWorkspaceHost;
        /** The song page; null while the timeline slot holds something else. */
        std::function<DesktopTimelineWorkspace*()> findTimelineWorkspace;
        /** The player's layout, redone when the editor shows or hides. */
        std::function<void()> relayout;
    };

    explicit DesktopMidiClipEditorFlow (Context context);
    ~DesktopMidiClipEditorFlow();

    /** The timeline's request: the editor shows that clip in place of the lower workspace (the
        lower pane shown again first, without a step); false, and nothing, for a clip the
        arrangement lacks. */
    bool openMidiClipEditor (std::uint64_t midiClipId);
    /** Only while a clip is open and the editor visible: the clip forgotten, the editor hidden,
        the lower workspace back; the timeline takes the keyboard focus when asked. */
    void closeMidiClipEditor (bool giveFocus);
    bool isMidiClipEditorOpen() const noexcept;
    DesktopMidiClipEditor& getMidiClipEditor() noexcept { return *editor; }

    /** The editor on the lower pane; whether it shows there (the host is hidden then). */
    bool placeMidiClipEditor (juce::Rectangle<int> lowerPane, bool lowerPaneVisible);
    void refreshAfterUndoRedo();

private:
    Context context;
    std::unique_ptr<DesktopMidiClipEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (DesktopMidiClipEditorFlow)
};

} // namespace qo::desktop
