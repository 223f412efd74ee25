/*
 * Passes fixed areas to the layout functions and compares the returned rectangles with numbers
 * worked out by hand; no component is created. The frame and each page have a test of their own,
 * and the tests share no state. Besides an ordinary size, several try a width or height where a
 * cap, a minimum or an integer remainder takes effect. Positions build on one another, so a
 * changed gap or row height shifts the expected rectangles below it too.
 */
#include "desktop/settings/SettingsAudioPage.h"
#include "desktop/settings/SettingsDiagPage.h"
#include "desktop/settings/SettingsMidiPage.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsProjectPage.h"
#include "desktop/settings/SettingsShortcutsPage.h"
#include "desktop/settings/SettingsStemsPage.h"
#include "desktop/settings/SettingsUiPage.h"
#include "desktop/settings/SettingsVstPage.h"

#include <gtest/gtest.h>

// The settings modal's frame and its eight pages laid out as pure functions of their areas,
// against the worked numbers.

using juce::Rectangle;
using namespace qo::desktop;

// The panel leaves 18 px on each side (400 - 36 = 364) and the inner area 16 px more (364 - 32 =
// 332). The title row is 40 high, the selector follows after 10 px at y = 84, and the page after
// another 12 at y = 128, taking the rest: 666 - 128 = 538.
TEST (SettingsModalLayout, A400PxWindowGivesA364PxPanelAndA332PxSelectorUnderTheTitle)
{
    const auto frame = computeSettingsModalFrameLayout ({0, 0, 400, 700});
    EXPECT_EQ (frame.panel, Rectangle<int> (18, 18, 364, 664));
    EXPECT_EQ (frame.inner, Rectangle<int> (34, 34, 332, 632));
    EXPECT_EQ (frame.closeButton, Rectangle<int> (326, 34, 40, 40));
    EXPECT_EQ (frame.title, Rectangle<int> (34, 34, 292, 40));
    EXPECT_EQ (frame.pageSelector, Rectangle<int> (34, 84, 332, 32));
    EXPECT_EQ (frame.page, Rectangle<int> (34, 128, 332, 538));

    // A large window: the panel stops at 760 x 780, centred.
    const auto large = computeSettingsModalFrameLayout ({0, 0, 1600, 1000});
    // (1600 - 760) / 2 = 420 and (1000 - 780) / 2 = 110.
    EXPECT_EQ (large.panel, Rectangle<int> (420, 110, 760, 780));
    EXPECT_EQ (computeSettingsModalFrameLayout ({0, 0, 428, 700}).pageSelector.getWidth(), 360);

    // Nothing below zero in a window smaller than its margins.
    const auto tiny = computeSettingsModalFrameLayout ({0, 0, 30, 30});
    // 30 less two margins of 18 would be negative; the size must end at 0, since a negative width
    // or height would carry on into the rectangles derived from it.
    EXPECT_EQ (tiny.inner.getWidth(), 0);
    EXPECT_EQ (tiny.page.getHeight(), 0);
}

// The width splits into a 150 px button column, a 16 px gap and 434 px for the list. The area
// starts at (10, 20) and not at the origin, so a layout that forgot to add the offset would fail.
TEST (SettingsPageLayouts, ProjectPage600PxGives150And16And434WithSaveAndSaveAs72Apart6)
{
    const auto layout = computeSettingsProjectPageLayout ({10, 20, 600, 500});
    EXPECT_EQ (layout.newButton, Rectangle<int> (10, 62, 150, 36));
    EXPECT_EQ (layout.loadButton, Rectangle<int> (10, 106, 150, 36));
    // The two save buttons share one row of the column: 72 + 6 + 72 = 150.
    EXPECT_EQ (layout.saveButton, Rectangle<int> (10, 150, 72, 36));
    EXPECT_EQ (layout.saveAsButton, Rectangle<int> (88, 150, 72, 36));
    EXPECT_EQ (layout.importButton, Rectangle<int> (10, 282, 150, 36));
    // The header row is filled from the right: the button ends at 610, the label ends 12 px before
    // it, and the title takes what is left, 408 - 176 = 232.
    EXPECT_EQ (layout.sortButton, Rectangle<int> (516, 20, 94, 34));
    EXPECT_EQ (layout.sortLabel, Rectangle<int> (408, 20, 96, 34));
    EXPECT_EQ (layout.title, Rectangle<int> (176, 20, 232, 34));
    EXPECT_EQ (layout.list, Rectangle<int> (176, 62, 434, 458));
}

