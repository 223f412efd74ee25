/*
 * Turns the engine's patterns and sequences into positioned cards and rows, and pointer input on
 * them into scrolling or a drag. The cards and rows are a cache computed from the engine's stores,
 * the page layout and the scroll offsets, so a change to one of these has to be followed by a
 * rebuild before painting or hit-testing uses the cache. A press is classified once, as a pattern,
 * a sequence, a column scroll or a sequence-list scroll, and the drag handler acts on that choice
 * until the release clears it.
 */
#include "desktop/pool/DesktopPoolWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/pool/PoolItemPainting.h"
#include "desktop/sequencer/PatternDragDescription.h"
#include "desktop/sequencer/SequenceDragDescription.h"
#include "desktop/sequencer/SequencerDisplayNames.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Sequence.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    /** The pointer must move further than this from the press before the system drag starts. */
    constexpr int dragThreshold = 4;
} // namespace

DesktopPoolWorkspace::DesktopPoolWorkspace (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
{
    dragStarter = [this] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                          juce::Point<int> imageOffset, const juce::MouseEvent& event)
    { startSystemDrag (container, description, image, imageOffset, event); };

    theme.addListener (this);
    session.addListener (this);
    // An opaque component promises to cover its whole area; paint() keeps that promise by starting
    // with fillAll.
    setOpaque (true);
}

DesktopPoolWorkspace::~DesktopPoolWorkspace()
{
    // Both registrations refer to this page, so each is undone here; a later notification would
    // otherwise reach a destroyed object.
    session.removeListener (this);
    theme.removeListener (this);
}

void DesktopPoolWorkspace::setAuditionEngine (audio::PadAuditionEngine* engineToUse)
{
    // The engine is borrowed, not owned. Null empties both pools; otherwise later rebuilds and
    // paints use the pointer, so it has to be replaced or cleared before the engine is destroyed.
    engine = engineToUse;
    refresh();
}

void DesktopPoolWorkspace::refresh()
{
    rebuildAll();
    repaint();
}

void DesktopPoolWorkspace::setDragStarter (DragStarter starter)
{
    // An empty function is accepted: a drag past the threshold is then marked as started, but
    // nothing is launched.
    dragStarter = std::move (starter);
}

void DesktopPoolWorkspace::startSystemDrag (juce::DragAndDropContainer& container, const juce::var& description,
                                            const juce::Image& image, juce::Point<int> imageOffset,
                                            const juce::MouseEvent& event)
{
    container.startDragging (description, this, juce::ScaledImage (image, 1.0), false, &imageOffset, &event.source);
}

//==============================================================================
bool DesktopPoolWorkspace::isDefaultSequence (const sequencer::Sequence& sequence)
{
    // The namespace is needed: unqualified, the name would find this member and the call would
    // recurse without end.
    return sequencer::isDefaultSequence (sequence);
}

juce::var DesktopPoolWorkspace::createPatternDragDescription (std::uint64_t patternId) const
{
    return createPoolPatternDragDescription (engine, patternId);
}

juce::var DesktopPoolWorkspace::createSequenceDragDescription (std::uint8_t sequenceNumber) const
{
    // Qualified because the member of the same name hides the free function that takes the engine.
    return desktop::createSequenceDragDescription (engine, sequenceNumber);
}

juce::String DesktopPoolWorkspace::patternDisplayName (std::uint64_t patternId) const
{
    return poolPatternDisplayName (engine, patternId);
}

juce::String DesktopPoolWorkspace::sequenceDisplayName (std::uint8_t sequenceNumber) const
{
    return desktop::sequenceDisplayName (engine, sequenceNumber);
}

int DesktopPoolWorkspace::sequenceBarCount (std::uint8_t sequenceNumber) const
{
    return desktop::sequenceBarCount (engine, sequenceNumber);
}

//==============================================================================
int DesktopPoolWorkspace::patternCountInGroup (int group) const
{
    return engine != nullptr ? engine->getPatternEngine().patternCountInGroup (group) : 0;
}

int DesktopPoolWorkspace::maxGroupScroll (int group) const
{
    if (group < 0 || group >= sequencer::groupCount)
        return 0;

    return poolColumnMaxScroll (layout.groupColumns[static_cast<size_t> (group)], patternCountInGroup (group));
}

int DesktopPoolWorkspace::getGroupScroll (int group) const
{
    return group >= 0 && group < sequencer::groupCount ? groupScrolls[static_cast<size_t> (group)] : 0;
}

