#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsVstPage.h"
#include "tests/desktop/app/RealApplicationTest.h"
#include "tests/desktop/plugins/PluginFixtures.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include <gtest/gtest.h>

#include <csignal>

// The plug-in scan in the real application: a home whose ~/.vst3 holds the gain and synth
// fixtures and a copy that crashes while it is created. Real clicks (the header's gear, the VST
// tab, SCAN) open the page and
// press SCAN; the crashing copy's child dies alone, the scan log and the main log end
// "complete known=2", the page shows the scanned rows, and after SIGTERM the settings file
// holds both plug-ins in the known list and the crashing copy in the quarantine. A click on the
// first scanned row switches that plug-in off and FORMAT's third entry chooses VST + AU: the
// file holds both too.

using namespace qo::test;
using namespace qo::desktop::test;

namespace real_application_plugin_scan_test
{
struct RealApplicationPluginScan : RealApplicationTest
{
    void SetUp() override
    {
        if (const auto why = whyPluginFixturesAreMissing(); why.isNotEmpty())
            GTEST_SKIP() << why;

        RealApplicationTest::SetUp();
    }

    void prepareHome (const juce::File& home) override
    {
        const auto vst3 = home.getChildFile (".vst3");
        installFixture (gainFixtureBundle, "QoGainFixture", vst3);
        installFixture (sineFixtureBundle, "QoSineFixture", vst3);
        crashCopy = installFixture (gainFixtureBundle, "QoGainCrashOnCreate", vst3);
    }

    juce::File crashCopy;
};
} // namespace real_application_plugin_scan_test

using namespace real_application_plugin_scan_test;

TEST_F (RealApplicationPluginScan, ScanFromTheVstPageListsTheFixturesAndQuarantinesTheCrashingCopy)
{
    ASSERT_TRUE (waitForLowerPaneBackground().has_value()) << lastSeen;

    WindowPlaces places;
    places.window = window;
    const auto frame = qo::desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin());
    const auto page = qo::desktop::computeSettingsVstPageLayout (frame.page);
    const auto vstTab =
        qo::ui::computeSettingsPageTabs (frame.pageSelector.getWidth(), frame.pageSelector.getHeight(), 8)[5] +
        frame.pageSelector.getPosition();

    const auto header = places.playerLayout().headerArea;
    const auto gear = places.inWindow (
        qo::desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).settingsButton + header.getPosition());
    ASSERT_TRUE (clickAt (windowId, gear.getCentre()));
    const auto modalShows = [&] (const Screenshot& shot)
    {
        const auto margin =
            places.inWindow (frame.panel).getBottomLeft() + juce::Point<int> (4, -4) + window.getPosition();
        return shot.at (margin.x, margin.y) == themeColour (qo::ui::ThemeColourRole::modalBackground);
    };
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot) { return modalShows (shot); }).has_value())
        << "the gear did not open SETTINGS";

    ASSERT_TRUE (clickAt (windowId, places.inWindow (vstTab).getCentre()));
    // The scanned list is empty so far: its content shows the modal's background.
    const auto firstRow = places.inWindow (page.scannedList).getTopLeft() + juce::Point<int> (8, 27);
    const auto rowShows = [&] (const Screenshot& shot)
    {
        const auto point = firstRow + window.getPosition();
        return shot.at (point.x, point.y) == themeColour (qo::ui::ThemeColourRole::groupSelectorBackground);
    };

    ASSERT_TRUE (clickAt (windowId, places.inWindow (page.scan).getCentre()));

    const auto scanLog = application->productFolder().getChildFile ("plugin-scan.log");
    ASSERT_TRUE (application->waitForFileContaining (scanLog, "complete known=2"))
        << scanLog.loadFileAsString() << application->describeForFailure();
    ASSERT_TRUE (application->waitForFileContaining (application->logFile(), "QO Studio VST scan: complete known=2"));

    const auto log = scanLog.loadFileAsString();
    EXPECT_TRUE (log.contains (" | scan | worker crashed format=VST3 plugin=" + crashCopy.getFullPathName())) << log;
    EXPECT_TRUE (waitForScreen (window, [&] (const Screenshot& shot) { return rowShows (shot); }).has_value())
        << "the scanned rows never showed";

    // The first row's switch, then FORMAT's menu: below the dropdown, right edges aligned,
    // 40 px rows after 4 px; VST + AU is the third.
    const auto settingsFile = application->productFolder().getChildFile ("QO Studio.settings");
    ASSERT_TRUE (clickAt (windowId, firstRow + juce::Point<int> (40, 0)));
    ASSERT_TRUE (
        application->waitForFileContaining (settingsFile, qo::desktop::PluginScanSettings::disabledIdentifiersKey));
    const auto format = places.inWindow (page.format);
    const auto menuWidth =
        std::max (120, format.getWidth() - std::min (std::max (38, format.getWidth() / 5), format.getHeight()));
    // The chosen entry (VST) is marked by an accent bar along its left edge.
    const auto mark =
        juce::Point<int> (format.getRight() - menuWidth + 4 + 1, format.getBottom() + 4 + 20) + window.getPosition();
    ASSERT_TRUE (clickAt (windowId, format.getCentre()));
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot)
                                { return shot.at (mark.x, mark.y) == themeColour (qo::ui::ThemeColourRole::accent); })
                     .has_value())
        << "FORMAT opened no menu";
    ASSERT_TRUE (clickAt (windowId, {format.getRight() - 20, format.getBottom() + 4 + 2 * 40 + 20}));
    ASSERT_TRUE (application->waitForFileContaining (settingsFile, "vst_au")) << "VST + AU was not stored";

    ASSERT_EQ (::kill (application->pid, SIGTERM), 0);
    const auto exitCode = application->waitForExit();
    ASSERT_TRUE (exitCode.has_value()) << application->describeForFailure();
    EXPECT_EQ (*exitCode, 0);

    const auto settings = juce::parseXML (settingsFile);
    ASSERT_NE (settings, nullptr) << settingsFile.getFullPathName();
    juce::String known, quarantine, disabled, formatMode;

    for (auto* value : settings->getChildIterator())
    {
        if (value->getStringAttribute ("name") == qo::desktop::PluginScanSettings::knownListKey)
            known = value->toString();
        else if (value->getStringAttribute ("name") == qo::desktop::PluginScanSettings::scanQuarantineKey)
            quarantine = value->getStringAttribute ("val");
        else if (value->getStringAttribute ("name") == qo::desktop::PluginScanSettings::disabledIdentifiersKey)
            disabled = value->getStringAttribute ("val");
        else if (value->getStringAttribute ("name") == qo::desktop::PluginScanSettings::scanFormatModeKey)
            formatMode = value->getStringAttribute ("val");
    }

    const auto fileAttribute = [] (const juce::File& bundle) { return "file=\"" + bundle.getFullPathName() + "\""; };
    const auto home = application->home.getChildFile (".vst3");
    EXPECT_TRUE (known.contains (fileAttribute (home.getChildFile ("QoGainFixture.vst3")))) << known;
    EXPECT_TRUE (known.contains (fileAttribute (home.getChildFile ("QoSineFixture.vst3")))) << known;
    EXPECT_FALSE (known.contains (fileAttribute (crashCopy))) << known;
    EXPECT_EQ (quarantine.trim(), "VST3\t" + crashCopy.getFullPathName());
    EXPECT_TRUE (disabled.containsIgnoreCase ("Qo")) << "the first scanned plug-in switched off: " << disabled;
    EXPECT_EQ (formatMode, "vst_au");
}
