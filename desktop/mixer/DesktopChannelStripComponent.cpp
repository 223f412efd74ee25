/*
 * Draws one mixer channel strip and turns mouse actions on it into callbacks for its host. Setters
 * bring the host's values in without calling back, while edits made here go through applyValue or
 * toggle, which wrap the change in a gesture start and end. mouseDown picks what the press is
 * about, and mouseDrag and mouseUp carry on from that stored choice. Painting and hit testing read
 * the same `layout`, rebuilt by relayout. Callbacks may delete the strip, so code that touches
 * members after one checks a SafePointer first.
 */
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "desktop/mixer/ChannelStripDrawing.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

using ui::ThemeColourRole;
using namespace channel_strip_drawing;

namespace
{
    constexpr float valueTolerance = 0.0001f;
    constexpr int menuEditAutomation = 1, menuRemoveAutomation = 2, menuMapMidi = 3, menuReset = 4;

    // Changes of 0.0001 or less count as none, so repeated updates with the same value cause
    // neither repaints nor callbacks.
    bool differs (float a, float b) noexcept
    {
        return std::abs (a - b) > valueTolerance;
    }
} // namespace

DesktopChannelStripComponent::DesktopChannelStripComponent (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , meter (themeToUse)
{
    addAndMakeVisible (meter);
    theme.addListener (this);
    // The component has no size yet, so this yields an empty layout; resized fills it in later.
    relayout();
}

DesktopChannelStripComponent::~DesktopChannelStripComponent()
{
    // Either editor may be absent. Removing the listener first keeps an editor from calling back
    // into a strip that is being destroyed.
    for (auto* editor : {levelEditor.get(), nameEditor.get()})
        if (editor != nullptr)
            editor->removeListener (this);

    // The strip holds the theme by reference and does not own it, so it has to take itself off the
    // listener list before it goes.
    theme.removeListener (this);
}

//==============================================================================
void DesktopChannelStripComponent::setPan (float value)
{
    value = std::clamp (value, -1.0f, 1.0f);

    if (differs (value, pan))
    {
        pan = value;
        repaintArea (layout.pan);
    }
}

void DesktopChannelStripComponent::setLevel (float value)
{
    value = std::clamp (value, -96.0f, 12.0f);

    if (differs (value, level))
    {
        level = value;
        // The whole section is redrawn because both the thumb and the value text depend on the
        // level.
        repaintArea (layout.faderSection);
    }
}

void DesktopChannelStripComponent::setSendLevels (float a, float b)
{
    a = std::clamp (a, 0.0f, 1.0f);
    b = std::clamp (b, 0.0f, 1.0f);

    if (differs (a, sendA) || differs (b, sendB))
    {
        sendA = a;
        sendB = b;
        repaintArea (layout.sendA.getUnion (layout.sendB));
    }
}

void DesktopChannelStripComponent::setMuteSolo (bool newMuted, bool newSoloed)
{
    if (newMuted != muted || newSoloed != soloed)
    {
        muted = newMuted;
        soloed = newSoloed;
        // A union with an empty rectangle is the other rectangle, so a strip without solo repaints
        // just its mute button.
        repaintArea (layout.mute.getUnion (layout.solo));
    }
}

void DesktopChannelStripComponent::setMeterLevels (float left, float right)
{
    left = std::clamp (left, 0.0f, 1.0f);
    right = std::clamp (right, 0.0f, 1.0f);

    // The meter child holds the one copy of the levels; its own test repaints only what moved.
    if (! differs (left, meter.getLeft()) && ! differs (right, meter.getRight()))
        return;

    meter.setLevels (left, right);
}

void DesktopChannelStripComponent::setInsertSlots (std::vector<InsertSlotView> newSlots)
{
    if (newSlots == slots)
        return;

    slots = std::move (newSlots);
    // A shorter list may leave the old scroll offset beyond its end.
    clampScroll();
    repaint();
}

void DesktopChannelStripComponent::setInsertTarget (const runtime::MixerInsertTarget& target)
{
    insertTarget = target;
    hasTarget = true;
}

void DesktopChannelStripComponent::clearInsertTarget()
{
    // The old target stays stored; `hasTarget` alone says whether it counts, so check the flag
    // before reading the target.
    hasTarget = false;
}

void DesktopChannelStripComponent::setStripName (const juce::String& name)
{
    if (name != stripName)
    {
        stripName = name;
        repaint();
    }
}

void DesktopChannelStripComponent::setStripKind (StripKind newKind)
{
    if (newKind != kind)
    {
        kind = newKind;
        // The kind decides whether sends and solo exist, so the rectangles have to be rebuilt
        // before the repaint is asked for.
        relayout();
        repaint();
    }
}

void DesktopChannelStripComponent::setSelected (bool shouldBeSelected)
{
    if (shouldBeSelected != selected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void DesktopChannelStripComponent::setGroupExpanded (bool expanded)
{
    if (expanded != groupExpanded)
    {
        groupExpanded = expanded;
        // The disclosure triangle and the plate's tint are what change, and both lie inside the
        // name area.
        repaintArea (layout.name);
    }
}

void DesktopChannelStripComponent::setMergedMeter (bool merged)
{
    meter.setMerged (merged);
}

void DesktopChannelStripComponent::setShowsRightDivider (bool shows)
{
    if (shows != showsRightDivider)
    {
        showsRightDivider = shows;
        repaint();
    }
}

void DesktopChannelStripComponent::setHighlightedNamePlate (bool highlighted)
{
    if (highlighted != highlightedNamePlate)
    {
        highlightedNamePlate = highlighted;
        repaint();
    }
}

void DesktopChannelStripComponent::setInsertsEditable (bool editable)
{
    if (editable != insertsEditable)
    {
        insertsEditable = editable;
        // The add button's rectangle exists only while inserts are editable, so this flag changes
        // the layout too.
        relayout();
        repaint();
    }
}

void DesktopChannelStripComponent::setInsertsReplaceable (bool replaceable)
{
    insertsReplaceable = replaceable;
}

void DesktopChannelStripComponent::setMidiMappingAvailable (bool available)
{
    // Read when the parameter menu is built, so a change needs no repaint and shows the next time
    // the menu opens.
    midiMappingAvailable = available;
}

void DesktopChannelStripComponent::setAutomationTargetName (const juce::String& name)
{
    automationTargetName = name;
}

void DesktopChannelStripComponent::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    // Null is allowed: showAutomationMenu then returns false and a right click is treated as an
    // ordinary press.
    dropdownOverlay = overlay;
}

ChannelStripLayout DesktopChannelStripComponent::getLayout() const
{
    return layout;
}

void DesktopChannelStripComponent::repaintArea (juce::Rectangle<int> area)
{
    // An empty area belongs to a part that is not laid out, and repainting nothing could lose a
    // change, so the whole strip is redrawn. Otherwise the 3 pixel margin covers outlines that
    // straddle the edge.
    if (area.isEmpty())
        repaint();
    else
        repaint (area.expanded (3));
}

void DesktopChannelStripComponent::relayout()
{
    // Order matters: the meter takes its bounds and size class from the new layout, and the scroll
    // offset is clamped last because the list height may have changed.
    layout = layoutChannelStrip (getLocalBounds(), kind, insertsEditable);
    meter.setBounds (layout.meter);
    meter.setCompact (layout.compact);
    clampScroll();
}

void DesktopChannelStripComponent::resized()
{
    relayout();
}

void DesktopChannelStripComponent::themeChanged()
{
    // The strip reads its colours from the theme on each paint, so a repaint is enough for it; the
    // editors need theirs set again.
    applyEditorColours();
    meter.repaint();
    repaint();
}

//==============================================================================
void DesktopChannelStripComponent::beginGesture (EditKind editKind)
{
    // A drag calls this for each changed value, and the flag lets only the first one announce the
    // gesture.
    if (gestureActive)
        return;

    // Set before the callback, so an edit made from inside it does not announce a second gesture.
    gestureActive = true;

    if (onEditGestureStarted != nullptr)
        onEditGestureStarted (editKind);
}

void DesktopChannelStripComponent::endGesture()
{
    // A press that changed no value never opened a gesture, so the host hears neither a start nor
    // an end.
    if (! gestureActive)
        return;

    // Cleared before the callback, which may delete the strip; no member is used after it.
    gestureActive = false;

    if (onEditGestureEnded != nullptr)
        onEditGestureEnded();
}

void DesktopChannelStripComponent::applyValue (EditKind editKind, float value)
{
    // Whatever is not pan, volume or send A falls through to send B, so mute and solo must go
    // through toggle instead.
    auto* field = editKind == EditKind::pan      ? &pan
                  : editKind == EditKind::volume ? &level
                  : editKind == EditKind::sendA  ? &sendA
                                                 : &sendB;

    // Leaving before beginGesture is what keeps an edit without effect silent.
    if (! differs (value, *field))
        return;

    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
    // The start callback runs host code that may delete the strip, hence the check before the
    // field is written.
    beginGesture (editKind);

    if (safeThis == nullptr)
        return;

    *field = value;
    repaint();

    // The field already holds the new value here, so a host that answers by calling the matching
    // setter finds no difference and causes no loop.
    const auto& callback = editKind == EditKind::pan      ? onPanChanged
                           : editKind == EditKind::volume ? onLevelChanged
                           : editKind == EditKind::sendA  ? onSendAChanged
                                                          : onSendBChanged;

    if (callback != nullptr)
        callback (value);
}

void DesktopChannelStripComponent::resetValue (EditKind editKind)
{
    // The host may delete the strip inside the value callback.
    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
    // Zero is the neutral value for each of the four: pan centred, level 0 dB, send closed. If it
    // was zero already, applyValue does nothing and no gesture opens.
    applyValue (editKind, 0.0f);

    if (safeThis != nullptr)
        endGesture();
}

void DesktopChannelStripComponent::toggle (EditKind editKind)
{
    auto& flag = editKind == EditKind::mute ? muted : soloed;
    flag = ! flag;
    // `flag` refers to a member, so the value is copied before any callback can change it or
    // delete the strip.
    const auto value = flag;
    repaintArea (layout.mute.getUnion (layout.solo));
    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
    // A click on mute or solo is a complete gesture: start, one value, end.
    beginGesture (editKind);

    if (safeThis == nullptr)
        return;

    if (auto& callback = editKind == EditKind::mute ? onMuteChanged : onSoloChanged; callback != nullptr)
        callback (value);

    if (safeThis != nullptr)
        endGesture();
}

float DesktopChannelStripComponent::faderTravelPosition (float y) const
{
    // Must equal the value box height from the layout, since the travel starts 6 pixels below that
    // box and ends 6 above the section's bottom, as the painted track does. In a normal section
    // 131 high the travel is 101 pixels: 24 pixels below the top gives 0, and 125 gives 1.
    const auto boxHeight = layout.compact ? 14 : 18;
    const auto travel = static_cast<float> (layout.faderSection.getHeight() - boxHeight - 12);
    return std::clamp ((y - static_cast<float> (layout.faderSection.getY() + boxHeight + 6)) / std::max (travel, 1.0f),
                       0.0f, 1.0f);
}

void DesktopChannelStripComponent::setFromPress (DragMode mode, juce::Point<float> position)
{
    const auto labelWidth = layout.compact ? 10 : 12;

    // The size limits match those in paintPan, so a knob that is not drawn cannot be moved.
    if (mode == DragMode::pan && layout.pan.getHeight() >= 18 && layout.pan.getWidth() >= 24)
    {
        // Uses the painted track, 3 pixels in from each side. In an area 70 wide, s is 64 and the
        // centre lies at 35, so a press at 51 gives 16 / 32 = 0.5.
        const auto s = static_cast<float> (layout.pan.getWidth() - 6);
        const auto centre = static_cast<float> (layout.pan.getX() + 3) + s / 2.0f;
        applyValue (EditKind::pan, std::clamp ((position.x - centre) / (s / 2.0f), -1.0f, 1.0f));
    }
    else if (mode == DragMode::level && ! layout.fader.isEmpty() && layout.fader.getHeight() >= 24 &&
             layout.fader.getWidth() >= 10)
    {
        applyValue (EditKind::volume, decibelsForFaderPosition (faderTravelPosition (position.y)));
    }
    else if (mode == DragMode::sendA || mode == DragMode::sendB)
    {
        const auto send = mode == DragMode::sendA ? layout.sendA : layout.sendB;
        // The bar begins after the letter, as in paintSend; a press on the letter itself clamps to
        // 0.
        const auto barLeft = static_cast<float> (send.getX() + std::min (send.getWidth(), labelWidth));
        const auto barWidth = static_cast<float> (send.getRight()) - barLeft;
        const auto value = barWidth <= 0.0f ? 0.0f : std::clamp ((position.x - barLeft) / barWidth, 0.0f, 1.0f);
        applyValue (mode == DragMode::sendA ? EditKind::sendA : EditKind::sendB, value);
    }
}

std::optional<ChannelStripEditKind> DesktopChannelStripComponent::parameterAt (juce::Point<int> point) const
{
    if (layout.pan.contains (point))
        return EditKind::pan;

    // The section includes the value box and the meter, so a right click on those also opens the
    // volume menu, though the value box does not start a drag.
    if (layout.faderSection.contains (point))
        return EditKind::volume;

    if (stripKindHasSends (kind) && layout.sendA.contains (point))
        return EditKind::sendA;

    if (stripKindHasSends (kind) && layout.sendB.contains (point))
        return EditKind::sendB;

    return std::nullopt;
}

//==============================================================================
void DesktopChannelStripComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    dragMode = DragMode::none;

    if (event.mods.isPopupMenu())
    {
        // Slots are asked before parameters. When no menu can be shown, the press goes on below
        // like a normal one.
        if (const auto slot = slotAt (point); slot >= 0)
        {
            showInsertContextMenu (slot, point);
            return;
        }

        if (const auto parameter = parameterAt (point); parameter && showAutomationMenu (*parameter, point))
            return;
    }

    // The button acts in mouseUp, so the press just stops here and arms nothing.
    if (layout.addButton.contains (point))
        return;

    // A press taken by the scroll column ends here, so it cannot also pick the slot at that point.
    if (pressScrollColumn (point))
        return;

    if (const auto slot = slotAt (point); slot >= 0)
    {
        // The remove button lies within its slot and must be tested first, or the press would arm
        // opening and dragging of the slot.
        if (removeButtonBounds (slot).contains (point))
        {
            pressedRemove = slot;
            return;
        }

        // This only arms the slot. Moving more than 3 pixels turns the press into a drag;
        // releasing on the same slot before that opens the insert.
        pressedSlot = slot;
        dropIndex = slot;
        slotDragStarted = false;
        pressPosition = event.position;
        return;
    }

    if (layout.pan.contains (point))
        dragMode = DragMode::pan;
    else if (layout.faderSection.contains (point) && ! layout.valueBox.contains (point))
        dragMode = DragMode::level;
    else if (stripKindHasSends (kind) && layout.sendA.contains (point))
        dragMode = DragMode::sendA;
    else if (stripKindHasSends (kind) && layout.sendB.contains (point))
        dragMode = DragMode::sendB;

    if (dragMode == DragMode::none)
        return;

    // Pan and level drags are computed from these press values rather than from the previous
    // event, so a pointer that overshoots the end and returns keeps its relation to the control.
    pressPosition = event.position;
    startPan = pan;
    startLevel = level;
    startSendA = sendA;
    startSendB = sendB;

    // Sends jump to the pointer on the press. Pan and level wait for mouseUp, so starting a drag
    // on them does not make them leap.
    if (dragMode == DragMode::sendA || dragMode == DragMode::sendB)
        setFromPress (dragMode, event.position);
}

void DesktopChannelStripComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto dx = event.position.x - pressPosition.x;
    const auto dy = event.position.y - pressPosition.y;

    if (scrollDragging)
    {
        const auto thumb = insertScrollThumb();
        // The pixels the thumb can move; at least 1, so a thumb as tall as the list does not
        // divide by zero.
        const auto travel = std::max (1, visibleListHeight() - thumb.getHeight());
        // Scales thumb pixels to content pixels: with a maximum offset of 100 and a travel of 50,
        // moving 10 pixels scrolls by 20.
        scrollOffset = scrollDragStartOffset +
                       static_cast<int> (std::lround (static_cast<double> (event.getPosition().y - scrollDragStartY) *
                                                      maxScrollOffset() / travel));
        clampScroll();
        repaint (layout.insertList);
        return;
    }

    if (pressedSlot >= 0)
    {
        // A small tremor of the hand must not turn a click into a drag; crossing 3 pixels on
        // either axis does, once per press.
        if (! slotDragStarted && (std::abs (dx) > 3.0f || std::abs (dy) > 3.0f))
        {
            slotDragStarted = true;
            startInsertDrag (event, pressedSlot);
        }

        if (slotDragStarted && ! containerDrag)
            setDropIndicator (dropIndexAt (event.getPosition()));

        return;
    }

    const auto labelWidth = layout.compact ? 10 : 12;

    switch (dragMode)
    {
    case DragMode::pan:
        // Half the area's width covers a full unit of pan, so in an area 70 wide 35 pixels lead
        // from the centre to hard right. The floor of 18 keeps narrow strips from being too
        // touchy.
        applyValue (EditKind::pan,
                    std::clamp (startPan + dx / std::max (layout.pan.getWidth() / 2.0f, 18.0f), -1.0f, 1.0f));
        break;

    case DragMode::level:
    {
        if (layout.faderSection.getHeight() < 28 || layout.faderSection.getWidth() < 24)
            break;

        if (event.mods.isShiftDown())
        {
            // With Shift a pixel is 0.1 dB whatever the fader's height, rounded to tenths: from -6
            // dB, 15 pixels down gives -7.5.
            const auto value = std::round ((startLevel - 0.1f * dy) * 10.0f) / 10.0f;
            applyValue (EditKind::volume, std::clamp (value, -96.0f, 12.0f));
        }
        else
        {
            const auto boxHeight = layout.compact ? 14 : 18;
            // The same travel as in faderTravelPosition, but at least 24, so a tiny fader does not
            // race. With a travel of 101, dragging 50.5 pixels down from 0 dB adds 0.5 to the
            // position and gives about -38.75 dB.
            const auto travel = std::max (static_cast<float> (layout.faderSection.getHeight() - boxHeight - 12), 24.0f);
            const auto position = std::clamp (faderPositionForDecibels (startLevel) + dy / travel, 0.0f, 1.0f);
            applyValue (EditKind::volume, decibelsForFaderPosition (position));
        }
        break;
    }

    case DragMode::sendA:
    case DragMode::sendB:
    {
        const auto isA = dragMode == DragMode::sendA;
        const auto send = isA ? layout.sendA : layout.sendB;
        // The letter's width is left out, so the send follows the pointer along its bar one to
        // one, unless the bar is narrower than 18 pixels.
        const auto width = std::max (static_cast<float> (send.getWidth() - labelWidth), 18.0f);
        applyValue (isA ? EditKind::sendA : EditKind::sendB,
                    std::clamp ((isA ? startSendA : startSendB) + dx / width, 0.0f, 1.0f));
        break;
    }

    case DragMode::none:
        break;
    }
}

