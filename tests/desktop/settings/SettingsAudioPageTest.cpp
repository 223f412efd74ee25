/*
 * Opens the settings window on fake audio cards and works its dropdowns as a user would: a click
 * fills the shared overlay with a menu, and choosing an entry goes to a host callback or to the
 * device coordinator. Choosing the ticked entry again must reach neither. The texts of the page
 * are computed by free functions from a device snapshot and a coordinator status, so further tests
 * call those without a window.
 */
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/settings/SettingsAudioPage.h"

#include <gtest/gtest.h>

// The AUDIO page: its menus on a fake device type (entries, ticks, widths, what a choice calls),
// its status texts as a table, and the import format's menus.

using namespace qo::desktop;
using namespace qo::desktop::test;
using qo::test::FakeDeviceDescription;
using qo::test::outputDevice;

namespace settings_audio_page_test
{
// Builds a card with four outputs and the given number of inputs. The default buffer size should
// be one of the three listed sizes.
FakeDeviceDescription card (const juce::String& name, int inputs, int bufferSize = 256)
{
    auto device = outputDevice (name, 4, inputs);
    device.bufferSizes = {256, 512, 1024};
    device.defaultBufferSize = bufferSize;
    return device;
}

// Ten inputs make 10 single channels and 5 pairs, enough entries for the menu to use compact rows.
// Page 2 is the AUDIO page.
struct TenInputs : SettingsModalFixture
{
    TenInputs()
        : SettingsModalFixture ({card ("Card", 10)})
    {
        modal->open();
        modal->setActivePage (2);
    }
};

// The first card opens normally. The second is listed but fails to open with "device busy", and is
// built in a lambda called on the spot because its error has to be set inside the initialiser
// list.
struct FourInputs : SettingsModalFixture
{
    FourInputs()
        : SettingsModalFixture ({card ("Small", 4), []
                                 {
                                     auto broken = card ("Broken", 0);
                                     broken.openError = "device busy";
                                     return broken;
                                 }()})
    {
        modal->open();
        modal->setActivePage (2);
    }
};

struct NoInputs : SettingsModalFixture
{
    NoInputs()
        : SettingsModalFixture ({card ("Speakers", 0)})
    {
        modal->open();
        modal->setActivePage (2);
    }
};

// A snapshot with no device open: just the two process sizes are set. A stored size of 0 means
// AUTO, and the effective size is the one then in use.
qo::audio::AudioDeviceSnapshot closedSnapshot (int storedProcessSize, int effective)
{
    qo::audio::AudioDeviceSnapshot snapshot;
    snapshot.processBlockSize = storedProcessSize;
    snapshot.effectiveProcessBlockSize = effective;
    return snapshot;
}
} // namespace settings_audio_page_test

using namespace settings_audio_page_test;

TEST_F (TenInputs, TenInputChannelsGiveFifteenEntriesInCompactRowsAndTheTickedOneChangesNothing)
{
    std::vector<std::pair<int, int>> chosen;
    // An empty string returned by a host callback reports success; any other text is shown as an
    // error in the status line.
    modal->host.onInputChannelsChosen = [&] (int first, int count)
    {
        chosen.emplace_back (first, count);
        return juce::String();
    };

    qo::test::click (modal->inputChannelsDropdown);
    ASSERT_TRUE (overlay.isShowingMenu());
    EXPECT_TRUE (modal->inputChannelsDropdown.isMenuOpen());
    const auto items = menuItems();
    ASSERT_EQ (items.size(), 15u);
    // Fifteen entries get rows 28 high; the six entries in the next fixture's menu get 40.
    EXPECT_EQ (overlay.getMainList().getRowHeight(), 28);

    auto ticked = std::find_if (items.begin(), items.end(), [] (const auto& item) { return item.selected; });
    ASSERT_NE (ticked, items.end());
    EXPECT_EQ (std::count_if (items.begin(), items.end(), [] (const auto& item) { return item.selected; }), 1);
    EXPECT_TRUE (ticked->spacedText);
    const auto tickedText = ticked->text;
    ASSERT_TRUE (choose (tickedText));
    EXPECT_TRUE (chosen.empty()) << "the current choice again is no change";
    EXPECT_FALSE (modal->inputChannelsDropdown.isMenuOpen());

    // The same first channel alone is a change.
    const auto snapshot = coordinator.getStore().getDeviceSnapshot();
    // The same first channel with a count of 1 differs from the current choice in its count alone,
    // so this fails if the menu compares nothing but the start channel.
    const auto mono =
        std::find_if (snapshot.inputChannelChoices.begin(), snapshot.inputChannelChoices.end(),
                      [&] (const auto& choice)
                      { return choice.firstChannel == snapshot.inputChannelStart && choice.channelCount == 1; });
    ASSERT_NE (mono, snapshot.inputChannelChoices.end());
    qo::test::click (modal->inputChannelsDropdown);
    ASSERT_TRUE (choose (mono->label));
    EXPECT_EQ (chosen, (std::vector<std::pair<int, int>>{{snapshot.inputChannelStart, 1}}));
}

