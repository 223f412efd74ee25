#pragma once

#include "desktop/timeline/selection/SelectedTimelineItem.h"
#include "sequencer/TickRules.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qo::desktop
{

/**
    The records of the track area's gestures. A press fills one, the drags
    change only its preview values, and the release applies it once and
    resets it, also when the edit it ends is refused; `cancelInteractions`
    resets them all without applying anything. Message thread.
*/

/** One moved item with what it was at the press. */
struct TimelineMoveEntry
{
    SelectedTimelineItem item;
    sequencer::Tick start = 0;
    sequencer::Tick length = 0;
    /** Audio clips: their lane and that lane's index among the audio rows with a lane (-1 none). */
    std::uint64_t audioLane = 0;
    int audioRow = -1;
    /** Pattern clips: each of their pad clips with its start. */
    std::vector<std::pair<std::uint64_t, sequencer::Tick>> padClips;
};

struct TimelineMoveState
{
    bool active = false;
    juce::Point<int> press;
    sequencer::Tick tickDelta = 0;
    sequencer::Tick minimumDelta = 0;
    sequencer::Tick maximumDelta = 0;
    /** -1 while the move cannot change audio rows. */
    int pressedAudioRow = -1;
    int rowDelta = 0;
    int minimumRowDelta = 0;
    int maximumRowDelta = 0;
    std::vector<TimelineMoveEntry> entries;
    /** Entry of an item by its identity, so a preview of thousands of items finds each at once. */
    std::unordered_map<SelectedTimelineItem::Identity, std::size_t, SelectedTimelineItem::IdentityHash> entryOf;

    const TimelineMoveEntry* find (const SelectedTimelineItem& item) const;
};

struct TimelinePadClipBounds
{
    std::uint64_t padClipId = 0;
    sequencer::Tick contentStart = 0;
    sequencer::Tick contentEnd = 0;
};

struct TimelineResizeState
{
    /** 0 idle, 1 left edge, 2 right edge. */
    int edge = 0;
    SelectedTimelineItem item;
    sequencer::Tick initialStart = 0;
    sequencer::Tick initialEnd = 0;
    sequencer::Tick currentStart = 0;
    sequencer::Tick currentEnd = 0;
    sequencer::Tick startLimit = 0;
    sequencer::Tick endLimit = 0;
    std::int64_t sourceStartLimit = 0;
    std::int64_t sourceEndLimit = 0;
    sequencer::Tick minimumLength = 1;
    bool stretch = false;
    std::vector<TimelinePadClipBounds> padClipBounds;

    bool isActive() const noexcept { return edge != 0; }
};

struct TimelineFadeState
{
    bool active = false;
    /** 1 fade-in, 2 fade-out. */
    int which = 0;
    SelectedTimelineItem item;
    int pressX = 0;
    sequencer::Tick initialFadeIn = 0;
    sequencer::Tick initialFadeOut = 0;
    sequencer::Tick fadeIn = 0;
    sequencer::Tick fadeOut = 0;
    sequencer::Tick clipLength = 0;
    bool changed = false;
    /** When the engine last heard the preview (-1000 never), and whether it lags behind it. */
    double engineUpdateSeconds = -1000.0;
    bool enginePending = false;
};

struct TimelineGainState
{
    bool active = false;
    SelectedTimelineItem item;
    int pressY = 0;
    float initialGainDb = 0.0f;
    float gainDb = 0.0f;
    bool changed = false;
    /** When the engine last heard the preview (-1000 never), and whether it lags behind it. */
    double engineUpdateSeconds = -1000.0;
    bool enginePending = false;
};

struct TimelineMarqueeState
{
    bool active = false;
    bool additive = false;
    juce::Point<int> anchor;
    juce::Point<int> corner;
    std::vector<SelectedTimelineItem> before;
};

/** Kind 1 horizontal thumb, 2 vertical thumb, 3 row height zoom; 0 idle. */
struct TimelineScrollDragState
{
    int kind = 0;
    juce::Point<int> press;
    int startScrollX = 0;
    int startScrollY = 0;
    float startScale = 1.0f;
};

struct TimelineRowResizeState
{
    bool active = false;
    std::uint64_t trackId = 0;
    int startHeight = 0;
    juce::Point<int> press;
};

/** A track row whose bottom edge a press in the track list can drag. */
struct TimelineRowResizeHandle
{
    std::uint64_t trackId = 0;
    int rowTop = 0;
    int height = 0;
};

struct TimelineMidiDrawState
{
    bool active = false;
    std::uint64_t trackId = 0;
    sequencer::Tick anchor = 0;
    sequencer::Tick start = 0;
    sequencer::Tick end = 0;
};

/** The CUT tool's split under the pointer: what the split line shows. */
struct TimelineCutPreview
{
    SelectedTimelineItem item;
    sequencer::Tick tick = 0;
    std::int64_t sourceSample = -1;
    /** The pointer's x when the split follows it freely, else -1. */
    int freeX = -1;

    bool operator== (const TimelineCutPreview& other) const noexcept
    {
        return item.isSameItem (other.item) && tick == other.tick && freeX == other.freeX;
    }
};

} // namespace qo::desktop
