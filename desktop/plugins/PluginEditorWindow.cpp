/*
 * Wraps a plug-in's editor in a window whose title strip, with close, bypass and pin controls, is
 * drawn by the content component. The window holds the pinned and raised states, while the content
 * owns the editor, lays it out below the strip and passes keys, drags and clicks on to callbacks.
 * The guarded helper turns an exception from plug-in code into a log line and a fallback. Pin
 * changes made with the toggle can be undone through an action that calls back into the window.
 */
#include "desktop/plugins/PluginEditorWindow.h"
#include "desktop/plugins/PluginRuntimeLog.h"

#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    /** Runs a call into plug-in code; an exception is logged as `what` and answered false. */
    template <typename Call> bool guarded (const juce::String& what, Call&& call)
    {
        // Callers pass a lambda that writes into a variable they have already set, so after an
        // exception that variable holds its default. Every type is caught because plug-in code
        // need not throw a std::exception.
        try
        {
            call();
            return true;
        }
        catch (const std::exception& exception)
        {
            writePluginRuntimeLog (what + exceptionMessagePart (&exception));
        }
        catch (...)
        {
            writePluginRuntimeLog (what);
        }

        return false;
    }

    bool isPlainSpace (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        return key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isShiftDown() && ! mods.isCtrlDown() &&
               ! mods.isAltDown();
    }
} // namespace

// A name that is blank after trimming, or a getName that throws, gives the fallback. The context
// appears only in the log line.
juce::String processorDisplayName (juce::AudioProcessor& processor, const juce::String& context)
{
    juce::String name;
    guarded ("processor name exception context=" + context, [&] { name = processor.getName().trim(); });
    return name.isNotEmpty() ? name : juce::String ("External Plugin");
}

// Tries the plug-in's own editor first and falls back to the generic one when hasEditor is false
// or throws, or when creation throws or gives null. The result is null only if building the
// generic editor throws as well.
std::unique_ptr<juce::AudioProcessorEditor> createEditorForProcessor (juce::AudioProcessor& processor)
{
    auto hasEditor = false;
    guarded ("hasEditor exception plugin=" + processorDisplayName (processor, "has-editor"),
             [&] { hasEditor = processor.hasEditor(); });

    if (hasEditor)
    {
        juce::AudioProcessorEditor* editor = nullptr;
        guarded ("createEditor exception plugin=" + processorDisplayName (processor, "create-editor"),
                 [&] { editor = processor.createEditorIfNeeded(); });

        // createEditorIfNeeded gives back the processor's active editor if it has one, so no other
        // owner may hold that editor when this one takes it.
        if (editor != nullptr)
            return std::unique_ptr<juce::AudioProcessorEditor> (editor);
    }

    std::unique_ptr<juce::AudioProcessorEditor> generic;
    guarded ("generic editor exception plugin=" + processorDisplayName (processor, "generic-editor"),
             [&]
             {
                 auto made = std::make_unique<juce::GenericAudioProcessorEditor> (processor);
                 made->setResizeLimits (220, 300, 1000, 10000);
                 generic = std::move (made);
             });
    return generic;
}

//==============================================================================
PluginEditorWindow::PluginEditorWindow (ui::ThemeSettings& themeToUse, const std::string& id,
                                        juce::AudioProcessor& processor, bool bypassed, Callbacks callbacks)
    : juce::DocumentWindow (processorDisplayName (processor, "editor-window-title"),
                            themeToUse.getColour (ui::ThemeColourRole::appBackground), 0, true)
    , theme (themeToUse)
    , effectId (id)
    , pluginName (processorDisplayName (processor, "editor-window-plugin-name"))
    , onKeyPressed (callbacks.onKeyPressed)
    , recordUndo (callbacks.recordUndo)
    , onVisibilityChanged (callbacks.onVisibilityChanged)
    , onCloseRequested (callbacks.onCloseRequested)
{
    // There is no title bar from the system or from JUCE; the strip painted by the content takes
    // its place.
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);

    auto editor = createEditorForProcessor (processor);
    const auto size = initialSize (editor.get());

    content = new Content (theme, *this, pluginName, std::move (editor), bypassed, std::move (callbacks));
    // The window deletes the content from here on; the pointer kept in this class is for reaching
    // it.
    setContentOwned (content, true);
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    centreWithSize (size.x, size.y);
}

