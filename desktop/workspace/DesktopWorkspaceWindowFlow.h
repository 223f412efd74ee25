#pragma once

#include "desktop/workspace/DesktopWorkspaceWindowState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
class ApplicationProperties;
}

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

class DesktopDetachedWorkspaceWindow;
class DesktopLowerWorkspaceHost;
class DesktopTransportFooter;
class DesktopUndoHistory;
class DesktopWorkspaceModeBar;
enum class DesktopWorkspacePane : int;

/**
    Where the lower workspace lives: embedded under the song timeline or detached into a window
    of its own, hidden or shown. One record says so; every change goes through
    `applyWorkspaceWindowState`, which brings the main window, the mode bar and the detached
    window in line with it, and the gestures that change it are undo steps. The record is stored
    in the settings file on every change a gesture makes.

    Message thread only. Everything in the context outlives it; the detached window goes with it
    (its last bounds stored while the settings still exist).
*/
class DesktopWorkspaceWindowFlow
{
public:
    struct Context
    {
        ui::ThemeSettings& theme;
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        DesktopUndoHistory& undoHistory;
        juce::ApplicationProperties& properties;
        /** The main window's lower workspace. */
        DesktopLowerWorkspaceHost& lowerWorkspaceHost;
        /** The controller's alive flag: the detached window's posted close request checks it. */
        std::shared_ptr<std::atomic<bool>> alive;
        /** The main window's mode bar; null while its slot holds another component. */
        std::function<DesktopWorkspaceModeBar*()> modeBar;
        /** The main window laid out again (a lower pane shown or hidden). */
        std::function<void()> layOut;
        /** A gesture closes the song's MIDI clip editor first. */
        std::function<void()> closeMidiClipEditor;
        /** The page the main window's lower workspace shows now. */
        std::function<Page()> currentLowerPage;
        /** A pane of the detached window gets the controller's callbacks, pages and assets. */
        std::function<void (DesktopLowerWorkspaceHost&)> preparePaneHost;
        /** The detached window's transport footer gets the controller's STOP, PLAY and REC. */
        std::function<void (DesktopTransportFooter&)> wireTransportFooter;
    };

    explicit DesktopWorkspaceWindowFlow (Context context);
    ~DesktopWorkspaceWindowFlow();

    /** The mode bar's workspace toggles, then the stored layout read and applied. */
    void start();
    /** Closes the detached window, its last bounds stored. */
    void closeDetachedWorkspaceWindow();

    const DesktopWorkspaceWindowState& getWorkspaceWindowState() const noexcept { return state; }
    /** The detached window while the record asks for one shown; else null. */
    DesktopDetachedWorkspaceWindow* getDetachedWorkspaceWindow() const noexcept { return detachedWindow.get(); }
    /** The host whose pads page is on screen: the detached window's (its top pane, or its
        bottom pane when only that shows a pads page) while it exists, else the main window's. */
    DesktopLowerWorkspaceHost& lowerWorkspaceHostInUse() const;
    /** Detached or collapsed: the main window shows no lower pane. */
    bool isLowerWorkspaceHidden() const noexcept { return state.detached || state.collapsed; }

    /** Reads the stored layout into the record; unreadable values keep what it held. */
    void loadWorkspaceLayout();
    /** Writes the record to the settings file and saves it. */
    void saveWorkspaceLayout();
    /** Makes `state` (its ratio clamped) the record and brings the main window, the mode bar
        and the detached window in line with it; saves the layout when asked. Always true (the
        undo steps apply through it). */
    bool applyWorkspaceWindowState (const DesktopWorkspaceWindowState& state, bool save);
    /** Each one undo step, saved; detaching while detached and attaching while attached do
        nothing. */
    void detachWorkspaceWindow();
    void attachWorkspaceWindow();
    void toggleWorkspaceVisibility();
    void setDetachedWorkspacePanePage (DesktopWorkspacePane pane, Page page);
    /** The detached splitter's drag from one ratio to another: one step, saved. */
    void changeDetachedWorkspaceSplit (float startRatio, float endRatio);
    /** The detached split set to a ratio (clamped) as one step, saved. */
    void setDetachedWorkspaceSplit (float ratio);
    /** One step from `before` to `after` under the name, unless the two are the same. */
    void recordWorkspaceWindowStateChange (const DesktopWorkspaceWindowState& before,
                                           const DesktopWorkspaceWindowState& after, const juce::String& stepName);
    /** A page chosen for the main window's lower workspace while attached. */
    void noteEmbeddedPageChosen (Page page);

    /** The record as the tools answer it. */
    juce::var workspaceWindowStateJson() const;
    /** The tools' pane page: "top"/"left" or "bottom"/"right" and a page key; refused for any
        other pane or page. */
    juce::var setWorkspacePanePageForTool (const juce::String& pane, const juce::String& page);

private:
    void ensureDetachedWorkspaceWindow();
    void storeDetachedWindowBounds (juce::Rectangle<int> bounds);
    /** Copies the record, lets `change` edit the copy (false: no change at all), applies it
        with saving and records the step. */
    void changeWorkspaceWindowState (const std::function<bool (DesktopWorkspaceWindowState&)>& change,
                                     const juce::String& stepName);

    Context context;
    DesktopWorkspaceWindowState state;
    // After the record: it goes first, storing its last bounds into the record.
    std::unique_ptr<DesktopDetachedWorkspaceWindow> detachedWindow;

    JUCE_DECLARE_NON_COPYABLE (DesktopWorkspaceWindowFlow)
};

} // namespace qo::desktop