void DesktopPoolWorkspace::rebuildPatternCards()
{
    cards.clear();

    for (int group = 0; group < sequencer::groupCount; ++group)
    {
        auto& scroll = groupScrolls[static_cast<size_t> (group)];
        // Clamping during the rebuild, not just in the setters, pulls the offset back when
        // patterns disappear or the column grows: an offset of 120 with a new maximum of 80
        // becomes 80.
        scroll = std::clamp (scroll, 0, maxGroupScroll (group));
        const auto column = layout.groupColumns[static_cast<size_t> (group)];
        const auto count = patternCountInGroup (group);

        // Without an engine the count is 0, so the body can use the engine unchecked.
        for (int j = 0; j < count; ++j)
            cards.push_back (
                {engine->getPatternEngine().patternIdInGroupAt (group, j), group, poolCardBounds (column, scroll, j)});
    }
}

int DesktopPoolWorkspace::sequenceListContentHeight() const
{
    return poolSequenceContentHeight (static_cast<int> (rows.size()));
}

int DesktopPoolWorkspace::maxSequenceScroll() const
{
    // Counts the rows of the last rebuild, which may lag behind the engine until
    // rebuildSequenceRows() runs.
    return poolSequenceMaxScroll (layout.sequencePool, static_cast<int> (rows.size()));
}

void DesktopPoolWorkspace::rebuildSequenceRows()
{
    std::vector<std::uint8_t> listed;

    if (engine != nullptr)
    {
        const auto& sequences = engine->getSequenceEngine();

        for (int i = 0; i < sequences.sequenceCount(); ++i)
            if (const auto* sequence = sequences.findSequence (sequences.sequenceNumberAt (i)))
                if (! isDefaultSequence (*sequence))
                    listed.push_back (sequence->sequenceNumber);
    }

    // The limit uses the freshly listed count; maxSequenceScroll() would still count the old rows
    // at this point.
    sequenceScroll =
        std::clamp (sequenceScroll, 0, poolSequenceMaxScroll (layout.sequencePool, static_cast<int> (listed.size())));
    rows.clear();

    for (size_t k = 0; k < listed.size(); ++k)
        rows.push_back ({listed[k], poolRowBounds (layout.sequencePool, sequenceScroll, static_cast<int> (k))});
}

void DesktopPoolWorkspace::rebuildAll()
{
    rebuildPatternCards();
    rebuildSequenceRows();
}

void DesktopPoolWorkspace::setGroupScroll (int group, int scroll)
{
    if (group < 0 || group >= sequencer::groupCount)
        return;

    groupScrolls[static_cast<size_t> (group)] = std::clamp (scroll, 0, maxGroupScroll (group));
    rebuildPatternCards();
    repaint();
}

void DesktopPoolWorkspace::setSequenceScroll (int scroll)
{
    sequenceScroll = std::clamp (scroll, 0, maxSequenceScroll());
    rebuildSequenceRows();
    repaint();
}

//==============================================================================
void DesktopPoolWorkspace::resized()
{
    // The rebuild takes bounds and scroll limits from the layout, so the layout must be replaced
    // first.
    layout = computePoolPageLayout (getLocalBounds());
    rebuildAll();
}

void DesktopPoolWorkspace::visibilityChanged()
{
    if (isVisible())
        refresh();
}

juce::Rectangle<int> DesktopPoolWorkspace::getGhostBounds() const
{
    // Once the system drag carries its own image, the in-page ghost has to vanish or the item
    // would show twice.
    if (press.systemDragStarted)
        return {};

    // The offsets are half the ghost's size, which centres it on the pointer: at (300, 200) a card
    // ghost covers x 216 to 384 and y 163 to 237.
    if (press.patternId != 0)
        return {press.pointer.x - 84, press.pointer.y - 37, 168, 74};

    if (press.sequenceNumber != 0)
        return {press.pointer.x - 110, press.pointer.y - 38, 220, 76};

    return {};
}

