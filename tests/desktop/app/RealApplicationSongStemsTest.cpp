#include "desktop/stems/StemSeparationOverlayLayout.h"
#include "desktop/timeline/selection/SelectedTimelineItem.h"
#include "desktop/timeline/trackmenus/TimelineClipMenuItems.h"
#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/app/AudioClipProjectFiles.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"
#include "tests/runtime/stems/FakeStemService.h"
#include "tests/support/ColourMatch.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

// Stem separation of SONG audio in the real application on a private display and JACK server,
// its service a loopback fake at the address the start-up override gives, the key stored: the
// 1 kHz clip on the track "Guitar DI" right-clicked, SEPARATE STEMS > DRUMS clicked where the
// menus put them; the card shows while the service reports progress, its bar lit, then two
// tracks "Guitar DI DRUMS" and "Guitar DI NO DRUMS" come back and PLAY sounds the stem (500 Hz)
// and the rest (2 kHz) 12 dB apart without the muted source. Separated once more with the
// service stuck in progress, CANCEL on the card asks the service to cancel and then to delete
// the upload, and no track is added.

using namespace qo::test;
using qo::runtime::test::FakeStemService;

namespace qo::test::real_application_song_stems
{
constexpr int rate = ApplicationOnJack::sampleRate;

/** A mono 32-bit float WAV of a second of `hz` at `dbfs`, as the fake serves it. */
std::string servedTone (const juce::String& name, double hz, float dbfs)
{
    const auto amplitude = std::pow (10.0f, dbfs / 20.0f);
    const auto file = writePadSampleWav (
        name, 1, rate, rate,
        [amplitude, hz] (int, int frame)
        { return amplitude * static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * frame / rate)); });
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return {static_cast<const char*> (bytes.getData()), bytes.getSize()};
}

/** The check's answer for task t1: still in progress, or done with the two served tracks. */
std::string inProgress()
{
    return R"({"result": {"t1": {"status": "progress", "progress": 40}}})";
}

std::string succeeded (const FakeStemService& fake)
{
    return R"({"result": {"t1": {"status": "success", "result": {"tracks": [{"type": "back", "label": "Drums", "url": ")" +
           fake.url ("/files/back.wav").toStdString() + R"("}, {"type": "stem", "label": "Drums", "url": ")" +
           fake.url ("/files/stem.wav").toStdString() + R"("}]}}}})";
}

/** The level (dBFS of the sine's amplitude) of one frequency over a stretch of samples. */
double toneLevelDb (const float* samples, int count, double hz)
{
    std::complex<double> sum;

    for (int i = 0; i < count; ++i)
        sum += static_cast<double> (samples[i]) * std::polar (1.0, -2.0 * std::numbers::pi * hz * i / rate);

    return 20.0 * std::log10 (2.0 * std::abs (sum) / count + 1.0e-12);
}

juce::StringArray trackNames (const juce::var& state)
{
    juce::StringArray names;

    if (const auto* tracks = state["audioTracks"].getArray())
        for (const auto& track : *tracks)
            names.add (track["name"].toString());

    return names;
}

/** The width a menu list of these items takes, as the overlay measures it. */
int menuWidth (const std::vector<qo::ui::DropdownMenuItem>& items)
{
    qo::ui::ThemeSettings theme;
    qo::ui::DropdownMenuComponent list (theme);
    list.setItems (items, {}, {});
    const auto placement = qo::desktop::timelineClipMenuPlacement();
    return list.getPreferredWidth (placement.minWidth, placement.maxWidth);
}
} // namespace qo::test::real_application_song_stems

namespace ss = qo::test::real_application_song_stems;

