#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

using ui::ThemeColourRole;

namespace
{
    constexpr float valueTolerance = 0.0001f;
    constexpr float tracking = 1.0f;
    constexpr int menuEditAutomation = 1, menuRemoveAutomation = 2, menuMapMidi = 3, menuReset = 4;
    constexpr int menuBypass = 101, menuRemove = 102, menuChange = 103;

    bool differs (float a, float b) noexcept
    {
        return std::abs (a - b) > valueTolerance;
    }

    ui::DropdownMenuItem menuItem (int id, const juce::String& text, bool enabled = true, bool selected = false)
    {
        ui::DropdownMenuItem item;
        item.id = id;
        item.text = text;
        item.enabled = enabled;
        item.selected = selected;
        return item;
    }

    juce::Font boldFont (float height)
    {
        return ui::makeUiFont (height, juce::Font::bold);
    }
} // namespace

DesktopChannelStripComponent::DesktopChannelStripComponent (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , meter (themeToUse)
{
    addAndMakeVisible (meter);
    theme.addListener (this);
    relayout();
}

DesktopChannelStripComponent::~DesktopChannelStripComponent()
{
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
    midiMappingAvailable = available;
}

void DesktopChannelStripComponent::setAutomationTargetName (const juce::String& name)
{
    automationTargetName = name;
}

void DesktopChannelStripComponent::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    dropdownOverlay = overlay;
}

ChannelStripLayout DesktopChannelStripComponent::getLayout() const
{
    return layout;
}

void DesktopChannelStripComponent::repaintArea (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        repaint();
    else
        repaint (area.expanded (3));
}

void DesktopChannelStripComponent::relayout()
{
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
    meter.repaint();
    repaint();
}

//==============================================================================
void DesktopChannelStripComponent::beginGesture (EditKind editKind)
{
    if (gestureActive)
        return;

    gestureActive = true;

    if (onEditGestureStarted != nullptr)
        onEditGestureStarted (editKind);
}

void DesktopChannelStripComponent::endGesture()
{
    if (! gestureActive)
        return;

    gestureActive = false;

    if (onEditGestureEnded != nullptr)
        onEditGestureEnded();
}

void DesktopChannelStripComponent::applyValue (EditKind editKind, float value)
{
    auto* field = editKind == EditKind::pan      ? &pan
                  : editKind == EditKind::volume ? &level
                  : editKind == EditKind::sendA  ? &sendA
                                                 : &sendB;

    if (! differs (value, *field))
        return;

    beginGesture (editKind);
    *field = value;
    repaint();

    const auto& callback = editKind == EditKind::pan      ? onPanChanged
                           : editKind == EditKind::volume ? onLevelChanged
                           : editKind == EditKind::sendA  ? onSendAChanged
                                                          : onSendBChanged;

    if (callback != nullptr)
        callback (value);
}

void DesktopChannelStripComponent::resetValue (EditKind editKind)
{
    applyValue (editKind, 0.0f);
    endGesture();
}

void DesktopChannelStripComponent::toggle (EditKind editKind)
{
    auto& flag = editKind == EditKind::mute ? muted : soloed;
    flag = ! flag;
    const auto value = flag;
    repaintArea (layout.mute.getUnion (layout.solo));
    beginGesture (editKind);

    if (auto& callback = editKind == EditKind::mute ? onMuteChanged : onSoloChanged; callback != nullptr)
        callback (value);

    endGesture();
}

float DesktopChannelStripComponent::faderTravelPosition (float y) const
{
    const auto boxHeight = layout.compact ? 14 : 18;
    const auto travel = static_cast<float> (layout.faderSection.getHeight() - boxHeight - 12);
    return std::clamp ((y - static_cast<float> (layout.faderSection.getY() + boxHeight + 6)) / std::max (travel, 1.0f),
                       0.0f, 1.0f);
}

