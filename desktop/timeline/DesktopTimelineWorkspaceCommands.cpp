#include "desktop/timeline/DesktopTimelineWorkspace.h"

#include <algorithm>

namespace qo::desktop
{

// The controller's timeline commands on the page: tools, the selection's clipboard, duplicate
// and reverse, the clearing of mutes and solos, automation focus and repaints. Bounces come
// with their own part: until then they do nothing and their keys stay unused. Message thread.

int DesktopTimelineWorkspace::getEditTool() const
{
    return static_cast<int> (view.editTool);
}

void DesktopTimelineWorkspace::changeEditTool (int tool)
{
    if (tool < 0 || tool > static_cast<int> (TimelineEditTool::draw) || tool == getEditTool())
        return;

    // As a click on the tool's button does.
    toolbar.selectTool (static_cast<TimelineEditTool> (tool));
    repaint();
}

std::vector<std::uint64_t> DesktopTimelineWorkspace::getSelectedAudioClipIds() const
{
    std::vector<std::uint64_t> ids;

    for (const auto& item : trackArea.getSelection().getItems())
        if (item.kind == SelectedTimelineItem::audioClip)
            ids.push_back (item.audioClipId);

    return ids;
}

std::optional<std::uint64_t> DesktopTimelineWorkspace::getBendTargetClipId() const
{
    return std::nullopt;
}

bool DesktopTimelineWorkspace::reverseAudioClip (std::uint64_t clipId)
{
    return trackArea.toggleAudioClipReverse ({clipId}, clipId);
}

int DesktopTimelineWorkspace::clearTrackFlags (int kind)
{
    return trackArea.clearAllMutesOrSolos (kind);
}

bool DesktopTimelineWorkspace::copySelection()
{
    return trackArea.copySelection();
}

bool DesktopTimelineWorkspace::pasteClipboard()
{
    return trackArea.pasteClipboard();
}

bool DesktopTimelineWorkspace::canPasteClipboard() const
{
    return trackArea.canPaste();
}

bool DesktopTimelineWorkspace::canCopySelection() const
{
    return trackArea.hasActionableSelection();
}

bool DesktopTimelineWorkspace::canDuplicateSelection() const
{
    return trackArea.canDuplicateSelection();
}

bool DesktopTimelineWorkspace::duplicateSelection()
{
    return trackArea.duplicateSelectedItems();
}

bool DesktopTimelineWorkspace::canBounceSelectionToNewTrack() const
{
    return trackArea.computeBounceSelection().has_value();
}

bool DesktopTimelineWorkspace::canBounceSelectionInPlace() const
{
    return trackArea.findBounceHereLaneId() != 0 && trackArea.computeBounceSelection().has_value();
}

bool DesktopTimelineWorkspace::bounceSelectionToNewTrack()
{
    const auto bounce = trackArea.computeBounceSelection();

    if (! bounce.has_value() || trackArea.onBounceToNewTrack == nullptr)
        return false;

    // A copy: the bounce edits the project, which may rebuild the track area's items.
    const auto request = trackArea.onBounceToNewTrack;
    request (*bounce);
    return true;
}

bool DesktopTimelineWorkspace::bounceSelectionInPlace()
{
    const auto lane = trackArea.findBounceHereLaneId();
    const auto bounce = trackArea.computeBounceSelection();

    if (lane == 0 || ! bounce.has_value() || trackArea.onBounceHere == nullptr)
        return false;

    const auto request = trackArea.onBounceHere;
    request (*bounce, lane);
    return true;
}

void DesktopTimelineWorkspace::showAutomationLane (const DesktopAutomationFocusRequest& request)
{
    if (trackArea.focusAutomation (request))
    {
        ruler.repaint();
        toolbar.repaint();
        repaint();
    }
}

void DesktopTimelineWorkspace::repaintTimeline (bool gridChanged)
{
    if (gridChanged)
        toolbar.repaint();

    ruler.repaint();
    trackArea.repaint();
    repaint();
}

} // namespace qo::desktop
