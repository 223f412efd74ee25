#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/SettingsDiagPage.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsStemsPage.h"
#include "desktop/settings/SettingsText.h"
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/runtime/stems/FakeStemService.h"
#include "ui/text/UiFont.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// The stem service's key in the real application, its service a loopback fake at the address the
// start-up override gives, driven as a user does: the gear, STEMS, a key typed with spaces around
// it, SAVE KEY (the settings file, 0600, holds it trimmed), TEST KEY (one minutes check carrying
// the key; the status line shows the fake's minutes in the normal colour), MINUTES LEFT against a
// refusing fake (the refusal in the error colour), Edit > Undo (the earlier key is back), the key
// removed and saved again from no key, Edit > Undo (no key again), then DIAG's EXPORT SUPPORT
// BUNDLE: neither the log nor the bundle holds either key.

using namespace qo::test;
using qo::runtime::test::FakeStemService;

namespace qo::test::real_application_stems_key
{
constexpr const char* keySetting = "desktop.aiStems.lalalLicenseKey";
constexpr const char* earlierKey = "key-OLD5";
constexpr const char* typedKey = "  key-7Q3 ";
constexpr const char* savedKey = "key-7Q3";
constexpr const char* minutesPath = "/api/v1/limits/minutes_left/";
constexpr const char* keyRemovedText = "LALAL.AI key removed. Enter a key to enable stem separation.";

/** The STEMS page's status line as the modal draws it: the text in its colour on the panel. */
juce::Image drawnStatus (const juce::String& text, juce::Colour colour, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (themeColour (qo::ui::ThemeColourRole::modalBackground));
    g.setColour (colour);
    qo::desktop::drawSettingsTextLeft (g, text, area.withZeroOrigin(), qo::ui::makeUiFont (10.5f));
    return image;
}

/** How many pixels of `onScreen` (within the shot) differ from the image by more than a few
    levels in a channel. */
int differingPixels (const Screenshot& shot, juce::Rectangle<int> onScreen, const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    auto differing = 0;

    for (int y = 0; y < onScreen.getHeight(); ++y)
    {
        for (int x = 0; x < onScreen.getWidth(); ++x)
        {
            const auto seen = shot.at (onScreen.getX() + x, onScreen.getY() + y);
            const auto drawn = pixels.getPixelColour (x, y);
            const auto apart =
                std::max ({std::abs (seen.getRed() - drawn.getRed()), std::abs (seen.getGreen() - drawn.getGreen()),
                           std::abs (seen.getBlue() - drawn.getBlue())});
            differing += apart > 6 ? 1 : 0;
        }
    }

    return differing;
}

/** The texts the status line can show in this test, each in both colours. */
struct StatusLine
{
    juce::String text;
    bool isError = false;
};

const juce::StringArray statusTexts{"Enter your LALAL.AI license key to enable stem separation.",
                                    "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.",
                                    "LALAL.AI key is already saved.",
                                    keyRemovedText,
                                    "Testing LALAL.AI key...",
                                    "Checking LALAL.AI minutes...",
                                    "LALAL.AI minutes left: 12.50",
                                    "LALAL.AI minutes left: 12.00",
                                    "LALAL.AI rejected the key or request. HTTP 401",
                                    "LALAL.AI rejected the key or request. HTTP 200",
                                    "A LALAL.AI key check is already running.",
                                    "Could not connect to LALAL.AI."};

/** Empty when the status line on the shot is nearer to `expected` than to every other text and
    colour of `statusTexts`; otherwise the nearest of those. */
juce::String whyNotShowing (const Screenshot& shot, juce::Rectangle<int> onScreen, const StatusLine& expected)
{
    const auto colourOf = [] (bool isError)
    { return themeColour (isError ? qo::ui::ThemeColourRole::accent : qo::ui::ThemeColourRole::secondaryText); };
    const auto expectedDistance =
        differingPixels (shot, onScreen, drawnStatus (expected.text, colourOf (expected.isError), onScreen));
    auto nearestDistance = expectedDistance;
    juce::String nearest;

    for (const auto& text : statusTexts)
    {
        for (const auto isError : {false, true})
        {
            if (text == expected.text && isError == expected.isError)
                continue;

            if (const auto distance =
                    differingPixels (shot, onScreen, drawnStatus (text, colourOf (isError), onScreen));
                distance <= nearestDistance)
            {
                nearestDistance = distance;
                nearest = "\"" + text + "\"" + (isError ? " as an error" : "");
            }
        }
    }

    return nearest.isEmpty() ? juce::String()
                             : "nearest to " + nearest + " (" + juce::String (nearestDistance) +
                                   " pixels apart, against " + juce::String (expectedDistance) + ")";
}

/** Every entry of a zip file as text; empty when it cannot be read. */
juce::StringArray zipEntryTexts (const juce::File& file)
{
    juce::ZipFile zip (file);
    juce::StringArray texts;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (i)); entry != nullptr)
            texts.add (entry->readEntireStreamAsString());

    return texts;
}
} // namespace qo::test::real_application_stems_key