void DesktopChannelStripComponent::mouseUp (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    // The branches follow the states set by mouseDown, and each one clears its state and returns,
    // so a release completes one action.
    if (scrollDragging)
    {
        scrollDragging = false;
        return;
    }

    if (pressedRemove >= 0)
    {
        const auto slot = pressedRemove;
        // Cleared before the callback, because the host may rebuild the inserts or delete the
        // strip in it.
        pressedRemove = -1;

        // Sliding off the button before releasing cancels the removal.
        if (! event.mouseWasDraggedSinceMouseDown() && removeButtonBounds (slot).contains (point) &&
            onRemoveInsert != nullptr)
            onRemoveInsert (slot);

        return;
    }

    if (pressedSlot >= 0)
    {
        const auto slot = pressedSlot;
        const auto dragged = slotDragStarted;
        // The press state is reset in full before onOpenInsert runs, as nothing may touch the
        // strip afterwards.
        pressedSlot = -1;
        slotDragStarted = false;
        containerDrag = false;
        setDropIndicator (-1);

        if (! dragged && slotAt (point) == slot && onOpenInsert != nullptr)
            onOpenInsert (slot);

        return;
    }

    if (dragMode != DragMode::none)
    {
        const auto mode = dragMode;

        dragMode = DragMode::none;
        juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);

        // A click without a drag moves pan or level to the pointer. Sends did so on the press
        // already.
        if (! event.mouseWasDraggedSinceMouseDown() && mode != DragMode::sendA && mode != DragMode::sendB)
            setFromPress (mode, event.position);

        // Closes the gesture opened by the drag, the press or the jump above; if no value changed,
        // nothing is sent.
        if (safeThis != nullptr)
            endGesture();

        return;
    }

    // Once the mouse has moved, the add, mute and solo buttons do not react; the name plate still
    // accepts a release on it as a click.
    if (event.mouseWasDraggedSinceMouseDown())
    {
        if (layout.name.contains (point) && onNameClicked != nullptr)
            onNameClicked();

        return;
    }

    if (! layout.addButton.isEmpty() && layout.addButton.contains (point))
    {
        if (onAddInsert != nullptr)
            onAddInsert();
    }
    else if (layout.mute.contains (point))
    {
        toggle (EditKind::mute);
    }
    else if (stripKindHasSends (kind) && layout.solo.contains (point))
    {
        toggle (EditKind::solo);
    }
    else if (layout.name.contains (point) && onNameClicked != nullptr)
    {
        onNameClicked();
    }
}

void DesktopChannelStripComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    dragMode = DragMode::none;
    const auto point = event.getPosition();

    // Renaming is offered only when a host listens for the result. In the chain below, the value
    // box is tested before the fader section that contains it, so it opens the entry instead of
    // resetting the level.
    if (! layout.name.isEmpty() && layout.name.contains (point) && onNameCommitted != nullptr)
    {
        // Settles a level entry in progress before the rename begins.
        commitLevelEntry();
        startRenaming();
    }
    else if (! layout.valueBox.isEmpty() && layout.valueBox.contains (point))
        startLevelEntry();
    else if (layout.pan.contains (point))
        resetValue (EditKind::pan);
    else if (layout.faderSection.contains (point) && ! layout.valueBox.contains (point))
        resetValue (EditKind::volume);
    else if (stripKindHasSends (kind) && layout.sendA.contains (point))
        resetValue (EditKind::sendA);
    else if (stripKindHasSends (kind) && layout.sendB.contains (point))
        resetValue (EditKind::sendB);
}

void DesktopChannelStripComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! slots.empty() && layout.insertList.contains (event.getPosition()))
    {
        const auto before = scrollOffset;
        // A full wheel unit moves two rows, 2 * 17 compact or 2 * 21 normal, so 0.5 scrolls one
        // row. Positive movement goes towards the top of the list.
        scrollOffset -= static_cast<int> (std::lround (wheel.deltaY * (layout.compact ? 34.0f : 42.0f)));
        clampScroll();

        // At either end the offset does not move and the event is handed on, so a scrolling parent
        // can take over.
        if (scrollOffset != before)
        {
            repaint (layout.insertList);
            return;
        }
    }

    juce::Component::mouseWheelMove (event, wheel);
}

