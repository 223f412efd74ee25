#pragma once

#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/mixer/DesktopMixerMeterStrip.h"
#include "desktop/mixer/InsertDragPayload.h"
#include "desktop/mixer/MixerParameters.h"
#include "runtime/MixerInsertTarget.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace qo::ui
{
class ThemeSettings;
class DropdownMenuOverlay;
} // namespace qo::ui

namespace qo::desktop
{

/**
    Shows and edits one mixer channel: its insert list, sends, pan, level
    fader with meter, mute and solo, and its name. The strip keeps a copy of
    the values it shows; hosts push values in through the setters (which
    never call back) and receive every user edit through the callbacks, so
    the strip never reads or writes the project.

    A value gesture (a drag, a click on a control, a reset, a mute or solo
    toggle) reports its kind once to `onEditGestureStarted` before its first
    change and ends with `onEditGestureEnded`, so hosts can make it one undo
    step. A host may rebuild or delete the strip inside any callback: the
    strip updates itself before it calls out.

    The insert list shows the chain as rows: a click opens an insert, its X
    removes it, its right-click menu bypasses, removes or changes it, and a
    row dragged past 3 pixels starts an insert drag that other strips (and
    this one) accept as a move or copy. The parameter menu of the pan, fader
    and send controls carries the automation actions.

    A double click on the value box opens typed level entry, one on the name
    (while `onNameCommitted` is set) renaming; both editors commit on Return
    or focus loss and cancel on Escape.

    The layout is recomputed by every paint and used for hit tests until the
    next one. Message thread only.
*/
class DesktopChannelStripComponent final : public juce::Component,
                                           public juce::DragAndDropTarget,
                                           private ui::ThemeListener,
                                           private juce::TextEditor::Listener
{
public:
    using EditKind = ChannelStripEditKind;
    using StripKind = ChannelStripKind;

    DesktopChannelStripComponent (ui::ThemeSettings& theme);
    ~DesktopChannelStripComponent() override;

    std::function<void()> onNameClicked;
    std::function<void (float)> onPanChanged;
    std::function<void (float)> onLevelChanged;
    std::function<void (float)> onSendAChanged;
    std::function<void (float)> onSendBChanged;
    std::function<void (bool)> onMuteChanged;
    std::function<void (bool)> onSoloChanged;
    std::function<void (EditKind)> onEditGestureStarted;
    std::function<void()> onEditGestureEnded;
    std::function<void()> onAddInsert;
    std::function<void (int)> onOpenInsert;
    std::function<void (int)> onToggleInsertBypass;
    std::function<void (int)> onRemoveInsert;
    std::function<void (int)> onChangeInsert;
    std::function<void (int, int)> onMoveInsert;
    std::function<void (InsertDragPayload, int)> onInsertDropped;
    /** A rename committed a new, non-empty name; the host answers with `setStripName`. */
    std::function<void (juce::String)> onNameCommitted;
    std::function<void (EditKind)> onEditAutomation;
    std::function<bool (EditKind)> isParameterAutomated;
    std::function<void (EditKind)> onRemoveAutomation;
    std::function<void (EditKind)> onMapMidi;

    // Setters compare first (floats within 0.0001 are equal) and repaint only what changed.
    void setPan (float pan);
    void setLevel (float decibels);
    void setSendLevels (float sendA, float sendB);
    void setMuteSolo (bool muted, bool soloed);
    void setMeterLevels (float left, float right);
    void setInsertSlots (std::vector<InsertSlotView> slots);
    /** Rows of the names that are neither empty nor "NONE": shown, opened and removed, never
        dragged. */
    void setInsertSlotNames (const std::array<juce::String, 4>& names);
    void setInsertTarget (const runtime::MixerInsertTarget& target);
    /** Drag and drop off until the next `setInsertTarget`. */
    void clearInsertTarget();
    void setStripName (const juce::String& name);
    void setStripKind (StripKind kind);
    void setSelected (bool selected);
    /** Group strips: the name's disclosure triangle points down and the plate is lit more. */
    void setGroupExpanded (bool expanded);
    /** One meter bar showing the louder side (mono channels). */
    void setMergedMeter (bool merged);
    void setShowsRightDivider (bool shows);
    void setHighlightedNamePlate (bool highlighted);
    void setInsertsEditable (bool editable);
    /** Whether the slots' menu offers CHANGE (false hides it while nothing can replace an insert). */
    void setInsertsReplaceable (bool replaceable);
    /** Whether the parameter menu offers MAP MIDI (false hides it while nothing learns). */
    void setMidiMappingAvailable (bool available);
    void setAutomationTargetName (const juce::String& name);
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay);

