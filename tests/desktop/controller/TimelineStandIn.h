/*
 * Stands in for the song timeline in controller tests, as a component that answers commands from
 * its own public fields. A test sets the selection, the bend target or the flag counts, lets the
 * controller act, then reads the counters and lists. Copying with a selection fills the clipboard,
 * and that alone decides whether a later paste succeeds.
 */
#pragma once

#include "desktop/controller/DesktopTimelineCommandTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace qo::desktop::test
{

/** A song timeline as far as the controller's commands reach it: it keeps the edit tool,
    a selection of clips and the tracks' flags, and writes down what it was asked. */
struct TimelineStandIn final : juce::Component, DesktopTimelineCommandTarget
{
    int getEditTool() const override { return tool; }
    void changeEditTool (int newTool) override
    {
        tool = newTool;
        toolChanges.push_back (newTool);
    }

    std::vector<std::uint64_t> getSelectedAudioClipIds() const override { return selected; }
    std::optional<std::uint64_t> getBendTargetClipId() const override { return bendTarget; }
    // Reports success for whatever id it is given and does not check it against the selection.
    bool reverseAudioClip (std::uint64_t clip) override
    {
        reversed.push_back (clip);
        return true;
    }

    // Kind 1 clears the mutes and every other value the solos. The old count is returned and
    // reset, so a second call gives 0.
    int clearTrackFlags (int kind) override
    {
        auto& flagged = kind == 1 ? mutedTracks : soloTracks;
        return std::exchange (flagged, 0);
    }

    // Counts the call even with nothing selected. Such a copy fails but leaves an already filled
    // clipboard filled.
    bool copySelection() override
    {
        ++copies;
        clipboardFilled = clipboardFilled || ! selected.empty();
        return ! selected.empty();
    }
    bool pasteClipboard() override
    {
        // Only pastes that had something to paste are counted, unlike copies.
        pastes += clipboardFilled ? 1 : 0;
        return clipboardFilled;
    }
    bool canCopySelection() const override { return ! selected.empty(); }
    bool canPasteClipboard() const override { return clipboardFilled; }
    bool canDuplicateSelection() const override { return ! selected.empty(); }
    bool canBounceSelectionToNewTrack() const override { return ! selected.empty(); }
    bool canBounceSelectionInPlace() const override { return ! selected.empty(); }
    bool duplicateSelection() override { return ! selected.empty(); }
    bool bounceSelectionToNewTrack() override
    {
        // A bounce without a selection is refused and not counted.
        bounces += selected.empty() ? 0 : 1;
        return ! selected.empty();
    }
    bool bounceSelectionInPlace() override
    {
        bouncesHere += selected.empty() ? 0 : 1;
        return ! selected.empty();
    }
    void showAutomationLane (const DesktopAutomationFocusRequest& request) override { focused.push_back (request); }
    // Grid changes have their own counter, so one call raises exactly one of the two.
    void repaintTimeline (bool gridChanged) override { gridChanged ? ++gridRepaints : ++repaints; }

    int tool = 0;
    std::vector<int> toolChanges;
    std::vector<std::uint64_t> selected;
    std::optional<std::uint64_t> bendTarget;
    std::vector<std::uint64_t> reversed;
    int mutedTracks = 0, soloTracks = 0, repaints = 0, gridRepaints = 0;
    bool clipboardFilled = false;
    int copies = 0, pastes = 0, bounces = 0, bouncesHere = 0;
    std::vector<DesktopAutomationFocusRequest> focused;
};

} // namespace qo::desktop::test