TEST_F (FourInputs, FourInputChannelsGiveSixEntriesInRegularRowsAndTheSameOutputStartIsNoChange)
{
    qo::test::click (modal->inputChannelsDropdown);
    EXPECT_EQ (menuItems().size(), 6u);
    EXPECT_EQ (overlay.getMainList().getRowHeight(), 40);
    // The overlay is shared by the dropdowns, so this menu is closed before the next one is
    // opened.
    overlay.dismiss();

    // The whole status is compared, so a repeated device setup would show in its generation or
    // reason even if the device ended up the same.
    const auto before = coordinator.getStatus();
    qo::test::click (modal->outputChannelsDropdown);
    const auto items = menuItems();
    // The card's four outputs are offered as two pairs.
    ASSERT_EQ (items.size(), 2u);
    ASSERT_TRUE (items[0].selected);
    ASSERT_TRUE (choose (items[0].text));
    EXPECT_EQ (coordinator.getStatus(), before) << "the output pair in use again: the coordinator is not asked";

    // The comma operator opens the menu first and then yields the result of the choice, which
    // keeps both in one assertion.
    ASSERT_TRUE ((qo::test::click (modal->outputChannelsDropdown), choose (items[1].text)));
    EXPECT_EQ (coordinator.getStatus().reason, "output-channel");
    EXPECT_EQ (modal->outputChannelsDropdown.getValueText(), items[1].text);
}

TEST_F (FourInputs, ARefusedDeviceShowsErrorInTheStatusLineAndTheDeviceAsItNowIs)
{
    qo::test::click (modal->outputDeviceDropdown);
    const auto items = menuItems();
    ASSERT_EQ (items.size(), 2u);
    EXPECT_TRUE (items[0].selected);
    ASSERT_TRUE (choose ("Broken"));

    EXPECT_TRUE (modal->getAudioStatusLine().startsWith ("ERROR: ")) << modal->getAudioStatusLine();
    EXPECT_TRUE (modal->getAudioStatusLine().containsIgnoreCase ("device busy")) << modal->getAudioStatusLine();
    // The dropdown shows what really runs, not what was asked for, so the failed choice must not
    // stay in it.
    EXPECT_EQ (modal->outputDeviceDropdown.getValueText(), "Small") << "the device that still runs";
}

TEST_F (FourInputs, TheMenuIsTheDropdownLessItsArrowColumnAtLeast120Wide)
{
    struct Case
    {
        int width, height, menu;
    };

    // The arrow column is as wide as the dropdown is high: 300 - 56 = 244 and 700 - 60 = 640. The
    // second case would leave 100 - 60 = 40 and is raised to 120.
    for (const auto& c : {Case{300, 56, 244}, Case{100, 60, 120}, Case{700, 60, 640}})
    {
        EXPECT_EQ (settingsMenuWidth (c.width, c.height), c.menu);
        // Sets the size directly, past the page's own layout, so the menu has to measure the
        // dropdown at the time of the click.
        modal->deviceBlockSizeDropdown.setSize (c.width, c.height);
        qo::test::click (modal->deviceBlockSizeDropdown);
        ASSERT_TRUE (overlay.isShowingMenu());
        EXPECT_EQ (overlay.getMainList().getWidth(), c.menu) << c.width;
        EXPECT_EQ (overlay.getMainList().getX(), modal->deviceBlockSizeDropdown.getX()) << "left edges aligned";
        EXPECT_EQ (overlay.getMainList().getCornerRadius(), 0.0f);
        overlay.dismiss();
    }
}

