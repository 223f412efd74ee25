#pragma once

#include "tests/audio/support/FloatWavFile.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/BrowserPageMoves.h"
#include "tests/desktop/journey/MusicianJourney.h"

#include <cmath>

/*
    The musician's BROWSER steps: a folder of samples in the home, walked to
    with clicks on the page's rows, and a sample in it heard the moment its
    row is clicked (the preview plays through the engine at its volume of 80),
    until the preview's STOP silences it, long before the sample would end. Nothing of the project changes, so
    the journey still ends without the quit question.
*/
namespace qo::test::journey
{

/** The folder the steps put in the home, and its one sample: 20 s of 1 kHz at -12 dBFS, long
    enough that only STOP can end it while the step listens, however late a loaded machine
    hands the click over. */
inline constexpr const char* journeySamplesFolder = "Journey Samples";
inline constexpr double journeySampleFrequency = 1000.0;
inline constexpr int journeySampleSeconds = 20;

/** BROWSER, the samples folder, the sample: heard at 1 kHz; STOP: silent. Empty, or what went
    wrong. */
inline juce::String previewASampleInTheBrowser (MusicianJourney& journey)
{
    using namespace qo::test::browser;
    constexpr int rate = MusicianJourney::rate;
    auto& app = journey.app;

    const auto home = app.application->home;
    const auto folder = home.getChildFile (journeySamplesFolder);
    folder.createDirectory();
    const auto amplitude = std::pow (10.0f, -12.0f / 20.0f);
    writeFloatWav (folder.getChildFile ("Journey Tone.wav"), 2, journeySampleSeconds * rate, rate,
                   [amplitude] (int, int frame)
                   {
                       return amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                        journeySampleFrequency * frame / rate));
                   });

    const BrowserPlaces browser (app.places);
    const auto browserButton = app.places.inWindow (app.places.playerLayout().footerButtonAreas[7]).getCentre();

    if (! clickAndWait (app, browserButton, browser.pane))
        return "the BROWSER page did not show";

    const auto homeRows = listedNames (home);
    const auto folderRow = homeRows.indexOf (journeySamplesFolder);

    if (folderRow < 0)
        return "the home does not list the samples folder";

    if (! clickAndWait (app, browser.row (folderRow, homeRows.size()).getCentre(), browser.pane))
        return "a click on the samples folder's row did not open it";

    const auto sampleRows = listedNames (folder);

    if (sampleRows != juce::StringArray ({"..", "Journey Tone.wav"}))
        return "the samples folder lists " + sampleRows.joinIntoString (", ");

    auto recorder = journey.listen (journeySampleSeconds + 20.0);

    if (recorder == nullptr)
        return "the recorder could not reach the application's outputs";

    const auto clicked = recorder->now();

    if (! clickAt (app.windowId, browser.row (1, sampleRows.size()).getCentre()))
        return "the sample's row could not be clicked";

    // Heard: half a second of the preview recorded after its first loud sample.
    const auto channel = [&recorder] { return recorder->recording().getReadPointer (0); };
    const auto recordedSoFar = [&recorder]
    {
        return static_cast<int> (
            std::min<std::int64_t> (recorder->framesRecorded(), recorder->recording().getNumSamples()));
    };
    const auto onset = [&]
    {
        for (auto frame = static_cast<int> (std::max<std::int64_t> (0, clicked)); frame < recordedSoFar(); ++frame)
            if (std::abs (channel()[frame]) > 0.05f)
                return frame;

        return -1;
    };

    // Within twenty seconds of the recording from the click.
    const auto heardOrNot = [&]
    {
        return (onset() >= 0 && recordedSoFar() > onset() + rate) ||
               recorder->framesRecorded() > std::max<std::int64_t> (0, clicked) + 20 * rate;
    };

    if (! journey.waitWhileRecording (*recorder, heardOrNot))
        return journey.describeStall (*recorder);

    if (onset() < 0 || recordedSoFar() <= onset() + rate)
        return "the sample's preview was not heard";

    const auto start = onset() + rate / 10;
    const auto heard = findBurst (channel() + start, rate / 2, rate);
    const auto frequency = heard.zeroCrossings / 2.0 / 0.5;

    if (std::abs (frequency - journeySampleFrequency) > 5.0)
        return "the preview was heard at " + juce::String (frequency, 1) + " Hz";

    // STOP on the preview panel: a quiet half second follows, well before the sample's own end.
    const auto stopFrom = recorder->now();

    if (! clickAt (app.windowId, browser.preview (&qo::desktop::SamplePreviewLayout::stopButton).getCentre()))
        return "the preview's STOP could not be clicked";

    const auto sampleEnds = onset() + static_cast<std::int64_t> (journeySampleSeconds - 1) * rate;
    std::int64_t quietFrom = -1;
    auto looked = std::max<std::int64_t> (0, stopFrom);
    const auto quietFound = [&]
    {
        for (; looked + rate / 2 <= recordedSoFar() && looked < sampleEnds; looked += rate / 20)
            if (findBurst (channel() + looked, rate / 2, rate).peak < 0.01f)
            {
                quietFrom = looked;
                return true;
            }

        return looked >= sampleEnds;
    };

    if (! journey.waitWhileRecording (*recorder, quietFound))
        return journey.describeStall (*recorder);

    return quietFrom >= 0 ? juce::String() : "the preview still sounds after its STOP";
}

} // namespace qo::test::journey
