#pragma once

#include "desktop/effects/EffectWindowControls.h"
#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

/*
    The window of a hosted plug-in's own editor: a 44-pixel title strip
    (Close, the plug-in's name, BYPASS for inserts, PIN) above the editor,
    a grip in the bottom-right corner, keys forwarded to the application
    (Space plays), and internal drags handed over to native file drags. The
    plug-in host creates, shows, reuses and destroys these (one per effect
    id); closing only hides the window and asks the host to destroy it on
    its next tick, with the plug-in's processing paused meanwhile.

    A plug-in without an editor, or whose editor fails, gets JUCE's generic
    parameter editor; every call into the plug-in is guarded and logged.
    Message thread only.
*/
namespace qo::desktop
{

/** The processor's name, trimmed; "External Plugin" when empty or when asking throws (logged
    with the context). */
juce::String processorDisplayName (juce::AudioProcessor& processor, const juce::String& context);

/** The plug-in's own editor, else the generic editor, else null (each failure logged). */
std::unique_ptr<juce::AudioProcessorEditor> createEditorForProcessor (juce::AudioProcessor& processor);

class PluginEditorWindow final : public juce::DocumentWindow
{
public:
    static constexpr int stripHeight = 44;
    static constexpr int fallbackWidth = 720;
    static constexpr int fallbackHeight = 420;
    static constexpr int minimumWidth = 360;
    static constexpr int minimumHeight = 264;
    static constexpr int maximumSize = 4096;
    static constexpr int nativeDragPauseMilliseconds = 5000;
    /** The title shrinks down to this share of its type before it is shortened. */
    static constexpr float titleSmallestFraction = 0.72f;

    /** The window's first size: the editor's (720 x 420 without one) with the strip above,
        never below the window's own minimum, so that a small editor's window still has room
        for its title beside BYPASS and PIN. */
    static juce::Point<int> initialSize (const juce::AudioProcessorEditor* editor);
    static juce::Font titleFont();

    using PluginWindowToggle = effects::EffectWindowToggle;
    using PluginWindowControlButton = effects::EffectWindowCloseButton;

    struct Callbacks
    {
        /** Asks to set the insert's bypass; true when accepted. Empty: an instrument, no BYPASS. */
        std::function<bool (bool)> onBypassChanged;
        std::function<bool()> onSpace;
        std::function<bool (const juce::KeyPress&)> onKeyPressed;
        std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)> recordUndo;
        std::function<bool (const juce::var&)> isInterestedInDrag;
        std::function<bool (const juce::var&, juce::Component&)> startNativeDrag;
        std::function<void()> raiseEditorWindows;
        std::function<void (bool)> onVisibilityChanged;
        std::function<void (const std::string&)> onCloseRequested;
    };

    class Content;
    class PinUndoAction;

    PluginEditorWindow (ui::ThemeSettings& theme, const std::string& effectId, juce::AudioProcessor& processor,
                        bool bypassed, Callbacks callbacks);
    ~PluginEditorWindow() override;

    const std::string& getEffectId() const noexcept { return effectId; }
    const juce::String& getPluginName() const noexcept { return pluginName; }
    bool isPinned() const noexcept { return pinned; }
    bool isRaised() const noexcept { return raised; }
    Content* getContent() const noexcept { return content; }

    /** Pinned (always on top while pinned or raised), the PIN switch showing it. */
    void setPinned (bool value);
    /** Kept on top for the host's hold after a drag hand-over. */
    void setRaised (bool value);
    /** Hands the old and new pin state to the undo recorder as "Change PIN to ON for <NAME> insert". */
    void recordPinUndo (bool oldPinned, bool newPinned);
    /** A reused window takes the new handlers and bypass state (BYPASS shown only with a handler). */
    void rebind (bool bypassed, std::function<bool (bool)> onBypassChanged, std::function<bool()> onSpace);

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;
    juce::BorderSize<int> getBorderThickness() override { return {}; }
    juce::BorderSize<int> getContentComponentBorder() override { return {}; }

private:
    ui::ThemeSettings& theme;
    std::string effectId;
    juce::String pluginName;
    Content* content = nullptr;
    std::function<bool (const juce::KeyPress&)> onKeyPressed;
    std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)> recordUndo;
    std::function<void (bool)> onVisibilityChanged;
    std::function<void (const std::string&)> onCloseRequested;
    bool pinned = false;
    bool raised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};

