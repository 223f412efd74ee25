/*
 * Sets the facts about a pressed clip by hand and compares the resulting menu with plain strings,
 * so no component or session is needed. The texts helper folds an entry's id, label and state into
 * one string, which lets a single comparison cover order, wording, submenus and enabled state. The
 * choice of target clip is checked apart from the entries, through its own function.
 */
#include "desktop/timeline/trackmenus/TimelineClipMenuItems.h"
#include "desktop/timeline/selection/SelectedTimelineItem.h"

#include <gtest/gtest.h>

// The clip menu's entries as a pure function of what applies: the fixed order with every entry
// allowed, the submenus, and the target clip REVERSE and HOLD TEMPO read their new value from.

using qo::desktop::TimelineClipMenuFacts;
using Item = qo::desktop::SelectedTimelineItem;

namespace
{
// An entry reads as "50 SEPARATE STEMS >", with " >" for a submenu. A trailing " ?" marks one that
// is disabled or selected, so expected lists without it also state that their entries are enabled
// and unselected.
std::vector<std::string> texts (const std::vector<qo::ui::DropdownMenuItem>& items)
{
    std::vector<std::string> out;

    for (const auto& item : items)
        out.push_back (std::to_string (item.id) + " " + item.text.toStdString() + (item.hasSubmenu ? " >" : "") +
                       (item.enabled && ! item.selected ? "" : " ?"));

    return out;
}
} // namespace

// Two flags pick a label instead of adding an entry: muteTargetsAllMuted gives UNMUTE and
// holdTempoTargetHeld gives RELEASE TEMPO. The ids do not follow the order on screen, so the list
// has to be compared in sequence.
TEST (TimelineClipMenuItems, EveryEntryAllowedComesInItsFixedOrder)
{
    TimelineClipMenuFacts audio;
    audio.itemKind = Item::audioClip;
    audio.itemUsable = true;
    audio.hasMuteTargets = true;
    audio.muteTargetsAllMuted = true;
    audio.canBounceToNewTrack = true;
    audio.canBounceHere = true;
    audio.hasReverseTargets = true;
    audio.hasHoldTempoTargets = true;
    audio.holdTempoTargetHeld = true;
    audio.canSeparateChannels = true;
    audio.canSeparateStems = true;
    audio.canExtract = true;

    EXPECT_EQ (texts (qo::desktop::timelineClipMenuItems (audio)),
               (std::vector<std::string>{"8 DUPLICATE", "9 DELETE", "6 UNMUTE", "1 BOUNCE TO NEW TRACK",
                                         "2 BOUNCE HERE", "3 REVERSE", "4 RELEASE TEMPO", "5 SEPARATE L/R",
                                         "50 SEPARATE STEMS >", "52 EXTRACT >"}));

    // The audio-only entries never reach another kind, even with their facts set.
    auto midi = audio;
    // The copy keeps every audio fact set, so the entries that vanish do so because of the kind
    // alone. BOUNCE TO NEW TRACK stays, and EDIT comes first.
    midi.itemKind = Item::midiClip;
    midi.midiClipExists = true;
    EXPECT_EQ (texts (qo::desktop::timelineClipMenuItems (midi)),
               (std::vector<std::string>{"10 EDIT", "8 DUPLICATE", "9 DELETE", "6 MUTE", "1 BOUNCE TO NEW TRACK"}));
}

TEST (TimelineClipMenuItems, SubmenusAndPlacement)
{
    EXPECT_EQ (texts (qo::desktop::timelineStemMenuItems()),
               (std::vector<std::string>{"500 VOCAL", "501 DRUMS", "502 BASS", "503 PIANO", "504 ELECTRIC GUITAR",
                                         "505 ACOUSTIC GUITAR", "506 SYNTH", "507 STRINGS", "508 WIND"}));
    EXPECT_EQ (texts (qo::desktop::timelineExtractionMenuItems()),
               (std::vector<std::string>{"601 CHORDS", "602 MELODY"}));

    const auto placement = qo::desktop::timelineClipMenuPlacement();
    EXPECT_EQ (placement.minWidth, 176);
    EXPECT_EQ (placement.maxWidth, 240);
    EXPECT_EQ (placement.gap, 6);
    EXPECT_NE (placement.horizontalAlignment, 1) << "left edges aligned";
    EXPECT_EQ (placement.verticalPreference, 0);
}

// The pressed clip wins if it is among the targets, then the primary under the same condition,
// then the lowest id. With targets 3, 5 and 9, pressed 7 and primary 8 are both outside, which
// leaves 3. In the last case 5 is pressed and primary but the set is empty, so the answer is 0.
TEST (TimelineClipMenuItems, TheTargetClipIsThePressedThenThePrimaryThenTheSmallest)
{
    struct Case
    {
        std::set<std::uint64_t> targets;
        std::uint64_t pressed;
        std::uint64_t primary;
        std::uint64_t expected;
    };

    const Case cases[] = {
        {{3, 5, 9}, 5, 9, 5}, {{3, 5, 9}, 7, 9, 9}, {{3, 5, 9}, 7, 8, 3}, {{3, 5, 9}, 7, 0, 3}, {{}, 5, 5, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::timelineClipMenuTargetClip (c.targets, c.pressed, c.primary), c.expected)
            << "pressed " << c.pressed << ", primary " << c.primary;
}