// Paired fields share the width less a 10 px gap: (700 - 10) / 2 = 345, so the second starts at
// 355. Rows are 60 high; the block sizes start 14 px below the output channels (254 + 60 + 14 =
// 328) and the next pair 10 px below them.
TEST (SettingsPageLayouts, AudioPage700PxSplitsTheBlockSizesAndTheImportFormatInto345And345)
{
    const auto layout = computeSettingsAudioPageLayout ({0, 0, 700, 600});
    EXPECT_EQ (layout.refresh, Rectangle<int> (588, 0, 112, 32));
    EXPECT_EQ (layout.title, Rectangle<int> (0, 0, 578, 32));
    EXPECT_EQ (layout.inputDevice, Rectangle<int> (0, 40, 700, 60));
    EXPECT_EQ (layout.outputChannels, Rectangle<int> (0, 254, 700, 60));
    EXPECT_EQ (layout.deviceBlockSize, Rectangle<int> (0, 328, 345, 60));
    EXPECT_EQ (layout.processBlockSize, Rectangle<int> (355, 328, 345, 60));
    EXPECT_EQ (layout.sampleRate, Rectangle<int> (0, 398, 345, 60));
    EXPECT_EQ (layout.bitRate, Rectangle<int> (355, 398, 345, 60));
    EXPECT_EQ (layout.audioStatus, Rectangle<int> (0, 474, 700, 24));
    EXPECT_EQ (layout.processStatus, Rectangle<int> (0, 522, 700, 24));

    // A short page: rows take what is left, never less than zero.
    const auto short_ = computeSettingsAudioPageLayout ({0, 0, 700, 100});
    // The input device row uses up the page, 40 + 60 = 100, so the next row gets height 0.
    EXPECT_EQ (short_.outputDevice.getHeight(), 0);
    EXPECT_EQ (short_.inputDevice, Rectangle<int> (0, 40, 700, 60));
}

// Four buttons with three 8 px gaps: (700 - 24) / 4 = 169 exactly. At 701 the division leaves 1
// px, which the last button takes so that the row still ends at the right edge.
TEST (SettingsPageLayouts, StemsButtonsAre169At700AndCreateAccountTakes170At701)
{
    struct Case
    {
        int width, quarter, createAccount;
    };

    for (const auto& c : {Case{700, 169, 169}, Case{701, 169, 170}})
    {
        const auto layout = computeSettingsStemsPageLayout ({0, 0, c.width, 400});

        for (const auto& button : {layout.saveKey, layout.testKey, layout.minutesLeft})
            EXPECT_EQ (button.getWidth(), c.quarter) << c.width;

        EXPECT_EQ (layout.createAccount.getWidth(), c.createAccount) << c.width;
        // 169 + 8 = 177 at both widths, as the spare pixel goes to the last button alone.
        EXPECT_EQ (layout.testKey.getX(), 177);
        EXPECT_EQ (layout.createAccount.getRight(), c.width);
    }

    const auto layout = computeSettingsStemsPageLayout ({0, 0, 700, 400});
    EXPECT_EQ (layout.provider, Rectangle<int> (0, 30, 700, 50));
    EXPECT_EQ (layout.keyEditor, Rectangle<int> (0, 90, 700, 38));
    EXPECT_EQ (layout.saveKey.getY(), 138);
    EXPECT_EQ (layout.message, Rectangle<int> (0, 184, 700, 44));
}

// After the preset and a 10 px gap, 464 px remain. Less two 8 px gaps that is 448, or 149 for each
// button with 1 px over, which the last one takes: 550 + 150 = 700.
TEST (SettingsPageLayouts, MidiPage700PxGivesThePreset226AndTheButtons149And149And150)
{
    const auto layout = computeSettingsMidiPageLayout ({0, 0, 700, 500});
    EXPECT_EQ (layout.midiInput, Rectangle<int> (0, 40, 700, 60));
    EXPECT_EQ (layout.preset, Rectangle<int> (0, 110, 226, 60));
    EXPECT_EQ (layout.loadPreset, Rectangle<int> (236, 110, 149, 60));
    EXPECT_EQ (layout.savePreset, Rectangle<int> (393, 110, 149, 60));
    EXPECT_EQ (layout.removePreset, Rectangle<int> (550, 110, 150, 60));
    EXPECT_EQ (layout.status, Rectangle<int> (0, 186, 700, 24));
    EXPECT_EQ (layout.mappingsTitle, Rectangle<int> (0, 228, 700, 24));
    // The list takes the rest of the page: 500 - 258 = 242.
    EXPECT_EQ (layout.list, Rectangle<int> (0, 258, 700, 242));
}

// A third of the width less two 10 px gaps, capped at 210: (650 - 20) / 3 = 210 just reaches the
// cap, (500 - 20) / 3 = 160 stays under it, and 1000 is held at 210.
TEST (SettingsPageLayouts, DiagButtonsAre210At650And160At500)
{
    struct Case
    {
        int width, button;
    };

    for (const auto& c : {Case{650, 210}, Case{500, 160}, Case{1000, 210}})
    {
        const auto layout = computeSettingsDiagPageLayout ({0, 0, c.width, 400});
        EXPECT_EQ (layout.openLogs, Rectangle<int> (0, 42, c.button, 38)) << c.width;
        EXPECT_EQ (layout.exportSupportBundle, Rectangle<int> (c.button + 10, 42, c.button, 38)) << c.width;
        EXPECT_EQ (layout.clearOldLogs.getWidth(), c.button) << c.width;
    }

    const auto layout = computeSettingsDiagPageLayout ({0, 0, 650, 400});
    EXPECT_EQ (layout.includeProjectPaths, Rectangle<int> (0, 98, 650, 54));
    EXPECT_EQ (layout.includeMcpHistory, Rectangle<int> (0, 160, 650, 54));
    EXPECT_EQ (layout.text, Rectangle<int> (0, 230, 650, 56));
}

