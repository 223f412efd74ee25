#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/settings/SettingsAudioPage.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "tests/desktop/app/PressOnA1Reference.h"
#include "ui/layout/UiLayout.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The settings modal in the real application: started with no audio device at all (an empty
// ALSA configuration, the private JACK server not yet running), File > Load Recent, File >
// Preferences...; then the server starts and the AUDIO page picks its "system" output by real
// clicks at the places the pure layouts give. A press on A1 is then heard as the engine renders
// it, the choice is in the settings file, and CMND/CTRL+, and the header's gear open the modal.

using namespace qo::test;

namespace
{
constexpr int realApplicationSettingsRate = ApplicationOnJack::sampleRate;
constexpr int realApplicationSettingsPeriod = ApplicationOnJack::period;
constexpr int realApplicationSettingsBurstFrames = realApplicationSettingsRate / 2;

/** Where the settings modal puts things in the window (it covers the player). */
struct ModalPlaces
{
    explicit ModalPlaces (const WindowPlaces& placesToUse)
        : places (placesToUse)
        , frame (qo::desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()))
        , audio (qo::desktop::computeSettingsAudioPageLayout (frame.page))
    {
    }

    juce::Rectangle<int> tab (int index) const
    {
        const auto selector = frame.pageSelector;
        return places.inWindow (qo::ui::computeSettingsPageTabs (selector.getWidth(), selector.getHeight(),
                                                                 8)[static_cast<size_t> (index)] +
                                selector.getPosition());
    }

    juce::Rectangle<int> inWindow (juce::Rectangle<int> area) const { return places.inWindow (area); }

    /** A point of the panel nothing is drawn on: its margin beside the page area. */
    juce::Point<int> panelMargin() const
    {
        return places.onScreen (inWindow (frame.panel).getBottomLeft() + juce::Point<int> (4, -4));
    }

    /** Whether the screen shows the modal open on the tab: the panel's colour in its margin and
        the tab's opaque bar. */
    bool showsOpenOn (const Screenshot& shot, int tabIndex) const
    {
        const auto margin = panelMargin();
        const auto bar = places.onScreen (tab (tabIndex).getBottomLeft() + juce::Point<int> (3, -1));
        return shot.at (margin.x, margin.y) == themeColour (qo::ui::ThemeColourRole::modalBackground) &&
               shot.at (bar.x, bar.y) == themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);
    }

    const WindowPlaces& places;
    qo::desktop::SettingsModalFrameLayout frame;
    qo::desktop::SettingsAudioPageLayout audio;
};

constexpr const char* listOutputDevicesVariable = "QO_TEST_LIST_OUTPUT_DEVICES";
constexpr const char* outputDeviceLine = "output device: ";

/** The output devices as the application's store lists them now: every device type of the
    program's device manager, rescanned, names merged in type order. The scan opens and closes
    JACK clients, and libjack's close can deadlock against the test's synchronous server: it
    runs in a child of this program (`RealApplicationSettingsChild`), ended and asked again
    when it hangs, never in the test's own process. */
juce::StringArray outputDevicesNow()
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto listing =
        runBoundedCommand ({program.toStdString(), "--gtest_filter=RealApplicationSettingsChild.ListsTheOutputDevices"},
                           {std::chrono::seconds (60), 3, {std::string (listOutputDevicesVariable) + "=1"}});
    juce::StringArray names;

    for (const auto& line : juce::StringArray::fromLines (juce::String (listing.output)))
        if (line.startsWith (outputDeviceLine))
            names.add (line.fromFirstOccurrenceOf (outputDeviceLine, false, false));

    return names;
}

using RealApplicationSettings = PressOnA1Reference;
} // namespace

// The scan of `outputDevicesNow`, in the child it starts; nothing to do in a test run.
TEST (RealApplicationSettingsChild, ListsTheOutputDevices)
{
    if (std::getenv (listOutputDevicesVariable) == nullptr)
        GTEST_SKIP() << "run by the audio page's test, in a process of its own";

    qo::audio::PlatformAudioDeviceManager manager;
    juce::StringArray names;

    for (auto* type : manager.getAvailableDeviceTypes())
    {
        type->scanForDevices();

        for (const auto& name : type->getDeviceNames (false))
            if (name.trim().isNotEmpty())
                names.addIfNotAlreadyThere (name);
    }

    for (const auto& name : names)
        std::printf ("%s%s\n", outputDeviceLine, name.toRawUTF8());

    std::fflush (stdout);
}