//==============================================================================
juce::String DesktopChannelStripComponent::automationMenuTarget() const
{
    // A name given by the host wins over the one derived from the kind. An empty result makes
    // showAutomationMenu refuse to open.
    if (automationTargetName.isNotEmpty())
        return automationTargetName;

    const auto name = stripName.trim();

    if (name.isEmpty())
        return {};

    // Avoids doubling the word: on a pad, "1" becomes "PAD 1", while "Pad 1" stays as it is.
    const auto prefixed = [&name] (const juce::String& prefix)
    { return name.startsWithIgnoreCase (prefix) ? name : prefix + name; };

    switch (kind)
    {
    case StripKind::pad:
        return prefixed ("PAD ");
    case StripKind::group:
        return prefixed ("GROUP ");
    case StripKind::audioTrack:
        // Tests for the shorter "AUDIO", so "Audio 3" is kept and "Vox" becomes "AUDIO TRACK Vox".
        return name.startsWithIgnoreCase ("AUDIO") ? name : "AUDIO TRACK " + name;
    case StripKind::send:
    case StripKind::master:
        return name;
    }

    return name;
}

bool DesktopChannelStripComponent::showAutomationMenu (EditKind editKind, juce::Point<int> position)
{
    const auto target = automationMenuTarget();

    // The false result tells mouseDown that no menu appeared and the press is still unhandled.
    if (target.isEmpty() || dropdownOverlay == nullptr)
        return false;

    // Without a host callback the parameter counts as not automated, which greys out the removal
    // item.
    const auto automated = isParameterAutomated != nullptr && isParameterAutomated (editKind);
    std::vector<ui::DropdownMenuItem> items;
    items.push_back (menuItem (menuEditAutomation, "EDIT AUTOMATION"));
    items.push_back (menuItem (menuRemoveAutomation, "REMOVE AUTOMATION", automated));

    if (midiMappingAvailable)
        items.push_back (menuItem (menuMapMidi, "MAP MIDI"));

    items.push_back (menuItem (menuReset, "RESET"));

    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
    // The choice arrives after this method has returned, when the strip may be gone, so the
    // callback holds a SafePointer. An id without a matching item or host callback does nothing.
    dropdownOverlay->showMenuAt (*this, position, std::move (items),
                                 [safeThis, editKind] (int id)
                                 {
                                     if (safeThis == nullptr)
                                         return;

                                     auto& strip = *safeThis;

                                     if (id == menuEditAutomation && strip.onEditAutomation != nullptr)
                                         strip.onEditAutomation (editKind);
                                     else if (id == menuRemoveAutomation && strip.onRemoveAutomation != nullptr)
                                         strip.onRemoveAutomation (editKind);
                                     else if (id == menuMapMidi && strip.onMapMidi != nullptr)
                                         strip.onMapMidi (editKind);
                                     else if (id == menuReset)
                                         strip.resetValue (editKind);
                                 });
    return true;
}

