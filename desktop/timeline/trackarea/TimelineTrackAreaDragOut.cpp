/*
 * Turns the current selection into something that can be dragged or bounced. startSelectionDrag
 * first makes sure the pressed item is selected, then has createSelectionDragDescription build the
 * description and label from that selection, and passes both on with a drawn image. A lone audio
 * clip travels under its own id; other selections travel as a bounce made by
 * computeBounceSelection. findBounceHereLaneId stands apart from the drag and answers which audio
 * lane the selection points to.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "desktop/timeline/drags/TimelineDragPayloads.h"
#include "ui/text/TextLine.h"
#include "ui/text/UiFont.h"

namespace qo::desktop
{

// Material dragged out of the track area: the bounce selection of the selected items, the
// description a drag out carries and its image, and the drag itself. Message thread.

std::optional<TimelineBounceSelection> TimelineTrackArea::computeBounceSelection() const
{
    if (engine == nullptr || selection.isEmpty())
        return std::nullopt;

    // The two callbacks let the selection helper ask this area for the pad clips behind a pattern
    // clip and for an item's tick range.
    TimelineBounceItemLookup lookup;
    lookup.padClipsOfPatternClip = [this] (const SelectedTimelineItem& item) { return padClipsOfPatternClip (item); };
    lookup.tickRange = [this] (const SelectedTimelineItem& item) { return getItemTickRange (item); };
    return makeTimelineBounceSelection (selection.getItems(), lookup);
}

// The primary item's lane comes first, then that of the first selected audio clip that has one. 0
// means no lane.
std::uint64_t TimelineTrackArea::findBounceHereLaneId() const
{
    if (engine == nullptr)
        return 0;

    const auto& arrangement = engine->getArrangement();
    const auto laneOf = [&arrangement] (const SelectedTimelineItem& item) -> std::uint64_t
    {
        if (item.kind != SelectedTimelineItem::audioClip)
            return 0;

        const auto* clip = arrangement.findAudioClip (item.audioClipId);
        return clip != nullptr ? clip->audioLaneId : 0;
    };

    // The primary item counts only while it is itself part of the selection.
    if (const auto primaryLane = laneOf (selection.getPrimary());
        primaryLane != 0 && selection.contains (selection.getPrimary()))
        return primaryLane;

    for (const auto& item : selection.getItems())
        if (const auto lane = laneOf (item); lane != 0)
            return lane;

    return 0;
}

std::optional<TimelineTrackArea::OutgoingDrag> TimelineTrackArea::createSelectionDragDescription() const
{
    if (engine == nullptr)
        return std::nullopt;

    const auto& items = selection.getItems();

    if (items.size() == 1 && items.front().kind == SelectedTimelineItem::audioClip)
    {
        const auto id = items.front().audioClipId;
        const auto& arrangementIndex = getArrangementIndex();

        // A clip that the arrangement index does not list gives no drag at all, rather than
        // falling through to a bounce.
        if (arrangementIndex.findAudioClip (id) == nullptr)
            return std::nullopt;

        const auto label = arrangementIndex.getAudioClipName (id);
        const auto shown = label.isNotEmpty() ? label : juce::String ("AUDIO");
        return OutgoingDrag{makeTimelineAudioClipDragDescription (id, shown), shown};
    }

    const auto bounce = computeBounceSelection();

    if (! bounce.has_value())
        return std::nullopt;

    // The label counts what the bounce takes: a block with its own pad clip is one item.
    const auto label = timelineBounceDragLabel (static_cast<int> (getEffectiveSelection().size()));
    return OutgoingDrag{makeTimelineBounceDragDescription (makeTimelineBounceDrag (*bounce, label)), label};
}

bool TimelineTrackArea::startSelectionDrag (const SelectedTimelineItem& pressed, const juce::MouseEvent& event)
{
    if (engine == nullptr || pressed.kind == SelectedTimelineItem::none)
        return false;

    // This refusal, like the missing container below, comes before the selection is touched, so a
    // drag that cannot start for these reasons leaves it as it was.
    if (pressed.kind == SelectedTimelineItem::audioClip && isAudioClipBusy (pressed.audioClipId))
    {
        if (onAudioImportFailed != nullptr)
            onAudioImportFailed ("TIMESTRETCH IS STILL RUNNING FOR THIS CLIP.");

        return false;
    }

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return false;

    // Dragging an unselected item replaces the selection with it; dragging a selected one takes
    // the whole selection along. This must precede the description, which is built from the
    // selection.
    if (! selection.contains (pressed))
    {
        setSelection ({pressed}, pressed);
        repaint();
    }

    const auto drag = createSelectionDragDescription();

    if (! drag.has_value())
        return false;

    // Set only after a description exists, so a refused drag does not raise the flag.
    dragOutStarted = true;
    const auto image = createClipDragImage (drag->label);

    // A set outgoingDragStarter takes the place of the container's own startDragging and receives
    // the same description and image.
    if (outgoingDragStarter != nullptr)
    {
        outgoingDragStarter (*container, drag->description, image, event);
    }
    else
    {
        // The offset of half the size, (-90, -22) for the 180 by 44 image, puts the image's centre
        // under the pointer. The true argument lets the drag leave for other JUCE windows.
        const juce::Point<int> centred (-image.getWidth() / 2, -image.getHeight() / 2);
        container->startDragging (drag->description, this, juce::ScaledImage (image, 1.0), true, &centred,
                                  &event.source);
    }

    return true;
}

// The image starts fully transparent, so the corners outside the rounded rectangle stay
// see-through.
juce::Image TimelineTrackArea::createClipDragImage (const juce::String& label) const
{
    juce::Image image (juce::Image::ARGB, 180, 44, true);
    juce::Graphics g (image);
    const auto accent = theme.getColour (ui::ThemeColourRole::accent);

    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground).withAlpha (0.96f));
    g.fillRoundedRectangle ({1.0f, 1.0f, 178.0f, 42.0f}, 3.0f);
    g.setColour (accent.withAlpha (0.92f));
    g.drawRoundedRectangle ({1.5f, 1.5f, 177.0f, 41.0f}, 3.0f, 1.1f);

    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    g.setFont (ui::makeUiFont (10.5f, juce::Font::bold).withHorizontalScale (1.06f));
    ui::drawTextLine (g, label, juce::Rectangle<int> (10, 7, 160, 14), juce::Justification::centredLeft, false);

    // A stylised waveform: twenty bars of a fixed rhythm, so every drag looks the same.
    g.setColour (accent.withAlpha (0.54f));

    for (int i = 0; i < 20; ++i)
    {
        // Heights run from 3 to 12: the first bars are 8, 5, 12 and 9 pixels high, and the
        // sequence repeats after ten bars.
        const auto height = (5 + 7 * i) % 10 + 3;
        // Each bar is 4 pixels wide in steps of 8, from x = 10 to 166, centred on y = 31; a bar of
        // 12 covers y 25 to 37.
        g.fillRect (10 + 8 * i, 31 - height / 2, 4, height);
    }

    return image;
}

} // namespace qo::desktop
