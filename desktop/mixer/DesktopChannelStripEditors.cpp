/*
 * Each editor goes through the same cycle: a start method sets its editing flag, loads the stored
 * value as text and shows it, then a commit or cancel method clears the flag and hides it. The
 * flags `levelEditing` and `nameEditing` decide whether a commit, cancel or placement does
 * anything, so a second end event for one session falls through. A committed level is stored here
 * and sent out inside an edit gesture, while a committed name goes to the host without being
 * stored.
 */
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "desktop/mixer/ChannelStripDrawing.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

// The strip's two hidden editors: typed level entry over the value box and renaming over the
// name. Both commit on Return or focus loss and cancel on Escape. A host may delete the strip
// inside the callbacks a commit fires, so nothing touches the strip after one unless it still
// exists. Message thread.

namespace qo::desktop
{

using ui::ThemeColourRole;
using namespace channel_strip_drawing;

// Fills the member the caller passes by reference, so later calls return the same editor. The new
// editor is added as a hidden child and stays hidden until a start method shows it.
juce::TextEditor& DesktopChannelStripComponent::makeEditor (std::unique_ptr<juce::TextEditor>& editor, bool forLevel)
{
    if (editor != nullptr)
        return *editor;

    editor = std::make_unique<juce::TextEditor>();
    editor->setMultiLine (false);
    editor->setJustification (juce::Justification::centred);
    editor->setScrollbarsShown (false);
    editor->setPopupMenuEnabled (false);
    editor->setSelectAllWhenFocused (true);
    editor->setFont (boldFont (10.0f));

    if (forLevel)
        editor->setInputRestrictions (8, "0123456789.,-");
    else
        editor->setInputRestrictions (48);

    editor->addListener (this);
    addChildComponent (*editor);
    // Must follow the assignment to `editor`, because the colour pass reaches the editors through
    // the two members.
    applyEditorColours();
    return *editor;
}

juce::TextEditor& DesktopChannelStripComponent::getLevelEditor()
{
    return makeEditor (levelEditor, true);
}

juce::TextEditor& DesktopChannelStripComponent::getNameEditor()
{
    return makeEditor (nameEditor, false);
}

void DesktopChannelStripComponent::applyEditorColours()
{
    for (auto* editor : {levelEditor.get(), nameEditor.get()})
    {
        // Either editor may not have been made yet when colours are applied.
        if (editor == nullptr)
            continue;

        editor->setColour (juce::TextEditor::backgroundColourId,
                           theme.getColour (ThemeColourRole::inactiveControlBackground));
        editor->setColour (juce::TextEditor::outlineColourId, theme.getColour (ThemeColourRole::accent));
        editor->setColour (juce::TextEditor::focusedOutlineColourId, theme.getColour (ThemeColourRole::accent));
        editor->setColour (juce::TextEditor::textColourId, theme.getColour (ThemeColourRole::primaryText));
        editor->setColour (juce::TextEditor::highlightedTextColourId, theme.getColour (ThemeColourRole::primaryText));
        editor->setColour (juce::TextEditor::highlightColourId,
                           theme.getColour (ThemeColourRole::accent).withAlpha (0.35f));
        // Colours reach text already typed only through a fresh apply.
        editor->applyColourToAllText (theme.getColour (ThemeColourRole::primaryText));
    }
}

// Moves an editor only while its flag is set, so the start methods must set the flag before
// calling this. A closed editor keeps its old bounds until it is next opened.
void DesktopChannelStripComponent::placeEditors()
{
    const auto c = layout.compact;

    if (levelEditing && levelEditor != nullptr)
        levelEditor->setBounds (layout.valueBox.reduced (c ? 1 : 2, 1));

    if (nameEditing && nameEditor != nullptr)
        nameEditor->setBounds (layout.name.reduced (3, 2));
}

void DesktopChannelStripComponent::startLevelEntry()
{
    // Without a value box there is nowhere to put the editor.
    if (layout.valueBox.isEmpty())
        return;

    // Cancelled before focus moves; otherwise the name editor's focus loss would commit a
    // half-typed name.
    cancelRenaming();
    auto& editor = getLevelEditor();
    levelEditing = true;
    editor.setFont (boldFont (layout.compact ? 8.4f : 10.0f));
    editor.setText (levelEntryText (level), false);
    placeEditors();
    editor.setVisible (true);
    editor.toFront (false);

    // JUCE expects a component to be on screen when it asks for keyboard focus.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
    repaintArea (layout.faderSection);
}

void DesktopChannelStripComponent::commitLevelEntry()
{
    if (! levelEditing)
        return;

    // Cleared before hiding: the focus loss that hiding causes must not commit again.
    levelEditing = false;
    auto& editor = getLevelEditor();
    editor.setVisible (false);
    repaintArea (layout.faderSection);
    const auto typed = parseTypedLevel (editor.getText());

    // Text that does not parse leaves the level alone and reaches no callback.
    if (! typed.has_value())
    {
        editor.setText (levelEntryText (level), false);
        return;
    }

    const auto value = *typed;
    // Compared before `level` is overwritten below. A parsed -6 against a stored -6 differs by 0,
    // so no gesture opens, yet the level callback still runs.
    const auto changed = std::abs (value - level) > 0.0001f;
    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);