//==============================================================================
void DesktopChannelStripComponent::paint (juce::Graphics& g)
{
    // Drawing starts from a fresh layout, which the mouse methods then read too, so what is seen
    // and what is hit stay the same.
    relayout();

    if (getWidth() < 5 || getHeight() < 5)
        return;

    if (kind == StripKind::group)
    {
        const auto panel = theme.getColour (ThemeColourRole::panelBackground)
                               .interpolatedWith (theme.getColour (ThemeColourRole::timelineBackground), 0.24f)
                               .interpolatedWith (theme.getColour (ThemeColourRole::elevatedPanelBackground), 0.18f);
        g.setColour (panel.withAlpha (0.95f));
        // One column on each side stays unfilled; the right one is where the divider goes.
        g.fillRect (getLocalBounds().reduced (1, 0));
    }

    paintInserts (g);
    paintSend (g, layout.sendA, "A", sendA);
    paintSend (g, layout.sendB, "B", sendB);
    paintPan (g);
    paintFader (g);
    paintButton (g, layout.mute, "M", muted);
    paintButton (g, layout.solo, "S", soloed);
    paintName (g);
    placeEditors();

    if (showsRightDivider && getHeight() > 7)
    {
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.72f));
        g.drawVerticalLine (getWidth() - 1, 5.0f, static_cast<float> (getHeight() - 5));
    }
}