juce::Font PluginEditorWindow::titleFont()
{
    return ui::makeUiFont (15.5f, juce::Font::bold);
}

// Width and height fall back separately when there is no editor or it has no size yet. The strip
// is added before clamping, so a 600 x 400 editor asks for 600 x (400 + stripHeight).
juce::Point<int> PluginEditorWindow::initialSize (const juce::AudioProcessorEditor* editor)
{
    const auto width = editor != nullptr && editor->getWidth() > 0 ? editor->getWidth() : fallbackWidth;
    const auto height = editor != nullptr && editor->getHeight() > 0 ? editor->getHeight() : fallbackHeight;
    return {std::clamp (width, minimumWidth, maximumSize),
            std::clamp (height + stripHeight, minimumHeight, maximumSize)};
}

// Deletes the content, and the plug-in's editor with it, while this class's members still exist:
// the content's destructor reads the effect id from the window.
PluginEditorWindow::~PluginEditorWindow()
{
    guarded ("editor window destroy exception effect=" + juce::String (effectId), [this] { clearContentComponent(); });
}

// Records no undo step, which lets PinUndoAction call it during undo and redo.
void PluginEditorWindow::setPinned (bool value)
{
    if (pinned == value)
        return;

    pinned = value;
    setAlwaysOnTop (pinned || raised);

    if (content != nullptr)
        content->pinToggle.setOn (pinned);
}

void PluginEditorWindow::setRaised (bool value)
{
    raised = value;
    // Pinned and raised are separate reasons to stay on top, so clearing one must not cancel the
    // other.
    setAlwaysOnTop (pinned || raised);
}

void PluginEditorWindow::recordPinUndo (bool oldPinned, bool newPinned)
{
    if (oldPinned == newPinned || recordUndo == nullptr)
        return;

    recordUndo (std::make_unique<PinUndoAction> (*this, oldPinned, newPinned),
                "Change PIN to " + juce::String (newPinned ? "ON" : "OFF") + " for " + pluginName.toUpperCase() +
                    " insert");
}

// Swaps the bypass and space handlers of an existing window, keeping its editor; the other
// callbacks stay as they were.
void PluginEditorWindow::rebind (bool bypassed, std::function<bool (bool)> onBypassChanged,
                                 std::function<bool()> onSpace)
{
    if (content != nullptr)
        content->setHandlers (bypassed, std::move (onBypassChanged), std::move (onSpace));
}

// Space is looked up in the content's callbacks because rebind replaces the handler there. A plain
// space that is refused is not offered to onKeyPressed.
bool PluginEditorWindow::keyPressed (const juce::KeyPress& key)
{
    if (isPlainSpace (key))
        return content != nullptr && content->callbacks.onSpace != nullptr && content->callbacks.onSpace();

    return onKeyPressed != nullptr && onKeyPressed (key);
}

// Unpins without an undo step and hides the window, but deletes nothing itself.
void PluginEditorWindow::closeButtonPressed()
{
    if (pinned)
    {
        pinned = false;
        setAlwaysOnTop (raised);

        if (content != nullptr)
            content->pinToggle.setOn (false);
    }

    setVisible (false);

    // onVisibilityChanged is told only when there is no close handler; either one runs after the
    // pin is cleared and the window hidden.
    if (onCloseRequested != nullptr)
        onCloseRequested (effectId);
    else if (onVisibilityChanged != nullptr)
        onVisibilityChanged (false);
}