TEST_F (FourInputs, ADeviceBlockSizeGoesToTheControllerAndTheCurrentOneIsTicked)
{
    std::vector<int> sizes;
    // The host refuses 1024 and accepts every other size, so one callback serves both outcomes.
    modal->host.onDeviceBlockSizeChosen = [&] (int size)
    {
        sizes.push_back (size);
        return size == 1024 ? juce::String ("BLOCK SIZE UNAVAILABLE") : juce::String();
    };

    qo::test::click (modal->deviceBlockSizeDropdown);
    const auto items = menuItems();
    const auto ticked = std::find_if (items.begin(), items.end(), [] (const auto& item) { return item.selected; });
    ASSERT_NE (ticked, items.end());
    EXPECT_EQ (ticked->text, "256 SAMPLES");
    ASSERT_TRUE (choose ("256 SAMPLES"));
    // Choosing the ticked size closes the menu without calling the host.
    EXPECT_TRUE (sizes.empty());

    qo::test::click (modal->deviceBlockSizeDropdown);
    ASSERT_TRUE (choose ("1024 SAMPLES"));
    // The host is called once with the plain number, and its refusal then appears behind "ERROR:
    // ".
    EXPECT_EQ (sizes, std::vector<int>{1024});
    EXPECT_EQ (modal->getAudioStatusLine(), "ERROR: BLOCK SIZE UNAVAILABLE");

    // The process block size: AUTO names the size it stands for.
    qo::test::click (modal->processBlockSizeDropdown);
    ASSERT_EQ (menuItems().size(), 5u);
    // AUTO stands for 512 here although the device runs at 256, so the two block sizes must not be
    // mixed up.
    EXPECT_EQ (menuItems()[0].text, "AUTO (512 SAMPLES)");
    EXPECT_TRUE (menuItems()[0].selected);
}

// A card without inputs leaves both input menus empty. Each then shows a single entry with an
// explanation, so a click still opens a menu.
TEST_F (NoInputs, EmptyListsGiveOneDisabledEntryThatChoosesNothing)
{
    qo::test::click (modal->inputDeviceDropdown);
    auto items = menuItems();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "NO INPUT DEVICES");
    EXPECT_FALSE (items[0].enabled);
    overlay.dismiss();

    qo::test::click (modal->inputChannelsDropdown);
    items = menuItems();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "NO INPUT CHANNELS");
    overlay.dismiss();

    // The same rule checked on the function itself, for lists this card does not leave empty.
    EXPECT_EQ (makeSettingsChoiceMenuItems ({}, "NO OUTPUT CHANNEL PAIRS")[0].text, "NO OUTPUT CHANNEL PAIRS");
    EXPECT_EQ (makeSettingsChoiceMenuItems ({}, "NO BLOCK SIZES").size(), 1u);
}

TEST_F (FourInputs, TheStatusLineNamesTheOpenDeviceWithTheRecoveryGenerationAndReason)
{
    EXPECT_EQ (modal->getAudioStatusLine(), "ACTIVE Small / 48000 HZ / 256 SAMPLES / G1 / INITIALISE");
    EXPECT_EQ (modal->getDriverStatusLine(), "DRIVER IN -- / OUT --");
    // 512 samples at 48000 Hz last 512 / 48000 = 10.67 ms, shown as 10.7.
    EXPECT_EQ (modal->getProcessStatusLine(), "PROCESS 512 SAMPLES / 10.7 MS / PLUGIN COMP --");
    EXPECT_EQ (modal->processBlockSizeDropdown.getValueText(), "AUTO (512 SAMPLES)");
    EXPECT_EQ (modal->processBlockSizeDropdown.getDetailText(), "DROPOUT LOW");
    EXPECT_EQ (modal->outputDeviceDropdown.getDetailText(), "2 OUTPUTS");
    EXPECT_EQ (modal->midiInputDropdown.getValueText(), "OFF");
    EXPECT_EQ (modal->getMidiStatusText(), "MIDI INPUT OFF");
}

TEST (SettingsAudioTexts, WithoutADeviceAndInAutoTheTextsSayNothingRunsAndTheDetailFollowsTheEffectiveSize)
{
    qo::audio::SafeAudioDeviceCoordinator::Status status;
    const auto none = describeSettingsAudioDevice (closedSnapshot (0, 512), status);
    EXPECT_EQ (none.audioStatusLine, "NO ACTIVE AUDIO DEVICE / G0");
    EXPECT_EQ (none.driverStatusLine, "DRIVER IN -- / OUT --");
    // With no device there is no sample rate to turn samples into time, so the duration is a dash
    // while the AUTO size is still named.
    EXPECT_EQ (none.processStatusLine, "PROCESS AUTO (512 SAMPLES) / -- / PLUGIN COMP --");
    EXPECT_EQ (none.processBlockSize.detail, "DROPOUT LOW");
    EXPECT_EQ (none.inputChannels.value, "NOT AVAILABLE");
    EXPECT_EQ (none.outputChannels.value, "NOT AVAILABLE");
    EXPECT_EQ (none.deviceBlockSize.value, "NOT AVAILABLE");

    struct Case
    {
        int effective;
        const char* detail;
    };

    // Each limit belongs to the higher level: 1023 is still LOW and 1024 is already MED. Stored
    // and effective size are equal here, so AUTO plays no part.
    for (const auto& c :
         {Case{1023, "DROPOUT LOW"}, Case{1024, "DROPOUT MED"}, Case{2048, "DROPOUT HIGH"}, Case{4096, "DROPOUT MAX"}})
        EXPECT_EQ (
            describeSettingsAudioDevice (closedSnapshot (c.effective, c.effective), status).processBlockSize.detail,
            c.detail);

    // The reason and the error are added in capitals after the generation. The state decides the
    // word in front of the error text: ERROR here, WARN once it is a warning state.
    status.state = "ERROR";
    status.reason = "output-device";
    status.error = "default audio device unavailable";
    status.generation = 3;
    EXPECT_EQ (describeSettingsAudioDevice (closedSnapshot (0, 512), status).audioStatusLine,
               "NO ACTIVE AUDIO DEVICE / G3 / OUTPUT-DEVICE / ERROR DEFAULT AUDIO DEVICE UNAVAILABLE");
    status.state = "ACTIVE WITH WARNING";
    EXPECT_TRUE (describeSettingsAudioDevice (closedSnapshot (0, 512), status)
                     .audioStatusLine.endsWith (" / WARN DEFAULT AUDIO DEVICE UNAVAILABLE"));
}