class RealApplicationSongStems : public RealApplicationMcpServerOnJack
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 10})"});
        fake.script ("/api/v1/upload/", {200, R"({"status": "success", "id": "s1", "duration": 2})"});
        fake.script ("/api/v1/split/stem_separator/", {200, R"({"task_id": "t1"})"});
        fake.script ("/api/v1/cancel/", {200, "{}"});
        fake.script ("/api/v1/delete/", {200, "{}"});
        fake.script ("/files/back.wav", {200, ss::servedTone ("song-back.wav", 2000.0, -18.0f), "audio/wav"});
        fake.script ("/files/stem.wav", {200, ss::servedTone ("song-stem.wav", 500.0, -6.0f), "audio/wav"});
        // The first check reports progress, so the card shows it; the next one the result.
        fake.scriptInTurn ("/api/v1/check/", {{200, ss::inProgress()}, {200, ss::succeeded (fake)}});
        address = std::make_unique<ScopedEnvironmentVariable> (
            qo::runtime::LalalAiStemSeparationService::apiBaseUrlVariable, fake.url ("/api/v1"));

        auto application = std::make_unique<ApplicationOnJack> (
            [this] (const juce::File& library)
            {
                const auto source = writePadSampleWav (
                    "guitar-di.wav", 2, 2 * ss::rate, ss::rate,
                    [] (int, int frame) {
                        return 0.25f *
                               static_cast<float> (std::sin (2.0 * std::numbers::pi * 1000.0 * frame / ss::rate));
                    });
                package = writeAudioClipProject (library, "Guitar.qostudio", source, "Guitar DI");
                return package;
            });
        application->storeSettings = [] (juce::PropertiesFile& settings)
        { settings.setValue ("desktop.aiStems.lalalLicenseKey", "key-5T2"); };
        return application;
    }

    /** Right-clicks the source clip and clicks SEPARATE STEMS > DRUMS where the menus put them;
        the failure, or empty. */
    juce::String separateDrums() const
    {
        const auto& places = app->places;
        const auto player = places.player();
        const auto layout = places.playerLayout();
        const auto area = layout.upperBodyArea;
        const auto pressInPlayer =
            juce::Point<int> (area.getX() + layout.upperLeftColumnArea.getWidth() + 40, area.getY() + 42 + 22);

        // The menu of a stereo clip on a stereo track: DUPLICATE, DELETE, MUTE, BOUNCE TO NEW
        // TRACK, BOUNCE HERE, REVERSE, HOLD TEMPO, SEPARATE L/R, SEPARATE STEMS >, EXTRACT >.
        qo::desktop::TimelineClipMenuFacts facts;
        facts.itemKind = qo::desktop::SelectedTimelineItem::audioClip;
        facts.itemUsable = facts.hasMuteTargets = facts.canBounceToNewTrack = facts.canBounceHere = true;
        facts.hasReverseTargets = facts.hasHoldTempoTargets = facts.canSeparateChannels = true;
        facts.canSeparateStems = facts.canExtract = true;
        const auto items = qo::desktop::timelineClipMenuItems (facts);

        if (items.size() != 10 || items[8].text != "SEPARATE STEMS")
            return "the clip menu's items are not as this test knows them";

        using Menu = qo::ui::DropdownMenuComponent;
        const auto placement = qo::desktop::timelineClipMenuPlacement();
        const auto list = qo::ui::placeDropdownList ({pressInPlayer.x, pressInPlayer.y, 1, 1}, player.withZeroOrigin(),
                                                     ss::menuWidth (items),
                                                     10 * Menu::regularRowHeight + 2 * Menu::padding, placement);
        const auto stemsTop = Menu::padding + 8 * Menu::regularRowHeight;
        const auto stems = qo::desktop::timelineStemMenuItems();
        const auto submenu =
            qo::ui::placeDropdownSubmenu (list, stemsTop, player.withZeroOrigin(), ss::menuWidth (stems),
                                          9 * Menu::regularRowHeight + 2 * Menu::padding, placement.gap);
        const auto stemsRow = places.inWindow ({list.getX() + 40, list.getY() + stemsTop + 20, 1, 1}).getPosition();
        const auto drumsRow =
            places.inWindow ({submenu.getX() + 40, submenu.getY() + Menu::padding + Menu::regularRowHeight + 20, 1, 1})
                .getPosition();

        const auto before = takeScreenshot (places.window);

        if (! before.has_value())
            return "no screenshot";

        const auto press = places.inWindow ({pressInPlayer.x, pressInPlayer.y, 1, 1}).getPosition();

        if (! xdotool (
                {"mousemove", "--window", app->windowId, juce::String (press.x), juce::String (press.y), "click", "3"}))
            return "xdotool could not right-click the clip";

        const auto changedAt = [&] (juce::Point<int> inWindow)
        {
            const auto at = places.onScreen (inWindow);
            return waitForScreen (places.window, [&] (const Screenshot& shot)
                                  { return shot.at (at.x, at.y) != before->at (at.x, at.y); })
                .has_value();
        };

        if (! changedAt (stemsRow))
            return "the clip menu never showed";

        if (! clickAt (app->windowId, stemsRow) || ! changedAt (drumsRow))
            return "the SEPARATE STEMS submenu never showed";

        return clickAt (app->windowId, drumsRow) ? juce::String() : juce::String ("xdotool could not click DRUMS");
    }

    /** The stem separation card over the player, in the window. */
    qo::desktop::StemSeparationOverlayLayout card() const
    {
        const auto player = app->places.player();
        auto layout = qo::desktop::computeStemSeparationOverlayLayout (player.getWidth(), player.getHeight());

        for (auto* part : {&layout.card, &layout.button, &layout.title, &layout.message, &layout.bar})
            *part = app->places.inWindow (*part);

        return layout;
    }

    /** Waits until the screen pixel at a window point is (or is no longer) the colour. */
    bool waitForColourAt (juce::Point<int> inWindow, qo::ui::ThemeColourRole role, bool wanted) const
    {
        const auto at = app->places.onScreen (inWindow);
        return waitForScreen (juce::Rectangle<int> (at.x - 1, at.y - 1, 3, 3), [&] (const Screenshot& shot)
                              { return nearColour (shot.at (at.x, at.y), themeColour (role), 12) == wanted; })
            .has_value();
    }

    juce::var job() const
    {
        const auto read = callTools ({"qo_get_stem_separation_job", "{}"});
        return read.size() == 1 ? read[0] : juce::var();
    }

    FakeStemService fake;
    std::unique_ptr<ScopedEnvironmentVariable> address;
    juce::File package;
};