// The lower limit wins over the page width: even a page 0 px wide gives a key column of 150. At
// 500 the column is 164, a third of 492 and not of the whole width.
TEST (SettingsPageLayouts, TheShortcutKeyColumnIsAThirdWithin150And240)
{
    struct Case
    {
        int width, key;
    };

    for (const auto& c : {Case{500, 164}, Case{1000, 240}, Case{400, 150}, Case{0, 150}})
        EXPECT_EQ (computeSettingsShortcutsPageLayout ({0, 0, c.width, 400}).keyWidth, c.key) << c.width;

    const auto layout = computeSettingsShortcutsPageLayout ({0, 0, 500, 400});
    EXPECT_EQ (layout.keyHeader, Rectangle<int> (310, 40, 164, 24));
    EXPECT_EQ (layout.functionHeader, Rectangle<int> (0, 40, 292, 24));
    EXPECT_EQ (layout.list, Rectangle<int> (0, 70, 500, 330));
    // Row bounds take the key width as an argument, so the caller must pass the keyWidth of the
    // same layout to keep the columns in line. Here the label ends at 300 and the key starts 18 px
    // later, the same gap as between the headers.
    EXPECT_EQ (settingsShortcutLabelBounds (2, 500, 164), Rectangle<int> (0, 80, 300, 34));
    EXPECT_EQ (settingsShortcutKeyBounds (2, 500, 164), Rectangle<int> (318, 82, 164, 30));
}

// Below the location list's top at 194, 44 px go to a 16 px gap and the 28 px title. That leaves
// 430 - 194 - 44 = 192, and half of it is 96. The scanned list gets the other 96 less a 6 px gap:
// 90.
TEST (SettingsPageLayouts, AVstPage430PxHighGivesTheLocationList96Px)
{
    const auto layout = computeSettingsVstPageLayout ({0, 0, 600, 430});
    EXPECT_EQ (layout.scan, Rectangle<int> (482, 0, 118, 60));
    EXPECT_EQ (layout.format, Rectangle<int> (300, 0, 170, 60));
    EXPECT_EQ (layout.addLocation, Rectangle<int> (420, 150, 180, 36));
    EXPECT_EQ (layout.locationList, Rectangle<int> (0, 194, 600, 96));
    EXPECT_EQ (layout.scannedTitle, Rectangle<int> (0, 306, 600, 28));
    EXPECT_EQ (layout.scannedList, Rectangle<int> (0, 340, 600, 90));

    // From a = 220 the half is kept within 110..a - 110, which leaves it unchanged.
    EXPECT_EQ (computeSettingsVstPageLayout ({0, 0, 600, 194 + 44 + 400}).locationList.getHeight(), 200);
}

// Each colour row adds 54 px, 46 for the row and 8 for the gap: 360 + 86 x 54 = 5004.
TEST (SettingsPageLayouts, TheUiPageContentIs360HighWithoutColourRowsAnd5004WithAll86)
{
    const auto page = computeSettingsUiPageLayout ({0, 0, 700, 500});
    EXPECT_EQ (page.resetColours, Rectangle<int> (0, 460, 700, 40));
    EXPECT_EQ (page.viewport, Rectangle<int> (0, 0, 700, 448));

    const auto content = computeSettingsUiContentLayout (700, 0);
    EXPECT_EQ (content.height, 360);
    EXPECT_EQ (content.optionRows[3], Rectangle<int> (14, 196, 672, 46));
    EXPECT_EQ (content.presetRow, Rectangle<int> (14, 290, 672, 34));
    EXPECT_EQ (computeSettingsUiContentLayout (700, 86).height, 5004);
    // The content is never narrower than 320, even in a 200 px viewport.
    EXPECT_EQ (computeSettingsUiContentLayout (200, 0).width, 320);
    // Row indices start at 0: row 1 at 396 lies one 54 px step below row 0 at 342.
    EXPECT_EQ (settingsColourRowBounds (1, 700), Rectangle<int> (14, 396, 672, 46));

    // Four buttons with three 8 px gaps: (672 - 24) / 4 = 162, and the last starts at 14 + 3 x 170
    // = 524.
    const auto presets = computeThemePresetButtonBounds ({14, 290, 672, 34});
    EXPECT_EQ (presets[0], Rectangle<int> (14, 290, 162, 34));
    EXPECT_EQ (presets[3], Rectangle<int> (524, 290, 162, 34));
}
