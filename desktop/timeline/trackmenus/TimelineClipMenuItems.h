#pragma once

#include "ui/widgets/DropdownMenuItem.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>
#include <vector>

namespace qo::desktop
{

/**
    What the clip context menu of the song timeline offers, as pure functions
    of facts the track area gathers at the right press: the entries in their
    fixed order (an entry that does not apply is left out, never shown
    disabled), the stem and extraction submenus, the target clip of REVERSE
    and HOLD TEMPO. Message thread (or any).
*/
namespace clipmenu
{
    constexpr int bounceToNewTrack = 1;
    constexpr int bounceHere = 2;
    constexpr int reverse = 3;
    constexpr int holdTempo = 4;
    constexpr int separateChannels = 5;
    constexpr int mute = 6;
    constexpr int duplicate = 8;
    constexpr int remove = 9;
    constexpr int edit = 10;
    constexpr int separateStems = 50;
    constexpr int extract = 52;
    /** 500 + `ui::StemSeparationTarget`. */
    constexpr int firstStem = 500;
    constexpr int lastStem = 508;
    /** 600 + extraction mode (0 drums, 1 chords, 2 melody); no entry gives 600. */
    constexpr int firstExtraction = 600;
    constexpr int lastExtraction = 602;
} // namespace clipmenu

/** What applies to the pressed item, as the track area found it when the menu opened. */
struct TimelineClipMenuFacts
{
    /** `SelectedTimelineItem` kind of the pressed item. */
    std::int32_t itemKind = 0;
    /** Block exists, pattern clip still has a pad clip, pad or MIDI clip exists, audio clip idle. */
    bool itemUsable = false;
    /** Audio clips: the mute targets are not empty, and whether every one is muted. */
    bool hasMuteTargets = false;
    bool muteTargetsAllMuted = false;
    /** MIDI clips: it exists, and its muted flag. */
    bool midiClipExists = false;
    bool midiClipMuted = false;
    /** The bounce handlers are installed (and, for BOUNCE HERE, the pressed audio clip has a lane). */
    bool canBounceToNewTrack = false;
    bool canBounceHere = false;
    bool hasReverseTargets = false;
    bool hasHoldTempoTargets = false;
    /** The hold-tempo target clip exists and holds its tempo: "RELEASE TEMPO". */
    bool holdTempoTargetHeld = false;
    bool canSeparateChannels = false;
    /** A stem selection is present and the stem handler installed. */
    bool canSeparateStems = false;
    /** Extraction targets are not empty and extraction is installed. */
    bool canExtract = false;
};

/** The entries of the clip menu, in order: EDIT, DUPLICATE, DELETE, MUTE / UNMUTE, BOUNCE TO NEW
    TRACK, BOUNCE HERE, REVERSE, HOLD TEMPO / RELEASE TEMPO, SEPARATE L/R, SEPARATE STEMS >,
    EXTRACT >, each only where the facts allow it. */
std::vector<ui::DropdownMenuItem> timelineClipMenuItems (const TimelineClipMenuFacts& facts);
/** 500 "VOCAL" .. 508 "WIND". */
std::vector<ui::DropdownMenuItem> timelineStemMenuItems();
/** 601 "CHORDS", 602 "MELODY". */
std::vector<ui::DropdownMenuItem> timelineExtractionMenuItems();
/** Below the anchor (above when only that fits), left edges aligned, 176..240 px, 6 px away. */
ui::DropdownPlacementOptions timelineClipMenuPlacement() noexcept;

/** The clip REVERSE and HOLD TEMPO take their new value from: the pressed clip when it is in the
    set, else the primary item's clip when it is, else the smallest id; 0 for an empty set. */
std::uint64_t timelineClipMenuTargetClip (const std::set<std::uint64_t>& targets, std::uint64_t pressedAudioClipId,
                                          std::uint64_t primaryAudioClipId) noexcept;

} // namespace qo::desktop
