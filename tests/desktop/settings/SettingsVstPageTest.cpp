/*
 * Opens the modal on page 6, feeds it scan status, folders and plugins as a controller would, and
 * checks what it shows and which callbacks it raises. The fixture below only records the callbacks
 * and sends nothing back, so any change seen after a click was made by the modal itself. The lists
 * are filled through setVstScanPaths and setScannedPlugins, and the format menu is worked through
 * the helpers menuItems and choose.
 */
#include "tests/desktop/settings/SettingsModalFixture.h"

#include <algorithm>

// The VST page of the settings modal: the scan status, the FORMAT menu, the two lists with
// their rows and what each row asks of the controller.

using namespace qo::desktop;
using namespace qo::desktop::test;

namespace settings_vst_page_test
{
struct SettingsVstPage : SettingsModalFixture
{
    // The callbacks are set before open and setActivePage because a control whose target is
    // missing stays hidden. The empty onAddVstScanPath still counts as set: a std::function
    // holding a lambda that does nothing tests true.
    SettingsVstPage()
    {
        modal->host.onScanPlugins = [this] { ++scans; };
        modal->host.onVstScanFormatModeChanged = [this] (juce::String mode) { modes.add (mode); };
        modal->host.onAddVstScanPath = [] {};
        modal->host.onRemoveVstScanPath = [this] (juce::File folder) { removed.add (folder); };
        modal->host.onVstPluginEnabledChanged = [this] (juce::String id, bool enabled)
        { switches.add (id + (enabled ? " on" : " off")); };
        modal->open();
        modal->setActivePage (6);
    }

    int scans = 0;
    juce::StringArray modes, switches;
    juce::Array<juce::File> removed;
};

// The id differs from the name, so the recorded switches show that the row reports the id.
ScannedPluginRow row (const juce::String& name, bool enabled)
{
    return {name + "-id", name, "Acme / Fx / " + name + ".vst3", "VST3", enabled};
}
} // namespace settings_vst_page_test

using namespace settings_vst_page_test;

// Progress is kept within 0..1, so 1.7 becomes 1 and -0.2 becomes 0. The click during the scan
// must leave the count at 1, which shows that the button is really disabled and not only drawn so.
TEST_F (SettingsVstPage, TheStatusIsClampedShowsReadyWhenEmptyAndDisablesScanWhileScanning)
{
    EXPECT_TRUE (modal->scanButton.isShowing());
    qo::test::click (modal->scanButton);
    EXPECT_EQ (scans, 1);

    modal->setPluginScanStatus (true, 1.7f, 3, "SCANNING Gain.vst3");
    EXPECT_EQ (modal->getPluginScanProgress(), 1.0f);
    EXPECT_FALSE (modal->scanButton.isEnabled());
    qo::test::click (modal->scanButton);
    EXPECT_EQ (scans, 1);

    modal->setPluginScanStatus (false, -0.2f, 3, {});
    EXPECT_EQ (modal->getPluginScanProgress(), 0.0f);
    EXPECT_EQ (modal->getPluginScanStatusText(), "READY");
    EXPECT_TRUE (modal->scanButton.isEnabled());
}

TEST_F (SettingsVstPage, TheFormatMenuStoresTheChosenModeAndChoosingTheCurrentOneRaisesNothing)
{
    // Spacing and case are normalised before the mode is stored: the outer spaces go, the letters
    // become lower case and the plus sign with its spaces becomes an underscore. The dropdown
    // shows the display form instead.
    modal->setVstScanFormatMode ("  VST + au ");
    EXPECT_EQ (modal->getVstScanFormatMode(), "vst_au");
    EXPECT_EQ (modal->formatDropdown.getValueText(), "VST + AU");

    ASSERT_TRUE (modal->formatDropdown.isShowing());
    qo::test::click (modal->formatDropdown);
    const auto items = menuItems();
    // Asserted before items[2] is read, as an index past the end of a vector is undefined
    // behaviour.
    ASSERT_EQ (items.size(), 3u);
    EXPECT_TRUE (items[2].selected);
    EXPECT_TRUE (std::all_of (items.begin(), items.end(), [] (const auto& item) { return item.spacedText; }))
        << "drawn letter-spaced, as every menu of the modal";
    EXPECT_TRUE (choose ("VST + AU"));
    EXPECT_TRUE (modes.isEmpty());

    // The menu is opened again for the second choice, and only this one, which differs from the
    // current mode, reaches the callback.
    qo::test::click (modal->formatDropdown);
    EXPECT_TRUE (choose ("AU"));
    EXPECT_EQ (modes, juce::StringArray ("au"));
    EXPECT_EQ (modal->formatDropdown.getValueText(), "AU");
}