//==============================================================================
class PluginEditorWindow::Content final : public juce::Component,
                                          public juce::DragAndDropTarget,
                                          public ui::ThemeListener,
                                          public juce::KeyListener
{
public:
    class ResizeHandle;

    Content (ui::ThemeSettings& theme, PluginEditorWindow& window, const juce::String& title,
             std::unique_ptr<juce::AudioProcessorEditor> editor, bool bypassed, Callbacks callbacks);
    ~Content() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    PluginWindowToggle& getBypassToggle() noexcept { return bypassToggle; }
    PluginWindowToggle& getPinToggle() noexcept { return pinToggle; }
    PluginWindowControlButton& getCloseButton() noexcept { return closeButton; }
    ResizeHandle& getResizeHandle() noexcept { return *resizeHandle; }
    juce::Rectangle<float> getTitleArea() const noexcept { return titleArea; }
    bool isNativeDragActive() const noexcept { return nativeDragActive; }
    bool isNativeDragRefused() const noexcept { return nativeDragRefused; }

    void setHandlers (bool bypassed, std::function<bool (bool)> onBypassChanged, std::function<bool()> onSpace);
    /** After the grip let go: the editor takes the area below the strip. */
    void commitEditorResize();
    void tryStartNativeAudioDrag (const SourceDetails& details);
    /** The key rule of the window, its content and the editor: Space (no shift, ctrl or alt) plays. */
    bool handleKey (const juce::KeyPress& key);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override { tryStartNativeAudioDrag (details); }
    void itemDragMove (const SourceDetails& details) override { tryStartNativeAudioDrag (details); }
    /** A pass that could not start a file drag is over: the next pass may try again. */
    void itemDragExit (const SourceDetails&) override { nativeDragRefused = false; }
    void itemDropped (const SourceDetails&) override
    {
        nativeDragActive = false;
        nativeDragRefused = false;
    }
    bool shouldDrawDragImageWhenOver() override { return true; }

    void themeChanged() override { repaint(); }

    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool, juce::Component*) override { return false; }

private:
    friend class PluginEditorWindow;
    void togglePin();
    void toggleBypass();

    ui::ThemeSettings& theme;
    PluginEditorWindow& window;
    juce::String title;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::ComponentDragger dragger;
    PluginWindowControlButton closeButton;
    std::unique_ptr<ResizeHandle> resizeHandle;
    PluginWindowToggle bypassToggle;
    PluginWindowToggle pinToggle;
    Callbacks callbacks;
    juce::Rectangle<float> titleArea;
    bool draggingWindow = false;
    bool nativeDragActive = false;
    /** This pass over the window could not start a file drag: it is not asked again (nor
        rendered and logged again at every mouse move) until the drag leaves the window. */
    bool nativeDragRefused = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Content)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

//==============================================================================
class PluginEditorWindow::Content::ResizeHandle final : public juce::Component, public ui::ThemeListener
{
public:
    ResizeHandle (ui::ThemeSettings& theme, PluginEditorWindow& window, Content& content);
    ~ResizeHandle() override;

    /** The window bounds a grip drag by (dx, dy) from `start` gives: 360 x 264 .. 4096 x 4096. */
    static juce::Rectangle<int> resizedBounds (juce::Rectangle<int> start, int dx, int dy);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void themeChanged() override { repaint(); }

private:
    ui::ThemeSettings& theme;
    PluginEditorWindow& window;
    Content& content;
    juce::Rectangle<int> startBounds;
};

//==============================================================================
/** The Pin toggle's undo step: the change is made when recorded; false once the window is gone. */
class PluginEditorWindow::PinUndoAction final : public juce::UndoableAction
{
public:
    PinUndoAction (PluginEditorWindow& window, bool oldPinned, bool newPinned);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

private:
    bool apply (bool value);

    juce::Component::SafePointer<PluginEditorWindow> window;
    bool oldPinned;
    bool newPinned;
    bool skipFirstPerform = true;
};

} // namespace qo::desktop