//==============================================================================
PluginEditorWindow::Content::Content (ui::ThemeSettings& themeToUse, PluginEditorWindow& owner,
                                      const juce::String& titleText,
                                      std::unique_ptr<juce::AudioProcessorEditor> pluginEditor, bool bypassed,
                                      Callbacks callbacksToUse)
    : theme (themeToUse)
    , window (owner)
    , title (titleText)
    , editor (std::move (pluginEditor))
    , closeButton (themeToUse)
    , resizeHandle (std::make_unique<ResizeHandle> (themeToUse, owner, *this))
    , bypassToggle (themeToUse, "BYPASS", "Bypass")
    , pinToggle (themeToUse, "PIN", "Pin window")
    , callbacks (std::move (callbacksToUse))
{
    addAndMakeVisible (closeButton);
    addAndMakeVisible (*resizeHandle);
    addChildComponent (bypassToggle);
    addAndMakeVisible (pinToggle);
    bypassToggle.setVisible (callbacks.onBypassChanged != nullptr);
    bypassToggle.setOn (bypassed);
    pinToggle.setOn (window.isPinned());
    setWantsKeyboardFocus (true);

    closeButton.onClick = [this] { window.closeButtonPressed(); };
    bypassToggle.onClick = [this] { toggleBypass(); };
    pinToggle.onClick = [this] { togglePin(); };

    if (editor != nullptr)
    {
        // With the focus inside the plug-in's editor, keys reach the callbacks through this
        // listener.
        editor->addKeyListener (this);
        addAndMakeVisible (*editor);
        resizeHandle->toFront (false);
    }

    const auto size = initialSize (editor.get());
    setSize (size.x, size.y);
    // Last: the plug-in's editor code above may throw out of this constructor (the host turns
    // that into "PLUGIN EDITOR CREATE FAILED"), and a half-built content never runs its
    // destructor, which is what takes the listener off the theme again.
    theme.addListener (this);
}

// The editor is destroyed in the body, after its key listener is removed and before the other
// members go, so the callbacks still exist while plug-in code runs.
PluginEditorWindow::Content::~Content()
{
    const auto effectText = juce::String (window.getEffectId());

    if (editor != nullptr)
        guarded ("editor content destroy exception effect=" + effectText, [this] { editor->removeKeyListener (this); });

    theme.removeListener (this);
    editor.reset();
}

// A null bypass handler hides the toggle. Visibility has to be set before resized(), which reads
// it to place the toggle and to size the title.
void PluginEditorWindow::Content::setHandlers (bool bypassed, std::function<bool (bool)> onBypassChanged,
                                               std::function<bool()> onSpace)
{
    callbacks.onBypassChanged = std::move (onBypassChanged);
    callbacks.onSpace = std::move (onSpace);
    bypassToggle.setVisible (callbacks.onBypassChanged != nullptr);
    bypassToggle.setOn (bypassed);
    resized();
    repaint();
}

void PluginEditorWindow::Content::toggleBypass()
{
    if (callbacks.onBypassChanged == nullptr)
        return;

    // The toggle moves only when the handler accepts the change, so a refusal leaves it showing
    // the old state.
    const auto wanted = ! bypassToggle.isOn();

    if (callbacks.onBypassChanged (wanted))
        bypassToggle.setOn (wanted);
}

void PluginEditorWindow::Content::togglePin()
{
    const auto old = window.pinned;
    window.pinned = ! old;
    window.setAlwaysOnTop (window.pinned || window.raised);
    pinToggle.setOn (window.pinned);
    window.recordPinUndo (old, window.pinned);
}

// The toggles are laid out from the right, in what free has left after 10 px margins. At a width
// of 400, free is 380: the pin takes 314 to 390, then comes a gap of 6, and bypass takes 204 to
// 308. A hidden bypass toggle uses neither its width nor the gap.
void PluginEditorWindow::Content::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto strip = std::min (h, stripHeight);
    auto free = std::max (0, w - 20);

    closeButton.setBounds (x + 10, y + 6, std::min (free, 28), std::max (0, strip - 12));

    const auto pinWidth = std::min (free, 76);
    pinToggle.setBounds (x + 10 + (free - pinWidth), y + 7, pinWidth, std::max (0, strip - 14));
    free -= pinWidth;

    if (bypassToggle.isVisible())
    {
        free -= std::min (free, 6);
        const auto bypassWidth = std::min (free, 104);
        bypassToggle.setBounds (x + 10 + (free - bypassWidth), y + 7, bypassWidth, std::max (0, strip - 14));
    }
    else
    {
        bypassToggle.setBounds ({});
    }

    // Ends 10 px left of the leftmost toggle: 206 is 10 + 76 + 6 + 104 + 10, and 96 is 10 + 76 +
    // 10. At a width of 400 the title runs from 54 to 194, or to 304 without bypass.
    titleArea = juce::Rectangle<int> (x + 54, y,
                                      std::max (0, std::max (0, w - 54) - (bypassToggle.isVisible() ? 206 : 96)), strip)
                    .toFloat();

    const auto grip = std::min ({w, h, 30});
    resizeHandle->setBounds (x + w - std::min (w, 30), y + h - std::min (h, 30), std::min (w, 30), std::min (h, 30));
    juce::ignoreUnused (grip);

    if (editor != nullptr)
        guarded ("editor resized exception effect=" + juce::String (window.getEffectId()),
                 [&] { editor->setBounds (x, y + stripHeight, w, std::max (0, h - stripHeight)); });

    // The handle overlaps the editor's corner and has to stay above it to get the mouse.
    resizeHandle->toFront (false);
}