TEST_F (RealApplicationSongStems, SeparateStemsOnASongClipBringsTwoTracksThatPlayAndCancelAddsNone)
{
    using Role = qo::ui::ThemeColourRole;
    ASSERT_EQ (whyTheProjectDidNotLoad (package), "");
    const auto loaded = waitForState ([] (const juce::var& state) { return ss::trackNames (state).size() == 1; });
    ASSERT_EQ (ss::trackNames (loaded), juce::StringArray ("Guitar DI")) << juce::JSON::toString (loaded);

    // The clip's row shows its clip before the press.
    const auto layout = app->places.playerLayout();
    const auto lanesLeft = app->places.inWindow (layout.upperBodyArea).getX() + layout.upperLeftColumnArea.getWidth();
    const auto rowY = app->places.inWindow (layout.upperBodyArea).getY() + 42 + 22;
    ASSERT_TRUE (waitForScreen (app->places.window,
                                [&] (const Screenshot& shot)
                                {
                                    const auto clip = app->places.onScreen ({lanesLeft + 40, rowY});
                                    const auto empty = app->places.onScreen ({lanesLeft + 600, rowY});
                                    return shot.at (clip.x, clip.y) != shot.at (empty.x, empty.y);
                                }))
        << "the clip never showed on its track's row";

    // SEPARATE STEMS > DRUMS: the card shows, its bar lit at its start while the service
    // reports progress, and the job says what it separates.
    const auto shown = card();
    const auto cardCorner = app->places.onScreen (shown.card.getPosition() + juce::Point<int> (6, 6));
    const auto beforeCard = takeScreenshot (app->places.window);
    ASSERT_TRUE (beforeCard.has_value());
    ASSERT_EQ (separateDrums(), "");
    EXPECT_TRUE (waitForColourAt (shown.card.getPosition() + juce::Point<int> (6, 6), Role::modalBackground, true))
        << "the card never showed";
    EXPECT_TRUE (
        waitForColourAt ({shown.bar.getX() + 2, shown.bar.getCentreY()}, Role::groupSelectorSelectedText, true))
        << "the card's bar never showed progress";
    const auto running = job();
    EXPECT_EQ (running["stemLabel"].toString(), "DRUMS") << juce::JSON::toString (running);

    // Two tracks come back under the source; the card goes.
    const auto separated = waitForState ([] (const juce::var& state) { return ss::trackNames (state).size() == 3; });
    ASSERT_EQ (ss::trackNames (separated), juce::StringArray ("Guitar DI", "Guitar DI DRUMS", "Guitar DI NO DRUMS"))
        << juce::JSON::toString (separated["audioTracks"]);
    EXPECT_EQ (job()["status"].toString(), "succeeded");
    EXPECT_TRUE (
        waitForScreen (juce::Rectangle<int> (cardCorner.x - 1, cardCorner.y - 1, 3, 3), [&] (const Screenshot& shot)
                       { return shot.at (cardCorner.x, cardCorner.y) == beforeCard->at (cardCorner.x, cardCorner.y); })
            .has_value())
        << "the card stayed";

    // PLAY: the stem and the rest, 12 dB apart, and not the muted source.
    juce::AudioBuffer<float> heard;
    {
        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        ASSERT_TRUE (capture.waitUntilRecording()) << capture.logText();
        ASSERT_TRUE (clickAt (app->windowId, app->places.footerControl (1).getCentre()));
        ASSERT_TRUE (capture.waitForMoreThan (capture.bytesWritten(), 2.0, 2, ss::rate) && capture.stop())
            << capture.logText();
        ASSERT_TRUE (clickAt (app->windowId, app->places.footerControl (0).getCentre()));
        double recordedRate = 0.0;
        heard = capture.read (recordedRate);
    }

    const auto burst = findBurst (heard.getReadPointer (0), heard.getNumSamples(), ss::rate);
    ASSERT_GT (burst.length(), ss::rate / 2) << "PLAY sounded nothing";
    const auto* from = heard.getReadPointer (0, burst.first + ss::rate / 50);
    const auto stemDb = ss::toneLevelDb (from, ss::rate / 5, 500.0);
    const auto restDb = ss::toneLevelDb (from, ss::rate / 5, 2000.0);
    const auto sourceDb = ss::toneLevelDb (from, ss::rate / 5, 1000.0);
    EXPECT_NEAR (stemDb - restDb, 12.0, 0.5);
    EXPECT_LT (sourceDb, stemDb - 40.0) << "the source still sounds";

    // Once more with the service stuck in progress: CANCEL asks it to cancel and then to
    // delete the upload; no track is added.
    fake.script ("/api/v1/check/", {200, ss::inProgress()});
    const auto requestsBefore = fake.requests().size();
    ASSERT_EQ (separateDrums(), "");
    ASSERT_TRUE (
        waitForColourAt ({shown.bar.getX() + 2, shown.bar.getCentreY()}, Role::groupSelectorSelectedText, true))
        << "the card never showed the second separation's progress";
    ASSERT_TRUE (clickAt (app->windowId, shown.button.getCentre()));
    const auto cancelled = [&]
    {
        for (int read = 0; read < 80; ++read)
        {
            const auto now = job();

            if (now["status"].toString() == "cancelled" || now["status"].toString() == "failed")
                return now;

            juce::Thread::sleep (250);
        }

        return job();
    }();
    EXPECT_EQ (cancelled["status"].toString(), "cancelled") << juce::JSON::toString (cancelled);

    juce::StringArray paths;
    const auto requests = fake.requests();

    for (auto index = requestsBefore; index < requests.size(); ++index)
        paths.add (requests[index].path);

    const auto cancelAt = paths.indexOf ("/api/v1/cancel/");
    ASSERT_GE (cancelAt, 0) << paths.joinIntoString (", ");
    EXPECT_GT (paths.indexOf ("/api/v1/delete/", false, cancelAt), cancelAt) << paths.joinIntoString (", ");
    EXPECT_EQ (ss::trackNames (readState()).size(), 3) << "the cancelled separation added a track";
}
