/*
 * Checks the texts and menu items that a track list row produces, using hand-filled rows and
 * choices without a project or an engine. Step names join a switch, its new state and the row's
 * label. The colour menu is compared with a given colour to find its marked entry, and input
 * labels come either from the offered choices or from the source id.
 */
#include "desktop/timeline/rows/TimelineRowMenus.h"

#include <gtest/gtest.h>

// The row texts and menus of the track list: switch step names, the colour menu that marks the
// row's colour, and the short input labels of audio tracks.

using namespace qo::desktop;

TEST (TimelineRowMenus, SwitchStepNamesNameTheRow)
{
    TimelineRow row;
    row.kind = TimelineRowKind::audioTrack;
    row.title = "Vox";
    // The flag is the state after the switch, so false reads as OFF. The title is upper-cased on
    // the way into the name.
    EXPECT_EQ (timelineRowSwitchStepName (row, "MUTE", false), "Change MUTE to OFF for AUDIO TRACK VOX");
    row.kind = TimelineRowKind::groupHeader;
    row.title = "Drums";
    EXPECT_EQ (timelineRowSwitchStepName (row, "SOLO", true), "Change SOLO to ON for GROUP DRUMS");
}

TEST (TimelineRowMenus, TheColourMenuMarksTheRowsColour)
{
    const qo::ui::ThemeSettings theme;
    // The half-transparent colour still finds its entry, so the comparison does not depend on
    // alpha.
    const auto items = timelineTrackColourMenuItems (theme, juce::Colour (78, 196, 123).withAlpha (0.5f));
    ASSERT_EQ (items.size(), 16u);
    EXPECT_EQ (items.front().id, 700);
    EXPECT_EQ (items.back().id, 715);

    for (const auto& item : items)
    {
        // Exactly one of the sixteen ids, 700 to 715, may be marked; 709 is the tenth entry.
        EXPECT_EQ (item.selected, item.id == 709) << item.id;
        EXPECT_TRUE (item.showsSwatch);
        EXPECT_TRUE (item.text.isEmpty());
    }

    const auto plain = makeTimelineMenuItem (3, "RENAME", true, false, true);
    EXPECT_FALSE (plain.showsSwatch);
    EXPECT_EQ (plain.swatchColour, juce::Colours::transparentBlack);
    EXPECT_TRUE (plain.hasSubmenu);
}

TEST (TimelineRowMenus, InputLabelsOfAudioTracks)
{
    qo::audio::RecordingInputSourceChoice pair;
    pair.sourceId = "device:0";
    pair.label = "DEVICE 1/2";
    pair.shortLabel = "1/2";
    const std::vector<qo::audio::RecordingInputSourceChoice> choices{pair};

    // Only device:0 is among the choices and takes its short label. For the others the id decides:
    // the channel after the colon counts from 0, so device:2 is the pair 3/4 and device-mono:2 is
    // 3M. An id of another form is upper-cased, and an empty one reads INPUT.
    const std::pair<const char*, const char*> cases[] = {
        {"device:0", "1/2"}, {"device:2", "3/4"}, {"device-mono:2", "3M"}, {"system:audio", "SYSTEM:AUDIO"},
        {"", "INPUT"},
    };

    for (const auto& [id, label] : cases)
        EXPECT_EQ (timelineAudioTrackInputLabel (choices, id), label) << id;
}