TEST_F (SettingsVstPage, EmptyListsSayWhyAndFillTheirViewports)
{
    modal->setVstScanPaths ({});
    modal->setScannedPlugins ({});
    EXPECT_EQ (modal->getVstScanPathListContent().getEmptyText(), "DEFAULT PLUGIN LOCATIONS ONLY");
    EXPECT_TRUE (modal->getVstScanPathListContent().isEmpty());
    EXPECT_EQ (modal->getVstScannedPluginListContent().getEmptyText(), "NO SCANNED PLUGINS");
    EXPECT_TRUE (modal->getVstScannedPluginListContent().isEmpty());
    // With no rows the content is as high as its viewport, so the empty text has the whole visible
    // area.
    EXPECT_EQ (modal->getVstScanPathListContent().getHeight(), modal->getVstScanPathListViewport().getHeight());
    EXPECT_EQ (modal->getVstScannedPluginListContent().getHeight(),
               modal->getVstScannedPluginListViewport().getHeight());
}

// Location rows are 60 px high and at least 420 wide, plugin rows 54 high. The last of the 12
// plugins therefore starts at 11 x 54 = 594, and the content is 648 high, or as high as the
// viewport if that is more.
TEST_F (SettingsVstPage, RowsStackAtTheirHeightsAndRaiseRemoveAndSwitch)
{
    modal->setVstScanPaths ({juce::File ("/opt/vst"), juce::File ("/home/me/plugins")});
    std::vector<ScannedPluginRow> plugins;

    for (int i = 0; i < 12; ++i)
        plugins.push_back (row ("Plugin " + juce::String (i), i != 3));

    modal->setScannedPlugins (plugins);

    const auto& paths = modal->getVstScanPathRows();
    ASSERT_EQ (paths.size(), 2u);
    EXPECT_EQ (paths[1]->getBounds().getY(), 60);
    EXPECT_EQ (paths[1]->getHeight(), 60);
    EXPECT_GE (paths[1]->getWidth(), 420);
    EXPECT_FALSE (modal->getVstScanPathListContent().isEmpty());

    const auto& rows = modal->getVstScannedPluginRows();
    ASSERT_EQ (rows.size(), 12u);
    EXPECT_EQ (rows[11]->getBounds(), juce::Rectangle<int> (0, 54 * 11, rows[11]->getWidth(), 54));
    EXPECT_EQ (modal->getVstScannedPluginListContent().getHeight(),
               std::max (54 * 12, modal->getVstScannedPluginListViewport().getHeight()));

    qo::test::click (paths[1]->getRemoveButton());
    EXPECT_EQ (removed, juce::Array<juce::File> (juce::File ("/home/me/plugins")));

    // Plugin 3 is the only one that starts disabled, so its click reports on, while the click on
    // plugin 0 reports off.
    qo::test::click (*rows[3]);
    qo::test::click (*rows[0]);
    EXPECT_EQ (switches, juce::StringArray ("Plugin 3-id on", "Plugin 0-id off"));
    // The callback only records, so the row has updated its own item without waiting for a new
    // setScannedPlugins.
    EXPECT_TRUE (rows[3]->getItem().enabled);
}