TEST_F (RealApplicationSettings, TheAudioPagePicksAJackServerStartedLaterAndA1IsHeardThroughIt)
{
    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    ApplicationOnJack application (realApplicationSettingsBurstFrames);
    ASSERT_EQ (application.startApplication (false), "");
    auto& running = *application.application;
    const auto& places = application.places;
    const ModalPlaces modal (places);
    const auto window = places.window;
    const auto showsModalOn = [&] (int tab) {
        return waitForScreen (window, [&] (const Screenshot& shot) { return modal.showsOpenOn (shot, tab); })
            .has_value();
    };
    const auto showsModalClosed = [&]
    {
        return waitForScreen (window, [&] (const Screenshot& shot)
                              { return ! modal.showsOpenOn (shot, 0) && ! modal.showsOpenOn (shot, 1); })
            .has_value();
    };

    ASSERT_TRUE (application.loadRecentProject());

    // File > Preferences...: New, Load..., Load Recent, Import From App, Save, Save As...,
    // Render, Preferences...
    ASSERT_EQ (walkMenuBar (application.windowId, window, places.menuBarHeight,
                            {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}),
               "");
    ASSERT_TRUE (showsModalOn (0)) << "File > Preferences... did not open SETTINGS on PROJECT";

    // Now the server starts; the application was told its name from the start.
    ASSERT_EQ (application.server.start(), "");
    const auto outputs = outputDevicesNow();
    const auto system = outputs.indexOf ("system");
    ASSERT_GE (system, 0) << outputs.joinIntoString (", ");

    ASSERT_TRUE (clickAt (application.windowId, modal.tab (1).getCentre()));
    ASSERT_TRUE (showsModalOn (1)) << "the AUDIO tab did not show";
    ASSERT_TRUE (clickAt (application.windowId, modal.inWindow (modal.audio.refresh).getCentre()));

    // The menu opens below OUTPUT DEVICE, left edges aligned, regular 40 px rows after 4 px of
    // padding; the entry under the pointer is the system's.
    const auto dropdown = modal.inWindow (modal.audio.outputDevice);
    const auto before = takeScreenshot (window);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (clickAt (application.windowId, dropdown.getCentre()));
    ASSERT_TRUE (waitForScreen (window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value());
    ASSERT_TRUE (clickAt (application.windowId, {dropdown.getX() + 40, dropdown.getBottom() + 4 + 40 * system + 20}));

    ASSERT_EQ (application.waitForApplicationPorts(), "");
    ASSERT_TRUE (pressKeys ({"Escape"}));
    ASSERT_TRUE (showsModalClosed()) << "Escape did not close SETTINGS";

    const auto reference = renderReferenceFor (application);
    ASSERT_NEAR (reference.length(), realApplicationSettingsBurstFrames, 2 * realApplicationSettingsPeriod);
    juce::String problem;
    const auto recorded = application.recordPressOnLoadedA1 (2.0, problem);
    ASSERT_EQ (problem, "");
    expectOneBurstLike (recorded, reference, realApplicationSettingsBurstFrames, realApplicationSettingsPeriod,
                        realApplicationSettingsRate);

    juce::PropertiesFile settings (qo::desktop::DesktopSettingsStore::makeOptions (running.productFolder()));
    EXPECT_EQ (settings.getValue (qo::audio::AudioDeviceSettingKeys::deviceType), "JACK");
    EXPECT_EQ (settings.getValue (qo::audio::AudioDeviceSettingKeys::outputDeviceName), "system");

    // CMND/CTRL+, and the gear open it too, on PROJECT.
    ASSERT_TRUE (pressKeys ({"ctrl+comma"}));
    EXPECT_TRUE (showsModalOn (0)) << "CMND/CTRL+, did not open SETTINGS";
    ASSERT_TRUE (pressKeys ({"Escape"}));
    ASSERT_TRUE (showsModalClosed());

    const auto header = places.playerLayout().headerArea;
    const auto gear = places.inWindow (
        qo::desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).settingsButton + header.getPosition());
    ASSERT_TRUE (clickAt (application.windowId, gear.getCentre()));
    EXPECT_TRUE (showsModalOn (0)) << "the gear did not open SETTINGS";

    EXPECT_EQ (whyItDidNotEndCleanly (running), "");
}
