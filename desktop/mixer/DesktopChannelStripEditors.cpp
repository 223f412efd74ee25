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

void DesktopChannelStripComponent::applyEditorColours()
{
    for (auto* editor : {&levelEditor, &nameEditor})
    {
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

void DesktopChannelStripComponent::placeEditors()
{
    const auto c = layout.compact;

    if (levelEditing)
        levelEditor.setBounds (layout.valueBox.reduced (c ? 1 : 2, 1));

    if (nameEditing)
        nameEditor.setBounds (layout.name.reduced (3, 2));
}

void DesktopChannelStripComponent::startLevelEntry()
{
    if (layout.valueBox.isEmpty())
        return;

    cancelRenaming();
    levelEditing = true;
    levelEditor.setFont (boldFont (layout.compact ? 8.4f : 10.0f));
    levelEditor.setText (levelEntryText (level), false);
    placeEditors();
    levelEditor.setVisible (true);
    levelEditor.toFront (false);

    if (levelEditor.isShowing())
        levelEditor.grabKeyboardFocus();

    levelEditor.selectAll();
    repaintArea (layout.faderSection);
}

void DesktopChannelStripComponent::commitLevelEntry()
{
    if (! levelEditing)
        return;

    // Cleared before hiding: the focus loss that hiding causes must not commit again.
    levelEditing = false;
    levelEditor.setVisible (false);
    repaintArea (layout.faderSection);
    const auto typed = parseTypedLevel (levelEditor.getText());

    if (! typed.has_value())
    {
        levelEditor.setText (levelEntryText (level), false);
        return;
    }

    const auto value = *typed;
    const auto changed = std::abs (value - level) > 0.0001f;
    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);

    if (changed)
        beginGesture (EditKind::volume);

    if (safeThis == nullptr)
        return;

    level = value;
    repaintArea (layout.faderSection);

    // Also for an unchanged value: the host may show the typed value as an answer.
    if (onLevelChanged != nullptr)
        onLevelChanged (value);

    if (safeThis != nullptr && changed && gestureActive)
        endGesture();
}

void DesktopChannelStripComponent::cancelLevelEntry()
{
    if (! levelEditing)
        return;

    levelEditing = false;
    levelEditor.setText (levelEntryText (level), false);
    levelEditor.setVisible (false);
    repaintArea (layout.faderSection);
}

void DesktopChannelStripComponent::startRenaming()
{
    nameEditing = true;
    nameEditor.setFont (boldFont (layout.compact ? 8.2f : 9.8f));
    nameEditor.setText (stripName, false);
    placeEditors();
    nameEditor.setVisible (true);
    nameEditor.toFront (false);

    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();

    nameEditor.selectAll();
}

void DesktopChannelStripComponent::commitRenaming()
{
    if (! nameEditing)
        return;

    nameEditing = false;
    nameEditor.setVisible (false);
    const auto name = nameEditor.getText().trim();

    if (name.isEmpty() || name == stripName || onNameCommitted == nullptr)
    {
        nameEditor.setText (stripName, false);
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
    nameEditor.setText (stripName, false);
    nameEditor.setVisible (false);
    repaintArea (layout.name);
}

void DesktopChannelStripComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &levelEditor)
        commitLevelEntry();
    else
        commitRenaming();
}

void DesktopChannelStripComponent::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &levelEditor)
        cancelLevelEntry();
    else
        cancelRenaming();
}

void DesktopChannelStripComponent::textEditorFocusLost (juce::TextEditor& editor)
{
    textEditorReturnKeyPressed (editor);
}

} // namespace qo::desktop