    if (changed)
        beginGesture (EditKind::volume);

    // Starting the gesture calls the host, which may have deleted the strip.
    if (safeThis == nullptr)
        return;

    level = value;
    repaintArea (layout.faderSection);

    // Also for an unchanged value: the host may show the typed value as an answer.
    if (onLevelChanged != nullptr)
        onLevelChanged (value);

    // `safeThis` is tested first because `gestureActive` is a member and must not be read once the
    // strip is gone.
    if (safeThis != nullptr && changed && gestureActive)
        endGesture();
}

void DesktopChannelStripComponent::cancelLevelEntry()
{
    if (! levelEditing)
        return;

    // Cleared before hiding, or the resulting focus loss would turn the cancel into a commit.
    levelEditing = false;
    getLevelEditor().setText (levelEntryText (level), false);
    getLevelEditor().setVisible (false);
    repaintArea (layout.faderSection);
}

void DesktopChannelStripComponent::startRenaming()
{
    auto& editor = getNameEditor();
    nameEditing = true;
    editor.setFont (boldFont (layout.compact ? 8.2f : 9.8f));
    editor.setText (stripName, false);
    placeEditors();
    editor.setVisible (true);
    editor.toFront (false);

    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
}

void DesktopChannelStripComponent::commitRenaming()
{
    if (! nameEditing)
        return;

    nameEditing = false;
    auto& editor = getNameEditor();
    editor.setVisible (false);
    // A local copy, so the name outlives the editor. Typing " Kick " gives "Kick", which counts as
    // unchanged if that is already the strip's name.
    const auto name = editor.getText().trim();

    if (name.isEmpty() || name == stripName || onNameCommitted == nullptr)
    {
        editor.setText (stripName, false);
        repaintArea (layout.name);
        return;
    }

    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
    onNameCommitted (name);

    if (safeThis != nullptr)
        repaint();
}

void DesktopChannelStripComponent::cancelRenaming()
{
    if (! nameEditing)
        return;

    nameEditing = false;
    getNameEditor().setText (stripName, false);
    getNameEditor().setVisible (false);
    repaintArea (layout.name);
}

void DesktopChannelStripComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == levelEditor.get())
        commitLevelEntry();
    else
        commitRenaming();
}

void DesktopChannelStripComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor == levelEditor.get())
        cancelLevelEntry();
    else
        cancelRenaming();
}

// Also arrives when Return or Escape hides a focused editor; the flag is already cleared by then,
// so the commit returns at once.
void DesktopChannelStripComponent::textEditorFocusLost (juce::TextEditor& editor)
{
    textEditorReturnKeyPressed (editor);
}

} // namespace qo::desktop