void DesktopChannelStripComponent::paintSend (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
                                              float value)
{
    if (area.isEmpty())
        return;

    const auto c = layout.compact;
    auto bar = area;
    // The same 10 or 12 pixels as in setFromPress, so after a press the fill ends under the
    // pointer.
    const auto labelArea = bar.removeFromLeft (std::min (bar.getWidth(), c ? 10 : 12));
    g.setColour (theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText));
    ui::drawSpacedTextLeft (g, label, labelArea, boldFont (c ? 7.0f : 8.0f), tracking);

    // A quarter of the height goes from top and bottom: a send 22 high gets a track of 12.
    const auto track = bar.reduced (0, std::max (1, bar.getHeight() / 4)).toFloat();
    g.setColour (theme.getColour (ThemeColourRole::timelineBackground));
    g.fillRoundedRectangle (track, 1.2f);
    g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.72f));
    g.fillRoundedRectangle (track.withWidth (track.getWidth() * value), 1.2f);
    g.setColour (theme.getColour (ThemeColourRole::border).withAlpha (0.65f));
    g.drawRoundedRectangle (track, 1.2f, 0.8f);
}

void DesktopChannelStripComponent::paintPan (juce::Graphics& g)
{
    const auto area = layout.pan;

    if (area.getHeight() < 18 || area.getWidth() < 24)
        return;

    const auto c = layout.compact;
    const auto track = juce::Rectangle<int> (area.getX() + 3, area.getY(), area.getWidth() - 6, area.getHeight())
                           .reduced (0, std::max (1, area.getHeight() / 3))
                           .toFloat();
    g.setColour (theme.getColour (ThemeColourRole::timelineBackground));
    g.fillRoundedRectangle (track, 1.2f);
    g.setColour (theme.getColour (ThemeColourRole::border));
    g.drawLine (track.getCentreX(), track.getY() - 2.0f, track.getCentreX(), track.getBottom() + 2.0f, 1.0f);
    g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.42f));
    g.drawLine (track.getX(), track.getY() - 1.0f, track.getX(), track.getBottom() + 1.0f, 0.8f);
    g.drawLine (track.getRight(), track.getY() - 1.0f, track.getRight(), track.getBottom() + 1.0f, 0.8f);

    const auto knobWidth = static_cast<float> (std::min (area.getWidth() - 2, c ? 24 : 29));
    const auto knobHeight = static_cast<float> (std::min (c ? 12 : 14, area.getHeight()));
    // At full pan the track's end would be the knob's centre, pushing half of it outside. In an
    // area 70 wide with a 29 pixel knob, hard right asks for 67 and is held at 54.5.
    const auto centre = std::clamp (track.getCentreX() + track.getWidth() * pan / 2.0f,
                                    static_cast<float> (area.getX()) + 1.0f + knobWidth / 2.0f,
                                    static_cast<float> (area.getRight()) - 1.0f - knobWidth / 2.0f);
    const auto knob = juce::Rectangle<float> (knobWidth, knobHeight).withCentre ({centre, track.getCentreY()});
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.fillRoundedRectangle (knob.translated (0.0f, 1.0f), 1.8f);
    g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.88f));
    g.fillRoundedRectangle (knob, 1.8f);
    g.setColour (theme.getColour (ThemeColourRole::primaryText).withAlpha (0.28f));
    g.drawRoundedRectangle (knob, 1.8f, 0.75f);
    g.setColour (theme.getColour (ThemeColourRole::selectedControlText));
    ui::drawSpacedText (g, panKnobText (pan), knob.toNearestInt(), boldFont (c ? 6.4f : 7.2f), tracking);
}

