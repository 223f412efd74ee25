#pragma once

#include "project/ProjectPackage.h"
#include "tests/desktop/app/FakePhoneChild.h"
#include "tests/desktop/app/PhonePanelOnScreen.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    The journey's import from the phone: the phone is the fake phone program on 127.0.0.1,
    and the application's transfer is narrowed to loopback by its switch, which must be set
    before the application starts (so a journey holds a `JourneyPhone` from its first line).
    The musician clicks the header's phone, types the code shown into the phone, which finds
    the desktop by its multicast-DNS answer and sends its project; IMPORT is clicked when the
    panel names the project; the project opens and PLAY plays it, heard on the JACK server.
*/
namespace qo::test
{

class JourneyPhone
{
public:
    static constexpr const char* songName = "Phone Song";

    JourneyPhone()
        : queryPort (phonescreen::freeLoopbackPort())
        , answerPort (phonescreen::freeLoopbackPort())
        , loopback ("QOSTUDIO_TRANSFER_LOOPBACK", juce::String (queryPort) + "," + juce::String (answerPort))
    {
    }

    /** The phone sends "Phone Song" (the beat's one-bar pattern looped, no audio track, so it
        cannot be mistaken for the journey's song), the musician imports it, and PLAY sounds
        its first two bars on time. What went wrong, or empty. */
    juce::String importSongAndHearIt (MusicianJourney& journey)
    {
        auto& app = journey.app;
        const auto archive = writeSong (app.folder.file.getChildFile ("phone"));

        if (archive == juce::File())
            return "the phone's archive could not be written";

        const auto panel = phonescreen::panelPlaces (app.places);

        if (! phonescreen::clickPhoneIcon (app.windowId, app.places))
            return "the header's phone could not be clicked";

        const auto code = phonescreen::readShownCode (app.places, panel);

        if (code.length() != 6)
            return "the panel showed no pairing code";

        FakePhoneChild phone ({"--discover", juce::String (queryPort), "--answer-port", juce::String (answerPort),
                               "--code", code, "--send", archive.getFullPathName(), "--project-name", songName});

        if (phone.waitForEvent ("prepare-sent").isVoid())
            return "the phone did not reach the desktop: " + phone.output();

        if (! waitForScreen (app.places.window, [&] (const Screenshot& shot)
                             { return phonescreen::rowShows (shot, panel.projectValue, songName); })
                  .has_value())
            return "PROJECT never read " + juce::String (songName);

        if (! clickAt (app.windowId, panel.importButton.getCentre()))
            return "IMPORT could not be clicked";

        const auto committed = phone.waitForEvent ("committed");

        if (committed.isVoid() || ! static_cast<bool> (committed["body"]["ok"]))
            return "the transfer did not commit: " + phone.output();

        if (phone.waitForExit() != 0)
            return "the phone ended badly: " + phone.output();

        if (! RunningApplication::libraryIn (app.application->home)
                  .getChildFile (juce::String (songName) + ".qostudio")
                  .isDirectory())
            return "the library does not hold the imported project";

        // The panel closes as the project opens.
        if (! waitForScreen (app.places.window, [&] (const Screenshot& shot)
                             { return phonescreen::readPairingCode (shot, panel.codeRow).isEmpty(); })
                  .has_value())
            return "the panel stayed open after the import";

        // The settings it opened over may stay; the footer is under it.
        if (const auto shot = takeScreenshot (app.places.window);
            shot.has_value() && settingsmoves::SettingsWindowsPlaces (app.places).showsSettings (*shot))
            if (const auto why = settingsmoves::closeSettings (app); why.isNotEmpty())
                return why;

        const auto why = journey.whyTwoBarsNotHeardOnTime (expectedOnsets (2));
        return why.isEmpty() ? juce::String() : "the imported song: " + why;
    }

private:
    /** The phone's project as an archive in `folder`; nothing when it could not be written. */
    static juce::File writeSong (const juce::File& folder)
    {
        BeatProjectWriter writer (MusicianJourney::rate);
        writer.writeBeat();
        auto project = writer.session.getProject();
        project.setProjectName (songName);
        folder.createDirectory();
        const auto package = folder.getChildFile (juce::String (songName) + ".qostudio");

        if (! project::saveProjectPackage (project, package, writer.session.getSessionDirectory(), {}).succeeded)
            return {};

        return phonescreen::archiveOf (package);
    }

    /** The beat's onsets over its first `bars` bars, as frames from the first kick. */
    static std::vector<PadBeatOnset> expectedOnsets (int bars)
    {
        std::vector<PadBeatOnset> onsets;

        for (int bar = 0; bar < bars; ++bar)
            for (const auto& pad : beatPadSteps)
                for (const auto step : pad.steps)
                    onsets.push_back ({static_cast<int> (beatFramesForTicks (
                                           bar * JourneySong::barTicks + step * beatStepTicks, MusicianJourney::rate)),
                                       pad.tone});

        std::sort (onsets.begin(), onsets.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
        return onsets;
    }

    int queryPort, answerPort;
    ScopedEnvironmentVariable loopback;
};

} // namespace qo::test