// Runs when a drag of the handle ends. The editor's resized() is called outright because setting
// bounds it already has does not trigger it.
void PluginEditorWindow::Content::commitEditorResize()
{
    const auto w = getWidth();
    const auto h = getHeight() - stripHeight;

    if (editor == nullptr || w <= 0 || h <= 0)
        return;

    guarded ("editor resize commit exception effect=" + juce::String (window.getEffectId()),
             [&]
             {
                 editor->setSize (w, h);
                 editor->setBounds (0, stripHeight, w, h);
                 editor->resized();
                 editor->repaint();
             });
}

void PluginEditorWindow::Content::paint (juce::Graphics& g)
{
    using ColourRole = ui::ThemeColourRole;
    const auto bounds = getLocalBounds().toFloat();
    const auto strip = std::min (bounds.getHeight(), static_cast<float> (stripHeight));

    g.setColour (theme.getColour (ColourRole::appBackground));
    g.fillRoundedRectangle (bounds, 5.0f);

    juce::Path stripPath;
    stripPath.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), strip + 5.0f, 5.0f, 5.0f, true,
                                   true, false, false);
    g.setColour (theme.getColour (ColourRole::desktopTransportFooterBackground));
    g.fillPath (stripPath);

    g.setColour (theme.getColour (ColourRole::desktopTransportFooterBorder));
    g.fillRect (bounds.getX(), bounds.getY() + strip - 1.0f, bounds.getWidth(), 1.0f);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

    g.setColour (theme.getColour (ColourRole::primaryText));
    // A name too long for the strip is shrunk and then ends in an ellipsis, never cut silently.
    ui::drawSpacedLabelFitted (g, title, titleArea.toNearestInt(), titleFont(), 1.0f, titleSmallestFraction,
                               juce::Justification::centred);
}

// Only a press in the strip starts moving the window; a drag that begins lower down is ignored by
// mouseDrag even if it enters the strip.
void PluginEditorWindow::Content::mouseDown (const juce::MouseEvent& event)
{
    if (event.y >= stripHeight)
        return;

    draggingWindow = true;
    window.toFront (true);
    // The dragger works in the moved component's coordinates, so the event is converted from the
    // content's to the window's.
    dragger.startDraggingComponent (&window, event.getEventRelativeTo (&window));
}

void PluginEditorWindow::Content::mouseDrag (const juce::MouseEvent& event)
{
    if (draggingWindow)
        dragger.dragComponent (&window, event.getEventRelativeTo (&window), nullptr);
}

void PluginEditorWindow::Content::mouseUp (const juce::MouseEvent&)
{
    draggingWindow = false;
}

// Serves keys sent to the content itself and keys caught on the editor.
bool PluginEditorWindow::Content::handleKey (const juce::KeyPress& key)
{
    if (isPlainSpace (key))
        return callbacks.onSpace != nullptr && callbacks.onSpace();

    return callbacks.onKeyPressed != nullptr && callbacks.onKeyPressed (key);
}

bool PluginEditorWindow::Content::keyPressed (const juce::KeyPress& key)
{
    return handleKey (key);
}

bool PluginEditorWindow::Content::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return handleKey (key);
}

bool PluginEditorWindow::Content::isInterestedInDragSource (const SourceDetails& details)
{
    return callbacks.isInterestedInDrag != nullptr && callbacks.isInterestedInDrag (details.description);
}