    float getPan() const noexcept { return pan; }
    float getLevel() const noexcept { return level; }
    float getSendA() const noexcept { return sendA; }
    float getSendB() const noexcept { return sendB; }
    bool isMuted() const noexcept { return muted; }
    bool isSoloed() const noexcept { return soloed; }
    bool isGroupExpanded() const noexcept { return groupExpanded; }
    StripKind getStripKind() const noexcept { return kind; }
    const juce::String& getStripName() const noexcept { return stripName; }
    const std::vector<InsertSlotView>& getInsertSlots() const noexcept { return slots; }
    bool hasInsertTarget() const noexcept { return hasTarget; }
    const runtime::MixerInsertTarget& getInsertTarget() const noexcept { return insertTarget; }
    const DesktopMixerMeterStrip& getMeter() const noexcept { return meter; }
    /** The layout of the last paint (or of the current size when none ran yet). */
    ChannelStripLayout getLayout() const;
    /** The target named in the parameter menu's title: the automation target name, else the name
        with its kind's prefix ("GROUP ", "PAD ", "AUDIO TRACK "). */
    juce::String automationMenuTarget() const;

    /** The description of a slot's drag; void without a target, outside the list or without an id. */
    juce::var makeInsertDragDescription (int slot) const;

    /** The insert list's scroll offset in pixels (0 at the top). */
    int getInsertScrollOffset() const noexcept { return scrollOffset; }
    /** The scroll thumb of the insert list, empty while the rows fit. */
    juce::Rectangle<int> insertScrollThumb() const;

    /** The hidden editors of typed level entry and renaming (shown while open), made on first
        use: a rebuilt mixer makes hundreds of strips that are never renamed. */
    juce::TextEditor& getLevelEditor();
    juce::TextEditor& getNameEditor();
    bool isLevelEntryOpen() const noexcept { return levelEditing; }
    bool isRenaming() const noexcept { return nameEditing; }

    /** The list's drop index at a point: 0 for an empty list, else the first gap above the pointer. */
    int dropIndexAt (juce::Point<int> point) const;
    /** The slot at a point, or -1. */
    int slotAt (juce::Point<int> point) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

private:
    enum class DragMode
    {
        none,
        pan,
        level,
        sendA,
        sendB
    };

    void themeChanged() override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void applyEditorColours();
    juce::TextEditor& makeEditor (std::unique_ptr<juce::TextEditor>& editor, bool forLevel);
    void startLevelEntry();
    void commitLevelEntry();
    void cancelLevelEntry();
    void startRenaming();
    void commitRenaming();
    void cancelRenaming();
    void placeEditors();
    void relayout();
    void repaintArea (juce::Rectangle<int> area);

    // Each applies one value of a gesture: ignored within 0.0001, else starts the gesture, stores,
    // repaints and calls the value callback.
    void applyValue (EditKind kind, float value);
    void beginGesture (EditKind kind);
    void endGesture();
    void resetValue (EditKind kind);
    void setFromPress (DragMode mode, juce::Point<float> position);
    float faderTravelPosition (float y) const;
    void toggle (EditKind kind);
    bool showAutomationMenu (EditKind kind, juce::Point<int> position);
    void showInsertContextMenu (int slot, juce::Point<int> position);
    std::optional<EditKind> parameterAt (juce::Point<int> point) const;
    bool pressScrollColumn (juce::Point<int> point);
    juce::Rectangle<int> scrollColumn() const;

    int contentHeight() const;
    int visibleListHeight() const;
    int maxScrollOffset() const;
    void clampScroll();
    juce::Rectangle<int> innerList() const;
    juce::Rectangle<int> slotBounds (int slot) const;
    juce::Rectangle<int> removeButtonBounds (int slot) const;
    void setDropIndicator (int index);
    void startInsertDrag (const juce::MouseEvent& event, int slot);
    juce::Image makeInsertDragImage (int slot) const;

    void paintInserts (juce::Graphics& g);
    void paintSend (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float value);
    void paintPan (juce::Graphics& g);
    void paintFader (juce::Graphics& g);
    void paintButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool on);
    void paintName (juce::Graphics& g);

    ui::ThemeSettings& theme;
    DesktopMixerMeterStrip meter;
    std::unique_ptr<juce::TextEditor> levelEditor;
    std::unique_ptr<juce::TextEditor> nameEditor;
    ui::DropdownMenuOverlay* dropdownOverlay = nullptr;
    ChannelStripLayout layout;

    juce::String stripName{"PAD"};
    juce::String automationTargetName;
    StripKind kind = StripKind::pad;
    float sendA = 0.0f, sendB = 0.0f, pan = 0.0f, level = 0.0f;
    bool muted = false, soloed = false, selected = false, groupExpanded = false;
    bool showsRightDivider = false, highlightedNamePlate = false;
    bool insertsEditable = true, insertsReplaceable = true, midiMappingAvailable = true;

    std::vector<InsertSlotView> slots;
    runtime::MixerInsertTarget insertTarget;
    bool hasTarget = false;
    int scrollOffset = 0;

    DragMode dragMode = DragMode::none;
    bool gestureActive = false;
    bool levelEditing = false, nameEditing = false;
    juce::Point<float> pressPosition;
    float startPan = 0.0f, startLevel = 0.0f, startSendA = 0.0f, startSendB = 0.0f;

    int pressedSlot = -1, pressedRemove = -1, dropIndex = -1;
    bool slotDragStarted = false, containerDrag = false, dropHover = false;
    bool scrollDragging = false;
    int scrollDragStartY = 0, scrollDragStartOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopChannelStripComponent)
};

} // namespace qo::desktop