void DesktopChannelStripComponent::setFromPress (DragMode mode, juce::Point<float> position)
{
    const auto labelWidth = layout.compact ? 10 : 12;

    if (mode == DragMode::pan && layout.pan.getHeight() >= 18 && layout.pan.getWidth() >= 24)
    {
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
        if (const auto slot = slotAt (point); slot >= 0)
        {
            showInsertContextMenu (slot, point);
            return;
        }

        if (const auto parameter = parameterAt (point); parameter && showAutomationMenu (*parameter, point))
            return;
    }

    if (layout.addButton.contains (point))
        return;

    if (const auto slot = slotAt (point); slot >= 0)
    {
        if (removeButtonBounds (slot).contains (point))
        {
            pressedRemove = slot;
            return;
        }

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

    pressPosition = event.position;
    startPan = pan;
    startLevel = level;
    startSendA = sendA;
    startSendB = sendB;

    if (dragMode == DragMode::sendA || dragMode == DragMode::sendB)
        setFromPress (dragMode, event.position);
}

void DesktopChannelStripComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto dx = event.position.x - pressPosition.x;
    const auto dy = event.position.y - pressPosition.y;

    if (pressedSlot >= 0)
    {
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
        applyValue (EditKind::pan,
                    std::clamp (startPan + dx / std::max (layout.pan.getWidth() / 2.0f, 18.0f), -1.0f, 1.0f));
        break;

    case DragMode::level:
    {
        if (layout.faderSection.getHeight() < 28 || layout.faderSection.getWidth() < 24)
            break;

        if (event.mods.isShiftDown())
        {
            const auto value = std::round ((startLevel - 0.1f * dy) * 10.0f) / 10.0f;
            applyValue (EditKind::volume, std::clamp (value, -96.0f, 12.0f));
        }
        else
        {
            const auto boxHeight = layout.compact ? 14 : 18;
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

    if (pressedRemove >= 0)
    {
        const auto slot = pressedRemove;
        pressedRemove = -1;

        if (! event.mouseWasDraggedSinceMouseDown() && removeButtonBounds (slot).contains (point) &&
            onRemoveInsert != nullptr)
            onRemoveInsert (slot);

        return;
    }

    if (pressedSlot >= 0)
    {
        const auto slot = pressedSlot;
        const auto dragged = slotDragStarted;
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

        if (! event.mouseWasDraggedSinceMouseDown() && mode != DragMode::sendA && mode != DragMode::sendB)
            setFromPress (mode, event.position);

        dragMode = DragMode::none;
        endGesture();
        return;
    }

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

    if (layout.pan.contains (point))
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
        scrollOffset -= static_cast<int> (std::lround (wheel.deltaY * (layout.compact ? 34.0f : 42.0f)));
        clampScroll();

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
    if (automationTargetName.isNotEmpty())
        return automationTargetName;

    const auto name = stripName.trim();

    if (name.isEmpty())
        return {};

    const auto prefixed = [&name] (const juce::String& prefix)
    { return name.startsWithIgnoreCase (prefix) ? name : prefix + name; };

    switch (kind)
    {
    case StripKind::pad:
        return prefixed ("PAD ");
    case StripKind::group:
        return prefixed ("GROUP ");
    case StripKind::audioTrack:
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

    if (target.isEmpty() || dropdownOverlay == nullptr)
        return false;

    const auto automated = isParameterAutomated != nullptr && isParameterAutomated (editKind);
    std::vector<ui::DropdownMenuItem> items;
    items.push_back (menuItem (menuEditAutomation, "EDIT AUTOMATION"));
    items.push_back (menuItem (menuRemoveAutomation, "REMOVE AUTOMATION", automated));

    if (midiMappingAvailable)
        items.push_back (menuItem (menuMapMidi, "MAP MIDI"));

    items.push_back (menuItem (menuReset, "RESET"));

    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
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

void DesktopChannelStripComponent::showInsertContextMenu (int slot, juce::Point<int> position)
{
    if (dropdownOverlay == nullptr || slot < 0 || slot >= static_cast<int> (slots.size()))
        return;

    std::vector<ui::DropdownMenuItem> items;
    items.push_back (menuItem (menuBypass, "BYPASS", true, slots[static_cast<std::size_t> (slot)].bypassed));
    items.push_back (menuItem (menuRemove, "REMOVE"));

    if (insertsReplaceable)
        items.push_back (menuItem (menuChange, "CHANGE"));

    juce::Component::SafePointer<DesktopChannelStripComponent> safeThis (this);
    dropdownOverlay->showMenuAt (*this, position, std::move (items),
                                 [safeThis, slot] (int id)
                                 {
                                     if (safeThis == nullptr)
                                         return;

                                     auto& strip = *safeThis;

                                     if (id == menuBypass && strip.onToggleInsertBypass != nullptr)
                                         strip.onToggleInsertBypass (slot);
                                     else if (id == menuRemove && strip.onRemoveInsert != nullptr)
                                         strip.onRemoveInsert (slot);
                                     else if (id == menuChange && strip.onChangeInsert != nullptr)
                                         strip.onChangeInsert (slot);
                                 });
}

//==============================================================================
juce::Rectangle<int> DesktopChannelStripComponent::innerList() const
{
    const auto inner = layout.insertList.reduced (2);
    const auto minimum = slots.empty() ? 4 : insertRowHeight (layout.compact);
    return inner.getHeight() < minimum ? layout.insertList.reduced (1) : inner;
}

int DesktopChannelStripComponent::contentHeight() const
{
    const auto count = static_cast<int> (slots.size());
    return count == 0 ? 0
                      : count * insertRowPitch (layout.compact) -
                            (insertRowPitch (layout.compact) - insertRowHeight (layout.compact));
}

int DesktopChannelStripComponent::visibleListHeight() const
{
    return std::max (0, layout.insertList.getHeight() - 4);
}

int DesktopChannelStripComponent::maxScrollOffset() const
{
    return std::max (0, contentHeight() - visibleListHeight());
}

void DesktopChannelStripComponent::clampScroll()
{
    scrollOffset = std::clamp (scrollOffset, 0, maxScrollOffset());
}

juce::Rectangle<int> DesktopChannelStripComponent::slotBounds (int slot) const
{
    const auto inner = innerList();
    return {inner.getX(), inner.getY() + slot * insertRowPitch (layout.compact) - scrollOffset,
            std::max (0, inner.getWidth() - 6), insertRowHeight (layout.compact)};
}

juce::Rectangle<int> DesktopChannelStripComponent::removeButtonBounds (int slot) const
{
    const auto c = layout.compact;
    const auto row = slotBounds (slot);
    const auto textArea = row.reduced (c ? 3 : 4, 0).withWidth (std::max (0, row.getWidth() - (c ? 6 : 8)));
    const auto width = std::min (textArea.getWidth(), c ? 11 : 13);
    return {textArea.getRight() - width, row.getY() + (c ? 2 : 3), width, c ? 11 : 12};
}

int DesktopChannelStripComponent::slotAt (juce::Point<int> point) const
{
    if (! layout.insertList.contains (point))
        return -1;

    const auto pitch = insertRowPitch (layout.compact);
    const auto y = point.y + scrollOffset - layout.insertList.getY() - 2;
    const auto x = point.x - (layout.insertList.getX() + 2);

    if (x < 0 || x >= layout.insertList.getWidth() - 10 || y < 0)
        return -1;

    const auto index = y / pitch;
    return index < static_cast<int> (slots.size()) && y % pitch < insertRowHeight (layout.compact) ? index : -1;
}

int DesktopChannelStripComponent::dropIndexAt (juce::Point<int> point) const
{
    if (slots.empty())
        return 0;

    const auto pitch = insertRowPitch (layout.compact);
    const auto y = point.y + scrollOffset - layout.insertList.getY() - 2;
    const auto middle = layout.compact ? 7 : 9;
    const auto count = static_cast<int> (slots.size());

    for (int i = 0; i < count; ++i)
        if (y < middle + i * pitch)
            return i;

    return count;
}

void DesktopChannelStripComponent::setDropIndicator (int index)
{
    const auto hover = index >= 0;

    if (index == dropIndex && hover == dropHover)
        return;

    dropIndex = index;
    dropHover = hover;
    repaint (layout.insertList.expanded (3));
}

juce::var DesktopChannelStripComponent::makeInsertDragDescription (int slot) const
{
    if (! hasTarget || slot < 0 || slot >= static_cast<int> (slots.size()) ||
        slots[static_cast<std::size_t> (slot)].effectId.empty())
        return {};

    return desktop::makeInsertDragDescription (insertTarget, slots[static_cast<std::size_t> (slot)], slot);
}

void DesktopChannelStripComponent::startInsertDrag (const juce::MouseEvent& event, int slot)
{
    const auto description = makeInsertDragDescription (slot);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (description.isVoid() || container == nullptr)
        return;

    container->startDragging (description, this, juce::ScaledImage (makeInsertDragImage (slot)), false, nullptr,
                              &event.source);
    containerDrag = true;
    setDropIndicator (-1);
}

juce::Image DesktopChannelStripComponent::makeInsertDragImage (int slot) const
{
    const auto& view = slots[static_cast<std::size_t> (slot)];
    juce::Image image (juce::Image::ARGB, 190, 34, true);
    juce::Graphics g (image);
    const auto body = juce::Rectangle<float> (1.0f, 1.0f, 188.0f, 32.0f);
    g.setColour (
        theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (view.bypassed ? 0.64f : 0.92f));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.88f));
    g.drawRoundedRectangle (body.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (theme.getColour (view.bypassed ? ThemeColourRole::secondaryText : ThemeColourRole::primaryText));
    ui::drawSpacedTextLeft (g, view.displayName.toUpperCase(), {10, 0, 170, 34}, boldFont (10.0f), tracking);
    return image;
}

bool DesktopChannelStripComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto payload = parseInsertDragPayload (details.description);
    return hasTarget && payload && payload->isUsable();
}

void DesktopChannelStripComponent::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void DesktopChannelStripComponent::itemDragMove (const SourceDetails& details)
{
    setDropIndicator (layout.insertList.contains (details.localPosition) ? dropIndexAt (details.localPosition) : -1);
}

void DesktopChannelStripComponent::itemDragExit (const SourceDetails&)
{
    setDropIndicator (-1);
}

void DesktopChannelStripComponent::itemDropped (const SourceDetails& details)
{
    const auto index = layout.insertList.contains (details.localPosition) ? dropIndexAt (details.localPosition) : -1;
    setDropIndicator (-1);
    const auto payload = parseInsertDragPayload (details.description);

    if (! payload || ! payload->isUsable() || ! hasTarget || index < 0)
        return;

    if (payload->sourceTarget.namesSameChannel (insertTarget))
    {
        if (index != payload->sourceIndex && index != payload->sourceIndex + 1 && onMoveInsert != nullptr)
            onMoveInsert (payload->sourceIndex, index);
    }
    else if (onInsertDropped != nullptr)
    {
        onInsertDropped (*payload, index);
    }
}

//==============================================================================
void DesktopChannelStripComponent::paint (juce::Graphics& g)
{
    relayout();

    if (getWidth() < 5 || getHeight() < 5)
        return;

    if (kind == StripKind::group)
    {
        const auto panel = theme.getColour (ThemeColourRole::panelBackground)
                               .interpolatedWith (theme.getColour (ThemeColourRole::timelineBackground), 0.24f)
                               .interpolatedWith (theme.getColour (ThemeColourRole::elevatedPanelBackground), 0.18f);
        g.setColour (panel.withAlpha (0.95f));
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

    if (showsRightDivider && getHeight() > 7)
    {
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.72f));
        g.drawVerticalLine (getWidth() - 1, 5.0f, static_cast<float> (getHeight() - 5));
    }
}

void DesktopChannelStripComponent::paintInserts (juce::Graphics& g)
{
    if (layout.insertHeader.isEmpty())
        return;

    const auto c = layout.compact;
    const auto header = layout.insertHeader;
    g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.92f));
    g.fillRect (header);
    g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.65f));
    g.drawHorizontalLine (header.getBottom() - 1, static_cast<float> (header.getX()),
                          static_cast<float> (header.getRight()));

    auto text = header.withTrimmedLeft (c ? 4 : 5);

    if (! layout.addButton.isEmpty())
    {
        text.setRight (layout.addButton.getX());
        g.setColour (theme.getColour (ThemeColourRole::primaryText));
        ui::drawSpacedText (g, "+", layout.addButton, boldFont (c ? 10.0f : 12.0f), 0.0f);
    }

    g.setColour (theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText));
    ui::drawSpacedTextLeft (g, "INSERTS", text, boldFont (c ? 8.0f : 9.2f), tracking);

    if (layout.insertList.isEmpty())
        return;

    g.setColour (theme.getColour (ThemeColourRole::timelineBackground).withAlpha (0.38f));
    g.fillRect (layout.insertList.reduced (0, 1));

    const auto inner = innerList();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (inner);

    for (int i = 0; i < static_cast<int> (slots.size()); ++i)
    {
        const auto row = slotBounds (i);

        if (! row.intersects (inner))
            continue;

        const auto& view = slots[static_cast<std::size_t> (i)];
        const auto dragSource = containerDrag && pressedSlot == i;
        g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground)
                         .withAlpha (dragSource ? 0.48f : (view.bypassed ? 0.42f : 0.74f)));
        g.fillRoundedRectangle (row.toFloat().reduced (0.25f), c ? 1.4f : 1.8f);
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (view.bypassed ? 0.5f : 0.86f));
        g.drawRoundedRectangle (row.toFloat().reduced (0.5f), c ? 1.4f : 1.8f, 0.75f);

        const auto remove = removeButtonBounds (i);
        g.setColour (theme.getColour (ThemeColourRole::inactiveControlBackground).withAlpha (0.72f));
        g.fillRoundedRectangle (remove.toFloat(), 1.5f);
        g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.7f));
        g.drawRoundedRectangle (remove.toFloat(), 1.5f, 0.7f);
        g.setColour (theme.getColour (ThemeColourRole::secondaryText));
        ui::drawSpacedText (g, "X", remove, boldFont (c ? 6.6f : 7.4f), 0.0f);

        auto name = row.withTrimmedLeft (c ? 3 : 4);
        name.setRight (remove.getX() - 2);

        if (view.bypassed && name.getWidth() > 22)
        {
            const auto badge = name.removeFromRight (c ? 18 : 22);
            g.setColour (theme.getColour (ThemeColourRole::secondaryText).withAlpha (0.78f));
            g.setFont (boldFont (c ? 6.4f : 7.1f));
            g.drawText ("OFF", badge, juce::Justification::centredRight, false);
        }

        g.setColour (theme.getColour (view.bypassed ? ThemeColourRole::secondaryText : ThemeColourRole::primaryText));
        ui::drawSpacedTextLeft (g, view.displayName.toUpperCase(), name, ui::makeUiFont (c ? 7.4f : 8.4f), tracking);
    }

    if (dropIndex >= 0 && (dropHover || (slotDragStarted && ! containerDrag)))
    {
        const auto count = static_cast<int> (slots.size());
        const auto pitch = insertRowPitch (c);
        auto y = count == 0          ? inner.getCentreY()
                 : dropIndex == 0    ? inner.getY() + 1
                 : dropIndex < count ? inner.getY() + dropIndex * pitch - 1
                                     : inner.getY() + pitch * (count - 1) + (c ? 14 : 17);
        y = std::clamp (y - (count == 0 ? 0 : scrollOffset), inner.getY() + 1,
                        std::max (inner.getY() + 1, inner.getBottom() - 2));
        const auto thickness = c ? 2.0f : 3.0f;
        const auto slotWidth = std::max (0, inner.getWidth() - 6);
        g.setColour (theme.getColour (ThemeColourRole::accent).withAlpha (0.92f));
        g.fillRoundedRectangle (static_cast<float> (inner.getX() + 1), static_cast<float> (y - 1),
                                static_cast<float> (std::max (1, slotWidth - 2)), thickness, thickness / 2.0f);
    }
}