void PluginEditorWindow::Content::tryStartNativeAudioDrag (const SourceDetails& details)
{
    if (nativeDragActive || nativeDragRefused || callbacks.startNativeDrag == nullptr)
        return;

    // Set before the callbacks run, so that a further drag event arriving meanwhile does not start
    // a second drag.
    nativeDragActive = true;

    if (callbacks.raiseEditorWindows != nullptr)
        callbacks.raiseEditorWindows();

    auto* source = details.sourceComponent.get();

    if (callbacks.startNativeDrag (details.description, source != nullptr ? *source : *this))
    {
        // The flag stays set for a pause after a successful start. The weak reference covers a
        // content that is deleted before the timer fires.
        juce::Timer::callAfterDelay (nativeDragPauseMilliseconds,
                                     [weakThis = juce::WeakReference<Content> (this)]
                                     {
                                         if (auto* content = weakThis.get())
                                             content->nativeDragActive = false;
                                     });
    }
    else
    {
        // A failed start is not tried again while nativeDragRefused is set, even though
        // nativeDragActive is cleared at once.
        nativeDragActive = false;
        nativeDragRefused = true;
    }
}

//==============================================================================
PluginEditorWindow::Content::ResizeHandle::ResizeHandle (ui::ThemeSettings& themeToUse, PluginEditorWindow& owner,
                                                         Content& contentToUse)
    : theme (themeToUse)
    , window (owner)
    , content (contentToUse)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    theme.addListener (this);
}

PluginEditorWindow::Content::ResizeHandle::~ResizeHandle()
{
    theme.removeListener (this);
}

// The top left corner stays put and each side is clamped by itself: 800 x 600 dragged by (50, -20)
// gives 850 x 580 if that is within the limits.
juce::Rectangle<int> PluginEditorWindow::Content::ResizeHandle::resizedBounds (juce::Rectangle<int> start, int dx,
                                                                               int dy)
{
    return start.withSize (std::clamp (start.getWidth() + dx, minimumWidth, maximumSize),
                           std::clamp (start.getHeight() + dy, minimumHeight, maximumSize));
}

void PluginEditorWindow::Content::ResizeHandle::mouseDown (const juce::MouseEvent&)
{
    window.toFront (true);
    // Kept for the whole drag, because the distances in mouseDrag are totals from the press;
    // adding them to the current bounds would count them repeatedly.
    startBounds = window.getBounds();
}

void PluginEditorWindow::Content::ResizeHandle::mouseDrag (const juce::MouseEvent& event)
{
    window.setBounds (
        resizedBounds (startBounds, event.getDistanceFromDragStartX(), event.getDistanceFromDragStartY()));
}

void PluginEditorWindow::Content::ResizeHandle::mouseUp (const juce::MouseEvent&)
{
    content.commitEditorResize();
}

void PluginEditorWindow::Content::ResizeHandle::paint (juce::Graphics& g)
{
    const auto corner = getLocalBounds().toFloat().getBottomRight() - juce::Point<float> (7.0f, 7.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText).withAlpha (0.78f));

    for (int i = 0; i < 3; ++i)
    {
        // A step of 10 runs from 10 px left of the corner to 10 px above it, so the lines are
        // parallel diagonals.
        const auto step = 5.0f * static_cast<float> (i);
        g.drawLine (corner.x - step, corner.y, corner.x, corner.y - step, 1.35f);
    }
}

//==============================================================================
PluginEditorWindow::PinUndoAction::PinUndoAction (PluginEditorWindow& owner, bool oldValue, bool newValue)
    : window (&owner)
    , oldPinned (oldValue)
    , newPinned (newValue)
{
}

bool PluginEditorWindow::PinUndoAction::apply (bool value)
{
    if (window == nullptr)
        return false;

    window->setPinned (value);
    return true;
}

bool PluginEditorWindow::PinUndoAction::perform()
{
    // togglePin has already set the new value when the action is recorded, so the first perform
    // just reports success; a later one goes through apply.
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }

    return apply (newPinned);
}

bool PluginEditorWindow::PinUndoAction::undo()
{
    return apply (oldPinned);
}

} // namespace qo::desktop
