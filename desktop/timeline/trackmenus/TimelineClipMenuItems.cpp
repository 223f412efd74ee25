/*
 * Turns a snapshot of facts about a pressed timeline item into menu entries, and picks one clip id
 * out of a target set. The menu builders go through one small helper, and in the clip menu the
 * order of the if statements is the order on screen. Nothing is stored between calls; the ids in
 * clipmenu are what identifies a chosen entry.
 */
#include "desktop/timeline/trackmenus/TimelineClipMenuItems.h"

#include "desktop/timeline/selection/SelectedTimelineItem.h"

namespace qo::desktop
{

namespace
{
    ui::DropdownMenuItem entry (int id, const juce::String& text, bool submenu = false)
    {
        ui::DropdownMenuItem item;
        item.id = id;
        item.text = text;
        item.hasSubmenu = submenu;
        return item;
    }
} // namespace

std::vector<ui::DropdownMenuItem> timelineClipMenuItems (const TimelineClipMenuFacts& facts)
{
    using Item = SelectedTimelineItem;
    const auto audio = facts.itemKind == Item::audioClip;
    const auto midi = facts.itemKind == Item::midiClip;
    std::vector<ui::DropdownMenuItem> items;

    // EDIT does not depend on itemUsable, so a MIDI item that is not usable still gets it while it
    // loses DUPLICATE and DELETE.
    if (midi)
        items.push_back (entry (clipmenu::edit, "EDIT"));

    if (facts.itemUsable)
    {
        items.push_back (entry (clipmenu::duplicate, "DUPLICATE"));
        items.push_back (entry (clipmenu::remove, "DELETE"));
    }

    if (audio && facts.hasMuteTargets)
        items.push_back (entry (clipmenu::mute, facts.muteTargetsAllMuted ? "UNMUTE" : "MUTE"));

    // Audio and MIDI clips share the mute id, so the id alone does not tell which kind was
    // pressed.
    if (midi && facts.midiClipExists)
        items.push_back (entry (clipmenu::mute, facts.midiClipMuted ? "UNMUTE" : "MUTE"));

    if (facts.canBounceToNewTrack)
        items.push_back (entry (clipmenu::bounceToNewTrack, "BOUNCE TO NEW TRACK"));

    if (audio && facts.canBounceHere)
        items.push_back (entry (clipmenu::bounceHere, "BOUNCE HERE"));

    if (audio && facts.hasReverseTargets)
        items.push_back (entry (clipmenu::reverse, "REVERSE"));

    if (audio && facts.hasHoldTempoTargets)
        items.push_back (entry (clipmenu::holdTempo, facts.holdTempoTargetHeld ? "RELEASE TEMPO" : "HOLD TEMPO"));

    if (audio && facts.canSeparateChannels)
        items.push_back (entry (clipmenu::separateChannels, "SEPARATE L/R"));

    if (audio && facts.canSeparateStems)
        items.push_back (entry (clipmenu::separateStems, "SEPARATE STEMS", true));

    if (audio && facts.canExtract)
        items.push_back (entry (clipmenu::extract, "EXTRACT", true));

    return items;
}

std::vector<ui::DropdownMenuItem> timelineStemMenuItems()
{
    static const char* const names[] = {"VOCAL",           "DRUMS", "BASS",    "PIANO", "ELECTRIC GUITAR",
                                        "ACOUSTIC GUITAR", "SYNTH", "STRINGS", "WIND"};
    std::vector<ui::DropdownMenuItem> items;

    // The bound has to match both the names and lastStem: index 8 gives 500 + 8 = 508, WIND.
    // Reordering the names would attach them to other ids.
    for (int i = 0; i < 9; ++i)
        items.push_back (entry (clipmenu::firstStem + i, names[i]));

    return items;
}

std::vector<ui::DropdownMenuItem> timelineExtractionMenuItems()
{
    return {entry (clipmenu::firstExtraction + 1, "CHORDS"), entry (clipmenu::firstExtraction + 2, "MELODY")};
}

ui::DropdownPlacementOptions timelineClipMenuPlacement() noexcept
{
    ui::DropdownPlacementOptions options;
    options.verticalPreference = 0;
    options.horizontalAlignment = 0;
    options.minWidth = 176;
    options.maxWidth = 240;
    options.gap = 6;
    return options;
}

std::uint64_t timelineClipMenuTargetClip (const std::set<std::uint64_t>& targets, std::uint64_t pressedAudioClipId,
                                          std::uint64_t primaryAudioClipId) noexcept
{
    // The first element of an empty set must not be read, so this test has to come before the
    // fallback at the end.
    if (targets.empty())
        return 0;

    if (targets.count (pressedAudioClipId) > 0)
        return pressedAudioClipId;

    if (primaryAudioClipId != 0 && targets.count (primaryAudioClipId) > 0)
        return primaryAudioClipId;

    // A std::set is sorted, so its first element is the smallest id. With targets {4, 7, 9} and
    // pressed clip 5, primary clip 7 gives 7, while primary clip 0 falls through to 4.
    return *targets.begin();
}

} // namespace qo::desktop