void DesktopChannelStripComponent::paintFader (juce::Graphics& g)
{
    if (layout.faderSection.isEmpty())
        return;

    const auto c = layout.compact;

    // While a level is being typed, the editor takes the value box, so the old text is not drawn
    // there.
    if (! levelEditing)
    {
        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        ui::drawSpacedText (g, levelValueText (level), layout.valueBox, boldFont (c ? 8.4f : 10.0f), tracking);
    }

    const auto area = layout.fader;

    // Checked after the value text, which therefore still appears when the fader itself is too
    // small to draw.
    if (area.getHeight() < 24 || area.getWidth() < 10)
        return;

    const auto trackWidth = static_cast<float> (c ? 5 : 7);
    // The 6 pixel inset at both ends is the one faderTravelPosition assumes; change them together
    // or the thumb leaves the pointer.
    const auto track = juce::Rectangle<float> (static_cast<float> (area.getCentreX()) - trackWidth / 2.0f,
                                               static_cast<float> (area.getY() + 6), trackWidth,
                                               static_cast<float> (area.getHeight() - 12));
    g.setColour (theme.getColour (ThemeColourRole::timelineBackground));
    g.fillRoundedRectangle (track, 1.8f);
    g.setColour (theme.getColour (ThemeColourRole::inactiveControlBorder).withAlpha (0.62f));
    g.drawRoundedRectangle (track, 1.8f, 0.9f);

    if (area.getHeight() >= 34 && area.getWidth() >= 18)
    {
        const auto tick = static_cast<float> (c ? 3 : 4);
        g.setColour (theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText).withAlpha (0.26f));

        // Seven marks at equal steps of travel, not of decibels: the middle one is position 0.5,
        // or -26.75 dB.
        for (int i = 0; i < 7; ++i)
        {
            const auto y = track.getY() + track.getHeight() * static_cast<float> (i) / 6.0f;
            g.drawLine (track.getX() - 3.0f - tick, y, track.getX() - 3.0f, y, 0.8f);
            g.drawLine (track.getRight() + 3.0f, y, track.getRight() + 3.0f + tick, y, 0.8f);
        }
    }

    const auto thumbWidth = static_cast<float> (std::min (c ? 19 : 24, area.getWidth() - 7));
    const auto thumbHeight = static_cast<float> (c ? 10 : 13);
    const auto y = track.getY() + track.getHeight() * faderPositionForDecibels (level);
    const auto thumb = juce::Rectangle<float> (thumbWidth, thumbHeight).withCentre ({track.getCentreX(), y});
    // The normal thumb's half height of 6.5 exceeds the 6 pixel inset, so at the ends it would
    // spill over. The saved state lifts the clip again when the method returns.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.reduced (1));
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillRoundedRectangle (thumb.translated (0.0f, 1.0f), 2.0f);
    g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground)
                     .interpolatedWith (theme.getColour (ThemeColourRole::primaryText), 0.3f));
    g.fillRoundedRectangle (thumb, 2.0f);
    g.setColour (theme.getColour (ThemeColourRole::primaryText).withAlpha (0.42f));
    g.drawRoundedRectangle (thumb, 2.0f, 0.8f);
    g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withAlpha (0.72f));
    // The grip line: 34 % of the height goes from both sides, leaving about 4 of 13 pixels.
    g.fillRoundedRectangle (thumb.reduced (c ? 4.0f : 5.0f, thumb.getHeight() * 0.34f), 0.6f);
}