void DesktopPoolWorkspace::mouseDown (const juce::MouseEvent& event)
{
    // Starting from a blank state keeps at most one kind of press set. An id or number of 0 stands
    // for no item, which the drag, ghost and paint code rely on.
    press = {};
    const auto point = event.getPosition();
    rebuildPatternCards();

    // Both tests are needed: a partly scrolled-out card has bounds reaching beyond the visible
    // card area, and its hidden part must not be pressable.
    for (const auto& card : cards)
        if (poolCardArea (layout.groupColumns[static_cast<size_t> (card.groupIndex)]).contains (point) &&
            card.bounds.contains (point))
        {
            press.patternId = card.patternId;
            press.patternGroup = card.groupIndex;
            press.pressPoint = press.pointer = point;
            press.itemBounds = card.bounds;
            repaint();
            return;
        }

    rebuildSequenceRows();

    if (poolRowArea (layout.sequencePool).contains (point))
        for (const auto& row : rows)
            if (row.bounds.contains (point))
            {
                press.sequenceNumber = row.sequenceNumber;
                press.pressPoint = press.pointer = point;
                press.itemBounds = row.bounds;
                repaint();
                return;
            }

    // No item was hit, so the press may scroll a list. The pointer's y and the list's offset are
    // kept as fixed reference points for mouseDrag().
    press.pressY = point.y;

    for (int group = 0; group < sequencer::groupCount; ++group)
        if (poolColumnListArea (layout.groupColumns[static_cast<size_t> (group)]).contains (point))
        {
            press.scrollColumn = group;
            press.scrollAtPress = groupScrolls[static_cast<size_t> (group)];
            return;
        }

    if (poolSequenceListArea (layout.sequencePool).contains (point))
    {
        press.scrollingSequences = true;
        press.scrollAtPress = sequenceScroll;
    }
}

void DesktopPoolWorkspace::mouseDrag (const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    if (press.patternId != 0 || press.sequenceNumber != 0)
    {
        press.pointer = point;
        const auto moved = point - press.pressPoint;

        // Compares squared distances, which avoids a square root: (4, 0) gives 16 and does not
        // start a drag, (3, 3) gives 18 and does. The started flag keeps later moves from
        // launching a second one.
        if (! press.systemDragStarted && moved.x * moved.x + moved.y * moved.y > dragThreshold * dragThreshold)
            startDragOfPressedItem (event);

        repaint();
        return;
    }

    // The offset is worked out from the press, not from the previous move, so clamping at an end
    // adds up no error. Pressed at y 200 with offset 30, a pointer at y 180 gives 30 + 200 - 180 =
    // 50.
    if (press.scrollColumn >= 0)
        setGroupScroll (press.scrollColumn, press.scrollAtPress + press.pressY - point.y);
    else if (press.scrollingSequences)
        setSequenceScroll (press.scrollAtPress + press.pressY - point.y);
}

void DesktopPoolWorkspace::startDragOfPressedItem (const juce::MouseEvent& event)
{
    // The early returns leave the drag unmarked, so the ghost stays and the next pointer move
    // tries again.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    const auto size = press.itemBounds.withZeroOrigin();

    // An item without area gives no image, and without an image nothing is dragged; asking for
    // an image of no size is itself a fault, so the size is checked first.
    if (container == nullptr || size.isEmpty())
        return;

    // The image is cleared to transparent, so areas the item does not paint, such as those outside
    // its rounded corners, stay see-through.
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    {
        juce::Graphics g (image);

        if (press.patternId != 0)
            drawPoolPatternCard (g, size, engine, press.patternId, press.patternGroup, theme, true);
        else
            drawPoolSequenceRow (g, size, engine, press.sequenceNumber, theme, true);
    }

    if (! image.isValid())
        return;

    const auto description = press.patternId != 0 ? createPatternDragDescription (press.patternId)
                                                  : createSequenceDragDescription (press.sequenceNumber);
    // Marked before the starter runs, so the ghost is already gone if the starter causes a repaint
    // or asks for the page's state.
    press.systemDragStarted = true;

    // The offset runs from the current pointer to the item's top-left corner: an item at (20, 100)
    // with the pointer at (50, 120) gives (-30, -20).
    if (dragStarter != nullptr)
        dragStarter (*container, description, image, press.itemBounds.getPosition() - press.pointer, event);
}

void DesktopPoolWorkspace::mouseUp (const juce::MouseEvent&)
{
    press = {};
    repaint();
}

void DesktopPoolWorkspace::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto point = event.getPosition();

    for (int group = 0; group < sequencer::groupCount; ++group)
        if (poolColumnListArea (layout.groupColumns[static_cast<size_t> (group)]).contains (point))
        {
            const auto index = static_cast<size_t> (group);
            // The maximum is passed along because this path bypasses setGroupScroll(); the rebuild
            // below clamps the result once more and moves the cards.
            groupScrolls[index] = poolScrollAfterWheel (groupScrolls[index], wheel.deltaY, maxGroupScroll (group));
            rebuildPatternCards();
            repaint();
            return;
        }

    // A wheel move outside the lists ends here; it is not handed to the parent as the Component
    // default would do.
    if (poolSequenceListArea (layout.sequencePool).contains (point))
    {
        sequenceScroll = poolScrollAfterWheel (sequenceScroll, wheel.deltaY, maxSequenceScroll());
        rebuildSequenceRows();
        repaint();
    }
}

} // namespace qo::desktop