void DesktopChannelStripComponent::paintSend (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
                                              float value)
{
    if (area.isEmpty())
        return;

    const auto c = layout.compact;
    auto bar = area;
    const auto labelArea = bar.removeFromLeft (std::min (bar.getWidth(), c ? 10 : 12));
    g.setColour (theme.getColour (ThemeColourRole::desktopWorkspaceSecondaryText));
    ui::drawSpacedTextLeft (g, label, labelArea, boldFont (c ? 7.0f : 8.0f), tracking);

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
    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    ui::drawSpacedText (g, levelValueText (level), layout.valueBox, boldFont (c ? 8.4f : 10.0f), tracking);

    const auto area = layout.fader;

    if (area.getHeight() < 24 || area.getWidth() < 10)
        return;

    const auto trackWidth = static_cast<float> (c ? 5 : 7);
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
    const auto lit = selected || highlightedNamePlate;
    auto body =
        theme.getColour (lit ? ThemeColourRole::selectedControlBackground : ThemeColourRole::inactiveControlBackground);

    if (kind == StripKind::group)
        body = body.interpolatedWith (theme.getColour (ThemeColourRole::accent), 0.08f);

    g.setColour (body);
    g.fillRoundedRectangle (layout.name.toFloat(), 2.5f);
    g.setColour (theme.getColour (lit || kind == StripKind::group ? ThemeColourRole::accent
                                                                  : ThemeColourRole::inactiveControlBorder));
    g.drawRoundedRectangle (layout.name.toFloat(), 2.5f, 0.9f);
    g.setColour (theme.getColour (lit ? ThemeColourRole::selectedControlText : ThemeColourRole::primaryText));
    ui::drawSpacedText (g, stripName.toUpperCase(), layout.name.reduced (4, 0), boldFont (c ? 8.2f : 9.8f), tracking);
}

} // namespace qo::desktop