TEST (SettingsAudioTexts, ChannelLabelsAndMillisecondsAsTheStatusLinesShowThem)
{
    // Labels come from the list when start and count match, and a count of 0 takes the first entry
    // with that start. A choice missing from the list gets a label made from its zero-based start,
    // so channel 4 reads "5 (MONO)" or "5/6". An empty list has nothing to name.
    const std::vector<qo::audio::AudioChannelChoice> choices{{0, 2, "IN 1/2"}, {0, 1, "IN 1"}, {2, 2, "IN 3/4"}};
    EXPECT_EQ (channelChoiceLabel (choices, 0, 1), "IN 1");
    EXPECT_EQ (channelChoiceLabel (choices, 0, 0), "IN 1/2") << "any count";
    EXPECT_EQ (channelChoiceLabel (choices, 4, 1), "5 (MONO)");
    EXPECT_EQ (channelChoiceLabel (choices, 4, 2), "5/6");
    EXPECT_EQ (channelChoiceLabel ({}, 0, 2), "NOT AVAILABLE");

    EXPECT_EQ (formatMillisecondsText (5.333), "5.3 MS");
    // Zero and negative durations count as unknown and show a dash.
    EXPECT_EQ (formatMillisecondsText (0.0), "--");
    EXPECT_EQ (formatMillisecondsText (-1.0), "--");
}

TEST_F (FourInputs, TheImportRateCountsAs48000Within1HzAndAChosenRateIsReportedOnce)
{
    std::vector<qo::project::AudioAssetImportOptions> reported;
    modal->host.onAudioImportOptionsChanged = [&] (qo::project::AudioAssetImportOptions options)
    { reported.push_back (options); };

    // 47999.5 lies within 1 Hz of 48000, and the unknown depth code 7 is shown as 24 BIT.
    modal->setAudioImportOptions ({47999.5, 7});
    EXPECT_EQ (modal->sampleRateDropdown.getValueText(), "48000 HZ");
    EXPECT_EQ (modal->bitRateDropdown.getValueText(), "24 BIT");

    qo::test::click (modal->sampleRateDropdown);
    ASSERT_TRUE (menuItems()[1].selected);
    ASSERT_TRUE (choose ("48000 HZ"));
    // The stored 47999.5 already counts as 48000, so choosing that rate is no change and nothing
    // is reported.
    EXPECT_TRUE (reported.empty());

    // Setting options from outside is not reported either: the list holds one entry after the
    // choice below.
    modal->setAudioImportOptions ({44100.0, 2});
    qo::test::click (modal->sampleRateDropdown);
    ASSERT_TRUE (choose ("48000 HZ"));
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].targetSampleRate, 48000.0);
    EXPECT_EQ (reported[0].bitDepth, 2);
    EXPECT_EQ (modal->sampleRateDropdown.getValueText(), "48000 HZ");

    qo::test::click (modal->bitRateDropdown);
    ASSERT_TRUE (choose ("32 BIT FLOAT"));
    ASSERT_EQ (reported.size(), 2u);
    // A report carries both options, so the depth change arrives with the rate chosen just before.
    EXPECT_EQ (reported[1].targetSampleRate, 48000.0);
    EXPECT_EQ (reported[1].bitDepth, 3);
    // The limit is inclusive: 48001.0 still counts as 48000, and a rate further off falls to
    // 44100.
    EXPECT_EQ (countedImportSampleRate (48001.0), 48000.0);
    EXPECT_EQ (countedImportSampleRate (48001.5), 44100.0);
}