TEST (RealApplicationStemsKey, SaveKeyTestKeyAndMinutesLeftAgainstTheServiceUndoAndNoTraceInLogOrSupportBundle)
{
    namespace sk = qo::test::real_application_stems_key;

    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    FakeStemService fake;
    fake.script (sk::minutesPath, {200, R"({"minutes_left": 12.5})"});
    const ScopedEnvironmentVariable address (qo::runtime::LalalAiStemSeparationService::apiBaseUrlVariable,
                                             fake.url ("/api/v1"));

    ApplicationOnJack application (ApplicationOnJack::sampleRate / 2);
    application.storeSettings = [] (juce::PropertiesFile& settings)
    { settings.setValue (sk::keySetting, sk::earlierKey); };
    ASSERT_EQ (application.start(), "");
    auto& running = *application.application;
    const auto& places = application.places;
    const auto window = places.window;
    const auto toScreen = [&] (juce::Rectangle<int> inPlayer)
    { return places.inWindow (inPlayer) + window.getPosition(); };

    const auto frame = qo::desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin());
    const auto stems = qo::desktop::computeSettingsStemsPageLayout (frame.page);
    const auto diag = qo::desktop::computeSettingsDiagPageLayout (frame.page);
    const auto tab = [&] (int index)
    {
        const auto selector = frame.pageSelector;
        return qo::ui::computeSettingsPageTabs (selector.getWidth(), selector.getHeight(),
                                                8)[static_cast<size_t> (index)] +
               selector.getPosition();
    };
    const auto showsTab = [&] (int index)
    {
        const auto bar = toScreen (tab (index)).getBottomLeft() + juce::Point<int> (3, -1);
        return waitForScreen (window,
                              [&] (const Screenshot& shot) {
                                  return shot.at (bar.x, bar.y) ==
                                         themeColour (qo::ui::ThemeColourRole::groupSelectorSelectedText);
                              })
            .has_value();
    };
    const auto click = [&] (juce::Rectangle<int> inPlayer)
    { return clickAt (application.windowId, places.inWindow (inPlayer).getCentre()); };
    const auto message = toScreen (stems.message);
    juce::String lastLook;
    const auto statusShows = [&] (const sk::StatusLine& expected)
    {
        return waitForScreen (message, [&] (const Screenshot& shot)
                              { return (lastLook = sk::whyNotShowing (shot, message, expected)).isEmpty(); })
            .has_value();
    };

    // The gear opens SETTINGS; STEMS shows the earlier key as saved.
    const auto header = places.playerLayout().headerArea;
    ASSERT_TRUE (click (qo::desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).settingsButton +
                        header.getPosition()));
    ASSERT_TRUE (showsTab (0)) << "the gear did not open SETTINGS";
    ASSERT_TRUE (click (tab (2)));
    ASSERT_TRUE (showsTab (2)) << "the STEMS tab did not show";
    ASSERT_TRUE (statusShows ({"LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it."})) << lastLook;

    // The new key typed over the field's, spaces around it; SAVE KEY stores it trimmed.
    ASSERT_TRUE (click (stems.keyEditor));
    ASSERT_TRUE (pressKeys ({"ctrl+a"}));
    ASSERT_TRUE (runTool (commandLine ("xdotool", "type", "--delay", "20", sk::typedKey)).has_value());
    ASSERT_TRUE (click (stems.saveKey));

    const auto settingsFile = qo::desktop::DesktopSettingsStore::settingsFileIn (running.productFolder());
    ASSERT_TRUE (running.waitForFileContaining (settingsFile, sk::savedKey)) << "SAVE KEY stored nothing";
    {
        juce::PropertiesFile settings (qo::desktop::DesktopSettingsStore::makeOptions (running.productFolder()));
        EXPECT_EQ (settings.getValue (sk::keySetting), sk::savedKey);
    }
    struct stat status
    {
    };
    ASSERT_EQ (::stat (settingsFile.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0600u);
    EXPECT_TRUE (statusShows ({"LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it."})) << lastLook;

    // TEST KEY: one minutes check carrying the stored key; the fake's minutes in the normal colour.
    ASSERT_TRUE (click (stems.testKey));
    EXPECT_TRUE (statusShows ({"LALAL.AI minutes left: 12.50"})) << lastLook;
    auto requests = fake.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, sk::minutesPath);
    EXPECT_EQ (requests[0].body, "{}");
    EXPECT_EQ (requests[0].headerValues ("X-License-Key"), std::vector<std::string>{sk::savedKey});

    // MINUTES LEFT against a service refusing the key: its refusal, in the error colour.
    fake.script (sk::minutesPath, {401, R"({"detail": "bad"})"});
    ASSERT_TRUE (click (stems.minutesLeft));
    EXPECT_TRUE (statusShows ({"LALAL.AI rejected the key or request. HTTP 401", true})) << lastLook;
    requests = fake.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].headerValues ("X-License-Key"), std::vector<std::string>{sk::savedKey});

    // Edit > Undo, one step: the earlier key is stored again.
    const auto walked = walkMenuBar (application.windowId, window, places.menuBarHeight, {"Right", "Down", "Return"});
    ASSERT_TRUE (walked.isEmpty()) << walked;
    EXPECT_TRUE (running.waitForFileContaining (settingsFile, sk::earlierKey)) << "Edit > Undo did not restore the key";
    {
        juce::PropertiesFile settings (qo::desktop::DesktopSettingsStore::makeOptions (running.productFolder()));
        EXPECT_EQ (settings.getValue (sk::keySetting), sk::earlierKey);
    }
    EXPECT_TRUE (statusShows ({"LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it."})) << lastLook;

    // From no key: the field emptied and saved removes the key; the new key saved over that and
    // Edit > Undo leave the setting empty again.
    const auto storedKey = [&]
    {
        juce::PropertiesFile settings (qo::desktop::DesktopSettingsStore::makeOptions (running.productFolder()));
        return settings.getValue (sk::keySetting);
    };
    const auto keyBecomes = [&] (const juce::String& expected)
    { return waitFor ([&] { return storedKey() == expected; }, std::chrono::seconds (20)); };
    ASSERT_TRUE (click (stems.keyEditor));
    ASSERT_TRUE (pressKeys ({"ctrl+a", "BackSpace"}));
    ASSERT_TRUE (click (stems.saveKey));
    ASSERT_TRUE (keyBecomes ("")) << "saving an empty field kept " << storedKey();
    EXPECT_TRUE (statusShows ({sk::keyRemovedText})) << lastLook;
    ASSERT_TRUE (click (stems.keyEditor));
    ASSERT_TRUE (pressKeys ({"ctrl+a"}));
    ASSERT_TRUE (runTool (commandLine ("xdotool", "type", "--delay", "20", sk::typedKey)).has_value());
    ASSERT_TRUE (click (stems.saveKey));
    ASSERT_TRUE (keyBecomes (sk::savedKey)) << "SAVE KEY stored " << storedKey();
    const auto undone = walkMenuBar (application.windowId, window, places.menuBarHeight, {"Right", "Down", "Return"});
    ASSERT_TRUE (undone.isEmpty()) << undone;
    EXPECT_TRUE (keyBecomes ("")) << "Edit > Undo did not empty the key: " << storedKey();
    EXPECT_TRUE (statusShows ({sk::keyRemovedText})) << lastLook;

    // DIAG, EXPORT SUPPORT BUNDLE: a bundle, and neither it nor the log holds a key.
    ASSERT_TRUE (click (tab (7)));
    ASSERT_TRUE (showsTab (7)) << "the DIAG tab did not show";
    ASSERT_TRUE (click (diag.exportSupportBundle));
    juce::Array<juce::File> bundles;
    EXPECT_TRUE (waitFor (
        [&]
        {
            bundles = running.productFolder().findChildFiles (juce::File::findFiles, true, "*.zip");
            return ! bundles.isEmpty() && ! sk::zipEntryTexts (bundles[0]).isEmpty();
        },
        std::chrono::seconds (60)))
        << "no support bundle was exported";

    for (const auto& bundle : bundles)
    {
        const auto entries = sk::zipEntryTexts (bundle);
        EXPECT_GT (entries.size(), 1) << bundle.getFileName();

        for (const auto& entry : entries)
        {
            EXPECT_FALSE (entry.contains (sk::savedKey)) << "the support bundle holds the key";
            EXPECT_FALSE (entry.contains (sk::earlierKey)) << "the support bundle holds the earlier key";
        }
    }

    const auto log = running.logFile().loadFileAsString();
    EXPECT_TRUE (log.isNotEmpty());
    EXPECT_FALSE (log.contains (sk::savedKey)) << "the key was logged";
    EXPECT_FALSE (log.contains (sk::earlierKey)) << "the earlier key was logged";

    EXPECT_EQ (whyItDidNotEndCleanly (running), "");
}
