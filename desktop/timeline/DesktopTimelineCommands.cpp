/*
 * Runs the SONG timeline commands by looking up the page's command target afresh on each call, so
 * nothing here holds on to a page that may be gone. Tool, clip, track flag and lane commands pass
 * through to that target. The song grid step works on the arrangement instead and needs the page
 * just for a repaint, so it also succeeds with no timeline showing. It is also the one command
 * here that opens, commits or cancels a project edit itself.
 */
#include "desktop/timeline/DesktopTimelineCommands.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopTimelineCommandTarget.h"
#include "runtime/ProjectSession.h"
#include "sequencer/TickRules.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr int bendTool = 4;
    constexpr int lastTool = 5;
    // Bit-like values but passed one at a time as the kind for clearTrackFlags; the workspace's
    // ruler wiring uses the same 1 for mutes and 2 for solos.
    constexpr int muteFlag = 1;
    constexpr int soloFlag = 2;
} // namespace

DesktopTimelineCommands::DesktopTimelineCommands (Context contextToUse)
    : context (std::move (contextToUse))
{
}

void DesktopTimelineCommands::selectTimelineTool (int tool)
{
    auto* timeline = context.findTarget();

    if (timeline == nullptr || tool < 0 || tool > lastTool || timeline->getEditTool() == tool)
        return;

    timeline->changeEditTool (tool);
}

bool DesktopTimelineCommands::reverseSelectedTimelineAudioClip()
{
    auto* timeline = context.findTarget();

    if (timeline == nullptr)
        return false;

    const auto selected = timeline->getSelectedAudioClipIds();
    const auto bendTarget = timeline->getBendTargetClipId();
    std::optional<std::uint64_t> clip;

    // The bend target counts only while it is still selected. With clips 7 and 3 selected and 7 as
    // bend target, the bend tool reverses 7, while another tool reverses 3, whatever order the
    // selection is in.
    if (timeline->getEditTool() == bendTool && bendTarget.has_value() &&
        std::find (selected.begin(), selected.end(), *bendTarget) != selected.end())
        clip = bendTarget;
    else if (! selected.empty())
        clip = *std::min_element (selected.begin(), selected.end());

    const auto reversed = clip.has_value() && timeline->reverseAudioClip (*clip);
    // Reached even when nothing was reversed; only the missing timeline above returns without it.
    context.commandStateChanged();
    return reversed;
}

int DesktopTimelineCommands::clearTimelineTrackFlags (int kind)
{
    auto* timeline = context.findTarget();

    if (timeline == nullptr)
        return 0;

    const auto changed = timeline->clearTrackFlags (kind);

    if (changed > 0)
        timeline->repaintTimeline (false);

    return changed;
}

int DesktopTimelineCommands::clearTimelineTrackMutes()
{
    return clearTimelineTrackFlags (muteFlag);
}

int DesktopTimelineCommands::clearTimelineTrackSolos()
{
    return clearTimelineTrackFlags (soloFlag);
}

void DesktopTimelineCommands::focusAutomationLane (const DesktopAutomationFocusRequest& request)
{
    if (request.kind == 0 || request.parameterId.empty())
        return;

    if (auto* timeline = context.findTarget())
        timeline->showAutomationLane (request);
}

bool DesktopTimelineCommands::duplicateTimelineSelection()
{
    auto* timeline = context.findTarget();

    if (timeline == nullptr)
        return false;

    const auto duplicated = timeline->duplicateSelection();
    context.commandStateChanged();
    return duplicated;
}

bool DesktopTimelineCommands::shiftSongGrid (int delta)
{
    // The grids in order from coarsest to finest are their values 0..6 (NO .. 1/32); a value
    // outside counts as 1/16.
    auto& arrangement = context.engine.getArrangement();
    // The raw value is kept beside the corrected index, because the comparison below must see what
    // is really stored. A stored 9 with delta 0 gives index 5 and target 5, which differs from 9,
    // so the step still runs and stores a valid grid.
    const auto current = arrangement.songTimelineGrid();
    const auto index = sequencer::isValidSongGrid (current) ? current : sequencer::defaultSongGrid;
    const auto target = std::clamp (index + delta, 0, 6);

    // At either end the clamp gives the current grid back (6 with delta 1 stays 6), and leaving
    // here avoids opening an edit with nothing in it.
    if (target == current)
        return false;

    const auto name = "Change SONG GRID to " + juce::String (std::string (sequencer::songGridName (target)));
    context.beginProjectEdit (name);

    // The edit is already open, so a refused or ineffective change has to cancel it before
    // returning.
    if (! arrangement.setSongTimelineGrid (target) || arrangement.songTimelineGrid() == current)
    {
        context.cancelProjectEdit();
        return false;
    }

    // The engine gets the new grid while the project edit is still open; the edit is committed
    // last, under the name it was begun with.
    context.session.commitSequencerEdit (context.engine, false);

    if (auto* timeline = context.findTarget())
        timeline->repaintTimeline (true);

    context.commitProjectEdit (name);
    return true;
}

} // namespace qo::desktop