void DesktopChannelStripComponent::paintButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                                bool on)
{
    if (area.isEmpty())
        return;

    const auto body = area.toFloat();
    g.setColour (on ? theme.getColour (ThemeColourRole::accent).withAlpha (0.82f)
                    : theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.72f));
    g.fillRoundedRectangle (body, 1.8f);
    g.setColour (on ? theme.getColour (ThemeColourRole::accent).withAlpha (0.92f)
                    : theme.getColour (ThemeColourRole::inactiveControlBorder).withAlpha (0.68f));
    g.drawRoundedRectangle (body, 1.8f, 0.8f);
    g.setColour (
        theme.getColour (on ? ThemeColourRole::selectedControlText : ThemeColourRole::desktopWorkspaceSecondaryText));
    ui::drawSpacedText (g, text, area, boldFont (layout.compact ? 7.2f : 8.2f), tracking);
}

void DesktopChannelStripComponent::paintName (juce::Graphics& g)
{
    if (layout.name.isEmpty())
        return;

    const auto c = layout.compact;
    // A selected strip and a highlighted one look the same on the plate.
    const auto lit = selected || highlightedNamePlate;
    auto body =
        theme.getColour (lit ? ThemeColourRole::selectedControlBackground : ThemeColourRole::inactiveControlBackground);

    // The accent tint marks a group and is stronger while it is expanded, 18 % against 8 %.
    if (kind == StripKind::group)
        body = body.interpolatedWith (theme.getColour (ThemeColourRole::accent), groupExpanded ? 0.18f : 0.08f);

    g.setColour (body);
    g.fillRoundedRectangle (layout.name.toFloat(), 2.5f);
    g.setColour (theme.getColour (lit || kind == StripKind::group ? ThemeColourRole::accent
                                                                  : ThemeColourRole::inactiveControlBorder));
    g.drawRoundedRectangle (layout.name.toFloat(), 2.5f, 0.9f);

    auto text = layout.name.reduced (4, 0);

    if (kind == StripKind::group && text.getWidth() > 18)
    {
        // The disclosure triangle: right while the group's pads are hidden, down while shown.
        const auto size = c ? 4.5f : 5.5f;
        const auto centre = juce::Point<float> (static_cast<float> (text.getX()) + size / 2.0f + 1.0f,
                                                static_cast<float> (text.getCentreY()));
        const auto half = size / 2.0f;
        const auto flat = half * 0.6f;
        juce::Path triangle;

        if (groupExpanded)
            triangle.addTriangle (centre.x - half, centre.y - flat, centre.x + half, centre.y - flat, centre.x,
                                  centre.y + flat);
        else
            triangle.addTriangle (centre.x - flat, centre.y - half, centre.x - flat, centre.y + half, centre.x + flat,
                                  centre.y);

        g.setColour (theme.getColour (ThemeColourRole::accent));
        g.fillPath (triangle);
        // Moves the name clear of the triangle, which ends at most 6.5 pixels in.
        text.removeFromLeft (13);
    }

    g.setColour (theme.getColour (lit ? ThemeColourRole::selectedControlText : ThemeColourRole::primaryText));
    // Capitals are applied just for drawing; `stripName` keeps the case it was given.
    ui::drawSpacedText (g, stripName.toUpperCase(), text, boldFont (c ? 8.2f : 9.8f), tracking);
}

} // namespace qo::desktop
